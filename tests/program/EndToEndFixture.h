// What the end-to-end tests of torv share: a real torv-camera in a private runtime
// directory, torv run through the shell with its output kept, and the files it made.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraPictures.h"
#include "ImageFile.h"
#include "ShellCommand.h"
#include "TestFiles.h"

namespace torv::testing {

inline std::vector<Picture> ReadAll(const std::vector<std::filesystem::path>& files) {
    std::vector<Picture> pictures;
    for (const auto& file : files) {
        std::string error;
        std::optional<Picture> picture = ReadImage(file, &error);
        EXPECT_TRUE(picture) << error;
        if (picture) pictures.push_back(std::move(*picture));
    }
    return pictures;
}

class EndToEndTest : public ::testing::Test {
  protected:
    EmulatorProcess camera;
    std::filesystem::path output = camera.RuntimeDir() / "output";
    std::filesystem::path stdoutFile = camera.RuntimeDir() / "stdout";
    std::filesystem::path stderrFile = camera.RuntimeDir() / "stderr";

    // With `locale` as the only setting of the messages' language.
    int RunTorv(const std::string& arguments, const std::string& locale = "LC_ALL=C.UTF-8") {
        return RunShellCommand("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + locale +
                               " '" TORV_PROGRAM "' " + arguments + " >'" + stdoutFile.string() +
                               "' 2>'" + stderrFile.string() + "'");
    }
    std::string Stdout() { return ReadText(stdoutFile); }
    std::string Stderr() { return ReadText(stderrFile); }

    // A camera holding `count` pictures, all copies of one shot.
    void FillStore(int count) {
        TakePictures(1);
        const std::filesystem::path first = FilesIn(camera.StoreDir()).at(0);
        for (int i = 2; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%06d.torv", i);
            std::filesystem::copy_file(first, camera.StoreDir() / name);
        }
    }
};

// The files of the one run folder torv save-all made under base.
inline std::vector<std::filesystem::path> RunFolderFiles(const std::filesystem::path& base) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(base)) folders.push_back(entry);
    EXPECT_EQ(folders.size(), 1u);
    if (folders.size() != 1) return {};
    EXPECT_TRUE(folders[0].filename().string().starts_with("torv画像"));
    return FilesIn(folders[0]);
}

}  // namespace torv::testing
