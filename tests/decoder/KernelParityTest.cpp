// Every vector kernel set against the plain kernels, which define the results: each
// kernel on its own over many random inputs, and whole pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DecoderFixture.h"
#include "DecoderKernels.h"
#include "Encoder.h"
#include "ImageFile.h"
#include "StreamBuilder.h"

namespace vindel {
namespace {

using torv::SimdSet;
using Bytes = std::vector<uint8_t>;

std::vector<SimdSet> VectorSets() {
    std::vector<SimdSet> sets = torv::AvailableSimdSets();
    sets.erase(sets.begin());  // the plain set itself
    return sets;
}

std::string SetName(const ::testing::TestParamInfo<SimdSet>& info) {
    return std::string(torv::SimdSetName(info.param));
}

const DecoderKernels& Plain() { return KernelsFor(SimdSet::None); }

CoefficientBlock AnyValues(std::mt19937_64& random) {
    CoefficientBlock block;
    for (size_t i = 0; i < block.size(); i += 4) {
        const uint64_t bits = random();
        for (size_t j = 0; j < 4; ++j) block[i + j] = static_cast<int16_t>(bits >> (16 * j));
    }
    return block;
}

// A few coefficients, mostly at low frequencies, as the codes of pictures give them.
CoefficientBlock PictureCoefficients(std::mt19937_64& random) {
    CoefficientBlock coefficients{};
    const int count = 1 + static_cast<int>(random() % 12);
    for (int n = 0; n < count; ++n) {
        const auto position = random() % (n < 4 ? 10 : 64);
        const int spread = n == 0 ? 4096 : 64;
        coefficients[position] = static_cast<int16_t>(int(random() % spread) - spread / 2);
    }
    return coefficients;
}

// Half the blocks take any int16 value, so that every saturation and wrap-around of the
// transform happens; the other half are dequantised codes as pictures have them.
CoefficientBlock RandomWorkBlock(std::mt19937_64& random, bool fullRange,
                                 const CoefficientBlock& multipliers) {
    if (fullRange) return AnyValues(random);
    CoefficientBlock block;
    Plain().dequantiseBlock(block, PictureCoefficients(random), multipliers);
    return block;
}

class KernelParityTest : public DecoderFixture, public ::testing::WithParamInterface<SimdSet> {
  protected:
    void SetUp() override {
        DecoderFixture::SetUp();
        vector.width = PictureWidth;
        vector.height = PictureHeight;
        ASSERT_TRUE(SetUpDecoder(vector));
    }
    const DecoderKernels& Vector() const { return KernelsFor(GetParam()); }

