// The interface of libVindel.so: one C entry that takes a command code.
#pragma once

#include <cstdint>

namespace vindel {

constexpr int32_t CodeIsPresent = 0;     // 1 when a camera answers, else 0
constexpr int32_t CodePictureCount = 1;  // the pictures stored, -1 when unknown
constexpr int32_t CodeTakePicture = 2;   // 1 when the camera took one
// Fetches picture code - CodeFirstFetch into the temporary bitmap; 1 when it is there.
constexpr int32_t CodeFirstFetch = 11;
constexpr int32_t CodeLastFetch = 137;

}  // namespace vindel

// Any other code answers 0.
extern "C" int32_t USB_DLL(int32_t code);
