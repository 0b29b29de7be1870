// The one option parser of every torv command, and its one way of reporting a usage
// error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"

namespace torv::cli {

// Prints "torv COMMAND: PROBLEM" and where to find the usage on stderr; returns
// ExitUsage.
int UsageError(std::string_view command, const std::string& problem);

// The one directory a camera command takes (default: the current one) into *directory;
// the exit code when more were given.
std::optional<int> TakeDirectory(std::string_view command, const std::vector<std::string>& operands,
                                 std::string* directory);

// Options may come anywhere, a number as "--name N" or "--name=N"; "--" ends them, and
// "-" is an operand. --help or -h prints the command's help.
class OptionParser {
  public:
    OptionParser(std::string_view command, std::function<void()> printHelp);

    void Flag(std::string_view name, bool* set);
    // A decimal integer in [low, high]; `meaning` names it in the error message.
    void Number(std::string_view name, std::string_view meaning, int low, int high, int* value);
    void Number(std::string_view name, std::string_view meaning, int low, int high,
                std::optional<int>* value);
    // Any text, checked by the command itself.
    void Text(std::string_view name, std::optional<std::string>* value);

    // The operands, in order. No value when the command may go on; otherwise the exit
    // code to end with, after printing the help or the usage error.
    std::optional<int> Parse(Arguments arguments, std::vector<std::string>* operands) const;

  private:
    // An option with a value: take stores it, or returns the exit code for a wrong one.
    struct ValueOption {
        std::string_view name;
        std::function<std::optional<int>(std::string_view value)> take;
    };

    void AddNumber(std::string_view name, std::string_view meaning, int low, int high,
                   std::function<void(int)> store);

    std::string_view command_;
    std::function<void()> printHelp_;
    std::vector<std::pair<std::string_view, bool*>> flags_;
    std::vector<ValueOption> values_;
};

}  // namespace torv::cli
