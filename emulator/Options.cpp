/*
 * Turns the argument list into EmulatorOptions and supplies the usage text. Flags without a value
 * (help, version, fail-requests, import) are handled inline. Every other option is looked up in a
 * static table that maps its exact name to a setter, which parses the text, stores it and reports
 * whether it was acceptable. A value comes either after '=' in the same argument or from the next
 * argument. Parsing stops at the first error with *error set, and options that exclude each other
 * are checked only once all arguments are read.
 */
#include "Options.h"

#include <charconv>
#include <functional>
#include <map>

#include "DriverProtocol.h"

namespace torv::emulator {
namespace {

// Accepts only text that is wholly a decimal number within [low, high]: from_chars takes no sign
// or leading space here, and trailing characters or overflow are rejected. For example, "12x"
// stops at 'x' and gives nothing, and "300" with high 255 gives nothing.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long low,
                                         unsigned long high) {
    unsigned long value = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (code != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

using ValueSetter = std::function<bool(EmulatorOptions&, const std::string&)>;

// Builds a setter for a numeric camera setting; set is a plain function pointer, so only
// captureless lambdas fit, and it runs only when the text parses within range.
ValueSetter Number(unsigned long low, unsigned long high,
                   void (*set)(CameraSettings&, unsigned long)) {
    return [=](EmulatorOptions& options, const std::string& text) {
        std::optional<unsigned long> value = ParseNumber(text, low, high);
        if (value) set(options.camera, *value);
        return value.has_value();
    };
}

// Builds a setter that stores the text as it is into the given member; empty text is stored too
// but reported as invalid.
template <typename Field>
ValueSetter Text(Field EmulatorOptions::*field) {
    return [=](EmulatorOptions& options, const std::string& text) {
        options.*field = text;
        return !text.empty();
    };
}

// The name becomes a file name in the registry and in the default store's path.
bool SetName(EmulatorOptions& options, const std::string& name) {
    // The name is stored before the check, which rejects empty names, "." and "..", and any name
    // with a slash, so that it stays one plain file name.
    options.name = name;
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

const std::map<std::string, ValueSetter>& ValueOptions() {
    // Built once, on first use. The numeric bounds are --capacity 0 to 1,048,576, --busy 0 to
    // 2^30, --refuse 2 to 255 and --short-read up to the protocol's largest read.
    static const std::map<std::string, ValueSetter> options = {
        {"--name", SetName},
        {"--store", Text(&EmulatorOptions::store)},
        {"--scene", Text(&EmulatorOptions::scene)},
        {"--scenes", Text(&EmulatorOptions::scenes)},
        {"--log", Text(&EmulatorOptions::log)},
        {"--capacity",
         Number(0, 1u << 20, [](CameraSettings& c, unsigned long n) { c.capacity = n; })},
        {"--busy", Number(0, 1u << 30, [](CameraSettings& c, unsigned long n) { c.busy = n; })},
        {"--refuse", Number(2, 255, [](CameraSettings& c, unsigned long n) { c.refuse = n; })},
        {"--idle-timeout",
         [](EmulatorOptions& emulator, const std::string& text) {
             // Seconds from 1 to 86400 are converted into the millisecond field: 90 becomes 90000
             // ms.
             std::optional<unsigned long> seconds = ParseNumber(text, 1, 86400);
             if (seconds) emulator.idleTimeout = std::chrono::seconds(*seconds);
             return seconds.has_value();
         }},
        {"--link",
         [](EmulatorOptions& emulator, const std::string& text) {
             // Only these two exact spellings are accepted.
             const bool known = text == "none" || text == "full-speed";
             if (known) emulator.link = text == "none" ? LinkSpeed::None : LinkSpeed::FullSpeed;
             return known;
         }},
        {"--short-read", Number(0, vindel::MaxReadLength,
                                [](CameraSettings& c, unsigned long n) { c.shortRead = n; })},
    };
    return options;
}

}  // namespace

std::optional<EmulatorOptions> ParseOptions(const std::vector<std::string>& arguments,
                                            std::string* error) {
    EmulatorOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Only an argument starting with "--" is split, at its first '='. "--log=a=b" gives option
        // "--log" and value "a=b", while "-h=x" stays whole and is then reported as unknown.
        if (size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // These flags match only without an '=' value; "--help=yes" falls through to the table,
        // misses it and is reported as unknown.
        if (!value && (option == "--help" || option == "-h")) {
            options.help = true;
        } else if (!value && option == "--version") {
            options.version = true;
        } else if (!value && option == "--fail-requests") {
            options.camera.failRequests = true;
        } else if (!value && option == "--import") {
            // --import takes each following argument up to the next one starting with "--", which
            // ends the list.
            while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--"))
                options.imports.emplace_back(arguments[++i]);
            if (options.imports.empty()) {
                *error = "--import needs at least one image";
                return std::nullopt;
            }
        } else if (auto setter = ValueOptions().find(option); setter != ValueOptions().end()) {
            // Without '=', the next argument is taken as the value whatever it looks like, even
            // one starting with "--"; a value option as the last argument gets none.
            if (!value && i + 1 < arguments.size()) value = arguments[++i];
            if (!value) {
                *error = option + " needs a value";
                return std::nullopt;
            }
            // A setter's false means the value was rejected; the message quotes the value as
            // given.
            if (!setter->second(options, *value)) {
                *error = "invalid value for " + option + ": \"" + *value + "\"";
                return std::nullopt;
            }
        } else {
            *error = "unknown option " + arguments[i];
            return std::nullopt;
        }
    }
    // Checked after the loop, so the order of --scene and --scenes does not matter; a repeated
    // value option simply overwrites the earlier value.
    if (options.scene && options.scenes) {
        *error = "--scene and --scenes exclude each other";
        return std::nullopt;
    }
    return options;
}

// The usage text is one raw string literal, so its quotes, braces and line breaks are kept exactly
// as written.
const char* HelpText() {
    return R"(Usage: torv-camera [OPTION...]
Stands in for a TORV camera and its driver: publishes the camera as a socket in the
device registry, <runtime>/devices/{4299b540-66c0-11d3-9a79-0080c83c53db}/NAME, and
answers the driver's requests until SIGINT or SIGTERM, then removes the socket and
exits 0. <runtime> is $TORV_RUNTIME_DIR, else $XDG_RUNTIME_DIR/torv, else
/tmp/torv-<uid>. Prints "torv-camera: serving <socket path>" once ready.

Picture memory:
  --store DIR        the camera's pictures, one compressed picture per file (created
                     when missing; default <runtime>/NAME.store). The pictures are the
                     regular files not starting with '.', numbered 0, 1, ... in byte
                     order of their names, listed afresh on every request. Files of any
                     size are served as they are.
  --capacity N       take-picture answers 2 (memory full) once the store holds N or more
                     pictures (default 127)
  --import IMAGE...  encode each image (BMP, PPM, PNG or JPEG; cropped to 4:3 and
                     scaled to 640 x 480) into the store as a new picture, then exit
                     without serving: 0 when every image was stored, 1 otherwise

New pictures (take-picture, --import) are named so that they sort after every
existing one: the digits before ".torv" at the end of the last name counted up by
one, keeping their width ("000001.torv" in an empty store); when there are none, or
they are all nines, the last name followed by "-000001.torv".

What take-picture stores:
  (default)          a generated 640 x 480 scene: a colourful gradient with the shot's
                     number (counted from 1 in each run) and the local time of the shot
  --scene FILE       a copy of this compressed picture, every time
  --scenes DIR       the image files of DIR in byte order of their names, one per shot
                     and round again, each encoded when it is taken (a file that cannot
                     be read makes its shot answer 3)

Behaviour for tests and demonstrations:
  --name NAME        the socket's name in the registry, a plain file name (default
                     camera0); refused when a live driver serves that name; a stale
                     socket is replaced
  --busy N           answer busy (status 1) N times before each picture-information,
                     transfer and take-picture request completes (default 0)
  --refuse STATUS    answer STATUS (2 to 255) to every picture-information and transfer
                     request
  --fail-requests    every control request fails (succeeded 0)
  --short-read BYTES the data pipe delivers at most BYTES bytes of a transfer
  --idle-timeout SECONDS
                     close a connection that neither sends nor takes a byte for this
                     long (default 60); beyond 256 connections a new one takes the
                     place of the longest idle one
  --link none|full-speed
                     none (default) answers each request at once; full-speed is the
                     camera's USB 1.1 link: each answer leaves 3 ms after its request
                     arrived, and a pipe read that delivers B bytes takes B microseconds
                     more, after the pipe's earlier deliveries (the pipe carries at most
                     1,000,000 bytes a second). Other clients are served meanwhile
  --log FILE         append one line per request to FILE: the time it arrived (seconds
                     since 1970, to the microsecond), the code, its argument and the
                     answer (status, count, or failed); pipe reads as
                     "TIME read LENGTH delivered COUNT". Opening a handle is no request.
                     Over --link full-speed a client that waits for each answer spends
                     3 ms per line plus 1 microsecond per delivered byte on the link
  --help             show this text and exit
  --version          show the version and exit

Answers: 0x220010 the number of pictures; 0x220014 status 0 and the picture's size,
2 when there is no such picture; 0x220018 status 0 and the picture is queued for the
data pipe "PIPE00", 2 when there is no such picture; 0x22001C (argument 1) status 0
once a new picture is stored, 2 when the memory is full, 3 when no picture can be
made; any other code fails. A read of the data pipe delivers the queued picture, at
most the length asked for (and at most 16 MiB), and empties the queue: later reads
deliver nothing until the next transfer. Each client process has its own queue: a
transfer is delivered only to the pipe of the process that asked for it. Clients are
served one request each in turn, so none can hold up the others.
)";
}

}  // namespace torv::emulator
