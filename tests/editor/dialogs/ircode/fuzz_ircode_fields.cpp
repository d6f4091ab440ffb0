// The text fields of the IR code dialogs take whatever a user types or
// pastes: the code edit, the RS-232 command edits, the channel digits and
// every number. Each field's result must stay in its range. The first byte
// chooses the field, the second the selection; the rest is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/ircode/core/ChannelMacro.h"
#include "dialogs/ircode/core/CodeEdit.h"
#include "dialogs/ircode/core/ProtocolCodes.h"
#include "linkwell/BasicIrCode.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckEdit(const ircode::tagEditResult& r) {
  const long size = static_cast<long>(r.shown.size());
  Check(r.selStart >= 0 && r.selStart <= size && r.selEnd >= 0 && r.selEnd <= size);
}

bool In(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int field = data[0] % 8;
  const long sel = data[1] % 64;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string previous = text.substr(0, text.size() / 2);
  const long caret = std::min<long>(sel, static_cast<long>(text.size()));
  switch (field) {
    case 0: {
      auto parse = [](const std::string& t) {
        CBasicIrCode code;
        const bool valid = code.FromString(t);
        return std::make_pair(valid, code.GetFormat());
      };
      CheckEdit(ircode::FilterCodeEdit(previous, text, caret, caret, parse));
      break;
    }
    case 1:
      CheckEdit(ircode::FilterHexPairs(previous, text, caret, caret));
      break;
    case 2:
      CheckEdit(ircode::FilterDigits(text, caret));
      CheckEdit(ircode::FilterTextCommand(text, caret));
      break;
    case 3:
      Check(In(ircode::DurationSecondsOnLeave(text), 0.01, 10.0));
      Check(In(ircode::ClampDurationSeconds(ircode::ParseSeconds(text, 0.01)), 0.01, 10.0));
      break;
    case 4:
      Check(In(ircode::MacroDelaySecondsOnLeave(text), 0.1, 32.0));
      Check(In(ircode::MacroDelayFromGeneric(text), 100.0, 32000.0));
      break;
    case 5: {
      const int repeat = ircode::Rs232RepeatOnLeave(text);
      Check(repeat >= 1 && repeat <= 100);
      const int delay = ircode::Rs232DelayOnLeave(text);
      Check(delay >= 0 && delay <= 500);
      break;
    }
    case 6: {
      int value = 0;
      if (ircode::ParseProtocolValue(text, value)) Check(value >= -1000000 && value <= 1000000);
      break;
    }
    default:
      Check(std::isfinite(ircode::ParseSeconds(text, 1.0)));
      break;
  }
  return 0;
}
