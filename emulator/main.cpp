// torv-camera: a stand-in for the camera and its driver, for tests and demonstrations.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "ImageFileEncoding.h"
#include "Options.h"
#include "Registry.h"
#include "RuntimeDirectory.h"
#include "Scenes.h"
#include "Server.h"

namespace {

using torv::emulator::EmulatorOptions;

// Returns 1 after printing, so callers can end with return Fail(...), and Import can record a
// failure and carry on.
int Fail(const std::string& message) {
    std::fprintf(stderr, "torv-camera: %s\n", message.c_str());
    return 1;
}

// An explicit --store wins; otherwise the folder is <name>.store in the runtime directory. A
// missing folder is created, and a path that exists but is no directory is refused. The system's
// reason is appended only when a call reported one.
std::optional<std::filesystem::path> StoreFolder(const EmulatorOptions& options,
                                                 std::string* error) {
    std::filesystem::path folder;
    if (options.store) {
        folder = *options.store;
    } else if (std::optional<torv::RuntimeDirectoryHandle> runtime =
                   torv::RuntimeDirectoryHandle::Open()) {
        folder = runtime->name() / (options.name + ".store");
    } else {
        *error = "the runtime directory cannot be used for the picture store; give --store";
        return std::nullopt;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder, code)) {
        *error = folder.string() + ": cannot be used as the picture store" +
                 (code ? ": " + code.message() : "");
        return std::nullopt;
    }
    return folder;
}

// A single scene file takes precedence over a scenes folder; with neither, scenes are generated.
torv::emulator::SceneSource Scenes(const EmulatorOptions& options, std::string* error) {
    if (options.scene) return torv::emulator::FixedScene(*options.scene, error);
    if (options.scenes) return torv::emulator::CycledScenes(*options.scenes, error);
    return torv::emulator::GeneratedScenes();
}

// Every image that can be read goes in; the others are named on stderr.
int Import(const torv::emulator::PictureStore& store, const EmulatorOptions& options) {
    int result = 0;
    for (const std::filesystem::path& image : options.imports) {
        std::string error;
        std::optional<std::vector<uint8_t>> stream = torv::EncodeImageFile(image, &error);
        std::optional<std::string> name;
        // The store is asked only when encoding worked, so error holds the reason from whichever
        // step failed.
        if (stream && (name = store.Add(*stream, &error)))
            std::printf("torv-camera: stored %s as %s\n", image.c_str(), name->c_str());
        else
            result = Fail(error);
    }
    return result;
}

// SIGINT and SIGTERM arrive through a descriptor the serving loop watches.
int StopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Blocking comes before the descriptor is made, so the signals queue on it for the serving
    // loop instead of ending the process by their default action.
    if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) return -1;
    return signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
}

int Run(const EmulatorOptions& options) {
    std::string error;
    std::optional<std::filesystem::path> store = StoreFolder(options, &error);
    if (!store) return Fail(error);
    // Importing only fills the store and exits; nothing is served.
    if (!options.imports.empty()) return Import(torv::emulator::PictureStore(*store), options);
    torv::emulator::SceneSource scenes = Scenes(options, &error);
    if (!scenes) return Fail(error);
    std::FILE* log = nullptr;
    if (options.log && (log = std::fopen(options.log->c_str(), "a")) == nullptr)
        return Fail(options.log->string() + ": cannot open the log");
    int stopSignals = StopSignals();
    if (stopSignals < 0) return Fail("cannot watch for SIGINT and SIGTERM");
    // Published only after every other setup step has succeeded, so an earlier failure leaves
    // nothing in the registry. It is withdrawn after Serve whether serving succeeded or not.
    std::optional<torv::emulator::PublishedSocket> socket =
        torv::emulator::PublishSocket(options.name, &error);
    if (!socket) return Fail(error);
    torv::emulator::Camera camera(torv::emulator::PictureStore(*store), options.camera, scenes,
                                  log);
    std::printf("torv-camera: serving %s\n", socket->path.c_str());
    // Flushed so that a reader of a piped stdout sees the path before serving begins.
    std::fflush(stdout);
    torv::emulator::Link link(options.link);
    bool served = torv::emulator::Serve(*socket, stopSignals, camera, link, options.idleTimeout);
    torv::emulator::WithdrawSocket(*socket);
    if (log != nullptr) std::fclose(log);
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a peer that has gone returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    std::optional<EmulatorOptions> options =
        torv::emulator::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "torv-camera: %s\nTry 'torv-camera --help'.\n", error.c_str());
        // Status 2 marks bad options, apart from 1 for a failed run.
        return 2;
    }
    if (options->help) {
        std::fputs(torv::emulator::HelpText(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("torv-camera %s\n", TORV_VERSION);
        return 0;
    }
    return Run(*options);
}
