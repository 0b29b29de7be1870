// Writing a file so that readers never see half of it and a failure leaves the
// previous file byte for byte as it was: a new file in the same directory, then rename.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

namespace torv {

using ByteSpan = std::span<const uint8_t>;

// Writes the pieces one after another. On failure nothing is left behind, the old
// file is untouched and *error (when given) names the path and the reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::initializer_list<ByteSpan> pieces,
                         std::string* error = nullptr);

}  // namespace torv
