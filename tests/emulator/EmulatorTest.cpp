// The emulator as a client sees it: a real torv-camera process over real sockets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "DriverProtocol.h"
#include "EmulatorProcess.h"
#include "TestFiles.h"
#include "WireClient.h"

namespace torv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 16 MiB, 16,777,216 bytes, is the largest read length the emulator accepts; the hostile-client
// test shows 16 MiB + 1 is refused while exactly 16 MiB is served.
constexpr uint32_t MiB16 = 16u << 20;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The (i >> 8) term shifts the pattern by one every 256 bytes, so two 256-byte spans never
    // match; for seed 1, byte 0 is 1 and byte 256 is (1792 + 1 + 1) mod 256 = 2.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return bytes;
}

class EmulatorTest : public ::testing::Test {
  protected:
    // Writes the pattern into the emulator's store folder and returns it, so a test can compare
    // what the pipe later delivers.
    std::vector<uint8_t> Store(const std::string& name, size_t size, uint8_t seed = 1) {
        std::vector<uint8_t> bytes = Pattern(size, seed);
        WriteBytes(camera.StoreDir() / name, bytes);
        return bytes;
    }

    // A connection with the endpoint opened.
    std::unique_ptr<WireClient> Open(std::string_view endpoint = "") {
        auto client = std::make_unique<WireClient>(camera.SocketPath());
        EXPECT_EQ(client->Open(endpoint), 0u) << "opening \"" << endpoint << "\"";
        return client;
    }

    int16_t Count(WireClient& control) {
        auto reply = control.Control(vindel::IoctlPictureCount, {0, 0}, 2);
        EXPECT_TRUE(reply && reply->succeeded == 1);
        // The count arrives as a little-endian 16-bit value, so buffer {3, 0} gives 3; -1 stands
        // for no reply at all.
        return reply ? static_cast<int16_t>(reply->buffer[0] | reply->buffer[1] << 8) : -1;
    }

    uint8_t Status(WireClient& control, uint32_t code, uint8_t argument) {
        auto reply = control.Poll(code, argument);
        EXPECT_TRUE(reply && reply->succeeded == 1) << std::hex << code;
        // 0xFF is returned when there is no reply, so the caller's expectation fails instead of
        // dereferencing an empty reply.
        return reply ? reply->status() : 0xFF;
    }

    std::string SceneFile() {
        // The scene lives in the runtime folder, outside the store, so it is never counted as a
        // stored picture; its 640 bytes are checked again after a take.
        WriteBytes(camera.RuntimeDir() / "scene.torv", Pattern(640, 9));
        return (camera.RuntimeDir() / "scene.torv").string();
    }

    EmulatorProcess camera;
};

