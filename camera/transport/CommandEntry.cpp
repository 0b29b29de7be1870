// USB_DLL, the library's one exported entry.
#include <cstdint>

#include "Fetch.h"
#include "Transport.h"

namespace {

constexpr int32_t FirstFetchCode = 11;
constexpr int32_t LastFetchCode = 137;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t USB_DLL(int32_t code) {
    switch (code) {
        case 0:
            return vindel::IsCameraPresent() ? 1 : 0;
        case 1:
            return vindel::GetPictureCount();
        case 2:
            return vindel::TakePicture() ? 1 : 0;
        default:
            if (code >= FirstFetchCode && code <= LastFetchCode)
                return vindel::FetchPicture(code - FirstFetchCode) ? 1 : 0;
            return 0;
    }
}
