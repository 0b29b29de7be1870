// What a real torv-camera holds, as the pictures a save should produce from it.
#pragma once

#include <filesystem>
#include <vector>

#include "EmulatorProcess.h"
#include "Picture.h"

namespace torv::testing {

// Makes the running camera take `count` pictures through libVindel.so.
void TakePictures(int count);

// The camera's stored streams in its order, each decoded into a top-down picture.
std::vector<Picture> DecodedStore(const EmulatorProcess& camera);

// The picture files in `directory`, by name.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory);

// Every file of a save-all folder holds the camera picture of its number.
void ExpectSavedAsStored(const std::filesystem::path& folder, const std::vector<Picture>& stored);

// The entries of a directory, by name.
std::vector<std::filesystem::path> Folders(const std::filesystem::path& output);

}  // namespace torv::testing
