// libVindel.so, loaded by file name as the programs load it, against a real
// torv-camera process.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "CameraLibrary.h"
#include "Decoder.h"
#include "EmulatorProcess.h"
#include "FileLock.h"
#include "TestFiles.h"
#include "TestStreams.h"

namespace {

using torv::CameraLibrary;
using torv::testing::EmulatorProcess;
using torv::testing::ReadBytes;
using torv::testing::UniformStream;
using torv::testing::WriteBytes;

// A missing file gives an empty vector, the same as an empty log.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// camera is declared before library, so TORV_RUNTIME_DIR already points at the private directory
// when SetUp loads the library, and the library is destroyed before the camera is stopped.
class LibraryEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library = CameraLibrary::Load();
        ASSERT_TRUE(library) << "libVindel.so did not load";
    }
    void StorePictures(std::initializer_list<uint8_t> levels) {
        int number = 0;
        for (uint8_t level : levels) {
            char name[32];
            // Zero-padded names keep name order equal to list order: levels {0x85, 0x9A} become
            // 000.torv and 001.torv.
            std::snprintf(name, sizeof name, "%03d.torv", number++);
            WriteBytes(camera.StoreDir() / name, UniformStream(level));
        }
    }
    EmulatorProcess camera;
    std::unique_ptr<CameraLibrary> library;
};

TEST_F(LibraryEndToEndTest, NoCameraRegistered) {
    // No Start ran, so no camera serves, and the results match the substitute-driver test without
    // cameras.
    EXPECT_EQ(library->Send(0), 0);
    EXPECT_EQ(library->Send(1), -1);
    EXPECT_EQ(library->Send(2), 0);
    EXPECT_EQ(library->Send(11), 0);
}

TEST_F(LibraryEndToEndTest, CommandsReachTheCamera) {
    StorePictures({0x85, 0x9A, 0xA0});
    const auto scene = camera.RuntimeDir() / "scene.torv";
    WriteBytes(scene, UniformStream(0x88));
    ASSERT_TRUE(camera.Start({"--scene", scene.string(), "--busy", "2"}));
    EXPECT_EQ(library->Send(0), 1);
    EXPECT_EQ(library->Send(1), 3);
    // Code 11 + index fetches picture index; with three stored pictures, index 3 does not exist
    // yet.
    EXPECT_EQ(library->Send(14), 0) << "no fourth picture";
    EXPECT_EQ(library->Send(2), 1);
    // Taking a picture from the scene adds a fourth, so index 3 then holds the scene's 0x88
    // picture.
    EXPECT_EQ(library->Send(1), 4);

    for (int index : {0, 3}) {
        ASSERT_EQ(library->Send(11 + index), 1) << index;
        std::vector<uint8_t> stream = index == 0 ? UniformStream(0x85) : UniformStream(0x88);
        std::vector<uint8_t> decoded(vindel::DecodedPictureSize);
        ASSERT_EQ(vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()),
                                        decoded.data()),
                  1);
        // The library writes the fetched picture to chtemp.bmp; after the 54 header bytes its
        // pixels must equal the stream decoded here.
        std::vector<uint8_t> file = ReadBytes(camera.RuntimeDir() / "chtemp.bmp");
        ASSERT_EQ(file.size(), 921654u);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), file.begin() + 54)) << index;
    }
}

