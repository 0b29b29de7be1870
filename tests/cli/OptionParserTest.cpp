/*
 * Tests OptionParser: flags, numbers kept within bounds, operands, the "--" separator, and help.
 * Each argument list is checked for its exit code, the values it leaves set and which stream it
 * writes. Also tests TakeDirectory, which turns a command's operands into its one directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "OptionParser.h"

namespace torv::cli {
namespace {

// Arguments are handled in order and help stops at once. So "--bmp" before "--help" still sets
// bmp, and "-h" succeeds before the unknown "--sxga" is seen. A usage error leaves quality at its
// default of 90. After "--", everything is an operand, and a lone "-" is an operand too.
TEST(OptionParserTest, OptionsAreCheckedAgainstTheirLimits) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<int> exit;
        int quality;
        bool bmp;
        std::vector<std::string> operands;
    } cases[] = {
        {{}, std::nullopt, 90, false, {}},
        {{"/d/", "--bmp", "--quality", "1"}, std::nullopt, 1, true, {"/d/"}},
        {{"--quality", "100", "-"}, std::nullopt, 100, false, {"-"}},
        {{"--quality=7", "a", "b"}, std::nullopt, 7, false, {"a", "b"}},
        {{"--", "--bmp", "-h"}, std::nullopt, 90, false, {"--bmp", "-h"}},
        {{"--quality", "0"}, ExitUsage, 90, false, {}},
        {{"--quality", "101"}, ExitUsage, 90, false, {}},
        {{"--quality", "5x"}, ExitUsage, 90, false, {}},
        {{"--quality", " 5"}, ExitUsage, 90, false, {}},
        {{"--quality="}, ExitUsage, 90, false, {}},
        {{"--quality"}, ExitUsage, 90, false, {}},
        {{"--bmp=1"}, ExitUsage, 90, false, {}},
        {{"--sxga"}, ExitUsage, 90, false, {}},
        {{"--bmp", "--help"}, ExitSuccess, 90, true, {}},
        {{"-h", "--sxga"}, ExitSuccess, 90, false, {}},
    };
    for (const Case& c : cases) {
        int quality = 90;
        bool bmp = false;
        // The help callback prints on stdout, which is captured so the test can check where output
        // went.
        OptionParser parser("test", [] { std::printf("help text\n"); });
        parser.Flag("--bmp", &bmp);
        parser.Number("--quality", "the quality", 1, 100, &quality);
        std::vector<std::string> operands;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const std::optional<int> exit = parser.Parse(c.arguments, &operands);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string label = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
        EXPECT_EQ(exit, c.exit) << label;
        EXPECT_EQ(quality, c.quality) << label;
        EXPECT_EQ(bmp, c.bmp) << label;
        // Operands are compared only when the parse went on to completion.
        if (!exit) {
            EXPECT_EQ(operands, c.operands) << label;
        }
        EXPECT_EQ(out.empty(), exit != ExitSuccess) << label;  // help on stdout only
        EXPECT_EQ(err.empty(), exit != ExitUsage) << label;    // errors on stderr only
    }
}

// The same Parse call sets an optional number only when the option appears, and leaves it empty
// otherwise.
TEST(OptionParserTest, AnOptionalNumberTellsWhetherItWasGiven) {
    std::optional<int> quality;
    OptionParser parser("test", [] {});
    parser.Number("--quality", "the quality", 1, 100, &quality);
    std::vector<std::string> operands;
    const std::vector<std::string_view> none = {"in"};
    EXPECT_EQ(parser.Parse(none, &operands), std::nullopt);
    EXPECT_EQ(quality, std::nullopt);
    const std::vector<std::string_view> given = {"--quality", "42"};
    EXPECT_EQ(parser.Parse(given, &operands), std::nullopt);
    EXPECT_EQ(quality, 42);
}

// No operand gives the current directory. Two operands give a usage error whose exact text names
// the command twice.
TEST(OptionParserTest, ACameraCommandTakesAtMostOneDirectory) {
    std::string directory;
    EXPECT_EQ(TakeDirectory("test", {}, &directory), std::nullopt);
    EXPECT_EQ(directory, std::filesystem::current_path().string());
    EXPECT_EQ(TakeDirectory("test", {"/d/"}, &directory), std::nullopt);
    EXPECT_EQ(directory, "/d/");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TakeDirectory("test", {"a", "b"}, &directory), ExitUsage);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "torv test: only one directory may be given\nRun 'torv test --help' for usage.\n");
}

}  // namespace
}  // namespace torv::cli
