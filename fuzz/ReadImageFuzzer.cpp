// Hands arbitrary file contents to the picture reader; the sanitizers watch every read
// and write it makes. The bytes go into an in-memory file, read back through its
// /proc/self/fd path, so the reader's own file handling is part of every run.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImageFile.h"

namespace {

int InputFile() {
    static const int fd = memfd_create("read-image-input", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

bool Store(int fd, const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t got = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (got <= 0) return false;
        written += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

// The first line of every fuzzer's output names the kernel sets it compares.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "ReadImageFuzzer: no kernel sets compared\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = InputFile();
    if (!Store(fd, data, size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    const std::optional<torv::Picture> picture = torv::ReadImage(path, &error);
    // A refusal always says why, after the path; an accepted picture is whole.
    if (!picture && error.size() <= path.size() + 2) std::abort();
    if (picture && picture->bytes.size() != picture->stride() * picture->height) std::abort();
    return 0;
}
