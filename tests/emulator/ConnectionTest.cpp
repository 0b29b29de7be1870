// The wire framing on random input, in-process so the sanitizers see every access.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "Connection.h"
#include "TestFiles.h"

namespace torv::emulator {
namespace {

// Byte streams that get past the open more often than pure noise would: a valid
// open of the control device or the pipe, then random requests with small lengths.
std::vector<uint8_t> HostileStream(std::mt19937& random) {
    std::vector<uint8_t> bytes;
    auto push32 = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    std::uniform_int_distribution<int> byte(0, 255), choice(0, 3), small(0, 12);
    int kind = choice(random);
    if (kind > 0) {
        bytes.insert(bytes.end(), {'T', 'R', 'V', '1'});
        push32(kind == 1 ? 0 : 6);
        if (kind > 1) bytes.insert(bytes.end(), {'P', 'I', 'P', 'E', '0', '0'});
        for (int request = small(random); request > 0; --request) {
            push32(0x220010 + 4 * static_cast<uint32_t>(choice(random)));
            push32(static_cast<uint32_t>(small(random)));
            push32(static_cast<uint32_t>(small(random)));
        }
    }
    for (int tail = small(random) * 3; tail > 0; --tail)
        bytes.push_back(static_cast<uint8_t>(byte(random)));
    return bytes;
}

TEST(Connection, SurvivesRandomInputDeliveredInRandomPieces) {
    const torv::testing::TemporaryDirectory folder("torv-connection");
    std::ofstream(folder / "a.torv") << std::string(300, 'x');
    Camera camera(PictureStore(folder.path()), CameraSettings{.busy = 1}, nullptr, nullptr);
    std::mt19937 random(12345);
    for (int run = 0; run < 3000; ++run) {
        std::vector<uint8_t> stream = HostileStream(random);
        Connection connection(camera, run % 3);
        size_t at = 0;
        while (at < stream.size() && !connection.Finished()) {
            if (connection.WantsInput()) {
                size_t piece = std::min(stream.size() - at, size_t{1} + random() % 16);
                connection.Receive(std::span(stream).subspan(at, piece));
                at += piece;
            }
            connection.Process();
            connection.Sent(connection.Pending().size());
        }
    }
}

TEST(Connection, ATurnWithoutInputAnswersNothing) {
    const torv::testing::TemporaryDirectory folder("torv-connection");
    Camera camera(PictureStore(folder.path()), CameraSettings{}, nullptr, nullptr);
    Connection connection(camera, 1);
    EXPECT_FALSE(connection.Process());
    EXPECT_TRUE(connection.Pending().empty());
    EXPECT_TRUE(connection.WantsInput());
}

}  // namespace
}  // namespace torv::emulator
