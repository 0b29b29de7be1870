// The decoder's stages one by one on the photographs, with the active kernels: framing;
// the walk that decodes every block code, with the reconstruction kernels left out;
// dequantisation and transform of every coded block; storing and repeating every
// block; colour conversion. Their sum is close to DecodePicture.
#include <benchmark/benchmark.h>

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
    struct Coded {
        CoefficientBlock coefficients;
        const CoefficientBlock* multipliers;
    };
    struct Stored {
        PlaneBuffer* plane;
        int16_t blockNumber;
        CoefficientBlock workBlock;
    };
    struct Repeated {
        PlaneBuffer* plane;
        const PlaneBuffer* previousPlane;
        int16_t blockNumber;
    };
    std::vector<Coded> coded;
    std::vector<Stored> stored;
    std::vector<Repeated> repeated;
};

RecordedWalk* recording = nullptr;  // the kernel table below has no other way in

constexpr DecoderKernels RecordingKernels = {
    .frameStream = FrameStream,
    .dequantiseBlock =
        [](CoefficientBlock& workBlock, const CoefficientBlock& coefficients,
           const CoefficientBlock& multipliers) {
            recording->coded.push_back({coefficients, &multipliers});
            ActiveKernels().dequantiseBlock(workBlock, coefficients, multipliers);
        },
    .inverseTransformBlock =
        [](CoefficientBlock& workBlock) { ActiveKernels().inverseTransformBlock(workBlock); },
    .storeBlock =
        [](PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
           std::span<const int32_t> blockPositions) {
            recording->stored.push_back({&plane, blockNumber, workBlock});
            ActiveKernels().storeBlock(plane, workBlock, blockNumber, blockPositions);
        },
    .repeatBlock =
        [](PlaneBuffer& plane, const PlaneBuffer& previousPlane, int16_t blockNumber,
           std::span<const int32_t> blockPositions) {
            recording->repeated.push_back({&plane, &previousPlane, blockNumber});
            ActiveKernels().repeatBlock(plane, previousPlane, blockNumber, blockPositions);
        },
    .convertColour = [](DecoderContext&) {},
};

// The walk alone: every block code decoded, nothing reconstructed.
constexpr DecoderKernels CodeDecodingOnly = {
    .frameStream = FrameStream,
    .dequantiseBlock = [](CoefficientBlock&, const CoefficientBlock&, const CoefficientBlock&) {},
    .inverseTransformBlock = [](CoefficientBlock&) {},
    .storeBlock = [](PlaneBuffer&, const CoefficientBlock&, int16_t, std::span<const int32_t>) {},
    .repeatBlock = [](PlaneBuffer&, const PlaneBuffer&, int16_t, std::span<const int32_t>) {},
    .convertColour = [](DecoderContext&) {},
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
    for (auto _ : state) {
        for (const RecordedWalk::Stored& block : stages->walk.stored)
            kernels.storeBlock(*block.plane, block.workBlock, block.blockNumber, positions);
        for (const RecordedWalk::Repeated& block : stages->walk.repeated)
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
    const std::pair<const char*, void (*)(benchmark::State&, const std::string&)> stages[] = {
        {"Stage/Framing", Framing},     {"Stage/CodeDecoding", CodeDecoding},
        {"Stage/Transform", Transform}, {"Stage/Store", Store},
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
