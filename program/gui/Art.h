// The program's pictures, drawn in code: the main window's background and the icon.
#pragma once

#include <QImage>

namespace torv::gui {

// 405 x 304: a welcome heading, what the program is for, and the folder and camera
// icons under the main window's two click areas with a line of explanation each.
QImage DrawBackground();

// The sizes the icon is installed in for desktops and software centres.
inline constexpr int ProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A camera body with a spanner, `size` pixels square, drawn afresh at each size. Up to
// 32 pixels in the 16 colours of the original 32 x 32 icon; larger sizes keep their
// full colours and soft edges.
QImage DrawProgramIcon(int size = 32);

}  // namespace torv::gui
