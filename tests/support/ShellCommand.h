// A command line of a test, run through the shell.
#pragma once

#include <filesystem>
#include <string>

namespace torv::testing {

// Runs the command line through the shell; its exit status, or -1 when it did not exit
// normally.
int RunShellCommand(const std::string& commandLine);

// Runs the command line in the folder with its output thrown away; its exit status, or
// -1 when it did not exit normally.
int RunQuietlyIn(const std::filesystem::path& folder, const std::string& commandLine);

}  // namespace torv::testing
