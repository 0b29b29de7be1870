// A driver process stand-in on a real socket, in a thread of the test: it publishes
// one camera in a private runtime directory and answers each request as scripted,
// including answers that break the protocol.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "TestFiles.h"

namespace vindel::testing {

enum class Misbehaviour {
    None,
    CloseBeforeReply,   // reads the request, then hangs up
    ShortReply,         // sends part of the reply, then hangs up
    BadSucceededField,  // `succeeded` neither 0 nor 1
    CountAboveLength,   // a read reply that claims more than was asked
    Silent,             // never answers the request
    RefuseOpen,         // answers the open with a non-zero status
};

class ScriptedDriver {
  public:
    explicit ScriptedDriver(Misbehaviour misbehaviour);
    ~ScriptedDriver();

    const std::filesystem::path& runtime() const { return runtime_.path(); }
    const std::filesystem::path& classDirectory() const { return classDirectory_; }
    std::string socketPath() const { return (classDirectory_ / "camera0").string(); }

    // Waits until the driver has let go of every connection, so that counting the
    // process's descriptors counts only the library's.
    void WaitUntilIdle() const;

    uint16_t pictureCount = 3;

  private:
    void Serve();
    void ServeConnection(int fd);

    Misbehaviour misbehaviour_;
    torv::testing::PrivateRuntimeDirectory runtime_;
    std::filesystem::path classDirectory_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> serving_{false};
    std::thread thread_;
};

}  // namespace vindel::testing
