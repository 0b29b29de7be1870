// Binding of the camera access library libVindel.so, loaded by file name for the
// length of one camera job and released afterwards.
#pragma once

#include <memory>

#include "CameraPort.h"

namespace torv {

class CameraLibrary : public CameraPort {
  public:
    using Entry = decltype(&USB_DLL);

    // Loads "libVindel.so" (no directory: the usual search, with our RUNPATH) and
    // looks up USB_DLL. Empty when either step fails; the library is then released.
    static std::unique_ptr<CameraLibrary> Load();

    ~CameraLibrary() override;
    CameraLibrary(const CameraLibrary&) = delete;
    CameraLibrary& operator=(const CameraLibrary&) = delete;

    int32_t Send(int32_t code) const override { return entry_(code); }

  private:
    CameraLibrary(void* handle, Entry entry) : handle_(handle), entry_(entry) {}
    void* handle_;
    Entry entry_;
};

}  // namespace torv
