/*
 * Tests the JSON reporting of a run: paths of any bytes round-trip through SetPath, and with
 * --json each picture gives one progress line. Also tests RunHook, which runs a hook script with
 * TORV_ variables describing each action. It must report failures and not-found scripts, end a
 * hook and its children after the time limit, and give the stop hook the run's outcome, counts and
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "RunReport.h"
#include "TestFiles.h"

namespace torv::cli {
namespace {

using nlohmann::json;

// A path that is valid UTF-8 is kept in "path" alone. Any other path also gets "path_bytes", an
// array of its exact bytes, and the test rebuilds the string from whichever field is present.
TEST(RunReportTest, PathsOfAnyBytesComeBackExactFromTheJsonLine) {
    const std::string paths[] = {"/p/TORV001.jpg", "/p/a\nb \"q\" \\.jpg", "/p/画像.jpg",
                                 "/p/\xff\xfe\x80.jpg", "/p/\x01\x7f.bmp"};
    for (const std::string& path : paths) {
        json object;
        SetPath(object, "path", path);
        const std::string line = object.dump();
        // Newlines inside the path are escaped, so each object stays on one line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const json read = json::parse(line);
        const bool utf8 = !read.contains("path_bytes");
        const std::string exact = utf8 ? read["path"].get<std::string>() : [&] {
            const auto bytes = read["path_bytes"].get<std::vector<uint8_t>>();
            return std::string(bytes.begin(), bytes.end());
        }();
        EXPECT_EQ(exact, path);
        EXPECT_EQ(utf8, path.find('\xff') == std::string::npos);
        if (!utf8) {
            // The readable "path" has a three-byte substitute in place of each invalid byte.
            EXPECT_EQ(read["path"], "/p/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.jpg");
        }
    }
}

// A progress line per picture with --json, on the results stream; none without.
TEST(RunReportTest, ProgressLinesCarryTheTimeLeftToATenthOfASecond) {
    // Keys come out in alphabetical order. A missing estimate is written as null, 12.345 is cut to
    // 12.3, and 0.0 keeps its decimal. Without --json, nothing at all reaches the results stream.
    for (const bool asJson : {true, false}) {
        std::FILE* results = std::tmpfile();
        ASSERT_NE(results, nullptr);
        TerminalStatus status(results);
        const RunHook noHook("save-all", {});
        RunReport report("save-all", asJson, noHook, status);
        report.Progress(3, 127, std::nullopt);
        report.Progress(4, 127, 12.345);
        report.Progress(127, 127, 0.0);
        std::rewind(results);
        std::string text;
        // Reads the temporary results file back byte by byte.
        for (int c; (c = std::fgetc(results)) != EOF;) text += static_cast<char>(c);
        std::fclose(results);
        EXPECT_EQ(text, asJson
                            ? R"({"count":127,"event":"progress","number":3,"seconds_left":null})"
                              "\n"
                              R"({"count":127,"event":"progress","number":4,"seconds_left":12.3})"
                              "\n"
                              R"({"count":127,"event":"progress","number":127,"seconds_left":0.0})"
                              "\n"
                            : "");
    }
}

// Each hook script appends its action, picture and file variables to a log, prints "chatter", then
// runs the test's body.
class RunHookTest : public ::testing::Test {
  protected:
    // A hook that logs its environment and says something on its standard output.
    std::filesystem::path Script(const std::string& body) {
        const std::filesystem::path script = folder_.path() / "hook";
        const std::string text = "#!/bin/sh\necho \"$TORV_ACTION|$TORV_PICTURE|$TORV_FILE\" >>'" +
                                 log_.string() + "'\necho chatter\n" + body + "\n";
        testing::WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        // The owner may execute the script, so the hook can start it directly.
        chmod(script.c_str(), 0700);
        return script;
    }
    std::string Log() { return testing::ReadText(log_); }

    const testing::TemporaryDirectory folder_{"hook"};
    const std::filesystem::path log_ = folder_.path() / "log";
};

TEST_F(RunHookTest, RunsWithoutAShellWithItsActionAndReportsHowItFailed) {
    // An inherited TORV_FILE must not reach the hook. The start line shows the variable empty.
    setenv("TORV_FILE", "inherited", 1);
    const RunHook hook("save-all",
                       {Script("[ \"$TORV_ACTION\" = saved ] && exit 3; exit 0").string()});
    std::string why;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(hook.Run("start", &why));
    // The hook exits 3 for the saved action, so RunSaved fails. The relative file reaches the hook
    // as an absolute path from the current directory.
    EXPECT_FALSE(hook.RunSaved("relative.jpg", 7, &why));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // its chatter went to stderr
    unsetenv("TORV_FILE");
    EXPECT_NE(why.find("(saved): exit status 3"), std::string::npos) << why;
    EXPECT_EQ(Log(), "start||\nsaved|7|" +
                         (std::filesystem::current_path() / "relative.jpg").string() + "\n");

    // A script that does not exist fails with "cannot be started". A hook with no command succeeds
    // without running anything.
    const RunHook missing("save-all", {(folder_.path() / "absent").string()});
    EXPECT_FALSE(missing.Run("stop", &why));
    EXPECT_NE(why.find("cannot be started"), std::string::npos) << why;
    EXPECT_TRUE(RunHook("save-all", {}).Run("start", &why));
}

// Whether the process is gone (or only waits to be reaped).
bool Ended(pid_t pid) {
    // The state follows the last ')' because the command name inside the parentheses may itself
    // hold one. An empty read means the process is gone, and "Z" means it only waits to be reaped.
    const std::string stat = testing::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t state = stat.rfind(')');
    return stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0);
}

TEST_F(RunHookTest, AHookPastItsTimeLimitIsEndedWithWhatItStartedAndCountsAsFailed) {
    const std::filesystem::path pid = folder_.path() / "pid";
    // The shell ignores SIGTERM, as a careless hook may: SIGKILL still ends it.
    HookOptions options{
        Script("trap '' TERM; sleep 300 & echo $! >'" + pid.string() + "'; wait").string(), 1};
    std::string why;
    // The hook overruns its limit. It fails, and the reason points to --hook-timeout.
    EXPECT_FALSE(RunHook("save-all", options).Run("saved", &why));
    EXPECT_NE(why.find("--hook-timeout"), std::string::npos) << why;
    const pid_t sleeper = std::stoi(testing::ReadText(pid));
    // Polls up to 100 times at 50 ms, about 5 s, for the background sleep to end.
    for (int look = 0; look < 100 && !Ended(sleeper); ++look) usleep(50000);
    EXPECT_TRUE(Ended(sleeper)) << "the hook's own child outlived it";
}

TEST_F(RunHookTest, TheStopHookIsToldHowTheRunEndedAndWhere) {
    // The stop hook must see the outcome End gives it, not the inherited value.
    setenv("TORV_OUTCOME", "inherited", 1);
    const RunHook hook(
        "interval",
        {Script("echo \"$TORV_OUTCOME|$TORV_SAVED|$TORV_EXIT|${TORV_FOLDER-none}\" >>'" +
                log_.string() + "'")
             .string()});
    const struct {
        const char* outcome;
        int saved, exit;
        std::optional<std::string> folder;
    } cases[] = {
        {"limit", 2, 9, "/p/interval"},
        {"finished", 3, 0, "/p/torv画像\xff/"},  // not UTF-8: the exact bytes
        {"no-camera", 0, 4, std::nullopt},
    };
    std::FILE* results = std::tmpfile();
    TerminalStatus status(results);
    // A folder that is not UTF-8 reaches TORV_FOLDER as its exact bytes. With no folder, the
    // variable is unset, which the `-none` default tells apart from an empty value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // The log is cleared so each case sees only the lines its own End produced, starting with
        // the stop action.
        std::filesystem::remove(log_);
        json more = json::object();
        if (c.folder) SetPath(more, "folder", *c.folder);
        RunReport("interval", true, hook, status).End(c.outcome, c.saved, 0, c.exit, more);
        EXPECT_EQ(Log(), "stop||\n" + std::string(c.outcome) + "|" + std::to_string(c.saved) + "|" +
                             std::to_string(c.exit) + "|" + c.folder.value_or("none") + "\n");
    }
    std::fclose(results);
    unsetenv("TORV_OUTCOME");
}

}  // namespace
}  // namespace torv::cli
