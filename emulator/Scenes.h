// Where the pictures the camera takes come from.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "Camera.h"
#include "Picture.h"

namespace torv::emulator {

// The generated scene of a shot, 640 x 480: a colourful gradient whose hues turn with
// the shot's number, the number ("#12") and the local time of the shot in large digits.
Picture ShotPicture(int shot, const std::tm& time);

// Generated scenes, shots numbered from 1, stamped with the time of the shot.
SceneSource GeneratedScenes();

// A copy of one compressed picture file for every shot (read once, now).
SceneSource FixedScene(const std::filesystem::path& file, std::string* error);

// The image files of a folder in byte order of their names, one per shot and round
// again, each encoded when its shot is taken. Empty (with *error) when the folder
// holds no files.
SceneSource CycledScenes(const std::filesystem::path& folder, std::string* error);

}  // namespace torv::emulator
