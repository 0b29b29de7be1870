// torv's own texts (usage, progress and results around the camera jobs) are written in
// English; the catalogue TerminalTextDomain holds them in Japanese. The jobs' texts
// come from their own catalogue (JobText).
#pragma once

#include <string>
#include <string_view>

namespace torv::cli {

inline constexpr char TerminalTextDomain[] = "torv";

// `english` in the language chosen at start-up.
const char* TerminalText(const char* english) __attribute__((format_arg(1)));
// The same for a text that names a count: `one` for 1 in English.
const char* TerminalText(const char* one, const char* many, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

// text for a terminal: its control characters (C0, DEL and C1, such as the escape
// sequences a folder's name may hold) written as \xNN, so that a name can neither drive
// the terminal nor fake a line of its own. Every other byte stays.
std::string ForTerminal(std::string_view text);

}  // namespace torv::cli