    DecoderContext vector;  // what the vector kernels work on, beside the plain ones' context
};

// Each block's plain result once, against every vector set.
TEST_F(DecoderFixture, DequantiseAndTransformInEverySet) {
    std::mt19937_64 random(9);
    for (int trial = 0; trial < 1'000'000; ++trial) {
        const CoefficientBlock& multipliers = trial % 3 ? context.lumaQuant : context.chromaQuant;
        const CoefficientBlock input = RandomWorkBlock(random, trial % 2 == 0, multipliers);
        CoefficientBlock plain = input;
        Plain().inverseTransformBlock(plain);
        CoefficientBlock plainProducts;
        const bool dequantise = trial % 16 == 0;
        if (dequantise) Plain().dequantiseBlock(plainProducts, input, multipliers);
        for (SimdSet set : VectorSets()) {
            CoefficientBlock vector = input;
            KernelsFor(set).inverseTransformBlock(vector);
            ASSERT_EQ(vector, plain) << SimdSetName(set) << ", trial " << trial;
            if (!dequantise) continue;
            KernelsFor(set).dequantiseBlock(vector, input, multipliers);
            ASSERT_EQ(vector, plainProducts) << SimdSetName(set) << ", dequantising " << trial;
        }
    }
}

TEST_P(KernelParityTest, StoreAndRepeat) {
    std::mt19937_64 random(11);
    DecoderContext& plain = context;
    for (int p = 0; p < 3; ++p) vector.planes[p].pixels = plain.planes[p].pixels;
    for (int trial = 0; trial < 20'000; ++trial) {
        const auto blockNumber = static_cast<int16_t>(random() % 7200);
        const auto& planeOf = [&](DecoderContext& c, int16_t block) -> PlaneBuffer& {
            return c.planes[c.blockPlane[block % 6]];
        };
        if (trial % 4 == 0) {
            Plain().repeatBlock(planeOf(plain, blockNumber),
                                planeOf(plain, static_cast<int16_t>(blockNumber + 5)), blockNumber,
                                plain.blockPositions);
            Vector().repeatBlock(planeOf(vector, blockNumber),
                                 planeOf(vector, static_cast<int16_t>(blockNumber + 5)),
                                 blockNumber, vector.blockPositions);
        } else {
            const CoefficientBlock work = RandomWorkBlock(random, trial % 2 == 0, plain.lumaQuant);
            Plain().storeBlock(planeOf(plain, blockNumber), work, blockNumber,
                               plain.blockPositions);
            Vector().storeBlock(planeOf(vector, blockNumber), work, blockNumber,
                                vector.blockPositions);
        }
    }
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(vector.planes[p].pixels, plain.planes[p].pixels) << "plane " << p;
}

// Batches of one to eight blocks, as the walk hands them over, into every plane.
TEST_P(KernelParityTest, ReconstructBatches) {
    std::mt19937_64 random(17);
    DecoderContext& plain = context;
    for (int p = 0; p < 3; ++p) vector.planes[p].pixels = plain.planes[p].pixels;
    std::vector<PendingBlock> plainBatch, vectorBatch;
    for (int batch = 0; batch < 20'000; ++batch) {
        plainBatch.clear();
        vectorBatch.clear();
        const size_t size = 1 + random() % 8;
        for (size_t n = 0; n < size; ++n) {
            const auto blockNumber = static_cast<int16_t>(random() % 7200);
            const int b = blockNumber % 6;
            const CoefficientBlock& multipliers = *plain.blockQuant[b];
            PendingBlock block{};
            std::ranges::copy(random() % 2 ? AnyValues(random) : PictureCoefficients(random),
                              block.coefficients.begin());
            plainBatch.push_back(block);
            plainBatch.back().multipliers = &multipliers;
            plainBatch.back().plane = &plain.planes[plain.blockPlane[b]];
            plainBatch.back().blockNumber = blockNumber;
            vectorBatch.push_back(plainBatch.back());
            vectorBatch.back().multipliers = vector.blockQuant[b];
            vectorBatch.back().plane = &vector.planes[vector.blockPlane[b]];
        }
        Plain().reconstructBlocks(plainBatch, plain.blockPositions);
        Vector().reconstructBlocks(vectorBatch, vector.blockPositions);
        for (const PendingBlock& block : vectorBatch)
            ASSERT_TRUE(std::ranges::all_of(CoefficientsOf(block.coefficients),
                                            [](int16_t value) { return value == 0; }))
                << "batch " << batch;
    }
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(vector.planes[p].pixels, plain.planes[p].pixels) << "plane " << p;
}

// Received bytes with zero runs of every length before every kind of marker, escapes
// among them, and stream lengths that end anywhere in the last sixteen bytes.
Bytes AnyReceivedBytes(std::mt19937& random) {
    Bytes received(random() % 600);
    const int zeroShare = 1 + static_cast<int>(random() % 8);
    for (uint8_t& byte : received) {
        const uint32_t roll = random() % 16;
        byte = roll < static_cast<uint32_t>(zeroShare) ? 0
               : roll == 15                            ? static_cast<uint8_t>(random() % 4 * 32)
                                                       : static_cast<uint8_t>(random());
    }
    return received;
}

// A started stream as cameras send it, kilobytes long: data runs between zero runs
// (now and then longer than 64 bytes) and markers of every kind from 64 up, escapes
// among them often; then, mostly, an end marker and bytes after it.
Bytes StreamLikeBytes(std::mt19937& random) {
    Bytes received(random() % 12);
    for (const uint8_t byte : {0, 0, 1}) received.push_back(byte);
    const auto markers = 1 + random() % 400;
    for (uint32_t m = 0; m < markers; ++m) {
        for (auto n = random() % 40; n > 0; --n) received.push_back(1 + random() % 255);
        const auto zeros = random() % 50 == 0 ? 1 + random() % 140 : 1 + random() % 3;
        received.insert(received.end(), zeros, 0);
        received.push_back(random() % 3 == 0 ? EscapeMarker : 64 + random() % 192);
    }
    if (random() % 4 != 0) {
        for (const uint8_t byte : {0, 2}) received.push_back(byte);
        for (auto n = random() % 100; n > 0; --n) received.push_back(random() % 256);
    }
    received.resize(received.size() - random() % std::min<size_t>(received.size(), 70));
    return received;
}

TEST_P(KernelParityTest, Framing) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 4000; ++trial) {
        const Bytes received = trial % 2 ? AnyReceivedBytes(random) : StreamLikeBytes(random);
        const auto length = static_cast<int32_t>(received.size());
        const MarkerCounts plainCounts = Plain().frameStream(received.data(), length, context);
        const MarkerCounts vectorCounts = Vector().frameStream(received.data(), length, vector);
        ASSERT_EQ(vectorCounts.macroblockMarkers, plainCounts.macroblockMarkers) << trial;
        ASSERT_EQ(vectorCounts.blockMarkers, plainCounts.blockMarkers) << trial;
        ASSERT_EQ(vector.streamLength, context.streamLength) << trial;
        ASSERT_TRUE(std::equal(context.streamBuffer.begin(),
                               context.streamBuffer.begin() + context.streamLength + StreamPadding,
                               vector.streamBuffer.begin()))
            << trial;
    }
}

