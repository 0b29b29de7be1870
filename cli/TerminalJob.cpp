/*
 * Terminal plumbing for camera jobs. TerminalStatus draws a progress line on stderr and keeps it
 * beneath result lines and messages; drawn_ tells whether a line is showing, so output can erase
 * it first and redraw it afterwards. LibraryChatter points the process's stdout at stderr or
 * /dev/null, which keeps a library's prints away from the results while they go to a private copy
 * of the original stdout. InterruptRequest turns the stop signals into a file-static flag that
 * jobs poll. Its saved handlers are file-static too, so a second live InterruptRequest would
 * overwrite them.
 */
#include "TerminalJob.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "TerminalText.h"

namespace torv {

namespace {

// A dumb terminal (an editor's shell buffer) shows the erase sequence as garbage.
bool ErasesLines() {
    // Lines are redrawn in place only when stderr is a terminal and TERM is set, not empty and not
    // "dumb".
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

}  // namespace

TerminalStatus::TerminalStatus(std::FILE* results, bool progress)
    : results_(results), inPlace_(ErasesLines()), progress_(progress) {}

void TerminalStatus::SetLabel(const std::string& label) { label_ = label; }

void TerminalStatus::SetRange(int maximum) { maximum_ = maximum; }

void TerminalStatus::SetPosition(int position) { position_ = position; }

// The progress line is erased, the result is written and flushed, and the progress line is drawn
// again beneath it. A redraw happens only in place, so a log never gets the same state twice.
void TerminalStatus::Print(const std::string& line) {
    Clear();
    std::fprintf(results_, "%s\n", line.c_str());
    std::fflush(results_);
    if (inPlace_ && drawn_) Show();
}

// Messages go through ForTerminal and leave the progress line erased; the next Show draws it fresh
// on a line of its own.
void TerminalStatus::Message(const std::string& line) {
    Clear();
    std::fprintf(stderr, "%s\n", cli::ForTerminal(line).c_str());
    drawn_ = false;
}

// Ends an in-place line with a newline so that later output starts on its own line.
void TerminalStatus::Finish() {
    if (inPlace_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

void TerminalStatus::Show() {
    if (!progress_) return;
    std::string line = label_;
    if (maximum_ > 0) {
        constexpr int Width = 30;
        // The clamp keeps out-of-range positions within 0..maximum. Example: position 3 of 4 fills
        // 30*3/4 = 22 cells and leaves 8 dots. A maximum of 0 skips the bar, which avoids dividing
        // by zero.
        const int filled = Width * std::clamp(position_, 0, maximum_) / maximum_;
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

// Failures leave savedOutput_ at -1, which makes the destructor restore nothing.
LibraryChatter::LibraryChatter(bool verbose) : savedOutput_(-1), results_(stdout) {
    std::fflush(stdout);
    // Kept from the hook programs a run starts, so that a reader of the results sees
    // their end when torv ends.
    const int results = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = results >= 0 ? fdopen(results, "w") : nullptr;
    // With --verbose the library's lines go to a copy of stderr; otherwise they go to /dev/null.
    const int chatter = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The original stdout, put back by the destructor.
    savedOutput_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (stream == nullptr || chatter < 0 || savedOutput_ < 0) {  // out of descriptors: as it was
        if (stream != nullptr) std::fclose(stream);
        for (int fd : {chatter, savedOutput_})
            if (fd >= 0) close(fd);
        savedOutput_ = -1;
        return;
    }
    results_ = stream;
    // From here on anything written to descriptor 1, by the library or by inheriting children,
    // goes to the chatter target.
    dup2(chatter, STDOUT_FILENO);
    close(chatter);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line in its place among ours
}

LibraryChatter::~LibraryChatter() {
    // Pending chatter is flushed while descriptor 1 still points at its target, before the
    // original stdout is put back.
    std::fflush(stdout);
    if (savedOutput_ >= 0) {
        std::fclose(results_);
        dup2(savedOutput_, STDOUT_FILENO);
        close(savedOutput_);
    }
}

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
volatile std::sig_atomic_t interruptSignal = 0;
// previousActions[i] holds the handler StopSignals[i] had before the constructor, for the
// destructor to restore.
struct sigaction previousActions[std::size(StopSignals)]{};

void OnStopSignal(int signal) {
    // Only the first stop signal is kept, so ExitStatus and TellWhy describe what ended the run
    // first.
    if (interruptSignal == 0) interruptSignal = signal;
}

}  // namespace

InterruptRequest::InterruptRequest() {
    // Each new request starts unstopped, even if a signal was caught during an earlier one.
    interruptSignal = 0;
    for (size_t i = 0; i < std::size(StopSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        // A second Ctrl-C ends the process at once; every later write to a reader that
        // went away raises SIGPIPE again, and must not.
        action.sa_flags = StopSignals[i] == SIGPIPE ? 0 : SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(StopSignals[i], &action, &previousActions[i]);
    }
}

InterruptRequest::~InterruptRequest() {
    for (size_t i = 0; i < std::size(StopSignals); ++i)
        sigaction(StopSignals[i], &previousActions[i], nullptr);
}

bool InterruptRequest::Requested() { return interruptSignal != 0; }

int InterruptRequest::Signal() { return interruptSignal; }

int InterruptRequest::ExitStatus() {
    // Example: SIGTERM (15) gives 143. With no signal caught, the SIGINT status 130 is returned.
    return 128 + (interruptSignal != 0 ? interruptSignal : SIGINT);
}

void InterruptRequest::TellWhy(const char* command) {
    const char* why = nullptr;
    // A SIGINT stop, or no signal at all, prints nothing.
    switch (interruptSignal) {
        case SIGTERM:
            why = cli::TerminalText("asked to end (SIGTERM): stopped after the picture in hand");
            break;
        case SIGHUP:
            why = cli::TerminalText(
                "the terminal went away (SIGHUP): stopped after the picture in hand");
            break;
        case SIGPIPE:
            why = cli::TerminalText(
                "the reader of standard output went away (SIGPIPE): stopped after the picture "
                "in hand");
            break;
        default:
            return;
    }
    std::fprintf(stderr, "torv %s: %s\n", command, why);
}

}  // namespace torv
