/*
 * Builds and caches each sample photograph's two encodings for the decoder benchmarks.
 * EncodedPhotoOf reads the file and scales it to the camera frame. It then keeps both the
 * camera-format stream from EncodePicture and a TurboJPEG 4:2:0 quality-90 JPEG of that same
 * frame. PhotoFor and DecodedFrameFor sit on that cache and turn a missing encoding or a refused
 * decode into a skipped benchmark. BenchmarkName turns a file name into a family/stem benchmark
 * name.
 */
#include "EncodedPhotos.h"

#include <filesystem>
#include <map>

#include "Decoder.h"
#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"

namespace torv {
namespace {

constexpr int JpegQuality = 90;

// Returns empty on any failure. TurboJPEG allocates the output buffer itself, so the bytes are
// copied into a vector and the buffer is released with tjFree.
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

}  // namespace

const char* const DecodedPhotos[5] = {"astronaut.png", "coffee.png", "chelsea.png",
                                      "motorcycle_left.png", "gravel.png"};

const EncodedPhoto& EncodedPhotoOf(const std::string& file) {
    // The cache is keyed by file name and lives for the whole program; std::map keeps references
    // stable, so the returned reference stays valid. A failed read still leaves an empty entry, so
    // each file is read and encoded at most once.
    static std::map<std::string, EncodedPhoto> encoded;
    auto found = encoded.find(file);
    if (found != encoded.end()) return found->second;
    EncodedPhoto& entry = encoded[file];
    if (std::optional<Picture> photo = ReadImage(std::filesystem::path(TORV_PHOTO_DIR) / file)) {
        const Picture frame = ScaleToFrame(*photo);
        entry.stream = EncodePicture(frame);
        entry.jpeg = CompressJpeg(frame);
    }
    return entry;
}

const EncodedPhoto* PhotoFor(benchmark::State& state, const std::string& file) {
    const EncodedPhoto& photo = EncodedPhotoOf(file);
    if (!photo.stream.empty() && !photo.jpeg.empty()) return &photo;
    state.SkipWithError(
        (file + " is missing from " TORV_PHOTO_DIR " or cannot be encoded").c_str());
    return nullptr;
}

std::optional<std::vector<uint8_t>> DecodedFrameFor(benchmark::State& state,
                                                    const std::string& file) {
    const EncodedPhoto* photo = PhotoFor(state, file);
    if (!photo) return std::nullopt;
    std::vector<uint8_t> frame(vindel::DecodedPictureSize);
    if (vindel::DecodePicture(photo->stream.data(), static_cast<int32_t>(photo->stream.size()),
                              frame.data()) != 1) {
        state.SkipWithError("the decoder refused the encoded photograph");
        return std::nullopt;
    }
    return frame;
}

std::string BenchmarkName(const char* family, const std::string& file) {
    return std::string(family) + "/" + std::filesystem::path(file).stem().string();
}

}  // namespace torv
