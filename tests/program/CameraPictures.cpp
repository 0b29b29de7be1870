/*
 * Helpers for the end-to-end tests: they turn a running camera process into the pictures a save
 * should produce and compare saved files with them. TakePictures drives the camera through the
 * loaded camera library. DecodedStore decodes each stored stream and turns its rows top-down.
 * FilesIn and Folders list a directory sorted by name, and ExpectSavedAsStored and the dialog
 * tests rely on that order to pair files with pictures.
 */
#include "CameraPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CameraLibrary.h"
#include "Decoder.h"
#include "ImageFile.h"
#include "TestFiles.h"

namespace torv::testing {

void TakePictures(int count) {
    const std::unique_ptr<CameraLibrary> library = CameraLibrary::Load();
    ASSERT_TRUE(library);
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on
    // after a failed shot.
    for (int i = 0; i < count; ++i) ASSERT_TRUE(library->TakePicture());
}

std::vector<Picture> DecodedStore(const EmulatorProcess& camera) {
    std::vector<Picture> pictures;
    for (const std::filesystem::path& file : FilesIn(camera.StoreDir())) {
        const std::vector<uint8_t> stream = ReadBytes(file);
        std::vector<uint8_t> bottomUp(vindel::DecodedPictureSize);
        EXPECT_EQ(vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()),
                                        bottomUp.data()),
                  1)
            << file;
        Picture picture(vindel::PictureWidth, vindel::PictureHeight);
        // The decoder writes rows bottom-up, so picture row y comes from buffer row height-1-y.
        // With a height of 4, row 0 is copied from buffer row 3.
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(picture.row(y),
                        bottomUp.data() + picture.stride() * (picture.height - 1 - y),
                        picture.stride());
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every file of a save-all folder holds the camera picture of its number.
void ExpectSavedAsStored(const std::filesystem::path& folder, const std::vector<Picture>& stored) {
    for (const std::filesystem::path& file : FilesIn(folder)) {
        // The picture number is read from characters 4 to 6 of the file name and counts from 1, so
        // a name with "003" there is compared with stored[2].
        const int number = std::stoi(file.filename().string().substr(4, 3));
        std::optional<Picture> picture = ReadImage(file);
        ASSERT_TRUE(picture) << file;
        ASSERT_LE(number, static_cast<int>(stored.size()));
        EXPECT_TRUE(*picture == stored[number - 1]) << file << " is not picture " << number;
    }
}

std::vector<std::filesystem::path> Folders(const std::filesystem::path& output) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(output))
        folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace torv::testing
