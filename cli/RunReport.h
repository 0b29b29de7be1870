// What a camera run tells the world: each saved file on stdout (its path, or with --json
// one JSON object per line), the end of the run with --json, and the user's hook program
// at the start, after each saved file and at the end.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "PictureWriter.h"
#include "RunHook.h"
#include "TerminalJob.h"

namespace torv::cli {

// object[key] = path, for a line that dump() then writes whole. A path that is not valid UTF-8 is
// shown there with U+FFFD in place of the stray bytes, and its exact bytes are given as an array of
// numbers under key + "_bytes".
void SetPath(nlohmann::json& object, const std::string& key, const std::filesystem::path& path);

class RunReport {
  public:
    RunReport(std::string command, bool json, const RunHook& hook, TerminalStatus& status)
        : command_(std::move(command)), json_(json), hook_(hook), status_(status) {}
    bool Json() const { return json_; }

    // The start hook; false, after saying why, when it failed: the run must not begin.
    bool Start();
    // With --json, picture `number` of `count` begins: a "progress" line with the seconds
    // the run has left (null while it is too early to tell).
    void Progress(int number, int count, std::optional<double> secondsLeft);
    void Saved(int number, const std::filesystem::path& file, bool jpeg, int quality,
               const Enhancements& enhancements);
    // The end line (with --json, holding `more` too), then the stop hook, told the
    // outcome, the pictures saved, the exit status and `more`'s folder; no stop hook when
    // the start hook failed: a run that never began has nothing to stop.
    void End(const std::string& outcome, int saved, int skipped, int exitCode,
             nlohmann::json more = nlohmann::json::object());

  private:
    const std::string command_;
    const bool json_;
    const RunHook& hook_;
    TerminalStatus& status_;
    bool began_ = true;
};

}  // namespace torv::cli
