// The command line of torv-camera.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Camera.h"
#include "Link.h"

namespace torv::emulator {

struct EmulatorOptions {
    std::string name = "camera0";
    std::optional<std::filesystem::path> store;
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> scenes;
    std::vector<std::filesystem::path> imports;
    std::optional<std::filesystem::path> log;
    CameraSettings camera;
    std::chrono::milliseconds idleTimeout{60000};
    LinkSpeed link = LinkSpeed::None;
    bool help = false;
    bool version = false;
};

// Empty, with *error set, when the command line is not understood.
std::optional<EmulatorOptions> ParseOptions(const std::vector<std::string>& arguments,
                                            std::string* error);

const char* HelpText();

}  // namespace torv::emulator
