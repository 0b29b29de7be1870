// Outputs of every kind: regular files replaced whole, device nodes and FIFOs written
// through, directories refused, nothing left behind by a failure or a kill, and the
// reason of a failed write kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <vector>

#include "AtomicFile.h"
#include "TestFiles.h"

namespace torv {
namespace {

using testing::ReadBytes;
using testing::ReadText;
using testing::WriteBytes;

// Old is 100 bytes and New is 5000, so the sizes alone show which content a file holds.
const std::vector<uint8_t> Old(100, 'o'), New(5000, 'n');

// Lists every entry, dot-files included, so any temporary name left beside a target shows up;
// sorting makes the comparisons independent of directory order.
std::vector<std::string> Names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, ReplacesARegularFileWholeAndLeavesNothingBeside) {
    testing::TemporaryDirectory folder;
    EXPECT_TRUE(WriteFileAtomically(folder / "new.bin", {New}));
    WriteBytes(folder / "old.bin", Old);
    // The spans are written one after another: the first 10 bytes of New and then all of it, so
    // the file holds 10 + 5000 = 5010 bytes.
    EXPECT_TRUE(WriteFileAtomically(folder / "old.bin", {ByteSpan(New).first(10), ByteSpan(New)}));
    EXPECT_EQ(ReadBytes(folder / "new.bin"), New);
    EXPECT_EQ(ReadBytes(folder / "old.bin").size(), 10 + New.size());
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"new.bin", "old.bin"}));
    // The usual mode for a new file, as the umask allows.
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(std::filesystem::status(folder / "new.bin").permissions(),
              static_cast<std::filesystem::perms>(0666 & ~mask));
}

// The temporary name an existing file is replaced through is cut to fit, whatever the
// length of the file's own name (up to the longest the directory takes), and between
// characters.
TEST(AtomicFileTest, AFileWithTheLongestNameCanBeReplaced) {
    for (const size_t length : {246, 247, 248, 250, 255}) {
        testing::TemporaryDirectory folder;
        std::string name;
        while (name.size() + 3 <= length) name += "画";
        name.append(length - name.size(), 'x');
        WriteBytes(folder / name, Old);
        std::string error;
        EXPECT_TRUE(WriteFileAtomically(folder / name, {New}, &error)) << length << ": " << error;
        EXPECT_EQ(ReadBytes(folder / name), New) << length;
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{name}) << length;
    }
}

TEST(AtomicFileTest, AFifoIsWrittenThroughAndStaysAFifo) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the reader has to run on
    // another thread before the write.
    auto reader = std::async(std::launch::async, [&] { return ReadBytes(fifo); });
    EXPECT_TRUE(WriteFileAtomically(fifo, {New}));
    EXPECT_EQ(reader.get(), New);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"pipe"});
}

TEST(AtomicFileTest, ADeviceNodeIsWrittenThroughAndKeepsItsReasonOnFailure) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path null = folder / "null", full = folder / "full";
    // Character nodes with the Linux numbers for null and full; the expected ENOSPC message below
    // is what writing to full gives.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes need root";
    EXPECT_TRUE(WriteFileAtomically(null, {New}));
    EXPECT_TRUE(std::filesystem::is_character_file(null));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(full, {New}, &error));
    EXPECT_EQ(error, full.string() + ": cannot write: No space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file(full));
    // Through a link too, as cp does.
    std::filesystem::create_symlink(null, folder / "link");
    EXPECT_TRUE(WriteFileAtomically(folder / "link", {New}));
    EXPECT_TRUE(std::filesystem::is_character_file(null));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
}

TEST(AtomicFileTest, AFixedPathReplacesWhateverStandsThere) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path fifo = folder / "handover";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No reader is started here, so the write finishes only because Replace puts a regular file in
    // the FIFO's place instead of opening it.
    EXPECT_TRUE(WriteFileAtomically(fifo, {New}, nullptr, SpecialOutput::Replace));
    EXPECT_TRUE(std::filesystem::is_regular_file(fifo));
    EXPECT_EQ(ReadBytes(fifo), New);
}

