// Several clients on one emulator, as a hostile world uses it: each client's transfer
// stays its own, idle connections cannot lock others out, and one client's backlog
// cannot hold up another's requests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "DriverProtocol.h"
#include "EmulatorProcess.h"
#include "TestFiles.h"
#include "WireClient.h"

namespace torv::testing {
namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

std::vector<uint8_t> Requests(uint32_t code, uint32_t outputLength, int count,
                              std::vector<uint8_t> input = {}) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        for (uint32_t field : {code, static_cast<uint32_t>(input.size()), outputLength})
            for (uint8_t b : LittleEndian32(field)) bytes.push_back(b);
        bytes.insert(bytes.end(), input.begin(), input.end());
    }
    return bytes;
}

class SharedCameraTest : public ::testing::Test {
  protected:
    std::unique_ptr<WireClient> Open(std::string_view endpoint = "") {
        auto client = std::make_unique<WireClient>(camera.SocketPath());
        EXPECT_EQ(client->Open(endpoint), 0u) << "opening \"" << endpoint << "\"";
        return client;
    }

    // A torv status: open the control device, ask for the count.
    bool AnswersCount(int16_t expected) {
        WireClient client(camera.SocketPath());
        if (client.Open("") != 0u) return false;
        auto reply = client.Control(vindel::IoctlPictureCount, {0, 0}, 2);
        return reply && reply->succeeded == 1 &&
               static_cast<int16_t>(reply->buffer[0] | reply->buffer[1] << 8) == expected;
    }

    EmulatorProcess camera;
};

TEST_F(SharedCameraTest, ATransferIsDeliveredOnlyToTheProcessThatStartedIt) {
    const std::vector<uint8_t> first = Pattern(1000, 1), second = Pattern(3000, 2);
    WriteBytes(camera.StoreDir() / "a.torv", first);
    WriteBytes(camera.StoreDir() / "b.torv", second);
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    ASSERT_EQ(control->Poll(vindel::IoctlPictureTransfer, 0)->status(), 0);

    // Another process starts its own transfer in between and reads it.
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        WireClient otherControl(camera.SocketPath()), otherPipe(camera.SocketPath());
        bool right = otherControl.Open("") == 0u &&
                     otherControl.Poll(vindel::IoctlPictureTransfer, 1)->status() == 0 &&
                     otherPipe.Open("PIPE00") == 0u && otherPipe.Read(4096) == second;
        _exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's picture";

    EXPECT_EQ(Open("PIPE00")->Read(4096), first);
    EXPECT_EQ(Open("PIPE00")->Read(4096)->size(), 0u) << "a transfer is delivered once";
}

TEST_F(SharedCameraTest, IdleConnectionsNeitherLockOthersOutNorStayForEver) {
    WriteBytes(camera.StoreDir() / "a.torv", Pattern(100, 1));
    ASSERT_TRUE(camera.Start({"--idle-timeout", "1"}));
    std::vector<std::unique_ptr<WireClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<WireClient>(camera.SocketPath()));
        ASSERT_TRUE(idle.back()->Connected()) << i;
    }
    EXPECT_TRUE(AnswersCount(1)) << "a full table turned the new client away";
    EXPECT_TRUE(AnswersCount(1));
    // The table's longest idle connections made room; the rest time out.
    EXPECT_TRUE(idle.front()->ClosedByDriver());
    EXPECT_TRUE(idle.back()->ClosedByDriver());
    EXPECT_TRUE(AnswersCount(1));
}

TEST_F(SharedCameraTest, AClientsBacklogDoesNotHoldUpAnother) {
    constexpr int Flooders = 20, Batch = 500, Asked = 21;
    WriteBytes(camera.StoreDir() / "a.torv", Pattern(100, 1));
    const std::filesystem::path log = camera.RuntimeDir() / "requests.log";
    ASSERT_TRUE(camera.Start({"--log", log.string()}));
    // Each flooder keeps a batch of count requests pipelined until told to stop.
    std::atomic<bool> stop{false};
    std::atomic<int> floodersReady{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < Flooders; ++i)
        flooders.emplace_back([&] {
            auto flooder = Open();
            const std::vector<uint8_t> batch = Requests(vindel::IoctlPictureCount, 2, Batch);
            for (bool first = true; !stop; first = false) {
                if (!flooder->SendRaw(batch) || !flooder->Receive(Batch * (8 + 2))) break;
                if (first) ++floodersReady;
            }
        });
    while (floodersReady < Flooders) std::this_thread::yield();
    // Meanwhile another client asks, one request at a time.
    auto asking = Open();
    for (int i = 0; i < Asked; ++i)
        EXPECT_EQ(asking->Poll(vindel::IoctlPictureInfo, 0)->status(), 0) << i;
    stop = true;
    for (std::thread& flooder : flooders) flooder.join();

    // The order of service, from the request log: how many flood requests were
    // answered between two answers to the asking client.
    std::istringstream lines(ReadText(log));
    std::vector<int> floodBetween;
    int flood = 0;
    for (std::string time, code, rest; lines >> time >> code && std::getline(lines, rest);) {
        if (code == "0x220010") {
            ++flood;
        } else if (code == "0x220014") {
            floodBetween.push_back(flood);
            flood = 0;
        }
    }
    ASSERT_EQ(floodBetween.size(), size_t{Asked});
    floodBetween.erase(floodBetween.begin());  // before the asking client came
    std::sort(floodBetween.begin(), floodBetween.end());
    // One request per client per turn: while the asking client's request goes there
    // and back, each flooder is answered a few times, not a whole batch.
    EXPECT_LE(floodBetween[floodBetween.size() / 2], 10 * Flooders)
        << "median of flood answers between two answers to the asking client";
}

}  // namespace
}  // namespace torv::testing
