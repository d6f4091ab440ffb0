// For the shell's GUI test program: the watchers that meet every message
// box, file chooser and dialog of the run on the screen (made by the
// program's main for the whole run; a second watcher would answer the same
// window twice).
#pragma once

#include "OnScreenBox.h"
#include "OnScreenWindows.h"

namespace shellgui {

onscreen::CBoxAnswerer& Boxes();
onscreen::CChooserAnswerer& Choosers();
onscreen::CDialogWatch& Dialogs();

}  // namespace shellgui
