#include "IrDialogKeys.h"

namespace ircode {

namespace {
// The controls of the two sides and of the duration panel (the dialog's ids).
constexpr int CODE = 1048, STATUS = 1058, DURATION_EDIT = 1120, FUNCTIONS = 1128, PROTOCOL = 1157,
              WHILE_PRESSED = 1200, TIMED = 1201, DURATION_SPIN = 1203, INFO = 1250;

bool IsRadio(int id) { return id == WHILE_PRESSED || id == TIMED; }
}  // namespace

int IrDialogTabTarget(const tagIrTabState& s) {
  if (!s.backwards) {
    if ((s.focused == CODE && s.codeShown) || (s.focused == FUNCTIONS && !s.codeShown))
      return DURATION_PANEL;
    // Out of the panel from its last stop: the seconds when they take
    // typing, else the radio pair.
    const bool last = s.focused == DURATION_EDIT || s.focused == DURATION_SPIN ||
                      (IsRadio(s.focused) && !s.durationEditable);
    if (last) return s.protocolShown ? PROTOCOL : STATUS;
    // The own-code side's last control: on past the panel, which came before.
    if (s.focused == INFO && s.codeShown) return STATUS;
    return 0;
  }
  if (IsRadio(s.focused)) return s.codeShown ? CODE : FUNCTIONS;
  if (s.focused == PROTOCOL && s.protocolShown) return DURATION_PANEL;
  if (s.focused == STATUS) return s.protocolShown ? INFO : DURATION_PANEL;
  return 0;
}

}  // namespace ircode
