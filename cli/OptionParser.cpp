/*
 * Reports usage errors and collects a command's options into the caller's variables. Flag, Number
 * and Text register names with pointers into the caller's variables before Parse walks the
 * arguments. Parse sets flags, hands each value to the option's take function, collects operands,
 * and routes every error through UsageError. Names and the command are kept as string_views, so
 * the strings they view must outlive the parser, as must the variables pointed to.
 */
#include "OptionParser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "MessageLanguage.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

std::optional<int> ParseBounded(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test requires the whole text to be a number, so "80x" and an empty value fail. "+5"
    // fails in from_chars, and "-5" passes it but falls below a positive low bound.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

int UsageError(std::string_view command, const std::string& problem) {
    const int length = static_cast<int>(command.size());
    // %.*s with the length is used because a string_view need not end in a NUL.
    std::fprintf(stderr, "torv %.*s: %s\n", length, command.data(), problem.c_str());
    std::fprintf(stderr, TerminalText("Run 'torv %.*s --help' for usage.\n"), length,
                 command.data());
    return ExitUsage;
}

std::optional<int> TakeDirectory(std::string_view command, const std::vector<std::string>& operands,
                                 std::string* directory) {
    if (operands.size() > 1)
        return UsageError(command, TerminalText("only one directory may be given"));
    *directory = operands.empty() ? std::filesystem::current_path().string() : operands[0];
    return std::nullopt;
}

OptionParser::OptionParser(std::string_view command, std::function<void()> printHelp)
    : command_(command), printHelp_(std::move(printHelp)) {}

// In Parse, flags are matched by exact name, and the first one registered under a name wins.
void OptionParser::Flag(std::string_view name, bool* set) { flags_.emplace_back(name, set); }

void OptionParser::Number(std::string_view name, std::string_view meaning, int low, int high,
                          int* value) {
    AddNumber(name, meaning, low, high, [value](int given) { *value = given; });
}

void OptionParser::Number(std::string_view name, std::string_view meaning, int low, int high,
                          std::optional<int>* value) {
    AddNumber(name, meaning, low, high, [value](int given) { *value = given; });
}

void OptionParser::Text(std::string_view name, std::optional<std::string>* value) {
    // Any value is accepted here, including an empty one from "--hook=".
    values_.push_back({name, [value](std::string_view given) {
                           *value = std::string(given);
                           return std::optional<int>();
                       }});
}

void OptionParser::AddNumber(std::string_view name, std::string_view meaning, int low, int high,
                             std::function<void(int)> store) {
    values_.push_back(
        {name, [=, this](std::string_view value) -> std::optional<int> {
             const std::optional<int> number = ParseBounded(value, low, high);
             if (!number)
                 return UsageError(
                     command_, Formatted(TerminalText("%s must be a whole number from %d to %d"),
                                         std::string(meaning).c_str(), low, high));
             store(*number);
             return std::nullopt;
         }});
}

std::optional<int> OptionParser::Parse(Arguments arguments,
                                       std::vector<std::string>* operands) const {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The operand test comes first, so after "--" even "--help" is an operand.
        if (optionsEnded || !argument.starts_with("-") || argument == "-") {
            operands->emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            printHelp_();
            return ExitSuccess;
        }
        // An exact match only: "--bmp=1" is no flag, so it is looked up as a value option named
        // "--bmp" and reported unknown.
        const auto flag = std::find_if(flags_.begin(), flags_.end(),
                                       [&](const auto& f) { return f.first == argument; });
        if (flag != flags_.end()) {
            *flag->second = true;
            continue;
        }
        // Without '=', find returns npos and the whole argument is the name.
        const std::string_view name = argument.substr(0, argument.find('='));
        const auto option = std::find_if(values_.begin(), values_.end(),
                                         [&](const ValueOption& v) { return v.name == name; });
        if (option == values_.end())
            return UsageError(command_, Formatted(TerminalText("unknown option %s"),
                                                  std::string(argument).c_str()));
        std::string_view value;
        // "--quality=80" yields "80". A trailing "=" yields an empty value, which the option's
        // take function judges.
        if (name.size() < argument.size()) {
            value = argument.substr(name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is consumed as the value even when it starts with "-".
            value = arguments[++i];
        } else {
            return UsageError(command_, Formatted(TerminalText("%s needs a value"),
                                                  std::string(argument).c_str()));
        }
        // A repeated option simply overwrites the earlier value. An error returns at once, so a
        // later --help is never reached.
        if (const std::optional<int> exit = option->take(value)) return exit;
    }
    return std::nullopt;
}

}  // namespace torv::cli
