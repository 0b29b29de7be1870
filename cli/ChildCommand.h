// Another command of this program run in a process of its own, its standard output read
// line by line as it comes, and a stop passed on to it.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

namespace torv::cli {

// Runs `torv ARGUMENTS` in its own process group, with the default signal handling and
// mask, the same stderr, and its stdout handed to onLine a line at a time (without the
// newline). Signals are taken only while waiting, with waitMask; once stopRequested()
// holds, the child gets SIGINT (once), as Ctrl-C would give it. Its exit status, 128 +
// the signal's number when a signal ended it, -1 when it could not be started.
int RunChildCommand(const std::vector<std::string>& arguments, const sigset_t& waitMask,
                    const std::function<bool()>& stopRequested,
                    const std::function<void(const std::string&)>& onLine);

}  // namespace torv::cli
