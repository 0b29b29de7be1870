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
#include <type_traits>

#include "Folder.h"

namespace torv {

using ByteSpan = std::span<const uint8_t>;

// Whether a written file must survive a power cut before it is said to be written.
enum class Durability {
    Volatile,  // left to the system: a hand-over, or a file the user will look at now
    Durable,   // data flushed before the file gets its name, its folder flushed after
};

// The calls by which a written file reaches the disk and gets its name: the system's own,
// unless a test puts recorders in their place to see their order.
struct FileCalls {
    int (*dataSync)(int fd);
    int (*sync)(int fd);
    int (*link)(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
    int (*rename)(int fromDirectory, const char* from, int toDirectory, const char* to);
};
FileCalls& CurrentFileCalls();

// Where a whole file goes: a path, resolved when the file is written, or a name inside
// a folder held open, written through its descriptor (the path then only names the
// file in messages).
struct FileTarget {
    // Anything that names a path is one.
    template <typename Name>
    requires std::is_constructible_v<std::filesystem::path, const Name&> FileTarget(
        const Name& name)
        : path(name) {}  // NOLINT(google-explicit-constructor)
    FileTarget(const Folder& in, const std::filesystem::path& name, Durability kept)
        : path(in.path() / name), folder(&in), durability(kept) {}
    std::filesystem::path path;
    const Folder* folder = nullptr;
    Durability durability = Durability::Volatile;
};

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
// on device"). A new file given a modification time has it before it appears. A durable
// file is reported written only once its data and its folder's entry are on the disk.
bool WriteFileAtomically(
    const FileTarget& target, std::initializer_list<ByteSpan> pieces, std::string* error = nullptr,
    SpecialOutput special = SpecialOutput::WriteThrough,
    std::optional<std::chrono::system_clock::time_point> modified = std::nullopt);

}  // namespace torv