TEST(AtomicFileTest, ADirectoryIsRefusedWithAClearMessage) {
    testing::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "dir");
    WriteBytes(folder / "dir" / "inside", Old);
    // Both modes must give the same message and leave the directory and its contents as they were.
    for (SpecialOutput special : {SpecialOutput::WriteThrough, SpecialOutput::Replace}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(folder / "dir", {New}, &error, special));
        EXPECT_EQ(error, (folder / "dir").string() + ": is a directory, not a file");
    }
    EXPECT_EQ(ReadBytes(folder / "dir" / "inside"), Old);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"dir"});
}

// In a child whose file size limit makes every write beyond it fail.
TEST(AtomicFileTest, AFailedWriteKeepsTheOldFileAndItsReason) {
    testing::TemporaryDirectory folder;
    WriteBytes(folder / "out.bin", Old);
    // The message file sits beside the folder, not inside it, so the Names check sees only
    // out.bin; the parent removes it afterwards.
    const std::filesystem::path message =
        folder.path().parent_path() / (folder.path().filename().string() + ".message");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this, going past the limit would kill the child with SIGXFSZ rather than make
        // the write fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes lets the 100-byte Old content stand but stops the 5000 bytes of New.
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        bool written = WriteFileAtomically(folder / "out.bin", {New}, &error);
        WriteBytes(message, std::vector<uint8_t>(error.begin(), error.end()));
        // The exit code is inverted, so 0 means the write failed as expected. _exit skips the test
        // framework's exit handlers in the forked child.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
    EXPECT_EQ(ReadText(message), (folder / "out.bin").string() + ": cannot write: File too large");
    std::filesystem::remove(message);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Old);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFileTest, AFullFileSystemIsNamedAndLeavesNothing) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    WriteBytes(small / "out.bin", Old);
    std::string error;
    // 64 << 10 = 65536 zero bytes cannot fit in the 16 KiB tmpfs.
    EXPECT_FALSE(WriteFileAtomically(small / "out.bin", {std::vector<uint8_t>(64 << 10)}, &error));
    EXPECT_EQ(error, (small / "out.bin").string() + ": cannot write: No space left on device");
    EXPECT_EQ(ReadBytes(small / "out.bin"), Old);
    EXPECT_EQ(Names(small), std::vector<std::string>{"out.bin"});
    // Only expectations precede this line, so it runs even when a check fails.
    umount(small.c_str());
}

TEST(AtomicFileTest, AKilledWriterLeavesNothingBehind) {
    testing::TemporaryDirectory folder;
    WriteBytes(folder / "out.bin", Old);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Enough to take far longer than the moment before the kill; untouched
        // anonymous pages, so the child takes no memory for it.
        const size_t hugeSize = size_t{1} << 30;
        // Reading untouched private anonymous pages yields zeros, and with MAP_NORESERVE the 1 GiB
        // mapping takes no swap reservation.
        void* huge =
            mmap(nullptr, hugeSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // The byte on the pipe tells the parent the child is about to write, so the kill lands
        // during WriteFileAtomically rather than before it.
        if (huge == MAP_FAILED || write(started[1], "x", 1) != 1) _exit(2);
        WriteFileAtomically(folder / "out.bin", {ByteSpan(static_cast<uint8_t*>(huge), hugeSize)});
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(started[0], &signal, 1), 1);
    // A 50 ms pause lets the write get under way before SIGKILL, which gives the writer no chance
    // to clean up.
    usleep(50000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(started[0]);
    close(started[1]);
    EXPECT_EQ(ReadBytes(folder / "out.bin"), Old);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.bin"});
}

// Replacing NAME is when a writer links its file to a temporary name, so that is when
// the names a killed writer left are cleared.
TEST(AtomicFileTest, ReplacingRemovesStaleTemporaryNamesAndKeepsLiveOnes) {
    testing::TemporaryDirectory folder;
    WriteBytes(folder / "out.bin", Old);
    const std::filesystem::path stale = folder / ".out.bin.AbC123";
    const std::filesystem::path recent = folder / ".out.bin.XyZ789";
    const std::filesystem::path locked = folder / ".out.bin.Lck000";
    const std::filesystem::path other = folder / ".other.bin.AbC123";
    for (const auto& file : {stale, recent, locked, other}) WriteBytes(file, Old);
    // Sets both access and modification times an hour back; recent keeps its fresh times.
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const auto& file : {stale, locked, other}) ASSERT_EQ(utimes(file.c_str(), hourAgo), 0);
    // An exclusive flock held through a read-only descriptor stands in for a writer that still
    // owns its temporary file.
    int writer = open(locked.c_str(), O_RDONLY | O_CLOEXEC);  // a slow writer, still alive
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    EXPECT_TRUE(WriteFileAtomically(folder / "out.bin", {New}));
    close(writer);
    // Only the old, unlocked temporary name of out.bin is gone; a fresh one, a locked one and one
    // for another name all stay.
    EXPECT_EQ(Names(folder.path()),
              (std::vector<std::string>{".other.bin.AbC123", ".out.bin.Lck000", ".out.bin.XyZ789",
                                        "out.bin"}));
}

