#include "TerminalJob.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace torv {

std::optional<int> ParseBounded(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

namespace {

int UsageError(std::string_view command, const std::string& problem) {
    std::fprintf(stderr, "torv %.*s: %s\nRun 'torv %.*s --help' for usage.\n",
                 static_cast<int>(command.size()), command.data(), problem.c_str(),
                 static_cast<int>(command.size()), command.data());
    return ExitUsage;
}

}  // namespace

std::optional<int> ParseJobArguments(std::string_view command, const char* help,
                                     std::span<const std::string_view> arguments,
                                     std::span<const FlagOption> flags,
                                     std::span<const NumberOption> numbers,
                                     std::string* directory) {
    std::optional<std::string> given;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(help, stdout);
            return ExitSuccess;
        }
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const FlagOption& f) { return f.name == argument; });
        const auto number = std::find_if(numbers.begin(), numbers.end(),
                                         [&](const NumberOption& n) { return n.name == argument; });
        if (flag != flags.end()) {
            *flag->set = true;
        } else if (number != numbers.end()) {
            if (i + 1 == arguments.size())
                return UsageError(command, std::string(argument) + " needs a value");
            const std::optional<int> value =
                ParseBounded(arguments[++i], number->low, number->high);
            if (!value)
                return UsageError(command, std::string(number->meaning) +
                                               " must be a whole number from " +
                                               std::to_string(number->low) + " to " +
                                               std::to_string(number->high));
            *number->value = *value;
        } else if (argument.starts_with("-") && argument != "-") {
            return UsageError(command, "unknown option " + std::string(argument));
        } else if (given) {
            return UsageError(command, "only one directory may be given");
        } else {
            given = std::string(argument);
        }
    }
    *directory = given.value_or(std::filesystem::current_path().string());
    return std::nullopt;
}

TerminalStatus::TerminalStatus(std::FILE* results)
    : results_(results), inPlace_(isatty(STDERR_FILENO) == 1) {}

void TerminalStatus::SetLabel(const std::string& label) { label_ = label; }

void TerminalStatus::SetRange(int maximum) { maximum_ = maximum; }

void TerminalStatus::SetPosition(int position) { position_ = position; }

void TerminalStatus::Print(const std::string& line) {
    Clear();
    std::fprintf(results_, "%s\n", line.c_str());
    std::fflush(results_);
    if (inPlace_ && drawn_) Show();
}

void TerminalStatus::Message(const std::string& line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    drawn_ = false;
}

void TerminalStatus::Finish() {
    if (inPlace_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

void TerminalStatus::Show() {
    std::string line = label_;
    if (maximum_ > 0) {
        constexpr int Width = 30;
        const int filled = Width * position_ / maximum_;
        line += " [" + std::string(filled, '#') + std::string(Width - filled, '.') + "]";
    }
    if (inPlace_) {
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
    } else if (line != lastLine_) {  // a log gets each state once
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    lastLine_ = line;
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalStatus::Clear() {
    if (inPlace_ && drawn_) std::fputs("\r\033[K", stderr);
}

LibraryChatter::LibraryChatter(bool verbose) : savedOutput_(-1), results_(stdout) {
    std::fflush(stdout);
    const int results = dup(STDOUT_FILENO);
    std::FILE* stream = results >= 0 ? fdopen(results, "w") : nullptr;
    const int chatter = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    savedOutput_ = dup(STDOUT_FILENO);
    if (stream == nullptr || chatter < 0 || savedOutput_ < 0) {  // out of descriptors: as it was
        if (stream != nullptr) std::fclose(stream);
        for (int fd : {chatter, savedOutput_})
            if (fd >= 0) close(fd);
        savedOutput_ = -1;
        return;
    }
    results_ = stream;
    dup2(chatter, STDOUT_FILENO);
    close(chatter);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line in its place among ours
}

LibraryChatter::~LibraryChatter() {
    std::fflush(stdout);
    if (savedOutput_ >= 0) {
        std::fclose(results_);
        dup2(savedOutput_, STDOUT_FILENO);
        close(savedOutput_);
    }
}

namespace {

volatile std::sig_atomic_t interruptRequested = 0;
struct sigaction previousAction {};

void OnInterrupt(int) { interruptRequested = 1; }

}  // namespace

InterruptRequest::InterruptRequest() {
    interruptRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the process at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousAction);
}

InterruptRequest::~InterruptRequest() { sigaction(SIGINT, &previousAction, nullptr); }

bool InterruptRequest::Requested() { return interruptRequested != 0; }

}  // namespace torv
