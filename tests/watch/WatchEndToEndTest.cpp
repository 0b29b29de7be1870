// torv watch against real torv-camera processes coming and going.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "EndToEndFixture.h"
#include "ImageFile.h"
#include "TestPictures.h"
#include "TorvRun.h"

namespace torv::testing {
namespace {

class WatchEndToEndTest : public EndToEndTest {
  protected:
    // Puts pictures of these shades into the camera's memory, after those it holds.
    void Store(std::initializer_list<uint8_t> shades) {
        // Every path is single-quoted so the shell passes it as one argument.
        std::string command = "'" + EmulatorProcess::Program().string() + "' --store '" +
                              camera.StoreDir().string() + "' --import";
        for (const uint8_t shade : shades) {
            const std::filesystem::path image =
                camera.RuntimeDir() / ("shade-" + std::to_string(shade) + ".bmp");
            // Each picture is 64 by 48 of one colour, derived from the shade: shade 10 gives 10,
            // 245 and 5. An ASSERT failure here returns only from Store, not from the test.
            ASSERT_TRUE(WriteBmp(UniformPicture(64, 48, shade, 255 - shade, shade / 2), image));
            command += " '" + image.string() + "'";
        }
        // The output is discarded; only the exit status is checked.
        ASSERT_EQ(RunShellCommand(command + " >/dev/null"), 0);
    }
    // The run folders made under output, beside the index of the pictures saved.
    std::vector<std::filesystem::path> RunFolders() {
        std::vector<std::filesystem::path> folders = Folders(output);
        // Drops plain files, such as the index of saved pictures, so only the run folders remain.
        std::erase_if(folders,
                      [](const auto& entry) { return !std::filesystem::is_directory(entry); });
        return folders;
    }
};

// True once condition holds, false when it did not within 20 s.
template <typename Condition>
bool Eventually(Condition condition) {
    // Uses the steady clock, so changes to the wall clock do not move the deadline. The condition
    // is retried every 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Each search resumes one past the last match, so overlapping matches count: "aa" occurs 3
    // times in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// An environment variable set for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // An optional records whether the variable existed, so an empty old value is restored
        // rather than unset.
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Copies are forbidden so no two objects restore the same variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST_F(WatchEndToEndTest, SavesTheNewPicturesOfEachCameraConnectedUntilStopped) {
    Store({10, 60, 110});
    // A session bus, and a notify-send that writes down what it is asked to show.
    const std::filesystem::path tools = camera.RuntimeDir() / "tools";
    const std::filesystem::path notices = camera.RuntimeDir() / "notices";
    std::filesystem::create_directory(tools);
    // The script appends its fourth argument, one line per notice, to the notices file. Putting
    // tools first on PATH makes torv find this script.
    ASSERT_EQ(RunShellCommand("printf '#!/bin/sh\\necho \"$4\" >>\"%s\"\\n' '" + notices.string() +
                              "' >'" + (tools / "notify-send").string() + "' && chmod +x '" +
                              (tools / "notify-send").string() + "'"),
              0);
    // The session bus address points at a socket path that does not exist.
    const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const ScopedVariable path("PATH", tools.string() + ":" + std::getenv("PATH"));
    TorvRun watch(camera.RuntimeDir(), "watch", {"watch", output.string()});
    ASSERT_TRUE(Eventually([&] {
        return watch.Errors().find("waiting for a camera") != std::string::npos;
    })) << watch.Errors();
    // Nothing is created under output until a camera connects.
    EXPECT_FALSE(std::filesystem::exists(output));

    ASSERT_TRUE(camera.Start());
    ASSERT_TRUE(watch.WaitForSaved(3)) << watch.Errors();
    ASSERT_TRUE(Eventually([&] {
        return Occurrences(watch.Errors(), "waiting for the next camera") == 1;
    })) << watch.Errors();
    ASSERT_TRUE(camera.Stop());
    // Two more pictures go in after the three already saved. The second run must save only these,
    // so five are saved in total.
    Store({160, 210});
    ASSERT_TRUE(camera.Start());
    ASSERT_TRUE(watch.WaitForSaved(5)) << watch.Errors();
    ASSERT_TRUE(Eventually([&] {
        return Occurrences(watch.Errors(), "waiting for the next camera") == 2;
    })) << watch.Errors();

    // SIGTERM while waiting for a camera must end watch with status 0.
    kill(watch.Pid(), SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << watch.Errors();
    const std::vector<std::filesystem::path> folders = RunFolders();
    ASSERT_EQ(folders.size(), 2u);
    const std::vector<std::string> saved = watch.SavedFiles();
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_TRUE(Eventually([&] { return Occurrences(ReadText(notices), "\n") == 2; }));
    EXPECT_EQ(ReadText(notices), "3 new pictures saved in " + folders[0].string() +
                                     "/\n2 new pictures saved in " + folders[1].string() + "/\n");
    EXPECT_EQ(FilesIn(folders[0]).size() + FilesIn(folders[1]).size(), 5u);
    // Numbering continues across runs: the second run's pictures are 004 and 005, not 001 and 002.
    const std::string numbers[] = {"TORV001.jpg", "TORV002.jpg", "TORV003.jpg", "TORV004.jpg",
                                   "TORV005.jpg"};
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(saved[i]).filename(), numbers[i]);
        // The first three pictures belong to the first run's folder, the last two to the second's.
        EXPECT_EQ(std::filesystem::path(saved[i]).parent_path(), folders[i < 3 ? 0 : 1]);
    }
}

TEST_F(WatchEndToEndTest, SigtermDuringARunEndsItAfterThePictureInHand) {
    Store({10, 40, 70, 100, 130, 160, 190, 220});
    // A hook slow on each saved picture keeps the run going while the signal comes.
    const std::filesystem::path hook = camera.RuntimeDir() / "slow-hook";
    WriteBytes(hook, {});
    // The hook sleeps 1 s after each saved picture, so eight pictures take at least 8 s. The
    // signal sent after the first save therefore arrives mid-run.
    ASSERT_EQ(RunShellCommand(
                  "printf '#!/bin/sh\\n[ \"$TORV_ACTION\" = saved ] && sleep 1\\nexit 0\\n' >'" +
                  hook.string() + "' && chmod +x '" + hook.string() + "'"),
              0);
    ASSERT_TRUE(camera.Start());
    TorvRun watch(camera.RuntimeDir(), "watch",
                  {"watch", output.string(), "--hook", hook.string()});
    ASSERT_TRUE(watch.WaitForSaved(1)) << watch.Errors();
    kill(watch.Pid(), SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << watch.Errors();
    const std::vector<std::string> saved = watch.SavedFiles();
    // Fewer than eight were saved, and the folder holds exactly those saved, so the picture in
    // hand finished and nothing partial was left.
    EXPECT_LT(saved.size(), 8u);
    const std::vector<std::filesystem::path> folders = RunFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(FilesIn(folders[0]).size(), saved.size());
}

}  // namespace
}  // namespace torv::testing
