// One client connection of the driver socket: the wire framing of its requests and
// replies. A connection is one open handle: first the open message naming the
// endpoint, then control requests (control device) or reads (data pipe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Camera.h"

namespace torv::emulator {

class Connection {
  public:
    Connection(Camera& camera, ClientId client) : camera_(&camera), client_(client) {}

    // Takes bytes received from the client; they are answered by Process.
    void Receive(std::span<const uint8_t> bytes);

    // Answers the first complete request when no reply is waiting to be sent, so a
    // client that does not read its replies cannot make the server hold more than one,
    // and the server can serve each client one request per turn. True when a request
    // was answered (or broke the protocol).
    bool Process();

    // What the last answer of Process carried over the camera's link: the bytes the data
    // pipe delivered (0 for a control request); nothing for an open, which the driver
    // answers without the camera, or when nothing was answered.
    std::optional<size_t> LinkBytes() const { return linkBytes_; }

    // Reply bytes waiting to be sent; Sent drops the first count of them.
    std::span<const uint8_t> Pending() const;
    void Sent(size_t count);

    // More input is wanted while no reply waits and less than the longest request is
    // buffered: the input then never grows beyond one request and one receive.
    bool WantsInput() const;
    // The connection is to be closed: at once after a malformed message, or once its
    // last reply has been sent after a refused open.
    bool Finished() const;
    // Part of a request has arrived, or a reply is still being sent: closing it now
    // would break a client at work.
    bool InRequest() const { return !input_.empty() || !Pending().empty(); }
    // An endpoint is open on it: a client that got as far as its first request.
    bool Opened() const { return state_ == State::ControlDevice || state_ == State::DataPipe; }

  private:
    enum class State { Opening, ControlDevice, DataPipe, Refused, Broken };

    // Each answers the request at the start of the input once it is complete, or marks
    // the connection broken as soon as the request breaks the protocol.
    void HandleOpen();
    void HandleControl();
    void HandleRead();

    Camera* camera_;
    ClientId client_;
    State state_ = State::Opening;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
    size_t sent_ = 0;
    std::optional<size_t> linkBytes_;
};

}  // namespace torv::emulator
