/*
 * Reports a camera run's events through TerminalStatus and the user's hook. Start runs the start
 * hook and records in began_ whether it succeeded. Progress and Saved print one line each on the
 * results stream: a JSON object with --json, otherwise only the saved file's path. Saved then runs
 * the hook for that picture, whether or not --json is on. End prints the JSON end line and runs
 * the stop hook, but only if began_ is still true. A failing saved or stop hook is reported, and
 * nothing else happens.
 */
#include "RunReport.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "MessageLanguage.h"
#include "TerminalText.h"

namespace torv::cli {

using nlohmann::json;

void SetPath(json& object, const std::string& key, const std::filesystem::path& path) {
    const json text = path.string();
    try {
        text.dump();
        object[key] = text;
    } catch (const json::type_error&) {  // not UTF-8
        // Dumping with error_handler_t::replace puts U+FFFD in place of each bad byte, and parsing
        // that text back gives a string that is valid UTF-8. The native bytes are kept beside it,
        // so nothing of the real name is lost.
        object[key] = json::parse(text.dump(-1, ' ', false, json::error_handler_t::replace));
        const std::string& bytes = path.native();
        object[key + "_bytes"] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
}

bool RunReport::Start() {
    std::string why;
    began_ = hook_.Run("start", &why);
    if (began_) return true;
    status_.Message(
        "torv " + command_ + ": " +
        Formatted(TerminalText("the start hook failed, nothing was fetched: %s"), why.c_str()));
    return false;
}

void RunReport::Progress(int number, int count, std::optional<double> secondsLeft) {
    if (!json_) return;
    // A tenth of a second is finer than any estimate of it.
    const json left = secondsLeft ? json(std::round(*secondsLeft * 10) / 10) : json(nullptr);
    status_.Print(
        json{{"event", "progress"}, {"number", number}, {"count", count}, {"seconds_left", left}}
            .dump());
}

void RunReport::Saved(int number, const std::filesystem::path& file, bool jpeg, int quality,
                      const Enhancements& enhancements) {
    if (json_) {
        json saved = {{"event", "saved"}, {"number", number}};
        SetPath(saved, "path", file);
        std::error_code error;
        // The error_code overload does not throw; when the size cannot be read, bytes becomes null
        // instead.
        const uintmax_t bytes = std::filesystem::file_size(file, error);
        saved["bytes"] = error ? json(nullptr) : json(bytes);
        saved["format"] = jpeg ? "jpeg" : "bmp";
        if (jpeg) saved["quality"] = quality;
        json applied = json::array();
        if (enhancements.tone) applied.push_back("tone");
        if (enhancements.saturation) applied.push_back("saturation");
        if (enhancements.pseudoSxga) applied.push_back("sxga");
        saved["enhancements"] = applied;
        status_.Print(saved.dump());
    } else {
        status_.Print(file.string());
    }
    // The hook runs only after the line has been printed and flushed, so a reader of the results
    // sees the file before the hook starts on it.
    std::string why;
    if (!hook_.RunSaved(file, number, &why))
        status_.Message("torv " + command_ + ": " +
                        Formatted(TerminalText("the hook failed for %s: %s"), file.string().c_str(),
                                  why.c_str()));
}

void RunReport::End(const std::string& outcome, int saved, int skipped, int exitCode, json more) {
    if (json_) {
        json end = {{"event", "end"},
                    {"outcome", outcome},
                    {"saved", saved},
                    {"skipped", skipped},
                    {"exit", exitCode}};
        // update() lets a key in `more` replace one of the fixed keys of the same name.
        end.update(more);
        status_.Print(end.dump());
    }
    std::vector<std::string> variables = {"TORV_OUTCOME=" + outcome,
                                          "TORV_SAVED=" + std::to_string(saved),
                                          "TORV_EXIT=" + std::to_string(exitCode)};
    // SetPath stores a non-UTF-8 folder as replaced text under "folder" and its exact bytes under
    // "folder_bytes". Taking the bytes first hands the hook the real path.
    if (more.contains("folder_bytes")) {
        const auto bytes = more["folder_bytes"].get<std::vector<uint8_t>>();
        variables.push_back("TORV_FOLDER=" + std::string(bytes.begin(), bytes.end()));
    } else if (more.contains("folder")) {
        variables.push_back("TORV_FOLDER=" + more["folder"].get<std::string>());
    }
    std::string why;
    // began_ stays true unless Start failed, so a report whose Start was never called still runs
    // the stop hook.
    if (began_ && !hook_.Run("stop", &why, variables))
        status_.Message("torv " + command_ + ": " +
                        Formatted(TerminalText("the stop hook failed: %s"), why.c_str()));
}

}  // namespace torv::cli
