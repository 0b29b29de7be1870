// What a camera job needs of the camera library: its command entry, and the commands
// by name.
#pragma once

#include <cstdint>

#include "Vindel.h"

namespace torv {

class CameraPort {
  public:
    virtual ~CameraPort() = default;
    // One command code in, one result out, as the library's entry takes them.
    virtual int32_t Send(int32_t code) const = 0;

    bool IsPresent() const { return Send(vindel::CodeIsPresent) != 0; }
    // -1 when the count is unknown (no camera).
    int32_t PictureCount() const { return Send(vindel::CodePictureCount); }
    bool TakePicture() const { return Send(vindel::CodeTakePicture) != 0; }
    // Leaves picture `index` (from 0) in the temporary bitmap; false when it could not.
    bool FetchPicture(int index) const { return Send(vindel::CodeFirstFetch + index) != 0; }
};

}  // namespace torv
