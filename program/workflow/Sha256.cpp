/*
 * Computes SHA-256 a piece at a time. Update collects bytes into 64-byte blocks, and Compress
 * mixes each full block into the eight state words. Finish feeds its padding through Update, so
 * the last blocks take the same path, then writes the state out as 32 bytes.
 */
#include "Sha256.h"

#include <algorithm>
#include <bit>

namespace torv {
namespace {

// One constant per round, added in the loop of Compress.
constexpr std::array<uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Block words are big-endian whatever the host order.
uint32_t ReadBigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

void Sha256::Compress(const uint8_t* block) {
    std::array<uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) w[i] = ReadBigEndian(block + 4 * i);
    // Each later word comes from four earlier ones, filling out the 16 block words to one word per
    // round.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // Works on copies; the state is changed only by the sum at the end.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (int i = 0; i < 64; ++i) {
        const uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + sum1 + choice + RoundConstants[i] + w[i];
        const uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + sum0 + majority;
    }
    const std::array<uint32_t, 8> added = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state_[i] += added[i];
}

void Sha256::Update(std::span<const uint8_t> bytes) {
    length_ += bytes.size();
    while (!bytes.empty()) {
        // With nothing buffered, each whole block is compressed straight from the input without a
        // copy.
        if (filled_ == 0 && bytes.size() >= block_.size()) {
            Compress(bytes.data());
            bytes = bytes.subspan(block_.size());
            continue;
        }
        const size_t take = std::min(bytes.size(), block_.size() - filled_);
        std::copy_n(bytes.begin(), take, block_.begin() + filled_);
        filled_ += take;
        bytes = bytes.subspan(take);
        if (filled_ == block_.size()) {
            Compress(block_.data());
            filled_ = 0;
        }
    }
}

Sha256Digest Sha256::Finish() {
    // Taken before the padding goes through Update, which adds to length_.
    const uint64_t bits = length_ * 8;
    // A 1 bit, zeros up to 8 bytes short of a block end, the length in bits.
    std::array<uint8_t, 72> padding{0x80};
    // With 0 bytes buffered this gives 55 zeros, and 1 + 55 + 8 = 64 ends one block. With 56
    // buffered it gives 63, and 56 + 72 = 128 bytes make two blocks: the 72-byte array fits the
    // longest case.
    const size_t zeros = (block_.size() + 56 - filled_ - 1) % block_.size();
    for (int i = 0; i < 8; ++i) padding[1 + zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(std::span(padding).first(1 + zeros + 8));
    Sha256Digest digest{};
    // Each state word is written out most significant byte first.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
    return digest;
}

Sha256Digest Sha256Of(std::span<const uint8_t> bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.Finish();
}

}  // namespace torv
