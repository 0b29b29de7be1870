#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "RunReport.h"
#include "TestFiles.h"

namespace torv::cli {
namespace {

using nlohmann::json;

TEST(RunReportTest, PathsOfAnyBytesComeBackExactFromTheJsonLine) {
    const std::string paths[] = {"/p/TORV001.jpg", "/p/a\nb \"q\" \\.jpg", "/p/画像.jpg",
                                 "/p/\xff\xfe\x80.jpg", "/p/\x01\x7f.bmp"};
    for (const std::string& path : paths) {
        json object;
        SetPath(object, "path", path);
        const std::string line = object.dump();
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
            EXPECT_EQ(read["path"], "/p/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.jpg");
        }
    }
}

class RunHookTest : public ::testing::Test {
  protected:
    // A hook that logs its environment and says something on its standard output.
    std::filesystem::path Script(const std::string& body) {
        const std::filesystem::path script = folder_.path() / "hook";
        const std::string text = "#!/bin/sh\necho \"$TORV_ACTION|$TORV_PICTURE|$TORV_FILE\" >>'" +
                                 log_.string() + "'\necho chatter\n" + body + "\n";
        testing::WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        chmod(script.c_str(), 0700);
        return script;
    }
    std::string Log() { return testing::ReadText(log_); }

    const testing::TemporaryDirectory folder_{"hook"};
    const std::filesystem::path log_ = folder_.path() / "log";
};

TEST_F(RunHookTest, RunsWithoutAShellWithItsActionAndReportsHowItFailed) {
    setenv("TORV_FILE", "inherited", 1);
    const RunHook hook(Script("[ \"$TORV_ACTION\" = saved ] && exit 3; exit 0").string());
    std::string why;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(hook.Run("start", &why));
    EXPECT_FALSE(hook.RunSaved("relative.jpg", 7, &why));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // its chatter went to stderr
    unsetenv("TORV_FILE");
    EXPECT_NE(why.find("(saved): exit status 3"), std::string::npos) << why;
    EXPECT_EQ(Log(), "start||\nsaved|7|" +
                         (std::filesystem::current_path() / "relative.jpg").string() + "\n");

    const RunHook missing((folder_.path() / "absent").string());
    EXPECT_FALSE(missing.Run("stop", &why));
    EXPECT_NE(why.find("cannot be started"), std::string::npos) << why;
    EXPECT_TRUE(RunHook(std::nullopt).Run("start", &why));
}

TEST_F(RunHookTest, TheStopHookIsToldHowTheRunEndedAndWhere) {
    setenv("TORV_OUTCOME", "inherited", 1);
    const RunHook hook(
        Script("echo \"$TORV_OUTCOME|$TORV_SAVED|$TORV_EXIT|${TORV_FOLDER-none}\" >>'" +
               log_.string() + "'")
            .string());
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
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
