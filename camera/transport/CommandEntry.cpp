// USB_DLL, the library's one exported entry.
#include "Fetch.h"
#include "FileLock.h"
#include "RuntimeDirectory.h"
#include "Transport.h"
#include "Vindel.h"

namespace {

// Runs one camera command while holding the camera lock, so that its requests never
// mix with another caller's; without the lock the camera counts as absent. The command
// opens the runtime directory once and reaches all of it through that one handle.
template <typename Command>
int32_t WithCameraLock(int32_t failure, Command command) {
    std::optional<torv::RuntimeDirectoryHandle> runtime = torv::RuntimeDirectoryHandle::Open();
    if (!runtime) return failure;
    std::optional<torv::RuntimeLock> lock =
        torv::RuntimeLock::Acquire(*runtime, torv::CameraLockName);
    return lock ? command(*runtime) : failure;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t USB_DLL(int32_t code) {
    switch (code) {
        case vindel::CodeIsPresent:
            return WithCameraLock(0, [](vindel::Runtime& runtime) {
                return vindel::IsCameraPresent(runtime) ? 1 : 0;
            });
        case vindel::CodePictureCount:
            return WithCameraLock(
                -1, [](vindel::Runtime& runtime) { return vindel::GetPictureCount(runtime); });
        case vindel::CodeTakePicture:
            return WithCameraLock(
                0, [](vindel::Runtime& runtime) { return vindel::TakePicture(runtime) ? 1 : 0; });
        default:
            if (code >= vindel::CodeFirstFetch && code <= vindel::CodeLastFetch)
                return WithCameraLock(0, [code](vindel::Runtime& runtime) {
                    return vindel::FetchPicture(runtime, code - vindel::CodeFirstFetch) ? 1 : 0;
                });
            return 0;
    }
}
