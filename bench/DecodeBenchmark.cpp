// Decoding the camera's compressed pictures of real photographs, beside TurboJPEG
// decompressing the same frames and beside one memcpy of the decoded picture; and
// TurboJPEG compressing each decoded frame at quality 90, the rest of a plain save-all.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>
#include <string>
#include <vector>

#include "Decoder.h"
#include "EncodedPhotos.h"
#include "FrameScaling.h"
#include "SimdSet.h"

namespace torv {
namespace {

// Times DecodePicture on the photograph's camera-format stream into one output buffer reused on
// every iteration. A return other than 1 ends the benchmark with an error.
void DecodeCameraFormat(benchmark::State& state, const std::string& file) {
    const EncodedPhoto* photo = PhotoFor(state, file);
    if (!photo) return;
    // Allocated once outside the loop, so allocation is not part of the timed work.
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    for (auto _ : state) {
        if (vindel::DecodePicture(photo->stream.data(), static_cast<int32_t>(photo->stream.size()),
                                  output.data()) != 1) {
            state.SkipWithError("the decoder refused the encoded photograph");
            return;
        }
        // Marking the output as used keeps the decode call from being optimised away.
        benchmark::DoNotOptimize(output.data());
    }
    // The label records which kernel set ran, so runs with different sets can be told apart.
    state.SetLabel(std::string(SimdSetName(ActiveSimdSet())));
}

// Times TurboJPEG decompressing the same frame's JPEG into FrameWidth by FrameHeight bottom-up BGR
// rows; a pitch of 0 means rows are packed one after another.
void DecompressJpeg(benchmark::State& state, const std::string& file) {
    const EncodedPhoto* photo = PhotoFor(state, file);
    if (!photo) return;
    // The handle is owned by the TurboJpeg pointer, so tjDestroy runs on every return, including
    // the error return.
    TurboJpeg decompressor(tjInitDecompress());
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    for (auto _ : state) {
        if (tjDecompress2(decompressor.get(), photo->jpeg.data(), photo->jpeg.size(), output.data(),
                          FrameWidth, 0, FrameHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            state.SkipWithError(tjGetErrorStr2(decompressor.get()));
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
}

// What save-all does to a picture besides decoding it: compressing the decoded frame at
// the quality it saves with by default.
void CompressDecodedPicture(benchmark::State& state, const std::string& file) {
    // Decoded once outside the loop, so only compression is timed; an empty result means the
    // benchmark has already been skipped.
    const std::optional<std::vector<uint8_t>> picture = DecodedFrameFor(state, file);
    if (!picture) return;
    TurboJpeg compressor(tjInitCompress());
    // tjBufSize gives the largest JPEG a frame of this size and subsampling can produce. With
    // TJFLAG_NOREALLOC, this fixed buffer has to hold every result.
    const unsigned long capacity = tjBufSize(FrameWidth, FrameHeight, TJSAMP_420);
    std::vector<uint8_t> jpeg(capacity);
    for (auto _ : state) {
        // tjCompress2 writes the compressed size back through size, so the pointer and the
        // capacity are set again before each call.
        unsigned char* output = jpeg.data();
        unsigned long size = capacity;
        if (tjCompress2(compressor.get(), picture->data(), FrameWidth, 0, FrameHeight, TJPF_BGR,
                        &output, &size, TJSAMP_420, 90, TJFLAG_NOREALLOC | TJFLAG_BOTTOMUP) != 0) {
            state.SkipWithError(tjGetErrorStr2(compressor.get()));
            return;
        }
        benchmark::DoNotOptimize(size);
    }
}

// The physical floor: one copy of a decoded picture.
void CopyDecodedPicture(benchmark::State& state) {
    // Both vectors are written when they are constructed, so first-touch page faults fall outside
    // the timed loop.
    std::vector<uint8_t> source(vindel::DecodedPictureSize, 1);
    std::vector<uint8_t> destination(vindel::DecodedPictureSize);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        // ClobberMemory makes the copy's writes observable, so the memcpy is not dropped or merged
        // across iterations.
        benchmark::ClobberMemory();
    }
}

// Runs during static initialisation, before the benchmark library's main walks the registered
// list. Each photograph gets three benchmarks, named like DecodePicture/coffee, and there is one
// Memcpy benchmark in total.
[[maybe_unused]] const bool registered = [] {
    for (const char* file : DecodedPhotos) {
        // The file name is bound as its own std::string, because the benchmark runs long after
        // this loop ends.
        benchmark::RegisterBenchmark(BenchmarkName("DecodePicture", file).c_str(),
                                     DecodeCameraFormat, std::string(file))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(BenchmarkName("TurboJpeg", file).c_str(), DecompressJpeg,
                                     std::string(file))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(BenchmarkName("TurboJpegCompress", file).c_str(),
                                     CompressDecodedPicture, std::string(file))
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Memcpy/picture", CopyDecodedPicture)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace torv
