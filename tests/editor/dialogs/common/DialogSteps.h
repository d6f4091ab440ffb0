// For the dialog tests: a dialog of the program met on the screen by its
// title and worked by the test's steps with the pointer and the keys. One
// that the steps left open (a failed check) is closed with Escape, its own
// Cancel, so that the test reports it instead of waiting without end.
#pragma once

#include "GuiKit.h"
#include "OnScreenWindows.h"

namespace dlgtest {

using onscreen::Meet;

}  // namespace dlgtest