// The calls that make a write durable, recorded in their order and then made.
std::vector<std::string> fileCallLog;
// Captured once, before any test swaps them, so the recording wrappers can forward to the real
// calls and the destructor can restore them.
const FileCalls systemCalls = CurrentFileCalls();

struct RecordedFileCalls {
    RecordedFileCalls() {
        fileCallLog.clear();
        // The four functions are given by position: data sync, folder sync, link and rename. Each
        // logs its step and then forwards through the comma operator.
        CurrentFileCalls() = {
            [](int fd) { return fileCallLog.push_back("data flushed"), systemCalls.dataSync(fd); },
            [](int fd) { return fileCallLog.push_back("folder flushed"), systemCalls.sync(fd); },
            [](int a, const char* from, int b, const char* to, int flags) {
                return fileCallLog.push_back("linked"), systemCalls.link(a, from, b, to, flags);
            },
            [](int a, const char* from, int b, const char* to) {
                return fileCallLog.push_back("renamed"), systemCalls.rename(a, from, b, to);
            }};
    }
    ~RecordedFileCalls() { CurrentFileCalls() = systemCalls; }
};

TEST(AtomicFileTest, ADurableFileIsFlushedBeforeItsNameAndItsFolderAfter) {
    const testing::TemporaryDirectory folder("durable");
    std::string error;
    std::optional<Folder> opened = Folder::Open(folder.path(), &error);
    ASSERT_TRUE(opened) << error;
    const struct {
        const char* name;
        Durability durability;
        std::vector<std::string> calls;
    } cases[] = {
        {"new.bin", Durability::Durable, {"data flushed", "linked", "folder flushed"}},
        // Replacing: the name is taken, so a temporary one, then the rename over it.
        {"new.bin",
         Durability::Durable,
         {"data flushed", "linked", "linked", "renamed", "folder flushed"}},
        {"other.bin", Durability::Volatile, {"linked"}},
    };
    // The cases run in order, and the second relies on new.bin having been created by the first,
    // which is why it takes the temporary-name-and-rename path.
    for (const auto& c : cases) {
        const RecordedFileCalls recorded;
        EXPECT_TRUE(WriteFileAtomically(FileTarget(*opened, c.name, c.durability), {New}, &error))
            << error;
        EXPECT_EQ(fileCallLog, c.calls) << c.name;
    }
}

TEST(AtomicFileTest, AFileWrittenThroughAFolderLandsThereWhereverItWasMoved) {
    const testing::TemporaryDirectory root("moved");
    std::filesystem::create_directory(root.path() / "made");
    std::filesystem::create_directory(root.path() / "elsewhere");
    std::string error;
    std::optional<Folder> made = Folder::Open(root.path() / "made", &error);
    ASSERT_TRUE(made) << error;
    // The opened Folder keeps referring to the directory itself, so after the rename and the
    // symlink planted at the old name, the write must land in moved and not follow the link.
    std::filesystem::rename(root.path() / "made", root.path() / "moved");
    std::filesystem::create_directory_symlink(root.path() / "elsewhere", root.path() / "made");
    EXPECT_TRUE(WriteFileAtomically(FileTarget(*made, "out.bin", Durability::Durable), {New}));
    EXPECT_EQ(ReadBytes(root.path() / "moved/out.bin"), New);
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "elsewhere"));
}

}  // namespace
}  // namespace torv
