// For the dialog tests: a dialog of the program met on the screen by its
// title and worked by the test's steps with the pointer and the keys. One
// that the steps left open (a failed check) is closed with Escape, its own
// Cancel, so that the test reports it instead of waiting without end.
#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <utility>

#include "GuiInput.h"
#include "GuiPump.h"
#include "OnScreenWindows.h"

namespace dlgtest {

inline void Meet(onscreen::CDialogWatch& watch, const std::string& title,
                 std::function<void(wxDialog*)> steps) {
  watch.Then(title, [title, steps = std::move(steps)](wxDialog* dialog) {
    steps(dialog);
    // The closing click is handled within the steps' pumps, as a rule.
    if (guiinput::PumpUntil([dialog] { return !dialog->IsModal(); }, 3000)) return;
    ADD_FAILURE() << "\"" << title << "\" was left open";
    guitest::EscapeDialog(dialog);
  });
}

}  // namespace dlgtest
