// Where Tab and Shift+Tab take the keyboard in the IR action dialog: the
// duration panel is a window of its own, so the dialog stitches it in after
// the code (own-code side) or the function list (database side) and before
// the protocol button, or the status line when that button is hidden. No
// window here: controls go by their ids.
#pragma once

namespace ircode {

struct tagIrTabState {
  int focused = 0;                // the id of the control with the keyboard
  bool backwards = false;         // Shift+Tab
  bool codeShown = false;         // the own-code side (code edit 1048) is shown
  bool protocolShown = false;     // the protocol button 1157 is shown
  bool durationEditable = false;  // the panel's seconds take typing (timed)
};

// The id of the control the key goes to; 0 leaves it to the toolkit's own
// order. DURATION_PANEL stands for the duration panel's checked radio.
inline constexpr int DURATION_PANEL = -1;
int IrDialogTabTarget(const tagIrTabState& state);

}  // namespace ircode
