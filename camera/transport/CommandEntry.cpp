// USB_DLL, the library's one exported entry.
#include "Fetch.h"
#include "Transport.h"
#include "Vindel.h"

extern "C" __attribute__((visibility("default"))) int32_t USB_DLL(int32_t code) {
    switch (code) {
        case vindel::CodeIsPresent:
            return vindel::IsCameraPresent() ? 1 : 0;
        case vindel::CodePictureCount:
            return vindel::GetPictureCount();
        case vindel::CodeTakePicture:
            return vindel::TakePicture() ? 1 : 0;
        default:
            if (code >= vindel::CodeFirstFetch && code <= vindel::CodeLastFetch)
                return vindel::FetchPicture(code - vindel::CodeFirstFetch) ? 1 : 0;
            return 0;
    }
}
