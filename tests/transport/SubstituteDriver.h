// An in-process stand-in for the camera driver: cameras with scripted answers, and a
// record of every call the library makes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Transport.h"

namespace vindel::testing {

struct SubstituteCamera {
    std::string path;
    bool opens = true;
    bool controlFails = false;
    uint8_t countReply[2] = {0, 0};
    int busyReplies = 0;  // busy answers before each polled request completes
    uint8_t status = StatusDone;
    uint32_t pictureSize = 0;
    std::vector<uint8_t> pipeBytes;  // what a read of the data pipe delivers
};

struct RecordedRequest {
    std::string path;
    uint32_t code;
    std::vector<uint8_t> input;
};

class SubstituteDriver {
  public:
    SubstituteDriver();
    ~SubstituteDriver();

    std::vector<SubstituteCamera> cameras;
    std::vector<RecordedRequest> requests;
    std::vector<std::string> opened;    // every path the library opened successfully
    std::vector<uint32_t> readLengths;  // the length of every read
    std::function<void()> duringRead;   // run in each read, while a command is under way
    int listings = 0;
    int openHandles = 0;

  private:
    struct OpenHandle {
        SubstituteCamera* camera;
        std::string path;
        int busyLeft;
    };
    std::map<Handle, OpenHandle> handles_;
    Handle nextHandle_ = 3;
    const Driver* previous_;

    static SubstituteDriver* active_;
    static std::vector<std::string> List(Runtime&);
    static Handle Open(Runtime&, const char* path);
    static bool Control(Handle, uint32_t, uint8_t*, uint32_t, uint32_t);
    static uint32_t Read(Handle, uint8_t*, uint32_t);
    static void Close(Handle);
};

}  // namespace vindel::testing
