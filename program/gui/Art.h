// The program's pictures, drawn in code: the main window's background and the icon.
#pragma once

#include <QImage>

class QPainter;

namespace torv::gui {

// The texts of the main window's background, in the window language; a screen reader
// reads them from the window's accessible names and descriptions.
QString WelcomeHeading();
QString WelcomeText();
QString SaveAllExplanation();
QString IntervalExplanation();

// 405 x 304 units: a welcome heading, what the program is for, and the folder and
// camera icons under the main window's two click areas with a line of explanation
// each. Drawn at the resolution of the painter's device, so sharp at any scale.
void DrawBackground(QPainter& painter);

// The icon's name in the icon theme (the desktop entry's Icon=), and the sizes it is
// installed in for desktops and software centres.
inline constexpr char ProgramIconName[] = "torvtool";
inline constexpr int ProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A camera body with a spanner, `size` pixels square, drawn afresh at each size. Up to
// 32 pixels in the 16 colours of the original 32 x 32 icon; larger sizes keep their
// full colours and soft edges.
QImage DrawProgramIcon(int size = 32);

}  // namespace torv::gui
