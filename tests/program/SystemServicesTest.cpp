#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "ImageFile.h"
#include "PictureWriter.h"
#include "SystemServices.h"
#include "TestFiles.h"
#include "TestPictures.h"

namespace torv {
namespace {

// A private runtime directory for one test, as the library and programs expect it.
class SystemServicesTest : public ::testing::Test {
  protected:
    const testing::PrivateRuntimeDirectory runtimeDirectory;
    const std::filesystem::path& runtime = runtimeDirectory.path();
    SystemServices services;
};

TEST_F(SystemServicesTest, LoadsTheTemporaryBitmapButNeverThroughALink) {
    Picture picture(4, 3);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = static_cast<uint8_t>(i * 9);
    const std::filesystem::path elsewhere = runtime / "elsewhere.bmp";
    ASSERT_TRUE(WriteBmp(picture, elsewhere));

    std::filesystem::path temp;
    Picture loaded;
    std::filesystem::create_symlink(elsewhere, runtime / "chtemp.bmp");
    EXPECT_FALSE(services.LoadTempBitmap(loaded, &temp));
    EXPECT_EQ(temp, runtime / "chtemp.bmp");

    std::filesystem::remove(runtime / "chtemp.bmp");
    std::filesystem::rename(elsewhere, runtime / "chtemp.bmp");
    EXPECT_TRUE(services.LoadTempBitmap(loaded, &temp));
    EXPECT_EQ(loaded, picture);
}

// What lets the next fetch go ahead before the picture is read: the file held open
// keeps its picture when the next one takes its name.
TEST_F(SystemServicesTest, AnOpenedTemporaryBitmapReadsThePictureItWasOpenedWith) {
    const Picture first(4, 3), second(2, 2);
    ASSERT_TRUE(WriteBmp(first, runtime / "chtemp.bmp"));
    std::filesystem::path temp;
    const std::unique_ptr<TempBitmap> opened = services.OpenTempBitmap(&temp);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(WriteBmp(second, runtime / "chtemp.bmp"));
    Picture read;
    EXPECT_TRUE(opened->ReadInto(read));
    EXPECT_EQ(read, first);
    EXPECT_TRUE(services.LoadTempBitmap(read, &temp));
    EXPECT_EQ(read, second);
}

// A plain JPEG that no view looks at is compressed from the bitmap's rows as they are
// read, with the bytes the picture would give.
TEST_F(SystemServicesTest, APlainJpegNobodyLooksAtIsWrittenStraightFromTheTemporaryBitmap) {
    const Picture picture = testing::NoisePicture(640, 480, 3);
    const PictureFile unseen{runtime / "out.jpg", true, 90, false};
    PictureWriter writer(services, PictureWriting::InTurn);
    std::filesystem::path temp;
    Picture unread;

    ASSERT_TRUE(WriteBmp(picture, runtime / "chtemp.bmp"));
    std::unique_ptr<TempBitmap> opened = services.OpenTempBitmap(&temp);
    ASSERT_TRUE(opened);
    writer.Start(unread, opened.get(), {}, unseen);
    EXPECT_EQ(writer.Finish(), PictureWritten::Done);
    EXPECT_EQ(unread, Picture());
    EXPECT_TRUE(testing::ReadBytes(unseen.path) == EncodeJpeg(picture, 90));

    // Cut short after it was opened, the bitmap is unreadable: no failed write, no file.
    std::filesystem::remove(unseen.path);
    ASSERT_TRUE(WriteBmp(picture, runtime / "chtemp.bmp"));
    opened = services.OpenTempBitmap(&temp);
    ASSERT_TRUE(opened);
    std::filesystem::resize_file(runtime / "chtemp.bmp", 100'000);
    writer.Start(unread, opened.get(), {}, unseen);
    EXPECT_EQ(writer.Finish(), PictureWritten::TempUnreadable);
    EXPECT_FALSE(std::filesystem::exists(unseen.path));
}

TEST_F(SystemServicesTest, CreatesMissingParentsAndReportsWhatItCannotCreate) {
    EXPECT_TRUE(services.CreateDirectories(runtime / "a/b//c/"));
    EXPECT_TRUE(std::filesystem::is_directory(runtime / "a/b/c"));
    EXPECT_TRUE(services.CreateDirectories(runtime / "a/b/c/"));  // already there
    ASSERT_TRUE(WriteBmp(Picture(1, 1), runtime / "file"));
    EXPECT_FALSE(services.CreateDirectories(runtime / "file/d/"));
    EXPECT_EQ(services.WriteFailure("x"), (runtime / "file/d/").string() + ": Not a directory");
    EXPECT_FALSE(services.CreateDirectories(runtime / "file"));
}

TEST_F(SystemServicesTest, ANewDirectoryIsCreatedOnlyWhenNothingHasItsName) {
    EXPECT_EQ(services.CreateNewDirectory(runtime / "a/b/run/"), NewFolder::Created);
    EXPECT_TRUE(std::filesystem::is_directory(runtime / "a/b/run"));
    EXPECT_EQ(services.CreateNewDirectory(runtime / "a/b/run/"), NewFolder::Exists);
    EXPECT_EQ(services.CreateNewDirectory(runtime / "a/b/run"), NewFolder::Exists);
    ASSERT_TRUE(WriteBmp(Picture(1, 1), runtime / "file"));
    EXPECT_EQ(services.CreateNewDirectory(runtime / "file/run/"), NewFolder::Failed);
    EXPECT_EQ(services.WriteFailure("x"), (runtime / "file/run/").string() + ": Not a directory");
}

// The hand-over is one lock for every process of the runtime directory: while this
// job holds it, another process's hold waits.
TEST_F(SystemServicesTest, HoldingTheHandOverKeepsOtherProcessesWaiting) {
    std::string problem;
    ASSERT_EQ(services.HoldHandOver(&problem), HandOver::Held);
    const int descriptor = open((runtime / HandOverLockName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // A separate open file description, as another process has.
    EXPECT_NE(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    services.ReleaseHandOver();
    EXPECT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    close(descriptor);
}

// Without the lock another process's fetch could replace the picture: no fetch.
TEST_F(SystemServicesTest, AnUnusableHandOverLockIsAFailureThatSaysWhy) {
    std::filesystem::create_directory(runtime / HandOverLockName);
    std::string problem;
    EXPECT_EQ(services.HoldHandOver(&problem), HandOver::Failed);
    EXPECT_EQ(problem, (runtime / HandOverLockName).string() + " を使用できません: Is a directory");
}

// A waiter that gives up after a few pauses, as a user's stop ends a wait.
class StoppingWaiter : public LockWaiter {
  public:
    bool Pause(std::chrono::milliseconds) override { return ++pauses < 3; }
    int pauses = 0;
};

// A waiter whose clock runs a second per pause.
class HurriedWaiter : public LockWaiter {
  public:
    Clock::time_point Now() override { return now; }
    bool Pause(std::chrono::milliseconds) override {
        now += std::chrono::seconds(1);
        return true;
    }
    Clock::time_point now;
};

TEST_F(SystemServicesTest, ALockedFileIsMadeWhenMissingReadWholeAndAddedTo) {
    const std::filesystem::path file = runtime / "new" / "index";
    LockedFileOpening opening = services.OpenLockedFile(file);
    ASSERT_EQ(opening.status, LockedFileOpening::Status::Opened) << opening.error;
    EXPECT_EQ(opening.contents, "");
    std::string error;
    ASSERT_TRUE(opening.file->Append("abc", &error)) << error;
    ASSERT_TRUE(opening.file->Append("de", &error)) << error;
    opening.file.reset();
    opening = services.OpenLockedFile(file);
    EXPECT_EQ(opening.contents, "abcde");
}

// Refused before it is opened: nothing but a regular file reached without a link.
TEST_F(SystemServicesTest, ALockedFileIsNeverADirectoryADeviceOrALink) {
    ASSERT_EQ(mkfifo((runtime / "fifo").c_str(), 0600), 0);
    testing::WriteBytes(runtime / "file", {'a'});
    std::filesystem::create_symlink(runtime / "file", runtime / "link");
    std::filesystem::create_symlink("/dev/null", runtime / "null");
    const struct {
        std::filesystem::path path;
        std::string why;
    } refused[] = {
        {runtime, "通常のファイルではありません"},
        {runtime / "fifo", "通常のファイルではありません"},
        {runtime / "link", "ファイルではなくシンボリックリンクです"},
        {runtime / "null", "ファイルではなくシンボリックリンクです"},
        {runtime / "file" / "index", "Not a directory"},
    };
    for (const auto& c : refused) {
        const LockedFileOpening opening = services.OpenLockedFile(c.path);
        EXPECT_EQ(opening.status, LockedFileOpening::Status::Refused) << c.path;
        EXPECT_EQ(opening.error, c.path.string() + ": " + c.why);
    }
    EXPECT_EQ(testing::ReadText(runtime / "file"), "a");
}

// Another holder keeps the next one waiting until it stops or the wait is too long (the
// holder named); a holder that replaces the file hands the new file's lock to the one
// that waited.
TEST_F(SystemServicesTest, ALockedFileWaitsForItsHolderAndFollowsItsReplacement) {
    const std::filesystem::path file = runtime / "index";
    LockedFileOpening held = services.OpenLockedFile(file);
    ASSERT_EQ(held.status, LockedFileOpening::Status::Opened);
    SystemServices other;
    StoppingWaiter stopping;
    other.SetLockWaiter(stopping);
    EXPECT_EQ(other.OpenLockedFile(file).status, LockedFileOpening::Status::Stopped);
    EXPECT_EQ(stopping.pauses, 3);
    HurriedWaiter hurried;
    other.SetLockWaiter(hurried);
    const LockedFileOpening busy = other.OpenLockedFile(file);
    EXPECT_EQ(busy.status, LockedFileOpening::Status::Refused);
    std::string name = testing::ReadText("/proc/self/comm");
    name.pop_back();  // its line end
    EXPECT_EQ(busy.error, file.string() + ": process " + std::to_string(getpid()) + " (" + name +
                              ") が使用中です");

    std::thread waiter([&] {
        SystemServices patient;
        const LockedFileOpening opening = patient.OpenLockedFile(file);
        EXPECT_EQ(opening.status, LockedFileOpening::Status::Opened);
        EXPECT_EQ(opening.contents, "replaced");
    });
    std::string error;
    ASSERT_TRUE(services.ReplaceFile(file, "replaced", &error)) << error;
    held.file.reset();
    waiter.join();
}

TEST_F(SystemServicesTest, ReplacesAFileWholeAndLeavesNothingElseBehind) {
    const std::filesystem::path file = runtime / "index";
    std::string error;
    ASSERT_TRUE(services.ReplaceFile(file, "first", &error)) << error;
    ASSERT_TRUE(services.ReplaceFile(file, "second, longer", &error)) << error;
    EXPECT_EQ(testing::ReadText(file), "second, longer");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"index"});

    EXPECT_FALSE(services.ReplaceFile(runtime / "missing" / "index", "x", &error));
    EXPECT_TRUE(error.starts_with((runtime / "missing" / "index").string() + ": ")) << error;
}

}  // namespace
}  // namespace torv
