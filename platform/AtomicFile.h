// Writing a file so that readers never see half of it and a failure leaves the
// previous file byte for byte as it was: a new file in the same directory, then rename.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace torv {

using ByteSpan = std::span<const uint8_t>;

// What becomes of an existing output that is a device node, FIFO or socket.
enum class SpecialOutput {
    WriteThrough,  // opened and written, as cp does: a named output such as /dev/null
    Replace,       // replaced by the new file: a fixed path that must be a regular file
};

// Writes the pieces one after another. The new file is made unnamed where the file
// system allows it (so a killed writer leaves nothing) and named only once complete;
// elsewhere under a temporary name ".NAME.XXXXXX" (NAME cut short where the whole would
// be too long a name). An unnamed file replacing NAME
// also gets such a name for the moment before its rename. Such names left by a killed
// writer are removed by a later write that replaces NAME or that has to use a named
// temporary itself. A directory is never written. On
// failure nothing is left behind, the old file is untouched and *error (when given)
// names the path and the reason, with the system's text for it (such as "No space left
// on device"). A new file given a modification time has it before it appears.
bool WriteFileAtomically(
    const std::filesystem::path& path, std::initializer_list<ByteSpan> pieces,
    std::string* error = nullptr, SpecialOutput special = SpecialOutput::WriteThrough,
    std::optional<std::chrono::system_clock::time_point> modified = std::nullopt);

}  // namespace torv
