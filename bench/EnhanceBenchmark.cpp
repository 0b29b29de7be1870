// The three picture improvements on a 640 x 480 photograph, one by one and chained as
// save-all applies them, beside compressing the 1280 x 960 result to JPEG at quality 90,
// the step that save-all takes for every picture anyway. The two figures to compare:
// EnhanceChainOnPhoto and TurboJpegQuality90OnChainResult. The chain's label names the
// kernel set (TORV_SIMD lowers it).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "Enhance.h"
#include "ImageFile.h"
#include "SimdSet.h"

namespace torv {
namespace {

constexpr int JpegQuality = 90;

// A photograph scaled to the camera's size; empty when the photo is missing.
const Picture& Photo() {
    static const Picture photo = [] {
        std::optional<Picture> read =
            ReadImage(std::filesystem::path(TORV_PHOTO_DIR) / "coffee.png");
        if (!read) return Picture();
        StretchPicture(*read, 640, 480);
        return *read;
    }();
    return photo;
}

const Picture& Enhanced() {
    static const Picture enhanced = [] {
        Picture picture = Photo();
        CorrectTone(picture);
        BoostSaturation(picture, picture);
        EnlargePseudoSxga(picture);
        return picture;
    }();
    return enhanced;
}

bool HavePhoto(benchmark::State& state) {
    if (!Photo().bytes.empty()) return true;
    state.SkipWithError("coffee.png is missing from " TORV_PHOTO_DIR);
    return false;
}

// Runs operation on a fresh copy of picture each time; the copy is not timed.
template <typename Operation>
void OnCopies(benchmark::State& state, const Picture& picture, Operation operation) {
    Picture copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = picture;
        state.ResumeTiming();
        operation(copy);
        benchmark::DoNotOptimize(copy.bytes.data());
    }
}

void CorrectToneOnPhoto(benchmark::State& state) {
    if (HavePhoto(state)) OnCopies(state, Photo(), [](Picture& p) { CorrectTone(p); });
}

void BoostSaturationOnPhoto(benchmark::State& state) {
    if (!HavePhoto(state)) return;
    Picture destination(640, 480);
    for (auto _ : state) {
        BoostSaturation(destination, Photo());
        benchmark::DoNotOptimize(destination.bytes.data());
    }
}

void EnlargePseudoSxgaOnPhoto(benchmark::State& state) {
    if (HavePhoto(state)) OnCopies(state, Photo(), [](Picture& p) { EnlargePseudoSxga(p); });
}

void FilterNeighboursOnEnlargedPhoto(benchmark::State& state) {
    if (!HavePhoto(state)) return;
    Picture interpolated = Photo();
    DoubleAndInterpolate(interpolated);
    OnCopies(state, interpolated, [](Picture& p) { FilterNeighbours(p); });
}

void EnhanceChainOnPhoto(benchmark::State& state) {
    if (!HavePhoto(state)) return;
    OnCopies(state, Photo(), [](Picture& p) {
        CorrectTone(p);
        BoostSaturation(p, p);
        EnlargePseudoSxga(p);
    });
    state.SetLabel(std::string(SimdSetName(ActiveSimdSet())));
}

// libjpeg-turbo compressing picture at quality 90 from its blue-green-red rows.
void TurboJpegQuality90(benchmark::State& state, const Picture& picture) {
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg =
        tjAlloc(static_cast<int>(tjBufSize(picture.width, picture.height, TJSAMP_420)));
    for (auto _ : state) {
        unsigned long size = tjBufSize(picture.width, picture.height, TJSAMP_420);
        if (tjCompress2(compressor, picture.bytes.data(), picture.width, 0, picture.height,
                        TJPF_BGR, &jpeg, &size, TJSAMP_420, JpegQuality, TJFLAG_NOREALLOC) != 0) {
            state.SkipWithError(tjGetErrorStr2(compressor));
            break;
        }
        benchmark::DoNotOptimize(size);
    }
    tjFree(jpeg);
    tjDestroy(compressor);
}

void TurboJpegQuality90OnChainResult(benchmark::State& state) {
    if (HavePhoto(state)) TurboJpegQuality90(state, Enhanced());
}

void EncodeJpegOnEnlargedPhoto(benchmark::State& state) {
    if (!HavePhoto(state)) return;
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> jpeg = EncodeJpeg(Enhanced(), JpegQuality);
        benchmark::DoNotOptimize(jpeg->data());
    }
}

BENCHMARK(CorrectToneOnPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BoostSaturationOnPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(EnlargePseudoSxgaOnPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterNeighboursOnEnlargedPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(EnhanceChainOnPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(TurboJpegQuality90OnChainResult)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeJpegOnEnlargedPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torv
