/*
 * Frames one client's byte stream into requests and answers them one at a time. Receive only
 * appends to input_. Each Process call hands the request at the front of input_ to the handler for
 * state_, which erases the bytes it used and appends the reply to output_. The server drains that
 * reply through Pending and Sent, and Process answers nothing further until it is gone. state_
 * leaves Opening on the open message and turns Broken on any malformed request.
 */
#include "Connection.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "DriverProtocol.h"

namespace torv::emulator {
namespace {

using vindel::GetLittleEndian32;

// The longest message a client may send: a control request with the largest input.
constexpr size_t LongestRequest = vindel::ControlHeaderSize + vindel::MaxControlLength;

// Appends value as four little-endian bytes, so replies are built field by field in wire order.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    vindel::PutLittleEndian32(&out[out.size() - 4], value);
}

}  // namespace

void Connection::Receive(std::span<const uint8_t> bytes) {
    input_.insert(input_.end(), bytes.begin(), bytes.end());
}

bool Connection::Process() {
    if (!Pending().empty()) return false;
    // Cleared first, so LinkBytes reports only what this call's handler set.
    linkBytes_.reset();
    State before = state_;
    switch (state_) {
        case State::Opening:
            HandleOpen();
            break;
        case State::ControlDevice:
            HandleControl();
            break;
        case State::DataPipe:
            HandleRead();
            break;
        case State::Refused:
        case State::Broken:
            break;
    }
    // A move to Broken appends no reply, so the state change alone also counts as an answer.
    return !Pending().empty() || state_ != before;
}

std::span<const uint8_t> Connection::Pending() const {
    return std::span<const uint8_t>(output_).subspan(sent_);
}

void Connection::Sent(size_t count) {
    sent_ += count;
    // Once every byte has gone the buffer is emptied and the offset reset, so output_ never keeps
    // replies already sent.
    if (sent_ < output_.size()) return;
    output_.clear();
    sent_ = 0;
}

bool Connection::WantsInput() const {
    return Pending().empty() && input_.size() < LongestRequest && !Finished();
}

bool Connection::Finished() const {
    return state_ == State::Broken || (state_ == State::Refused && Pending().empty());
}

void Connection::HandleOpen() {
    if (input_.empty()) return;
    // A wrong magic is known before the rest arrives; no point waiting for it.
    size_t prefix = std::min(input_.size(), sizeof vindel::OpenMagic);
    if (std::memcmp(input_.data(), vindel::OpenMagic, prefix) != 0) {
        state_ = State::Broken;
        return;
    }
    // The name length, in bytes 4 to 7, is checked before the name arrives, so an oversize length
    // breaks the connection at once instead of waiting.
    if (input_.size() < vindel::OpenHeaderSize) return;
    uint32_t nameLength = GetLittleEndian32(&input_[4]);
    if (nameLength > vindel::MaxEndpointName) {
        state_ = State::Broken;
        return;
    }
    if (input_.size() < vindel::OpenHeaderSize + nameLength) return;
    std::string_view name(reinterpret_cast<const char*>(&input_[vindel::OpenHeaderSize]),
                          nameLength);
    input_.erase(input_.begin(), input_.begin() + vindel::OpenHeaderSize + nameLength);
    // An empty name opens the control device and the pipe's name opens the data pipe; any other
    // name is refused, and Finished then closes the connection once that status has been sent.
    state_ = name.empty()                   ? State::ControlDevice
             : name == vindel::DataPipeName ? State::DataPipe
                                            : State::Refused;
    Append32(output_, state_ == State::Refused ? vindel::OpenStatusUnknownEndpoint
                                               : vindel::OpenStatusOpened);
}

void Connection::HandleControl() {
    if (input_.size() < vindel::ControlHeaderSize) return;
    uint32_t code = GetLittleEndian32(&input_[0]);
    uint32_t inputLength = GetLittleEndian32(&input_[4]);
    uint32_t outputLength = GetLittleEndian32(&input_[8]);
    // Both lengths are bounded before the body is awaited, so input_ never has to hold more than
    // LongestRequest.
    if (inputLength > vindel::MaxControlLength || outputLength > vindel::MaxControlLength) {
        state_ = State::Broken;
        return;
    }
    if (input_.size() < vindel::ControlHeaderSize + inputLength) return;
    // Input and output share one buffer, so bytes the camera does not write go back
    // to the client as it sent them.
    std::vector<uint8_t> buffer(std::max(inputLength, outputLength), 0);
    // With inputLength 8 and outputLength 16 the buffer has 16 bytes, the client's 8 followed by
    // zeros, and the reply carries all 16 whatever bytesReturned says.
    std::copy_n(input_.begin() + vindel::ControlHeaderSize, inputLength, buffer.begin());
    input_.erase(input_.begin(), input_.begin() + vindel::ControlHeaderSize + inputLength);
    ControlResult result = camera_->Control(client_, code, buffer, inputLength, outputLength);
    linkBytes_ = 0;
    Append32(output_, result.succeeded ? 1 : 0);
    Append32(output_, result.bytesReturned);
    output_.insert(output_.end(), buffer.begin(), buffer.begin() + outputLength);
}

void Connection::HandleRead() {
    if (input_.size() < 4) return;
    uint32_t length = GetLittleEndian32(&input_[0]);
    if (length > vindel::MaxReadLength) {
        state_ = State::Broken;
        return;
    }
    input_.erase(input_.begin(), input_.begin() + 4);
    std::vector<uint8_t> delivered = camera_->Read(client_, length);
    linkBytes_ = delivered.size();
    Append32(output_, static_cast<uint32_t>(delivered.size()));
    output_.insert(output_.end(), delivered.begin(), delivered.end());
}

}  // namespace torv::emulator
