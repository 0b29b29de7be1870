// TORVTool's texts in the language of the locale (MessageLanguage.h).
#pragma once

#include "MessageLanguage.h"

namespace torv::gui {

// From now on: the windows' Japanese as written, or their English from the program's
// translation (share/torvtool/translations beside bin/); Qt's own dialogs, such as the
// folder chooser, from Qt's translation for the same language; the camera jobs' texts
// from their catalogue. Windows made before keep their texts. False when a translation
// that language needs could not be loaded (its texts then stay as written).
bool UseWindowLanguage(torv::Language language);

}  // namespace torv::gui