TEST_F(EmulatorTest, ServesPicturesInNameOrderThroughThePipe) {
    // Stored out of name order, so the indexes below show that the listing sorts by name rather
    // than by creation order.
    std::vector<uint8_t> small = Store("b.torv", 100, 2);
    std::vector<uint8_t> first = Store("a.torv", 1000, 3);
    std::vector<uint8_t> large = Store("c.torv", 400000, 4);  // beyond what the library accepts
    // A dot-file is left out of the listing, which is why the count is 3, not 4.
    Store(".hidden", 10);
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    auto pipe = Open("PIPE00");
    // A second pipe connection, used below to read a transfer queued while the first pipe was
    // idle.
    auto otherPipe = Open("PIPE00");
    EXPECT_EQ(Count(*control), 3);

    // Bytes 1-4 carry the size; byte 5 is not written and keeps the request's value.
    auto info = control->Control(vindel::IoctlPictureInfo, {1, 9, 9, 9, 9, 0xAB}, 6);
    ASSERT_TRUE(info);
    // Index 1 is b.torv, so its size of 100 comes back little-endian as 100, 0, 0, 0; byte 0,
    // which held the index, comes back 0.
    EXPECT_THAT(info->buffer, ElementsAre(0, 100, 0, 0, 0, 0xAB));
    // Index 0 is a.torv (1000 bytes), 1 is b.torv (100) and 2 is c.torv (400000), following the
    // names.
    for (auto [index, size] : {std::pair{0, 1000u}, {1, 100u}, {2, 400000u}}) {
        auto reply = control->Poll(vindel::IoctlPictureInfo, static_cast<uint8_t>(index));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status(), 0);
        EXPECT_EQ(reply->pictureSize(), size) << index;
    }
    // Index 3 is one past the last picture, for both info and transfer.
    EXPECT_EQ(Status(*control, vindel::IoctlPictureInfo, 3), vindel::StatusNoPicture);
    EXPECT_EQ(Status(*control, vindel::IoctlPictureTransfer, 3), vindel::StatusNoPicture);

    // Nothing is queued before a transfer; one read takes the transfer, the next gets nothing.
    EXPECT_EQ(pipe->Read(4096)->size(), 0u);
    EXPECT_EQ(Status(*control, vindel::IoctlPictureTransfer, 1), 0);
    // The 100-byte picture fits in a 4096-byte read, so the whole of it comes back in one read.
    EXPECT_EQ(pipe->Read(4096), small);
    EXPECT_EQ(pipe->Read(4096)->size(), 0u);

    // The queue belongs to the camera, not to one pipe connection; a read takes at
    // most its length and drops the rest.
    EXPECT_EQ(Status(*control, vindel::IoctlPictureTransfer, 0), 0);
    // Only the first 64 of the 1000 bytes arrive; the empty read that follows shows the remaining
    // 936 were dropped rather than kept for the next reader.
    EXPECT_EQ(otherPipe->Read(64), std::vector<uint8_t>(first.begin(), first.begin() + 64));
    EXPECT_EQ(pipe->Read(4096)->size(), 0u);

    EXPECT_EQ(Status(*control, vindel::IoctlPictureTransfer, 2), 0);
    // A 16 MiB read is large enough to take the whole 400000-byte picture at once.
    EXPECT_EQ(pipe->Read(MiB16), large);
}

// The camera keeps its listing while the folder is unchanged; changes right after a
// listing (in the same clock tick) and after a quiet time are both seen, and a picture
// rewritten in place has its new size.
TEST_F(EmulatorTest, SeesEveryChangeToTheStoreOnTheNextRequest) {
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    EXPECT_EQ(Count(*control), 0);
    Store("x.torv", 64);
    // A subfolder changes the folder but is not counted as a picture, so the count becomes 1, not
    // 2.
    std::filesystem::create_directory(camera.StoreDir() / "folder");
    EXPECT_EQ(Count(*control), 1);
    std::filesystem::remove(camera.StoreDir() / "x.torv");
    EXPECT_EQ(Count(*control), 0);
    EXPECT_EQ(Status(*control, vindel::IoctlPictureInfo, 0), vindel::StatusNoPicture);

    Store("y.torv", 64);
    // Waits so the next listing is taken of a folder with no recent changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Count(*control), 1);  // a listing of a folder quiet for a while
    EXPECT_EQ(Count(*control), 1);
    Store("z.torv", 64);
    EXPECT_EQ(Count(*control), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Count(*control), 2);
    std::vector<uint8_t> rewritten = Pattern(300, 5);
    // Rewriting keeps the same names, so only a fresh look at the file itself can report the new
    // size.
    WriteBytes(camera.StoreDir() / "z.torv", rewritten);  // in place: the folder is unchanged
    // Index 1 is z.torv, since y.torv sorts before it.
    auto reply = control->Poll(vindel::IoctlPictureInfo, 1);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->pictureSize(), 300u);
    std::filesystem::remove(camera.StoreDir() / "y.torv");
    EXPECT_EQ(Count(*control), 1);
}

