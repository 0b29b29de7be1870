// torv save-all --new with real processes and files: runs that share one index, an
// index of a long history, and things that are no index standing at its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "CameraPictures.h"
#include "SavedPictureIndex.h"
#include "TestFiles.h"
#include "TorvRun.h"

namespace torv::testing {
namespace {

class SharedIndexTest : public ::testing::Test {
  protected:
    EmulatorProcess camera;
    std::filesystem::path output = camera.RuntimeDir() / "output";
    std::filesystem::path index = output / SavedPictureIndexName;
    std::filesystem::path logs = camera.RuntimeDir();

    std::unique_ptr<TorvRun> SaveNew(const std::string& name) {
        return std::make_unique<TorvRun>(
            logs, name, std::vector<std::string>{"save-all", "--new", "--bmp", output});
    }
    std::vector<std::filesystem::path> RunFolders() {
        std::vector<std::filesystem::path> folders = Folders(output);
        std::erase_if(folders,
                      [&](const auto& path) { return path == index || !is_directory(path); });
        return folders;
    }
};

TEST_F(SharedIndexTest, ThreeRunsAtOnceSaveEachPictureOnce) {
    ASSERT_TRUE(camera.Start());
    TakePictures(20);
    std::unique_ptr<TorvRun> runs[] = {SaveNew("first"), SaveNew("second"), SaveNew("third")};
    for (const auto& run : runs) EXPECT_EQ(run->Wait(), 0) << run->Errors();

    const std::vector<Picture> stored = DecodedStore(camera);
    std::map<std::string, int> saved;  // file name -> how many runs saved it
    for (const std::filesystem::path& folder : RunFolders()) {
        ExpectSavedAsStored(folder, stored);
        for (const std::filesystem::path& file : FilesIn(folder)) ++saved[file.filename()];
    }
    EXPECT_EQ(saved.size(), 20u);
    for (const auto& [name, runsThatSavedIt] : saved) EXPECT_EQ(runsThatSavedIt, 1) << name;
}

// A run adds a record per picture to the end of the file it found: the bytes it writes
// grow with the new pictures, not with the history.
TEST_F(SharedIndexTest, ALongHistoryIsAddedToNotRewritten) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    std::vector<PictureDigest> history(250000);
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = Sha256Of({reinterpret_cast<const uint8_t*>(&i), sizeof i});
    const std::string text = FormatSavedPictureJournal(history);
    std::filesystem::create_directories(output);
    WriteBytes(index, {text.begin(), text.end()});
    struct stat before {};
    ASSERT_EQ(stat(index.c_str(), &before), 0);

    TorvRun run(logs, "run", {"save-all", "--new", "--bmp", output});
    EXPECT_EQ(run.Wait(), 0) << run.Errors();
    struct stat after {};
    ASSERT_EQ(stat(index.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size - before.st_size, 3 * 74);
    const std::vector<uint8_t> grown = ReadBytes(index);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), grown.begin()));
    EXPECT_EQ(ParseSavedPictureJournal({reinterpret_cast<const char*>(grown.data()), grown.size()})
                  .digests.size(),
              history.size() + 3);
}

// Refused before a picture is fetched: no folder, and nothing behind the name changed.
TEST_F(SharedIndexTest, AnythingButAFileAtTheIndexNameIsRefusedAtOnce) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    const std::filesystem::path elsewhere = logs / "elsewhere";
    WriteBytes(elsewhere, {'x'});
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path& index, const std::filesystem::path& elsewhere);
        const char* why;
    } cases[] = {
        {"directory", [](const auto& at, const auto&) { create_directory(at); },
         "not a regular file"},
        {"fifo", [](const auto& at, const auto&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "not a regular file"},
        {"link", [](const auto& at, const auto& to) { create_symlink(to, at); },
         "a symbolic link, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);
        c.make(index, elsewhere);
        TorvRun run(logs, c.name, {"save-all", "--new", "--bmp", output});
        EXPECT_EQ(run.Wait(), 5);
        EXPECT_NE(run.Errors().find(index.string() + ": " + c.why), std::string::npos)
            << run.Errors();
        EXPECT_TRUE(RunFolders().empty());
        EXPECT_EQ(ReadText(elsewhere), "x");
    }
}

}  // namespace
}  // namespace torv::testing
