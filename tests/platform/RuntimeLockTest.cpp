// The hand-over lock programs hold around a fetch: exclusive while held, free once
// released, and never taken through a planted link.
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

}  // namespace
}  // namespace torv
