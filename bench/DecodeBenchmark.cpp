// Decoding the camera's compressed pictures of real photographs, beside TurboJPEG
// decompressing the same 640 x 480 frames saved as baseline 4:2:0 JPEG at quality 90.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Decoder.h"
#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"

namespace torv {
namespace {

constexpr int JpegQuality = 90;

struct Encoded {
    std::vector<uint8_t> stream;  // the camera's format
    std::vector<uint8_t> jpeg;
};

struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpeg = std::unique_ptr<void, TurboJpegCloser>;

std::vector<uint8_t> CompressJpeg(const Picture& frame) {
    TurboJpeg compressor(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (!compressor ||
        tjCompress2(compressor.get(), frame.bytes.data(), frame.width, 0, frame.height, TJPF_BGR,
                    &jpeg, &size, TJSAMP_420, JpegQuality, 0) != 0)
        return {};
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

// The photograph's 640 x 480 frame in both formats, made once per photograph; empty
// when the photograph cannot be read.
const Encoded& EncodedPhoto(const std::string& name) {
    static std::map<std::string, Encoded> encoded;
    auto found = encoded.find(name);
    if (found != encoded.end()) return found->second;
    Encoded& entry = encoded[name];
    if (std::optional<Picture> photo = ReadImage(std::filesystem::path(TORV_PHOTO_DIR) / name)) {
        const Picture frame = ScaleToFrame(*photo);
        entry.stream = EncodePicture(frame);
        entry.jpeg = CompressJpeg(frame);
    }
    return entry;
}

bool HavePhoto(benchmark::State& state, const Encoded& photo, const std::string& name) {
    if (!photo.stream.empty() && !photo.jpeg.empty()) return true;
    state.SkipWithError(
        (name + " is missing from " TORV_PHOTO_DIR " or cannot be encoded").c_str());
    return false;
}

void DecodeCameraFormat(benchmark::State& state, const std::string& name) {
    const Encoded& photo = EncodedPhoto(name);
    if (!HavePhoto(state, photo, name)) return;
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    for (auto _ : state) {
        if (vindel::DecodePicture(photo.stream.data(), static_cast<int32_t>(photo.stream.size()),
                                  output.data()) != 1) {
            state.SkipWithError("the decoder refused the encoded photograph");
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(photo.stream.size());
}

void DecompressJpeg(benchmark::State& state, const std::string& name) {
    const Encoded& photo = EncodedPhoto(name);
    if (!HavePhoto(state, photo, name)) return;
    TurboJpeg decompressor(tjInitDecompress());
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    for (auto _ : state) {
        if (tjDecompress2(decompressor.get(), photo.jpeg.data(), photo.jpeg.size(), output.data(),
                          FrameWidth, 0, FrameHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            state.SkipWithError(tjGetErrorStr2(decompressor.get()));
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(photo.jpeg.size());
}

#define DECODE_PHOTO(photo)                                                                     \
    BENCHMARK_CAPTURE(DecodeCameraFormat, photo, #photo ".png")->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(DecompressJpeg, photo, #photo ".png")->Unit(benchmark::kMicrosecond)

DECODE_PHOTO(astronaut);
DECODE_PHOTO(coffee);
DECODE_PHOTO(chelsea);
DECODE_PHOTO(motorcycle_left);
DECODE_PHOTO(gravel);

}  // namespace
}  // namespace torv