TEST_F(EmulatorTest, FailedRequestsStillSendEveryPartOfTheReply) {
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    struct Case {
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t outputLength;
    };
    const Case cases[] = {
        {0x220020, {'a', 'b', 'c'}, 5},                     // unknown code
        {0, {}, 0},                                         // unknown code, nothing at all
        {vindel::IoctlPictureInfo, {0, 1, 2, 3, 4, 5}, 4},  // reply does not fit
        {vindel::IoctlPictureTransfer, {}, 6},              // no argument
        {vindel::IoctlPictureCount, {7}, 1},                // count does not fit
    };
    for (const Case& c : cases) {
        auto reply = control->Control(c.code, c.input, c.outputLength);
        ASSERT_TRUE(reply) << std::hex << c.code;
        EXPECT_EQ(reply->succeeded, 0u);
        std::vector<uint8_t> unchanged = c.input;
        // The expected buffer is the request's bytes cut or zero-padded to the output length:
        // {'a', 'b', 'c'} with length 5 becomes a, b, c, 0, 0, and the six info bytes with length
        // 4 become 0, 1, 2, 3.
        unchanged.resize(c.outputLength);
        EXPECT_EQ(reply->buffer, unchanged);
    }
    EXPECT_EQ(Count(*control), 0);  // and the connection still serves
}

TEST_F(EmulatorTest, AnswersBusyTheGivenNumberOfTimesBeforeEachRequestCompletes) {
    Store("a.torv", 10);
    // With --busy 3 each request is answered busy (status 1) three times and completes on the
    // fourth.
    ASSERT_TRUE(camera.Start({"--busy", "3", "--scene", SceneFile()}));
    auto control = Open();
    for (auto [code, argument] : {std::pair<uint32_t, uint8_t>{vindel::IoctlPictureInfo, 0},
                                  {vindel::IoctlPictureTransfer, 0},
                                  {vindel::IoctlTakePicture, 1}}) {
        std::vector<uint8_t> statuses;
        for (int i = 0; i < 8; ++i) statuses.push_back(Status(*control, code, argument));
        // Eight polls cover two full cycles of three busy answers and one completion.
        EXPECT_THAT(statuses, ElementsAre(1, 1, 1, 0, 1, 1, 1, 0)) << std::hex << code;
    }
    // The one stored picture plus the pictures taken on the fourth and eighth take requests.
    EXPECT_EQ(Count(*control), 3);  // two pictures taken, each on its completing request
}

TEST_F(EmulatorTest, SwitchesShapeTheAnswers) {
    Store("a.torv", 1000);
    struct Case {
        std::vector<std::string> arguments;
        uint8_t info, transfer, take;
        bool succeeded;
        size_t delivered;  // bytes a 4096-byte read gets after the transfer
    };
    const Case cases[] = {
        {{}, 0, 0, 0, true, 1000},
        {{"--refuse", "7"}, 7, 7, 0, true, 0},
        {{"--short-read", "100"}, 0, 0, 0, true, 100},
        {{"--short-read", "0"}, 0, 0, 0, true, 0},
        {{"--capacity", "1"}, 0, 0, 2, true, 1000},
        {{"--fail-requests"}, 0, 0, 1, false, 0},  // buffers come back as sent
    };
    for (const Case& c : cases) {
        // A separate emulator for each case, so one case's switches and taken pictures do not
        // reach the next.
        EmulatorProcess own;
        WriteBytes(own.StoreDir() / "a.torv", Pattern(1000, 1));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--scene", SceneFile()});
        ASSERT_TRUE(own.Start(arguments));
        WireClient control(own.SocketPath()), pipe(own.SocketPath());
        ASSERT_EQ(control.Open(""), 0u);
        ASSERT_EQ(pipe.Open("PIPE00"), 0u);
        std::string label = c.arguments.empty() ? "defaults" : c.arguments[0];
        auto info = control.Poll(vindel::IoctlPictureInfo, 0);
        // The transfer is requested before the pipe read, so delivered counts what that read gets
        // of the queued 1000 bytes.
        auto transfer = control.Poll(vindel::IoctlPictureTransfer, 0);
        auto read = pipe.Read(4096);
        auto take = control.Poll(vindel::IoctlTakePicture, 1);
        ASSERT_TRUE(info && transfer && read && take) << label;
        // A case counts as succeeded only if all three requests report success.
        EXPECT_EQ(info->succeeded == 1 && transfer->succeeded == 1 && take->succeeded == 1,
                  c.succeeded)
            << label;
        EXPECT_EQ(info->status(), c.info) << label;
        EXPECT_EQ(transfer->status(), c.transfer) << label;
        EXPECT_EQ(take->status(), c.take) << label;
        EXPECT_EQ(read->size(), c.delivered) << label;
    }
}