// Processes fetching from one camera at once, each holding the hand-over lock from its
// fetch until it has read the picture, as the programs do: every picture is right.
TEST_F(LibraryEndToEndTest, ProcessesFetchingAtOnceEachGetTheirOwnPictures) {
    const std::initializer_list<uint8_t> levels = {0x85, 0x9A, 0xA0, 0x88};
    StorePictures(levels);
    ASSERT_TRUE(camera.Start());
    // Expected pictures are decoded before forking, so every child compares against the same data.
    std::vector<std::vector<uint8_t>> expected;
    for (uint8_t level : levels) {
        std::vector<uint8_t> stream = UniformStream(level);
        expected.emplace_back(vindel::DecodedPictureSize);
        ASSERT_EQ(vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()),
                                        expected.back().data()),
                  1);
    }
    const std::filesystem::path bitmap = camera.RuntimeDir() / "chtemp.bmp";
    std::vector<pid_t> children;
    for (int child = 0; child < 3; ++child) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int wrong = 0;
            const std::optional<torv::RuntimeDirectoryHandle> runtime =
                torv::RuntimeDirectoryHandle::Open();
            for (int round = 0; round < 8 && runtime; ++round) {
                for (size_t index = 0; index < expected.size(); ++index) {
                    // The lock lives until the end of this iteration, covering both the fetch and
                    // the read of chtemp.bmp, which all processes share.
                    auto handOver = torv::RuntimeLock::Acquire(*runtime, torv::HandOverLockName);
                    std::vector<uint8_t> file;
                    if (handOver && library->Send(11 + static_cast<int32_t>(index)) == 1)
                        file = ReadBytes(bitmap);
                    // A failed lock or failed fetch leaves file empty, so it is counted as wrong
                    // by the size check.
                    if (file.size() != 921654u ||
                        !std::equal(expected[index].begin(), expected[index].end(),
                                    file.begin() + 54))
                        ++wrong;
                }
            }
            // _exit skips destructors, so the child's copy of the fixture never stops the cameras
            // or removes the runtime directory that the parent still uses.
            _exit(runtime && wrong == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a process got a wrong picture";
    }
}

// The program loads the library for each job and unloads it afterwards: a picture
// decoded inside it must not pin it in memory.
TEST_F(LibraryEndToEndTest, UnloadsAfterDecodingAPicture) {
    StorePictures({0x85});
    ASSERT_TRUE(camera.Start());
    ASSERT_EQ(library->Send(0), 1);
    ASSERT_EQ(library->Send(11), 1);
    library.reset();
    // RTLD_NOLOAD returns a handle only if the library is still loaded, and that handle holds a
    // reference, hence the dlclose.
    void* stillLoaded = dlopen("libVindel.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillLoaded, nullptr);
    if (stillLoaded) dlclose(stillLoaded);
}

TEST_F(LibraryEndToEndTest, LoadingTheLibraryDoesNotTouchTheCamera) {
    const auto log = camera.RuntimeDir() / "requests.log";
    ASSERT_TRUE(camera.Start({"--log", log.string()}));
    library.reset();
    // Each loaded library is a temporary, unloaded again at the end of the statement.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(CameraLibrary::Load());
    // An empty log shows that neither loading nor unloading sent the camera a request.
    EXPECT_TRUE(Lines(log).empty());
}

TEST_F(LibraryEndToEndTest, FirstCameraInNameOrderThatAnswersWins) {
    StorePictures({0x85});
    // a-camera and b-camera share the default store with its single picture.
    ASSERT_TRUE(camera.Start({"--name", "a-camera"}));
    const std::string stale = camera.SocketPath().string();
    camera.Kill();  // its socket stays, with nobody behind it
    ASSERT_TRUE(camera.Start({"--name", "b-camera"}));
    const std::string live = camera.SocketPath().string();
    const auto otherStore = camera.RuntimeDir() / "other";
    std::filesystem::create_directory(otherStore);
    WriteBytes(otherStore / "1.torv", UniformStream(0x90));
    WriteBytes(otherStore / "2.torv", UniformStream(0x90));
    // c-camera has its own store of two pictures, so a count of 2 would mean it answered instead.
    ASSERT_TRUE(camera.Start({"--name", "c-camera", "--store", otherStore.string()}));

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(library->Send(1), 1);
    std::fflush(stdout);
    // The output stops after b-camera: the stale a-camera socket fails, b-camera answers with 1,
    // and c-camera is never tried.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Attempting to open " + stale +
                                                            "\nFAILED to open " + stale +
                                                            "\nAttempting to open " + live + "\n");
}

}  // namespace
