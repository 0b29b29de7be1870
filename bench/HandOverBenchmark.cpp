// The writer's share of a plain save-all: a JPEG of quality 90 from the temporary bitmap
// a fetch leaves, read whole into a picture first, or read a band of rows at a time as
// the compressor takes them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BitmapHeader.h"
#include "Decoder.h"
#include "EncodedPhotos.h"
#include "ImageFile.h"

namespace torv {
namespace {

// A decoded photograph as the hand-over bitmap, in a folder of its own under the
// temporary directory, open for reading; closed and removed with the object.
class HandOverFile {
  public:
    explicit HandOverFile(const std::vector<uint8_t>& decoded) : decoded_(decoded) {
        std::string pattern = (std::filesystem::temp_directory_path() / "torv-bench-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    }
    ~HandOverFile() {
        if (fd_ >= 0) close(fd_);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    HandOverFile(const HandOverFile&) = delete;
    HandOverFile& operator=(const HandOverFile&) = delete;

    // As in a run: a new file, written by the fetch on another processor, so that none
    // of it is in this one's caches. False when it cannot be written.
    bool Renew() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (folder_.empty()) return false;
        const auto header = BitmapHeader(vindel::PictureWidth, vindel::PictureHeight);
        std::ofstream(folder_ / "chtemp.bmp", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(header.data()), header.size())
            .write(reinterpret_cast<const char*>(decoded_.data()),
                   static_cast<std::streamsize>(decoded_.size()));
        size_ = header.size() + decoded_.size();
        std::fill(eviction_.begin(), eviction_.end(), ++evictions_);
        benchmark::DoNotOptimize(eviction_.data());
        fd_ = open((folder_ / "chtemp.bmp").c_str(), O_RDONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    std::filesystem::path Output() const { return folder_ / "TORV001.jpg"; }

  private:
    const std::vector<uint8_t>& decoded_;
    std::filesystem::path folder_;
    uint64_t size_ = 0;
    int fd_ = -1;
    // Larger than the caches a processor has to itself.
    std::vector<uint8_t> eviction_ = std::vector<uint8_t>(8 << 20);
    uint8_t evictions_ = 0;
};

// One way of writing the JPEG of the hand-over bitmap; false when it was not written.
using HandOverWrite = bool (*)(const HandOverFile&, Picture&, std::vector<uint8_t>& buffer);

bool WholePicture(const HandOverFile& handOver, Picture& picture, std::vector<uint8_t>& buffer) {
    return ReadImageInto(handOver.fd(), picture) &&
           WriteJpeg(picture, handOver.Output(), 90, {}, buffer);
}

bool Bands(const HandOverFile& handOver, Picture&, std::vector<uint8_t>& buffer) {
    std::optional<BmpRows> rows = BmpRows::Open(handOver.fd(), handOver.size());
    return rows && WriteJpeg(*rows, handOver.Output(), 90, {}, buffer);
}

void WriteFromHandOver(benchmark::State& state, const std::string& file, HandOverWrite write) {
    const std::optional<std::vector<uint8_t>> decoded = DecodedFrameFor(state, file);
    if (!decoded) return;
    HandOverFile handOver(*decoded);
    Picture picture;
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        const bool renewed = handOver.Renew();
        state.ResumeTiming();
        if (!renewed) {
            state.SkipWithError("the hand-over bitmap cannot be written");
            return;
        }
        if (!write(handOver, picture, buffer)) {
            state.SkipWithError("the JPEG was not written");
            return;
        }
    }
}

[[maybe_unused]] const bool registered = [] {
    for (const char* file : DecodedPhotos) {
        benchmark::RegisterBenchmark(BenchmarkName("HandOverToJpegWhole", file).c_str(),
                                     WriteFromHandOver, std::string(file), &WholePicture)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(BenchmarkName("HandOverToJpegBands", file).c_str(),
                                     WriteFromHandOver, std::string(file), &Bands)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace torv
