// What `torv save-all` and `torv interval` share on a terminal: a status line with a
// progress bar on stderr, and Ctrl-C as a stop request.
#pragma once

#include <cstdio>
#include <string>

namespace torv {

// A status line on stderr, redrawn in place on a terminal that can erase a line and
// written as plain lines elsewhere, plus result lines on stdout that never tear the status line.
// Changes show at the next Show(), as a window's do when events are processed.
class TerminalStatus {
  public:
    // Without `progress` the status line is never shown: messages and results only.
    explicit TerminalStatus(std::FILE* results = stdout, bool progress = true);
    void SetLabel(const std::string& label);
    void SetRange(int maximum);  // 0: no bar
    void SetPosition(int position);
    void Print(const std::string& line);    // the results stream
    void Message(const std::string& line);  // stderr
    void Show();
    void Finish();  // ends the status line

  private:
    void Clear();
    std::FILE* results_;
    bool inPlace_;
    bool progress_;
    bool drawn_ = false;
    std::string label_;
    std::string lastLine_;
    int maximum_ = 0;
    int position_ = 0;
};

// libVindel.so writes its diagnostic lines to standard output. While a camera command
// runs, standard output is kept for the command's results (Results()) and those lines
// go to stderr (verbose) or nowhere, so they neither mix with the results nor tear
// the status line.
class LibraryChatter {
  public:
    explicit LibraryChatter(bool verbose);
    ~LibraryChatter();  // standard output as it was
    LibraryChatter(const LibraryChatter&) = delete;
    LibraryChatter& operator=(const LibraryChatter&) = delete;
    std::FILE* Results() const { return results_; }

  private:
    int savedOutput_;
    std::FILE* results_;
};

// Ctrl-C, a termination request (SIGTERM: timeout, systemctl stop), a hang-up (a
// closed terminal or ssh session) and a reader of standard output that went away
// (SIGPIPE) each ask the running job to stop after its current picture or step, so that
// what it saved is recorded and its end told. A second Ctrl-C, TERM or HUP ends the
// process at once.
class InterruptRequest {
  public:
    InterruptRequest();   // installs the handlers
    ~InterruptRequest();  // restores the previous ones
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;
    static bool Requested();
    // The first signal that asked; 0 when none did.
    static int Signal();
    // What a command that stopped on Signal() exits with: 128 + its number, as a shell
    // reports a process that such a signal ended.
    static int ExitStatus();
    // On stderr, for a stop that was not the user's own Ctrl-C: what asked for it.
    static void TellWhy(const char* command);
};

}  // namespace torv
