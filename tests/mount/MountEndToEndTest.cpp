// torv mount against a real torv-camera: the folder's files are save-all's files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <future>
#include <thread>

#include "CameraPictures.h"
#include "EndToEndFixture.h"
#include "MountedCamera.h"

namespace torv::testing {
namespace {

// The bytes of a file read through its descriptor, and errno when opening or reading
// failed (0 otherwise).
struct FileRead {
    // Whatever was read before a read error is kept.
    std::vector<uint8_t> bytes;
    // Taken from errno before close, so that close cannot overwrite it.
    int error = 0;
};

// Reads in 16 KiB chunks until read returns 0 at the end or -1 on error; a failed open returns no
// bytes.
FileRead ReadThrough(const std::filesystem::path& file) {
    FileRead read;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {{}, errno};
    uint8_t chunk[16384];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        read.bytes.insert(read.bytes.end(), chunk, chunk + got);
    if (got < 0) read.error = errno;
    close(fd);
    return read;
}

// Keeps only the file names in the given order, so comparing two lists also checks that the order
// matches.
std::vector<std::string> Names(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    return names;
}

// Each test starts a camera and takes three pictures; tests are skipped when FUSE is unusable.
class MountEndToEndTest : public EndToEndTest {
  protected:
    void SetUp() override {
        if (const std::string why = FuseUnusable(); !why.empty())
            GTEST_SKIP() << "FUSE cannot be used here, so torv mount is not tested: " << why;
        // For a sanitizer build's leak check of the mounts this test starts.
        std::string leaks = "suppressions=" TORV_LIBFUSE_LEAKS;
        // Appends to any existing LSAN_OPTIONS instead of replacing them, and sets it before any
        // mount is started.
        if (const char* options = std::getenv("LSAN_OPTIONS")) leaks = options + (":" + leaks);
        setenv("LSAN_OPTIONS", leaks.c_str(), 1);
        ASSERT_TRUE(camera.Start());
        TakePictures(3);
    }
    // Creates the directory if it is missing, so calling again with the same name returns the
    // same, existing point.
    std::filesystem::path MountPoint(const std::string& name) {
        const std::filesystem::path point = camera.RuntimeDir() / name;
        std::filesystem::create_directories(point);
        return point;
    }
    // save-all's folder with these options.
    std::vector<std::filesystem::path> SavedFiles(const std::string& options,
                                                  const std::string& name) {
        // Each name gets its own output folder, so cases do not mix their files; options end in a
        // space or are empty.
        EXPECT_EQ(RunTorv("save-all " + options + " " + (output / name).string()), 0) << Stderr();
        return RunFolderFiles(output / name);
    }
};

// For each option set, save-all writes the reference files, then a mount with the same options
// must show the same names, sizes and bytes.
TEST_F(MountEndToEndTest, FilesAreSaveAllsFilesWithTheSameOptions) {
    const struct {
        std::string name;
        std::vector<std::string> options;
    } cases[] = {
        {"plain", {}},
        {"bmp", {"--bmp"}},
        {"enhanced", {"--tone", "--saturation", "--sxga", "--quality", "75"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string options;
        for (const std::string& option : c.options) options += option + " ";
        const std::vector<std::filesystem::path> saved = SavedFiles(options, c.name);
        ASSERT_EQ(saved.size(), 3u);
        // The mount gets the options as a list, while save-all got them joined into one command
        // line.
        MountedCamera mounted(camera.RuntimeDir(), MountPoint(c.name), c.options);
        ASSERT_TRUE(mounted.Ready());
        const std::vector<std::filesystem::path> shown = FilesIn(MountPoint(c.name));
        EXPECT_EQ(Names(shown), Names(saved));
        // Bounded by both lists so that a name mismatch reported above cannot index past the
        // shorter one.
        for (size_t i = 0; i < shown.size() && i < saved.size(); ++i) {
            struct stat status {};
            ASSERT_EQ(stat(shown[i].c_str(), &status), 0);
            const FileRead read = ReadThrough(shown[i]);
            EXPECT_EQ(read.error, 0);
            // The size given by stat before reading must equal the bytes actually delivered.
            EXPECT_EQ(static_cast<size_t>(status.st_size), read.bytes.size()) << shown[i];
            EXPECT_TRUE(read.bytes == ReadBytes(saved[i])) << shown[i];
        }
        // The mount ends before the next case, and each case has its own mount point.
        EXPECT_EQ(mounted.End(SIGTERM), 0) << mounted.Errors();
    }
}

TEST_F(MountEndToEndTest, ReadersAtOnceGetTheRightBytes) {
    const std::vector<std::filesystem::path> saved = SavedFiles("", "saved");
    MountedCamera mounted(camera.RuntimeDir(), MountPoint("mount"));
    ASSERT_TRUE(mounted.Ready());
    // Each reader goes through the pictures in its own order, so that one asks for a
    // picture while another's is being fetched, and both for the same one at times.
    const auto readAll = [&](bool backwards) {
        std::vector<std::vector<uint8_t>> files(saved.size());
        for (size_t k = 0; k < saved.size(); ++k) {
            const size_t i = backwards ? saved.size() - 1 - k : k;
            files[i] = ReadThrough(MountPoint("mount") / saved[i].filename()).bytes;
        }
        return files;
    };
    std::future<std::vector<std::vector<uint8_t>>> forwards =
        std::async(std::launch::async, readAll, false);
    std::future<std::vector<std::vector<uint8_t>>> backwards =
        std::async(std::launch::async, readAll, true);
    std::future<std::vector<std::vector<uint8_t>>> again =
        std::async(std::launch::async, readAll, false);
    // Every reader must get every file exactly as save-all wrote it.
    for (const auto& files : {forwards.get(), backwards.get(), again.get()})
        for (size_t i = 0; i < saved.size(); ++i) EXPECT_TRUE(files[i] == ReadBytes(saved[i])) << i;
}

// Each mutating call must fail with EROFS, and the file must still be readable afterwards.
TEST_F(MountEndToEndTest, WritesAreRefusedAsReadOnly) {
    MountedCamera mounted(camera.RuntimeDir(), MountPoint("mount"));
    ASSERT_TRUE(mounted.Ready());
    const std::string file = (MountPoint("mount") / "TORV001.jpg").string();
    const std::string other = (MountPoint("mount") / "new.jpg").string();
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"open for writing", [&] { return open(file.c_str(), O_WRONLY | O_CLOEXEC); }},
        {"create", [&] { return open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); }},
        {"truncate", [&] { return truncate(file.c_str(), 0); }},
        {"unlink", [&] { return unlink(file.c_str()); }},
        {"rename", [&] { return rename(file.c_str(), other.c_str()); }},
        {"mkdir", [&] { return mkdir(other.c_str(), 0755); }},
    };
    for (const auto& c : cases) {
        // Cleared so that an errno left by an earlier case cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(errno, EROFS) << c.what;
    }
    EXPECT_EQ(ReadThrough(file).error, 0);
}

TEST_F(MountEndToEndTest, CameraKilledGivesInputOutputErrorsUntilOneAnswersAgain) {
    const std::vector<std::filesystem::path> saved = SavedFiles("", "saved");
    const std::filesystem::path point = MountPoint("mount");
    MountedCamera mounted(camera.RuntimeDir(), point);
    ASSERT_TRUE(mounted.Ready());
    // Opened before the camera is killed, to check that an open file survives the loss.
    const int open = ::open((point / "TORV001.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open, 0);
    camera.Kill();
    // Its socket stays behind with nobody serving it: every request fails at once.
    EXPECT_EQ(ReadThrough(point / "TORV002.jpg").error, EIO);
    // A file opened before is read whole all the same.
    struct stat status {};
    EXPECT_EQ(fstat(open, &status), 0);
    // One byte larger than the reported size, so a read returning more than st_size would show; it
    // must return exactly st_size.
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size) + 1);
    EXPECT_EQ(read(open, bytes.data(), bytes.size()), status.st_size);
    bytes.resize(static_cast<size_t>(status.st_size));
    EXPECT_TRUE(bytes == ReadBytes(saved[0]));
    close(open);
    std::error_code listing;
    // The error_code overload reports the listing failure without throwing.
    std::filesystem::directory_iterator(point, listing);
    EXPECT_EQ(listing.value(), EIO);
    // Once a camera runs again, the listing and the reads must work without remounting, giving the
    // files saved before the kill.
    ASSERT_TRUE(camera.Start());
    EXPECT_EQ(FilesIn(point).size(), 3u);
    const FileRead read = ReadThrough(point / "TORV002.jpg");
    EXPECT_EQ(read.error, 0);
    EXPECT_TRUE(read.bytes == ReadBytes(saved[1]));
    EXPECT_EQ(mounted.End(SIGTERM), 0) << mounted.Errors();
}

// Each way of ending must leave the process exiting with 0, the point unmounted and its directory
// empty.
TEST_F(MountEndToEndTest, SignalsAndFusermountUnmountCleanly) {
    const struct {
        const char* how;
        std::function<int(MountedCamera&, const std::filesystem::path&)> end;
    } cases[] = {
        {"SIGTERM", [](MountedCamera& m, const std::filesystem::path&) { return m.End(SIGTERM); }},
        {"SIGINT", [](MountedCamera& m, const std::filesystem::path&) { return m.End(SIGINT); }},
        {"fusermount3 -u",
         [](MountedCamera& m, const std::filesystem::path& point) {
             // Unmounts from outside the process, then waits for the process to exit on its own.
             EXPECT_EQ(RunShellCommand("fusermount3 -u '" + point.string() + "'"), 0);
             return m.Wait();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The same name is reused because the previous case unmounted it.
        const std::filesystem::path point = MountPoint("mount");
        MountedCamera mounted(camera.RuntimeDir(), point);
        ASSERT_TRUE(mounted.Ready());
        EXPECT_EQ(FilesIn(point).size(), 3u);
        EXPECT_EQ(c.end(mounted, point), 0) << mounted.Errors();
        EXPECT_FALSE(Mounted(point));
        EXPECT_TRUE(std::filesystem::is_empty(point));
    }
}

// The process whose arguments are these, 0 when there is none.
pid_t ProcessWithArguments(const std::vector<std::string>& arguments) {
    std::string wanted;
    // /proc/<pid>/cmdline ends each argument with a NUL; for example {"mount", "x"} gives
    // "mount\0x\0".
    for (const std::string& argument : arguments) wanted += argument + '\0';
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only numeric entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string command = ReadText(entry.path() / "cmdline");
        // Matches the end of the command line, so the program's path before the arguments does not
        // matter; the first match found is returned.
        if (command.size() >= wanted.size() &&
            command.compare(command.size() - wanted.size(), wanted.size(), wanted) == 0)
            return std::stoi(name);
    }
    return 0;
}

TEST_F(MountEndToEndTest, DetachedMountOfARelativeNameUnmountsOnSigterm) {
    const std::filesystem::path point = MountPoint("relative-mount-point");
    // Run from the runtime directory so that the mount point is given by a relative name; stderr
    // is discarded.
    ASSERT_EQ(
        RunShellCommand("cd '" + camera.RuntimeDir().string() +
                        "' && LC_ALL=C '" TORV_PROGRAM "' mount relative-mount-point 2>/dev/null"),
        0);
    ASSERT_TRUE(Mounted(point));
    EXPECT_EQ(FilesIn(point).size(), 3u);
    // Detached, it works from "/": its unmount must still reach the folder.
    const pid_t detached = ProcessWithArguments({"mount", "relative-mount-point"});
    ASSERT_NE(detached, 0);
    // Polls with signal 0 every 10 ms, for at most 1000 steps (10 s), until the process is gone.
    kill(detached, SIGTERM);
    for (int step = 0; step < 1000 && kill(detached, 0) == 0; ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Mounted(point));
    // A lazy unmount if it is still mounted, so that no mount outlives the test.
    if (Mounted(point)) umount2(point.c_str(), MNT_DETACH);
}

// Needs no FUSE: the mount point is refused before anything is mounted.
using MountPointTest = EndToEndTest;

// Each bad point must make torv exit with 1, print "<path>: <reason>" and leave nothing mounted.
TEST_F(MountPointTest, MustBeAnEmptyDirectory) {
    const std::filesystem::path full = camera.RuntimeDir() / "full";
    std::filesystem::create_directories(full / "something");
    WriteBytes(camera.RuntimeDir() / "file", {1});
    const struct {
        std::filesystem::path point;
        const char* reason;
    } cases[] = {
        {full, "Directory not empty"},
        {camera.RuntimeDir() / "file", "Not a directory"},
        {camera.RuntimeDir() / "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTorv("mount -f '" + c.point.string() + "'"), 1) << c.point;
        EXPECT_NE(Stderr().find(c.point.string() + ": " + c.reason), std::string::npos) << Stderr();
        EXPECT_FALSE(Mounted(c.point));
    }
}

}  // namespace
}  // namespace torv::testing
