// The decoder's working record for one picture and the stages that work on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vindel {

using CoefficientBlock = std::array<int16_t, 64>;
using ByteTable = std::array<int16_t, 256>;

struct PlaneBuffer {
    std::vector<uint8_t> pixels;             // width x height bytes; Cb and Cr use a quarter
    std::array<int16_t, 64> blockOffsets{};  // entry 8r + j: sample j of block row r
};

enum PlaneIndex : uint8_t { LumaPlane, BlueDifferencePlane, RedDifferencePlane };

struct DecoderKernels;

// A code's effect, looked up by its tag and first byte, for the code decoders that do
// not branch on the tag: rule 256 tag + byte (BuildCodeTables gives each tag's row). At
// position p of a CodeArea, first (plus the second byte's low seven bits, for a long
// code) goes to entry p + firstOffset and second to entry p + secondIndex; CodeSinkOffset
// sends a value past the coefficients, where it does no harm. The next position is
// (p & keep) + advance.
struct CodeRule {
    int16_t first;
    int16_t second;
    uint8_t firstOffset;
    uint8_t secondIndex;
    uint8_t keep;
    uint8_t advance;
};

// Where a block's code is decoded: the block's 64 coefficients, then room for the values
// that a decoder without branches sends nowhere. Such a decoder may run three codes past
// the block's end: from p = 63, a pair gives 65, a position code (p & 0xC0) + 63 = 127, a
// pair 129 and a position code 191. A fourth code then writes at most at 191 + 65 = 256.
constexpr uint8_t CodeSinkOffset = 64;
constexpr size_t CodeAreaSize = 264;
using CodeArea = std::array<int16_t, CodeAreaSize>;

inline std::span<int16_t, 64> CoefficientsOf(CodeArea& area) { return std::span(area).first<64>(); }
inline std::span<const int16_t, 64> CoefficientsOf(const CodeArea& area) {
    return std::span(area).first<64>();
}

struct DecoderContext {
    CoefficientBlock lumaQuant{};
    CoefficientBlock chromaQuant{};
    std::array<const CoefficientBlock*, 6> blockQuant{};
    int16_t macroblockCount = 0;
    int16_t blocksPerMacroblock = 0;
    // The framed code stream: streamLength bytes, never more than StreamCapacity(), then
    // StreamPadding zeros, so that a block code is read without bound tests.
    std::vector<uint8_t> streamBuffer;
    int32_t streamLength = 0;
    int32_t mbColumns = 0;
    int32_t mbRows = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::array<PlaneBuffer, 3> planes;
    std::array<PlaneIndex, 6> blockPlane{};
    std::vector<int32_t> blockPositions;  // corner of every block, in stream order
    ByteTable pairLowTable{};
    ByteTable pairHighTable{};
    ByteTable shortLevelTable{};
    // What each code does, by its tag and first byte (entry 256 tag + byte), for the
    // decoders that look a code up instead of branching on its tag.
    std::array<CodeRule, 1024> codeRules{};
    int32_t outputStride = 0;
    uint8_t* output = nullptr;                // the caller's buffer, width x height x 3 bytes
    const DecoderKernels* kernels = nullptr;  // SetUpDecoder chooses ActiveKernels()

    DecoderContext() = default;
    // blockQuant points into the record itself.
    DecoderContext(const DecoderContext&) = delete;
    DecoderContext& operator=(const DecoderContext&) = delete;
};

size_t StreamCapacity(const DecoderContext& context);
// The longest block code reads 129 bytes past its marker; the windowed decoder loads
// eight bytes from at most byte 129 on.
constexpr int32_t StreamPadding = 137;

// DecodePicture with the given kernels, for comparing kernel sets.
int16_t DecodePictureWith(const DecoderKernels& kernels, const uint8_t* compressed, int32_t length,
                          uint8_t* output);

// Set-up: needs width, height and output. False when a buffer cannot be allocated.
bool SetUpDecoder(DecoderContext& context);
void BuildBlockPositions(DecoderContext& context);
void BuildCodeTables(DecoderContext& context);
void BuildBlockOffsets(DecoderContext& context);

// Frames the received bytes into streamBuffer and, when the picture is complete,
// decodes it into context.output: the whole pipeline of one picture. 1 decoded, 0
// refused (planes and output untouched).
int16_t DecodeStream(const uint8_t* compressed, int32_t length, DecoderContext& context);

struct MarkerCounts {
    int64_t macroblockMarkers = 0;
    int64_t blockMarkers = 0;
};
// Writes the framed stream, its closing 0 and the padding; counts the markers.
MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context);
// Fills the planes from the framed stream.
void DecodeMacroblocks(DecoderContext& context);

// code starts at a block marker and ends with the framed stream; bytes beyond it read
// as 0. Returns the index of the byte where decoding stopped (1 to 129).
int32_t DecodeBlockCode(std::span<int16_t, 64> coefficients, std::span<const uint8_t> code,
                        const DecoderContext& context);
// The same on a block marker followed by at least 129 readable bytes.
int32_t DecodePaddedBlockCode(std::span<int16_t, 64> coefficients, const uint8_t* code,
                              const DecoderContext& context);
// The same into the coefficients of a code area: the plain set's entry.
int32_t DecodePaddedBlockCodeInto(CodeArea& area, const uint8_t* code,
                                  const DecoderContext& context);

void DequantiseBlock(CoefficientBlock& workBlock, std::span<const int16_t, 64> coefficients,
                     const CoefficientBlock& multipliers);
void InverseTransformBlock(CoefficientBlock& workBlock);
void StoreBlock(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                std::span<const int32_t> blockPositions);
void RepeatBlock(PlaneBuffer& plane, const PlaneBuffer& previousPlane, int16_t blockNumber,
                 std::span<const int32_t> blockPositions);

// A coded block between its code and its samples: its coefficients are the first 64
// entries of its code area.
struct PendingBlock {
    CodeArea coefficients;
    const CoefficientBlock* multipliers;
    PlaneBuffer* plane;
    int16_t blockNumber;
};
// A repeated block: a copy of the block before it, which may come from the other plane.
struct PendingRepeat {
    PlaneBuffer* plane;
    const PlaneBuffer* previousPlane;
    int16_t blockNumber;
};

// Dequantises, transforms and stores each block, in order, and clears its coefficients
// for the codes of a later block.
void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions);

void ConvertColour(DecoderContext& context);

}  // namespace vindel
