// SHA-256, written out plainly: the digest by which `torv save-all --new` knows a
// picture it saved before, and the checksum of the file that remembers them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace torv {

using Sha256Digest = std::array<uint8_t, 32>;

// Bytes fed in any pieces give the digest of their concatenation.
class Sha256 {
  public:
    void Update(std::span<const uint8_t> bytes);
    Sha256Digest Finish();  // the object is spent afterwards

  private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<uint8_t, 64> block_{};
    size_t filled_ = 0;
    uint64_t length_ = 0;  // bytes fed so far
};

Sha256Digest Sha256Of(std::span<const uint8_t> bytes);

}  // namespace torv
