// A desktop notification from a command-line program: shown when the desktop session
// can show one, skipped quietly otherwise.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace torv::cli {

// Through notify-send or else gdbus, when there is a session bus and one of them; never
// waited for, so a slow notification service cannot hold the program.
class DesktopNotices {
  public:
    ~DesktopNotices() { Reap(); }
    void Show(const std::string& summary, const std::string& body);

  private:
    void Reap();
    std::vector<pid_t> running_;
};

}  // namespace torv::cli
