// USB_DLL, the library's one exported entry.
#include "Fetch.h"
#include "FileLock.h"
#include "RuntimeDirectory.h"
#include "Transport.h"
#include "Vindel.h"

namespace {

// Runs one camera command while holding the camera lock, so that its requests never
// mix with another caller's; without the lock the camera counts as absent. The command
// checks the runtime directory once, not at each of its steps.
template <typename Command>
int32_t WithCameraLock(int32_t failure, Command command) {
    const torv::RuntimeDirectoryChecksOnce checksOnce;
    std::optional<torv::RuntimeLock> lock = torv::RuntimeLock::Acquire(torv::CameraLockName);
    return lock ? command() : failure;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t USB_DLL(int32_t code) {
    switch (code) {
        case vindel::CodeIsPresent:
            return WithCameraLock(0, [] { return vindel::IsCameraPresent() ? 1 : 0; });
        case vindel::CodePictureCount:
            return WithCameraLock(-1, [] { return vindel::GetPictureCount(); });
        case vindel::CodeTakePicture:
            return WithCameraLock(0, [] { return vindel::TakePicture() ? 1 : 0; });
        default:
            if (code >= vindel::CodeFirstFetch && code <= vindel::CodeLastFetch)
                return WithCameraLock(0, [code] {
                    return vindel::FetchPicture(code - vindel::CodeFirstFetch) ? 1 : 0;
                });
            return 0;
    }
}
