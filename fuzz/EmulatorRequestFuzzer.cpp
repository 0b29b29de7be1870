// The emulator's parsing of client requests: two connections of one client (a control
// device and a data pipe, or whatever the bytes open) over one camera, fed the input in
// pieces as a server would receive it, each answered and its replies taken.
//
// Input: records of one header byte (bit 0: which connection; bits 1 to 7: the piece's
// length) followed by the piece.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "Camera.h"
#include "Connection.h"

namespace {

std::unique_ptr<torv::emulator::Camera> camera;

// The camera's memory: two small pictures in a private folder, made once per process.
bool MakeCamera() {
    char folder[] = "/tmp/torv-emulator-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    std::ofstream(std::filesystem::path(folder) / "a.torv") << std::string(300, 'a');
    std::ofstream(std::filesystem::path(folder) / "b.torv") << std::string(70, 'b');
    camera = std::make_unique<torv::emulator::Camera>(torv::emulator::PictureStore(folder),
                                                      torv::emulator::CameraSettings{.busy = 1},
                                                      nullptr, nullptr);
    return true;
}

// What the server does for a connection in a turn, repeated until it has nothing to do.
void Serve(torv::emulator::Connection& connection) {
    while (connection.Process()) connection.Sent(connection.Pending().size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The first line of every fuzzer's output names the kernel sets it compares.
    std::fprintf(stderr, "EmulatorRequestFuzzer: no kernel sets compared\n");
    if (!MakeCamera()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    torv::emulator::Connection connections[2] = {{*camera, 1}, {*camera, 1}};
    while (!input.empty()) {
        torv::emulator::Connection& connection = connections[input[0] & 1];
        size_t length = std::min<size_t>(input[0] >> 1, input.size() - 1);
        std::span<const uint8_t> piece = input.subspan(1, length);
        input = input.subspan(1 + length);
        if (connection.Finished() || !connection.WantsInput()) continue;
        connection.Receive(piece);
        Serve(connection);
    }
    return 0;
}
