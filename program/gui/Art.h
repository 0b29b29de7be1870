// The program's pictures, drawn in code: the main window's background and the icon.
#pragma once

#include <QImage>

namespace torv::gui {

// 405 x 304: a welcome heading, what the program is for, and the folder and camera
// icons under the main window's two click areas with a line of explanation each.
QImage DrawBackground();

// 32 x 32 in 16 colours: a camera body with a spanner.
QImage DrawProgramIcon();

}  // namespace torv::gui
