// What the camera answers: the control requests of its driver and the reads of its
// data pipe, over the picture store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PictureStore.h"

namespace torv::emulator {

// Status values beyond the driver's 0 (done), 1 (busy) and 2 (no such picture /
// memory full): anything else is a refusal.
constexpr uint8_t StatusRefused = 3;

struct CameraSettings {
    unsigned busy = 0;                  // busy answers before each request completes
    std::optional<uint8_t> refuse;      // status for every info and transfer request
    bool failRequests = false;          // every control call fails
    std::optional<uint32_t> shortRead;  // most bytes the pipe delivers of a transfer
    unsigned capacity = 127;            // take-picture refuses from this many pictures on
};

// Whose transfer a request concerns: the process at the other end of the connection.
// A client's control device and data pipe are two connections, so the transfer one
// client starts is kept for that client's pipe reads alone.
using ClientId = int64_t;

struct ControlResult {
    bool succeeded = false;
    uint32_t bytesReturned = 0;
};

// Makes the compressed picture of the next shot; empty when none can be made (the
// reason is reported by the source itself).
using SceneSource = std::function<std::optional<std::vector<uint8_t>>()>;

class Camera {
  public:
    // log, when given, receives one line per request.
    Camera(PictureStore store, CameraSettings settings, SceneSource scenes, std::FILE* log);

    // One control request. buffer holds the request's input followed by zeros up to
    // the output length (it is as long as the longer of the two); the reply is written
    // over it in place.
    ControlResult Control(ClientId client, uint32_t code, std::span<uint8_t> buffer,
                          uint32_t inputLength, uint32_t outputLength);

    // One read of the data pipe: the client's queued transfer, at most length bytes of
    // it, after which nothing is queued for that client.
    std::vector<uint8_t> Read(ClientId client, uint32_t length);

  private:
    uint8_t PictureInfo(uint8_t index, std::span<uint8_t> buffer);
    uint8_t PictureTransfer(ClientId client, uint8_t index);
    uint8_t TakePicture(uint8_t argument);
    bool StillBusy(uint32_t code);
    // line, after the time the request arrived (seconds since 1970).
    void Log(const std::timespec& arrived, const std::string& line);

    PictureStore store_;
    CameraSettings settings_;
    SceneSource scenes_;
    std::FILE* log_;
    struct Transfer {
        uint64_t started;  // order of the transfer requests, for dropping the oldest
        std::vector<uint8_t> bytes;
    };
    std::map<ClientId, Transfer> queued_;
    uint64_t transfersStarted_ = 0;
    unsigned busyInfo_ = 0, busyTransfer_ = 0, busyTake_ = 0;
};

}  // namespace torv::emulator
