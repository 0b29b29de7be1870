/*
 * Tests ParseJobArguments, which reads flag and number options given as arrays and at most one
 * directory operand. It is checked against the same limits and output streams as the option
 * parser. An argument list that parses sets the directory, to the current one when none is given.
 * Any list that ends in help or a usage error leaves the directory empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TerminalJob.h"

namespace torv {
namespace {

TEST(TerminalJobTest, OptionsAreCheckedAgainstTheirLimits) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<int> exit;
        int quality;
        bool bmp;
        std::string directory;
    } cases[] = {
        {{}, std::nullopt, 90, false, std::filesystem::current_path().string()},
        {{"/d/", "--bmp", "--quality", "1"}, std::nullopt, 1, true, "/d/"},
        {{"--quality", "100", "-"}, std::nullopt, 100, false, "-"},
        {{"--quality", "0"}, ExitUsage, 90, false, ""},
        {{"--quality", "101"}, ExitUsage, 90, false, ""},
        {{"--quality", "5x"}, ExitUsage, 90, false, ""},
        {{"--quality", " 5"}, ExitUsage, 90, false, ""},
        {{"--quality"}, ExitUsage, 90, false, ""},
        {{"a", "b"}, ExitUsage, 90, false, ""},
        {{"--sxga"}, ExitUsage, 90, false, ""},
        {{"--bmp", "--help"}, ExitSuccess, 90, true, ""},
    };
    // Quality and bmp start at the values the cases expect when an option is absent or refused.
    for (const Case& c : cases) {
        int quality = 90;
        bool bmp = false;
        std::string directory;
        const FlagOption flags[] = {{"--bmp", &bmp}};
        const NumberOption numbers[] = {{"--quality", "the quality", 1, 100, &quality}};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Every early exit leaves the directory empty, including help after "--bmp", though bmp is
        // already set.
        const std::optional<int> exit =
            ParseJobArguments("test", "help text\n", c.arguments, flags, numbers, &directory);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string label = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
        EXPECT_EQ(exit, c.exit) << label;
        EXPECT_EQ(quality, c.quality) << label;
        EXPECT_EQ(bmp, c.bmp) << label;
        EXPECT_EQ(directory, c.directory) << label;
        EXPECT_EQ(out.empty(), exit != ExitSuccess) << label;  // help on stdout only
        EXPECT_EQ(err.empty(), exit != ExitUsage) << label;    // errors on stderr only
    }
}

}  // namespace
}  // namespace torv
