/*
 * Opens the camera library with dlopen, resolves its one entry, and keeps the handle open until
 * the object is destroyed.
 */
#include "CameraLibrary.h"

#include <dlfcn.h>

namespace torv {

std::unique_ptr<CameraLibrary> CameraLibrary::Load() {
    // RTLD_NOW resolves every symbol at open, so a library with unmet dependencies fails here
    // rather than at its first command.
    void* handle = dlopen("libVindel.so", RTLD_NOW);
    if (handle == nullptr) return nullptr;
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "USB_DLL"));
    if (entry == nullptr) {
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<CameraLibrary>(new CameraLibrary(handle, entry));
}

CameraLibrary::~CameraLibrary() { dlclose(handle_); }

}  // namespace torv