// Block codes of every tag mix, zeros among their bytes or none, codes long enough to
// stop at the 128th byte, position codes that jump back, and blocks that already hold
// values: the vector sets' decoder writes where the plain one does and stops where it
// stops.
TEST_P(KernelParityTest, BlockCodes) {
    std::mt19937_64 random(17);
    for (int trial = 0; trial < 300000; ++trial) {
        Bytes code(1 + StreamPadding);
        code[0] = static_cast<uint8_t>(FirstBlockMarker + random() % 64);
        const auto length = 1 + static_cast<size_t>(random() % (trial % 8 == 0 ? 140 : 40));
        const uint64_t zeroShare = random() % 3 == 0 ? 0 : random() % 16;
        const uint64_t tagBias = random() % 5;  // 4: any tag; else mostly this one
        for (size_t k = 1; k < std::min(length, code.size()); ++k) {
            auto byte = static_cast<uint8_t>(random());
            if (tagBias < 4 && random() % 4 != 0)
                byte = static_cast<uint8_t>((byte & 0x3F) | tagBias << 6);
            code[k] = random() % 64 < zeroShare ? 0 : byte;
        }
        CodeArea plainArea{};
        if (trial % 4 == 0) std::ranges::copy(AnyValues(random), plainArea.begin());
        CodeArea vectorArea = plainArea;
        const int32_t plainStop = Plain().decodeBlockCode(plainArea, code.data(), context);
        const int32_t vectorStop = Vector().decodeBlockCode(vectorArea, code.data(), context);
        ASSERT_EQ(vectorStop, plainStop) << "trial " << trial;
        ASSERT_TRUE(std::ranges::equal(CoefficientsOf(vectorArea), CoefficientsOf(plainArea)))
            << "trial " << trial;
    }
}

// Every (Y, Cb, Cr) triple once: each picture holds four Cb values; within it, every
// chroma sample pairs one Cr value with four Y values on its 2 x 2 pixels.
TEST_P(KernelParityTest, ColourConversionOfEveryTriple) {
    constexpr int ChromaWidth = PictureWidth / 2;
    Bytes vectorOutput(DecodedPictureSize);
    auto& luma = context.planes[LumaPlane].pixels;
    auto& blue = context.planes[BlueDifferencePlane].pixels;
    auto& red = context.planes[RedDifferencePlane].pixels;
    for (int picture = 0; picture < 64; ++picture) {
        for (int k = 0; k < ChromaWidth * PictureHeight / 2; ++k) {
            const int triple = k % 65536;
            const int row = k / ChromaWidth, column = k % ChromaWidth;
            blue[k] = static_cast<uint8_t>(4 * picture + triple / 16384);
            red[k] = static_cast<uint8_t>(triple / 64 % 256);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    luma[(2 * row + dy) * PictureWidth + 2 * column + dx] =
                        static_cast<uint8_t>(4 * (triple % 64) + 2 * dy + dx);
        }
        context.output = output.data();
        Plain().convertColour(context);
        context.output = vectorOutput.data();
        Vector().convertColour(context);
        ASSERT_EQ(vectorOutput, output) << "picture " << picture;
    }
}

void ExpectSamePicture(const DecoderKernels& vector, const Bytes& stream, const std::string& name) {
    Bytes plainOutput(DecodedPictureSize, 0x55), vectorOutput(DecodedPictureSize, 0x55);
    const auto length = static_cast<int32_t>(stream.size());
    const int16_t plainResult =
        DecodePictureWith(Plain(), stream.data(), length, plainOutput.data());
    const int16_t vectorResult =
        DecodePictureWith(vector, stream.data(), length, vectorOutput.data());
    EXPECT_EQ(vectorResult, plainResult) << name;
    EXPECT_TRUE(vectorOutput == plainOutput) << name;
}

TEST_P(KernelParityTest, RandomPictures) {
    for (uint32_t seed = 1; seed <= 6; ++seed)
        ExpectSamePicture(Vector(), torv::testing::VariedPicture(seed),
                          "varied " + std::to_string(seed));
    // Long codes of extreme levels in every block, and a picture that starts with a repeat.
    ExpectSamePicture(Vector(), torv::testing::UniformPicture({176, 0xF0, 0x80, 0x2F, 0xFF}),
                      "extreme levels");
    ExpectSamePicture(Vector(), torv::testing::UniformPicture({torv::testing::RepeatMarker}),
                      "repeats only");
}

TEST_P(KernelParityTest, Photographs) {
    const std::filesystem::path folder = TORV_PHOTO_DIR;
    for (const char* file : {"chelsea.png", "gravel.png"}) {
        const auto picture = torv::ReadImage(folder / file);
        if (!picture) GTEST_SKIP() << file << " missing in " << folder;
        ExpectSamePicture(Vector(), torv::EncodePicture(*picture), file);
    }
}

INSTANTIATE_TEST_SUITE_P(VectorSets, KernelParityTest, ::testing::ValuesIn(VectorSets()), SetName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelParityTest);

}  // namespace
}  // namespace vindel
