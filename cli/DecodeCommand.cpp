// torv decode: a picture as the camera sends it, decoded into the bitmap file that a
// fetch leaves for TORVTool.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "Decoder.h"
#include "Fetch.h"
#include "OptionParser.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintDecodeHelp() {
    std::printf(
        TerminalText(
            "Usage: torv decode IN OUT.bmp\n"
            "Decodes IN, a picture in the camera's compressed format as it arrives from the\n"
            "camera (at most %u bytes), into OUT.bmp: 640 x 480 pixels, 24-bit, the same file\n"
            "that libVindel.so writes after a fetch. OUT.bmp is replaced whole or not at all;\n"
            "nothing is written when IN is not a complete picture.\n"
            "Exit status: 0 decoded, 1 IN unreadable or refused or OUT.bmp not written,\n"
            "2 wrong arguments.\n"),
        vindel::MaxPictureSize);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Opens IN for reading without waiting for a writer: a FIFO that nobody writes to
// reads as empty (and is refused as no picture) instead of blocking for ever, while a
// pipe with a writer, such as standard input, is read as it comes.
std::FILE* OpenWithoutWaiting(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file =
        flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return file;
}

// Reads the whole file, refusing more bytes than a camera ever sends.
bool ReadStream(const std::string& path, std::vector<uint8_t>* bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenWithoutWaiting(path));
    if (!file) {
        std::fprintf(stderr, TerminalText("torv decode: cannot open %s: %s\n"), path.c_str(),
                     std::strerror(errno));
        return false;
    }
    bytes->resize(vindel::MaxPictureSize + 1);
    const size_t count = std::fread(bytes->data(), 1, bytes->size(), file.get());
    if (std::ferror(file.get())) {
        std::fprintf(stderr, TerminalText("torv decode: cannot read %s: %s\n"), path.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (count > vindel::MaxPictureSize) {
        std::fprintf(
            stderr,
            TerminalText("torv decode: %s is larger than %u bytes, more than the camera ever "
                         "sends for a picture\n"),
            path.c_str(), vindel::MaxPictureSize);
        return false;
    }
    if (count == 0) {
        std::fprintf(
            stderr,
            TerminalText("torv decode: %s gave no bytes (a FIFO with no writer reads as empty)\n"),
            path.c_str());
        return false;
    }
    bytes->resize(count);
    return true;
}

}  // namespace

int RunDecode(Arguments arguments) {
    std::vector<std::string> files;
    if (const std::optional<int> exit =
            OptionParser("decode", PrintDecodeHelp).Parse(arguments, &files))
        return *exit;
    if (files.size() != 2) return UsageError("decode", TerminalText("expected IN and OUT.bmp"));
    const std::string& in = files[0];
    const std::string& out = files[1];
    std::vector<uint8_t> stream;
    if (!ReadStream(in, &stream)) return ExitFailure;
    std::vector<uint8_t> pixels(vindel::DecodedPictureSize);
    if (vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()), pixels.data()) ==
        0) {
        std::fprintf(
            stderr,
            TerminalText("torv decode: %s is not a complete picture (the decoder refused it); "
                         "%s was not written\n"),
            in.c_str(), out.c_str());
        return ExitFailure;
    }
    std::string error;
    if (!vindel::WriteDecodedBitmap(out, pixels.data(), &error)) {
        std::fprintf(stderr, "torv decode: %s\n", error.c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace torv::cli
