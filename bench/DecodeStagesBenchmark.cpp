// The decoder's stages one by one on the photographs, with the active kernels: framing;
// the walk that decodes every block code, with the reconstruction kernels left out;
// reconstruction of every block, and its parts (dequantisation with the transform, and
// storing); colour conversion. The stages add up to about DecodePicture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Decoder.h"
#include "DecoderContext.h"
#include "DecoderKernels.h"
#include "EncodedPhotos.h"

namespace vindel {
namespace {

// What the walk through one picture hands to the reconstruction kernels.
struct RecordedWalk {
    // A coded block as reconstruction reads it: its coefficients without the rest of its
    // code area, which would make the record four times the size.
    struct Coded {
        CoefficientBlock coefficients;
        const CoefficientBlock* multipliers;
        PlaneBuffer* plane;
        int16_t blockNumber;
    };
    std::vector<Coded> coded;
    std::vector<PendingRepeat> repeated;
};

RecordedWalk* recording = nullptr;  // the kernel table below has no other way in

int32_t ActiveCodeDecoding(CodeArea& area, const uint8_t* code, const DecoderContext& context) {
    return ActiveKernels().decodeBlockCode(area, code, context);
}

constexpr DecoderKernels RecordingKernels = {
    .frameStream = FrameStream,
    .decodeBlockCode = ActiveCodeDecoding,
    .reconstructBlocks =
        [](std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions) {
            for (const PendingBlock& block : blocks) {
                RecordedWalk::Coded& coded = recording->coded.emplace_back();
                std::ranges::copy(CoefficientsOf(block.coefficients), coded.coefficients.begin());
                coded.multipliers = block.multipliers;
                coded.plane = block.plane;
                coded.blockNumber = block.blockNumber;
            }
            ActiveKernels().reconstructBlocks(blocks, blockPositions);
        },
    .repeatBlock =
        [](PlaneBuffer& plane, const PlaneBuffer& previousPlane, int16_t blockNumber,
           std::span<const int32_t> blockPositions) {
            recording->repeated.push_back({&plane, &previousPlane, blockNumber});
            ActiveKernels().repeatBlock(plane, previousPlane, blockNumber, blockPositions);
        },
};

// The walk alone: every block code decoded, nothing reconstructed.
constexpr DecoderKernels CodeDecodingOnly = {
    .frameStream = FrameStream,
    .decodeBlockCode = ActiveCodeDecoding,
    .reconstructBlocks = [](std::span<PendingBlock>, std::span<const int32_t>) {},
    .repeatBlock = [](PlaneBuffer&, const PlaneBuffer&, int16_t, std::span<const int32_t>) {},
};

struct PhotoStages {
    std::vector<uint8_t> output = std::vector<uint8_t>(DecodedPictureSize);
    DecoderContext context;
    RecordedWalk walk;
};

// A context that has framed and walked the photograph once, with the walk recorded.
PhotoStages* StagesFor(benchmark::State& state, const std::string& file) {
    static std::map<std::string, std::unique_ptr<PhotoStages>> all;
    std::unique_ptr<PhotoStages>& stages = all[file];
    if (stages) return stages.get();
    const torv::EncodedPhoto* photo = torv::PhotoFor(state, file);
    if (!photo) return nullptr;
    stages = std::make_unique<PhotoStages>();
    DecoderContext& context = stages->context;
    context.width = PictureWidth;
    context.height = PictureHeight;
    context.output = stages->output.data();
    SetUpDecoder(context);
    FrameStream(photo->stream.data(), static_cast<int32_t>(photo->stream.size()), context);
    recording = &stages->walk;
    context.kernels = &RecordingKernels;
    DecodeMacroblocks(context);
    context.kernels = &ActiveKernels();
    return stages.get();
}

void Framing(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    const std::vector<uint8_t>& stream = torv::EncodedPhotoOf(file).stream;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActiveKernels().frameStream(
            stream.data(), static_cast<int32_t>(stream.size()), stages->context));
    }
}

void CodeDecoding(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    stages->context.kernels = &CodeDecodingOnly;
    for (auto _ : state) DecodeMacroblocks(stages->context);
    stages->context.kernels = &ActiveKernels();
}

// Dequantisation, transform and store of every coded block as the walk hands them over,
// and the repeats.
void Reconstruction(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    const DecoderKernels& kernels = ActiveKernels();
    const std::span<const int32_t> positions(stages->context.blockPositions);
    const std::span<const RecordedWalk::Coded> coded(stages->walk.coded);
    // Reconstruction clears the blocks it is given: it works on copies, eight at a time.
    std::array<PendingBlock, 8> batch;
    for (auto _ : state) {
        for (size_t first = 0; first < coded.size(); first += batch.size()) {
            const size_t count = std::min(batch.size(), coded.size() - first);
            for (size_t k = 0; k < count; ++k) {
                const RecordedWalk::Coded& block = coded[first + k];
                std::ranges::copy(block.coefficients, batch[k].coefficients.begin());
                batch[k].multipliers = block.multipliers;
                batch[k].plane = block.plane;
                batch[k].blockNumber = block.blockNumber;
            }
            kernels.reconstructBlocks(std::span(batch).first(count), positions);
        }
        for (const PendingRepeat& block : stages->walk.repeated)
            kernels.repeatBlock(*block.plane, *block.previousPlane, block.blockNumber, positions);
        benchmark::ClobberMemory();
    }
}

// Reconstruction stage by stage, with the active set's kernel for each: dequantisation
// and transform, then storing.
void Transform(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    const DecoderKernels& kernels = ActiveKernels();
    CoefficientBlock workBlock;
    for (auto _ : state) {
        for (const RecordedWalk::Coded& block : stages->walk.coded) {
            kernels.dequantiseBlock(workBlock, block.coefficients, *block.multipliers);
            kernels.inverseTransformBlock(workBlock);
            benchmark::DoNotOptimize(workBlock);
        }
    }
}

void Store(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    const DecoderKernels& kernels = ActiveKernels();
    const std::span<const int32_t> positions(stages->context.blockPositions);
    // The stored values do not change the time; the multipliers stand in for them.
    for (auto _ : state) {
        for (const RecordedWalk::Coded& block : stages->walk.coded)
            kernels.storeBlock(*block.plane, *block.multipliers, block.blockNumber, positions);
        for (const PendingRepeat& block : stages->walk.repeated)
            kernels.repeatBlock(*block.plane, *block.previousPlane, block.blockNumber, positions);
        benchmark::ClobberMemory();
    }
}

void Colour(benchmark::State& state, const std::string& file) {
    PhotoStages* stages = StagesFor(state, file);
    if (!stages) return;
    for (auto _ : state) {
        ActiveKernels().convertColour(stages->context);
        benchmark::ClobberMemory();
    }
}

[[maybe_unused]] const bool registered = [] {
    // Stage/ benchmarks add up to DecodePicture; Part/ ones split a stage.
    const std::pair<const char*, void (*)(benchmark::State&, const std::string&)> stages[] = {
        {"Stage/Framing", Framing},
        {"Stage/CodeDecoding", CodeDecoding},
        {"Stage/Reconstruction", Reconstruction},
        {"Part/Transform", Transform},
        {"Part/Store", Store},
        {"Stage/Colour", Colour},
    };
    for (const auto& [family, stage] : stages)
        for (const char* file : torv::DecodedPhotos)
            benchmark::RegisterBenchmark(torv::BenchmarkName(family, file).c_str(), stage,
                                         std::string(file))
                ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace vindel
