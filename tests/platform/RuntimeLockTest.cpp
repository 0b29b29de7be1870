// The hand-over lock programs hold around a fetch: exclusive while held, free once
// released, and never taken through a planted link; and the runtime directory's
// verdict, checked once per camera command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

TEST(RuntimeLockTest, HeldUntilReleasedAndTheFileStays) {
    testing::PrivateRuntimeDirectory runtime;
    const std::filesystem::path file = runtime.path() / "chtemp.lock";
    {
        std::optional<RuntimeLock> lock = RuntimeLock::Acquire(HandOverLockName);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(FreeForOthers(file));
        RuntimeLock moved = std::move(*lock);
        lock.reset();
        EXPECT_FALSE(FreeForOthers(file)) << "moving the lock released it";
    }
    EXPECT_TRUE(FreeForOthers(file));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(RuntimeLockTest, NeverThroughALinkNorOnAnythingButARegularFile) {
    testing::PrivateRuntimeDirectory runtime;
    const std::filesystem::path file = runtime.path() / "chtemp.lock";
    const std::filesystem::path elsewhere = runtime.path() / "elsewhere";
    std::filesystem::create_symlink(elsewhere, file);
    EXPECT_FALSE(RuntimeLock::Acquire(HandOverLockName));
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link's target was created";
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(RuntimeLock::Acquire(HandOverLockName));
}

TEST(RuntimeLockTest, RuntimeDirectoryLinkWithTrailingSlashIsRefused) {
    testing::PrivateRuntimeDirectory runtime;  // restores TORV_RUNTIME_DIR afterwards
    const std::filesystem::path real = runtime.path() / "real";
    std::filesystem::create_directory(real);
    std::filesystem::permissions(real, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(real, runtime.path() / "link");
    const std::string link = (runtime.path() / "link").string();
    for (const std::string& named : {real.string() + "/", link, link + "/", link + "//"}) {
        setenv("TORV_RUNTIME_DIR", named.c_str(), 1);
        EXPECT_EQ(RuntimeDirectory().has_value(), named == real.string() + "/") << named;
    }
}

// One command checks once; the verdict must not carry over to the next command, which
// has to refuse a directory that became unsafe in between.
TEST(RuntimeLockTest, AVerdictLastsOneCommandOnly) {
    testing::PrivateRuntimeDirectory runtime;
    const std::filesystem::path directory = runtime.path() / "runtime";
    setenv("TORV_RUNTIME_DIR", directory.c_str(), 1);
    const auto openToGroup = [&] {
        std::filesystem::permissions(directory, std::filesystem::perms::group_write,
                                     std::filesystem::perm_options::add);
    };
    {
        const RuntimeDirectoryChecksOnce command;
        ASSERT_EQ(RuntimeDirectory(), directory);
        EXPECT_FALSE(CameraClassDirectory(IfMissing::Fail)) << "no registry yet";
        ASSERT_TRUE(CameraClassDirectory(IfMissing::Create)) << "Create reused a Fail verdict";
        openToGroup();
        const RuntimeDirectoryChecksOnce nested;
        EXPECT_EQ(TempBitmapPath(), directory / "chtemp.bmp");
    }
    EXPECT_FALSE(RuntimeDirectory());
    EXPECT_FALSE(RuntimeLock::Acquire(HandOverLockName));
    std::filesystem::permissions(directory, std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::remove);
    const RuntimeDirectoryChecksOnce next;
    EXPECT_TRUE(CameraClassDirectory(IfMissing::Fail)) << "the registry made by the last command";
    openToGroup();
    EXPECT_TRUE(RuntimeDirectory()) << "checked once in this command";
}

}  // namespace
}  // namespace torv