TEST_F(EmulatorTest, TakePictureStoresTheSceneUnderANameThatSortsLast) {
    Store("000007.torv", 10);
    // The highest stored name is 000007, so the taken picture is expected as 000008, one above it.
    Store("000005.torv", 10);
    std::string scene = SceneFile();
    ASSERT_TRUE(camera.Start({"--capacity", "3", "--scene", scene}));
    auto control = Open();
    EXPECT_EQ(Status(*control, vindel::IoctlTakePicture, 1), 0);
    EXPECT_EQ(ReadBytes(camera.StoreDir() / "000008.torv"), ReadBytes(scene));
    EXPECT_EQ(Count(*control), 3);
    auto info = control->Poll(vindel::IoctlPictureInfo, 2);
    // Index 2 is the new picture, sorting after both stored ones, with the scene's 640 bytes.
    EXPECT_EQ(info->pictureSize(), 640u);
    // With --capacity 3 the store is now full, so a further take is refused.
    EXPECT_EQ(Status(*control, vindel::IoctlTakePicture, 1), vindel::StatusNoPicture);
    EXPECT_EQ(Status(*control, vindel::IoctlTakePicture, 0), 3);  // only argument 1 takes
    EXPECT_EQ(Count(*control), 3);
}

TEST_F(EmulatorTest, OpensOnlyTheControlDeviceAndTheDataPipe) {
    ASSERT_TRUE(camera.Start());
    // Rejected names differ from PIPE00 by digit, by case or by a trailing slash, or are
    // unrelated.
    for (std::string_view endpoint : {"PIPE01", "pipe00", "PIPE00/", "x"}) {
        WireClient client(camera.SocketPath());
        auto status = client.Open(endpoint);
        ASSERT_TRUE(status) << endpoint;
        EXPECT_NE(*status, 0u) << endpoint;
        // Besides the non-zero open status, the emulator closes the connection itself.
        EXPECT_TRUE(client.ClosedByDriver()) << endpoint;
    }
}

TEST_F(EmulatorTest, HostileClientsLoseTheirConnectionAndOthersAreStillServed) {
    Store("a.torv", 1000);
    ASSERT_TRUE(camera.Start());
    // Builds the opening bytes by hand: magic TRV1, the name length as 32-bit little-endian, the
    // name, then each field as 32-bit little-endian.
    auto header = [](std::string_view endpoint, std::vector<uint32_t> fields) {
        std::vector<uint8_t> bytes = {'T', 'R', 'V', '1'};
        for (uint8_t b : LittleEndian32(static_cast<uint32_t>(endpoint.size()))) bytes.push_back(b);
        bytes.insert(bytes.end(), endpoint.begin(), endpoint.end());
        for (uint32_t field : fields)
            for (uint8_t b : LittleEndian32(field)) bytes.push_back(b);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bad magic", {'T', 'R', 'V', '2', 0, 0, 0, 0}},
        {"name length 300", {'T', 'R', 'V', '1', 0x2C, 0x01, 0, 0}},
        {"output length 5000", header("", {vindel::IoctlPictureCount, 0, 5000})},
        {"input length 4097", header("", {vindel::IoctlPictureCount, 4097, 2})},
        {"read beyond 16 MiB", header("PIPE00", {MiB16 + 1})},
    };
    auto control = Open();
    for (const Case& c : cases) {
        WireClient hostile(camera.SocketPath());
        ASSERT_TRUE(hostile.SendRaw(c.bytes)) << c.name;
        EXPECT_TRUE(hostile.ClosedByDriver()) << c.name;
        // After each hostile client is dropped, the control connection still gets the correct
        // count.
        EXPECT_EQ(Count(*control), 1) << c.name;
    }
    {  // half a message, then gone
        WireClient half(camera.SocketPath());
        auto bytes = header("", {vindel::IoctlPictureCount, 2});
        ASSERT_TRUE(half.SendRaw(bytes));
    }
    EXPECT_EQ(Count(*control), 1);
    // Nothing is queued, so the allowed 16 MiB read returns zero bytes.
    EXPECT_EQ(Open("PIPE00")->Read(MiB16)->size(), 0u);  // 16 MiB itself is allowed
}

