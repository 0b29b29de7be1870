// The runtime directory opened once per command and trusted only when it is ours alone,
// and the hand-over lock taken through it: exclusive while held, free once released,
// and never taken through a planted link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FileLock.h"
#include "RuntimeDirectory.h"
#include "TestFiles.h"

namespace torv {
namespace {

// Whether another open of the file could take the lock now.
bool FreeForOthers(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

RuntimeDirectoryHandle OpenRuntime() {
    std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime) throw std::runtime_error("the private runtime directory was refused");
    return std::move(*runtime);
}

TEST(RuntimeLockTest, HeldUntilReleasedAndTheFileStays) {
    testing::PrivateRuntimeDirectory directory;
    const RuntimeDirectoryHandle runtime = OpenRuntime();
    const std::filesystem::path file = directory.path() / "chtemp.lock";
    {
        std::optional<RuntimeLock> lock = RuntimeLock::Acquire(runtime, HandOverLockName);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(FreeForOthers(file));
        RuntimeLock moved = std::move(*lock);
        lock.reset();
        EXPECT_FALSE(FreeForOthers(file)) << "moving the lock released it";
    }
    EXPECT_TRUE(FreeForOthers(file));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(RuntimeLockTest, NeverThroughALinkNorOnAnythingButARegularFileWithOneName) {
    testing::PrivateRuntimeDirectory directory;
    const RuntimeDirectoryHandle runtime = OpenRuntime();
    const std::filesystem::path file = directory.path() / "chtemp.lock";
    const std::filesystem::path elsewhere = directory.path() / "elsewhere";
    std::filesystem::create_symlink(elsewhere, file);
    EXPECT_FALSE(RuntimeLock::Acquire(runtime, HandOverLockName));
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link's target was created";
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(RuntimeLock::Acquire(runtime, HandOverLockName));
    // A second name: the holder's pid would be written into the other name's file.
    std::filesystem::remove(file);
    testing::WriteBytes(elsewhere, {'k', 'e', 'p', 't'});
    std::filesystem::create_hard_link(elsewhere, file);
    EXPECT_FALSE(RuntimeLock::Acquire(runtime, HandOverLockName));
    EXPECT_EQ(testing::ReadText(elsewhere), "kept");
}

TEST(RuntimeLockTest, OnlyADirectoryOfOursAloneIsOpenedAndTheFaultIsNamed) {
    testing::PrivateRuntimeDirectory runtime;  // restores TORV_RUNTIME_DIR afterwards
    const std::filesystem::path real = runtime.path() / "real";
    std::filesystem::create_directory(real);
    std::filesystem::permissions(real, std::filesystem::perms::owner_all);
    const std::filesystem::path shared = runtime.path() / "shared";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_exec);
    std::filesystem::create_symlink(real, runtime.path() / "link");
    const std::string link = (runtime.path() / "link").string();
    testing::WriteBytes(runtime.path() / "file", {1});
    struct Case {
        std::string named;
        DirectoryFault::Kind fault;
        int detail;
    };
    for (const Case& c :
         {Case{real.string() + "/", DirectoryFault::None, 0},
          {(runtime.path() / "made").string(), DirectoryFault::None, 0},
          {link, DirectoryFault::Link, 0},
          {link + "/", DirectoryFault::Link, 0},
          {link + "//", DirectoryFault::Link, 0},
          {(runtime.path() / "file").string(), DirectoryFault::NotADirectory, 0},
          {shared.string(), DirectoryFault::OpenToOthers, 0741},
          {(runtime.path() / "no/such").string(), DirectoryFault::Unopenable, ENOENT}}) {
        SCOPED_TRACE(c.named);
        setenv("TORV_RUNTIME_DIR", c.named.c_str(), 1);
        DirectoryFault fault{DirectoryFault::Unopenable, -1};
        EXPECT_EQ(RuntimeDirectoryHandle::Open(&fault).has_value(),
                  c.fault == DirectoryFault::None);
        EXPECT_EQ(fault.kind, c.fault);
        EXPECT_EQ(fault.detail, c.detail);
    }
    struct stat made {};
    ASSERT_EQ(stat((runtime.path() / "made").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u);
}

// Another user who may rename the runtime directory (it lives in that user's
// XDG_RUNTIME_DIR) swaps it for a link or a directory of their own: a command that
// opened it before goes on in the real one, and the next command refuses the swap.
TEST(RuntimeLockTest, ASwappedRuntimeDirectoryChangesNothingForTheOpenHandleAndIsRefusedNext) {
    for (testing::Impostor impostor :
         {testing::Impostor::Link, testing::Impostor::OtherUsersDirectory}) {
        SCOPED_TRACE(static_cast<int>(impostor));
        testing::TemporaryDirectory parent;
        const std::filesystem::path directory = parent / "torv";
        setenv("TORV_RUNTIME_DIR", directory.c_str(), 1);
        RuntimeDirectoryHandle runtime = OpenRuntime();
        const testing::SwappedDirectory swap(directory, impostor);
        if (!swap.made()) {
            unsetenv("TORV_RUNTIME_DIR");
            GTEST_SKIP() << "giving a directory to another user needs root";
        }
        EXPECT_TRUE(RuntimeLock::Acquire(runtime, HandOverLockName));
        EXPECT_GE(runtime.CameraClassDirectory(IfMissing::Create), 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(swap.moved() / "chtemp.lock"));
        EXPECT_TRUE(std::filesystem::is_directory(swap.moved() / "devices"));
        EXPECT_TRUE(std::filesystem::is_empty(directory)) << "the impostor was written to";

        DirectoryFault fault;
        EXPECT_FALSE(RuntimeDirectoryHandle::Open(&fault));
        EXPECT_EQ(fault.kind, impostor == testing::Impostor::Link ? DirectoryFault::Link
                                                                  : DirectoryFault::NotOwned);
        unsetenv("TORV_RUNTIME_DIR");
    }
}

// A registry made writable by others after the command opened it is not trusted by
// that command either: the registry is checked when it is first reached.
TEST(RuntimeLockTest, TheRegistryIsCheckedWhenReachedAndKeptForTheCommand) {
    testing::PrivateRuntimeDirectory directory;
    RuntimeDirectoryHandle runtime = OpenRuntime();
    EXPECT_LT(runtime.CameraClassDirectory(IfMissing::Fail), 0) << "no registry yet";
    const int classFd = runtime.CameraClassDirectory(IfMissing::Create);
    ASSERT_GE(classFd, 0);
    EXPECT_EQ(runtime.CameraClassDirectory(IfMissing::Fail), classFd);
    EXPECT_EQ(runtime.CameraClassName(),
              directory.path() / "devices" / "{4299b540-66c0-11d3-9a79-0080c83c53db}");
    std::filesystem::permissions(directory.path() / "devices", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    EXPECT_LT(OpenRuntime().CameraClassDirectory(IfMissing::Fail), 0);
}

}  // namespace
}  // namespace torv
