// Encoding time per photograph: the whole encoder, and its resampling step alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"

namespace {

// A photograph that cannot be read gets no benchmarks at all rather than a skipped one.
const char* const Photos[] = {"chelsea.png", "motorcycle_left.png", "grass.png",
                              "hubble_deep_field.jpg"};

void RegisterPhoto(const char* file) {
    std::string error;
    auto picture = torv::ReadImage(std::filesystem::path(TORV_PHOTO_DIR) / file, &error);
    if (!picture) return;
    // Each lambda captures its own copy of the picture, so the picture outlives RegisterPhoto
    // until the benchmark runs.
    benchmark::RegisterBenchmark((std::string("EncodePicture/") + file).c_str(),
                                 [picture = *picture](benchmark::State& state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(torv::EncodePicture(picture));
                                 })
        ->Unit(benchmark::kMillisecond);
    // The same photograph through ScaleToFrame alone, reported in milliseconds like the whole
    // encoder so the two figures compare directly.
    benchmark::RegisterBenchmark((std::string("ScaleToFrame/") + file).c_str(),
                                 [picture = *picture](benchmark::State& state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(torv::ScaleToFrame(picture));
                                 })
        ->Unit(benchmark::kMillisecond);
}

// Registers during static initialisation, before the benchmark library's main runs.
[[maybe_unused]] const bool registered = [] {
    for (const char* file : Photos) RegisterPhoto(file);
    return true;
}();

}  // namespace