TEST_F(EmulatorTest, AClientThatDoesNotReadItsRepliesDoesNotStallOthers) {
    std::vector<uint8_t> big = Store("big.torv", 8u << 20);
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    auto stuck = Open("PIPE00");
    ASSERT_EQ(Status(*control, vindel::IoctlPictureTransfer, 0), 0);
    // Asks the pipe for up to 16 MiB while the 8 MiB picture is queued, then never reads the
    // reply.
    ASSERT_TRUE(stuck->SendRaw(LittleEndian32(MiB16)));  // 8 MiB reply, never read
    auto flooding = Open();
    std::vector<uint8_t> request;
    // 100 count requests, each asking for 4096 output bytes, send back about 400 KiB that this
    // client never reads.
    for (int i = 0; i < 100; ++i)
        for (uint32_t field : {vindel::IoctlPictureCount, 0u, 4096u})
            for (uint8_t b : LittleEndian32(field)) request.push_back(b);
    ASSERT_TRUE(flooding->SendRaw(request));  // 400 KiB of replies, never read

    EXPECT_EQ(Count(*control), 1);
    EXPECT_EQ(Status(*control, vindel::IoctlPictureTransfer, 0), 0);
    // The stuck client's read already took the first transfer, so a second transfer is queued and
    // a new pipe gets the whole 8 MiB picture.
    EXPECT_EQ(Open("PIPE00")->Read(MiB16), big);
}

TEST_F(EmulatorTest, AFloodOfBareConnectionsNeverPushesOutAClientAtWork) {
    ASSERT_TRUE(camera.Start());
    auto control = Open();
    ASSERT_EQ(Count(*control), 0);
    std::vector<std::unique_ptr<WireClient>> flood;
    // Each newer than the client's last request, which is then the longest idle.
    for (int i = 0; i < 400; ++i)
        flood.push_back(std::make_unique<WireClient>(camera.SocketPath()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all of them taken in
    // The control connection, idle longest, must still be served after the flood is taken in.
    EXPECT_EQ(Count(*control), 0);
}

TEST_F(EmulatorTest, RemovesItsSocketOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Started again for each signal, because the previous signal stopped it.
        ASSERT_TRUE(camera.Start());
        std::filesystem::path socket = camera.SocketPath();
        EXPECT_TRUE(std::filesystem::is_socket(socket));
        // An open client, so the socket is removed even while a connection is open.
        auto idle = Open();
        EXPECT_TRUE(camera.Stop(signal)) << signal;
        EXPECT_FALSE(std::filesystem::exists(socket)) << signal;
    }
}

TEST_F(EmulatorTest, RefusesToStartWhereItCannotServe) {
    // This instance holds the default name, which is why the case without arguments reports
    // another driver.
    ASSERT_TRUE(camera.Start());
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A regular file beside the socket, for the case that names it with --name.
    WriteBytes(camera.SocketPath().parent_path() / "file", {1});
    const Case cases[] = {
        {{}, "served by another driver"},
        {{"--name", "file"}, "is not a socket"},
        {{"--name", "a/b"}, "invalid value for --name"},
        {{"--name", ".."}, "invalid value for --name"},
        {{"--name", std::string(200, 'n')}, "too long for a socket address"},
        {{"--busy", "-1"}, "invalid value for --busy"},
        {{"--refuse", "1"}, "invalid value for --refuse"},
        {{"--link", "high-speed"}, "invalid value for --link"},
        {{"--store", camera.StoreDir().string(), "--capacity"}, "--capacity needs a value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--name", "other", "--scene", "/nonexistent"}, "cannot read the scene"},
    };
    for (const Case& c : cases) {
        ::testing::AssertionResult started = camera.Start(c.arguments);
        EXPECT_FALSE(started);
        EXPECT_THAT(started.message(), HasSubstr(c.message));
    }
    // The failed start with --name other leaves no socket of that name behind.
    EXPECT_FALSE(std::filesystem::exists(camera.SocketPath().parent_path() / "other"));
}

