// The user's program that a camera run calls at its start, after each saved picture
// and at its end (--hook).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torv::cli {

class RunHook {
  public:
    explicit RunHook(std::optional<std::string> program) : program_(std::move(program)) {}
    bool Given() const { return program_.has_value(); }

    // Runs the program without a shell and waits for it, with TORV_ACTION=action and,
    // for a saved picture, TORV_FILE (its absolute path) and TORV_PICTURE (its number) in
    // its environment; its output goes to stderr. True when there is none or it exited
    // with 0; otherwise *why says what became of it.
    // `variables` ("NAME=value") go into its environment as well.
    bool Run(const std::string& action, std::string* why,
             const std::vector<std::string>& variables = {}) const;
    bool RunSaved(const std::filesystem::path& file, int picture, std::string* why) const;

  private:
    bool Spawn(const std::string& action, const std::filesystem::path* file, int picture,
               std::string* why, const std::vector<std::string>& extra = {}) const;

    std::optional<std::string> program_;
};

}  // namespace torv::cli
