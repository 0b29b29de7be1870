// The sample photographs as the decoder benchmarks use them: each 640 x 480 frame in
// the camera's format and as a baseline 4:2:0 JPEG of quality 90.
#pragma once

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torv {

extern const char* const DecodedPhotos[5];

struct EncodedPhoto {
    std::vector<uint8_t> stream;  // the camera's format
    std::vector<uint8_t> jpeg;
};

struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpeg = std::unique_ptr<void, TurboJpegCloser>;

// Made once per photograph; empty when the photograph cannot be read.
const EncodedPhoto& EncodedPhotoOf(const std::string& file);

// The photograph's encodings, or null after telling the benchmark why there are none.
const EncodedPhoto* PhotoFor(benchmark::State& state, const std::string& file);

// The photograph's frame as DecodePicture gives it, or empty after telling the benchmark
// why there is none.
std::optional<std::vector<uint8_t>> DecodedFrameFor(benchmark::State& state,
                                                    const std::string& file);

// "DecodePicture/coffee" for coffee.png.
std::string BenchmarkName(const char* family, const std::string& file);

}  // namespace torv