TEST_F(EmulatorTest, ReplacesAStaleSocketButNotAnUnsafeRegistry) {
    ASSERT_TRUE(camera.Start());
    // Killing leaves the socket file in place, so the next start must replace a socket that nobody
    // serves.
    camera.Kill();
    ASSERT_TRUE(std::filesystem::is_socket(camera.SocketPath()));
    ASSERT_TRUE(camera.Start());
    EXPECT_EQ(Count(*Open()), 0);
    ASSERT_TRUE(camera.Stop());

    // A registry folder writable by everyone must be refused; the mode is restored right after the
    // attempt, before any check.
    chmod(camera.RuntimeDir().c_str(), 0777);
    ::testing::AssertionResult started = camera.Start();
    chmod(camera.RuntimeDir().c_str(), 0700);
    EXPECT_FALSE(started);
    EXPECT_THAT(started.message(), HasSubstr("registry cannot be used"));
}

TEST_F(EmulatorTest, LogsOneLinePerRequest) {
    Store("a.torv", 100);
    std::filesystem::path log = camera.RuntimeDir() / "requests.log";
    // --busy 1 makes the first info poll answer busy and the second complete, matching the two
    // info lines expected below.
    ASSERT_TRUE(camera.Start({"--log", log.string(), "--busy", "1"}));
    auto control = Open();
    auto pipe = Open("PIPE00");
    Count(*control);
    Status(*control, vindel::IoctlPictureInfo, 0);
    Status(*control, vindel::IoctlPictureInfo, 0);
    control->Control(0x220099, {}, 0);
    // No transfer is queued, so the read is logged as delivering 0 bytes.
    pipe->Read(128);
    // Each line begins with the moment its request arrived, to the microsecond.
    std::istringstream lines(ReadText(log));
    std::string requests;
    double previous = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string time = line.substr(0, space);
        EXPECT_THAT(time, ::testing::MatchesRegex("[0-9]+\\.[0-9]{6}")) << line;
        // Timestamps must not go backwards from one line to the next.
        EXPECT_GE(std::stod(time), previous) << line;
        previous = std::stod(time);
        requests += line.substr(space + 1) + "\n";
    }
    EXPECT_EQ(requests,
              "0x220010 count 1\n"
              "0x220014 argument 0 status 1\n"
              "0x220014 argument 0 status 0\n"
              "0x220099 failed\n"
              "read 128 delivered 0\n");
}

// Over the modelled link a long transfer keeps its own client waiting, never the
// serving loop: another client is answered meanwhile. A client waiting for its answer
// is not idle, however long the link takes.
TEST_F(EmulatorTest, ALinkHoldsBackAnswersWithoutHoldingUpOtherClients) {
    constexpr size_t Size = 2'000'000;  // two seconds on the pipe
    std::vector<uint8_t> picture = Store("a.torv", Size);
    // The idle timeout is kept small so the pipe client, waiting on the slow link, would be
    // dropped if waiting counted as idle.
    ASSERT_TRUE(camera.Start({"--link", "full-speed", "--idle-timeout", "1"}));
    auto control = Open();
    auto pipe = Open("PIPE00");
    ASSERT_EQ(Status(*control, vindel::IoctlPictureTransfer, 0), 0);
    ASSERT_TRUE(pipe->SendRaw(LittleEndian32(Size)));
    std::atomic<bool> delivered{false};
    std::optional<std::vector<uint8_t>> reply;
    std::thread reader([&] {
        // Reads 4 bytes ahead of the picture plus the picture itself; only the bytes after the
        // first 4 are compared below.
        reply = pipe->Receive(4 + Size);
        delivered = true;
    });
    auto other = Open();
    EXPECT_EQ(Count(*other), 1);
    // Another client's request, made after the transfer began, must be answered before the
    // transfer is delivered.
    EXPECT_FALSE(delivered) << "the transfer came before a later request of another client";
    reader.join();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), reply->begin() + 4));
}

}  // namespace
}  // namespace torv::testing
