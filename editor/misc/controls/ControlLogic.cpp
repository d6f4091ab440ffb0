/*
 * Decides how the editor's controls react to keys, pastes, presses and timer ticks, working on
 * plain values and leaving the drawing to the caller. The stateful parts depend on call order: the
 * float field must hear of each text change before it judges the next character, and port rows
 * must be added before a press can select in them. The IR test button reports through m_post and
 * drives m_timer, while the address field functions keep no state and return what the caller
 * should do.
 */
#include "ControlLogic.h"

#include <algorithm>

#include "model/datamodel/ImageSource.h"

bool IsPrintableChar(int ch) { return ch >= 0x20 && ch != 0x7F; }

std::pair<std::string, bool> FilterAllowedCharacters(const std::string& text,
                                                     const std::string& allowed) {
  // Order and repeats are kept: "1a1" with only digits allowed gives "11" and true.
  std::string kept;
  kept.reserve(text.size());
  for (char ch : text)
    if (allowed.find(ch) != std::string::npos) kept += ch;
  const bool removed = kept.size() != text.size();
  return {kept, removed};
}

bool IsNextFieldKey(int keyCode) {
  // Enter of the main keyboard and of the number pad.
  return keyCode == 13 || keyCode == 370;
}

void CFloatEditLogic::OnTextChanged(const std::string& text) {
  m_hasPoint = text.find('.') != std::string::npos;
}

bool CFloatEditLogic::AcceptChar(int ch) const {
  // Control characters such as Backspace pass, so editing keys keep working in the field.
  if (!IsPrintableChar(ch)) return true;
  if (ch >= '0' && ch <= '9') return true;
  return ch == '.' && !m_hasPoint;
}

bool CFloatEditLogic::AcceptPaste(const std::string& text, std::size_t selStart, std::size_t selEnd,
                                  const std::string& pasted) const {
  // The start is clamped first because it is the lower bound for the end; a reversed selection
  // thus becomes an empty one at the start.
  selStart = std::min(selStart, text.size());
  selEnd = std::clamp(selEnd, selStart, text.size());
  bool hasPoint = m_hasPoint;
  // The point inside the selection goes away with the paste.
  if (text.substr(selStart, selEnd - selStart).find('.') != std::string::npos) hasPoint = false;
  for (char ch : pasted) {
    // Without the unsigned cast, a byte above 0x7F could turn negative, count as a control
    // character and slip through instead of being refused.
    const int c = static_cast<unsigned char>(ch);
    if (!IsPrintableChar(c) || (c >= '0' && c <= '9')) continue;
    if (c != '.' || hasPoint) return false;
    // A second point in the pasted text would make no number either.
    hasPoint = true;
  }
  return true;
}

EScriptPaste ScriptPasteAction(bool unicodeTextOnClipboard) {
  return unicodeTextOnClipboard ? EScriptPaste::UNICODE_TEXT : EScriptPaste::NOTHING;
}

tagCtlRect PlaceImage(const tagCtlRect& area, int pictureWidth, int pictureHeight, bool keepSize) {
  int width = pictureWidth;
  int height = pictureHeight;
  // A picture that fits keeps its size only when keepSize is set; otherwise FitSize decides. A
  // kept 20 x 10 picture in a 100 x 50 area at 0, 0 lands at left 40, top 20.
  if (!keepSize || width > area.Width() || height > area.Height()) {
    const tagDimension fit =
        CImageSource::FitSize(pictureWidth, pictureHeight, area.Width(), area.Height());
    width = fit.width;
    height = fit.height;
  }
  tagCtlRect rect;
  rect.left = area.left + (area.Width() - width) / 2;
  rect.top = area.top + (area.Height() - height) / 2;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return rect;
}

int GetPortPictureId(int kind, int state) {
  if (kind < 0 || kind > 3 || state < 0 || state > 2) return 0;
  static const int bySelected[3][3] = {{402, 403, 401}, {405, 406, 404}, {408, 409, 407}};
  // The table has three rows for four kinds, so power sense borrows the pictures of kind 0.
  const int row = kind == PORTKIND_POWERSENSE ? 0 : kind;
  return bySelected[row][state];
}

const tagPortRow& CExtenderPortModel::AddPortRow(int kind, int count, int selectedNumber,
                                                 bool enabled) {
  struct tagKindLayout {
    const char* label;
    int labelLeft, labelRight;  // relative to x; top 10, bottom 35
    int buttonWidth, corner;
    int numberLeft, numberRight;  // relative to x; top 30, bottom 45
    int advance;
  };
  static const tagKindLayout layouts[] = {
      {"IR", 45, 145, 20, 20, 5, 15, 30},
      {"RS232", 20, 80, 40, 10, 15, 30, 50},
      {"RELAY", 0, 60, 20, 0, 5, 12, 30},
      {"Power Sense", 10, 110, 20, 20, 5, 15, 30},
  };
  // A kind outside 0 to 3 borrows the nearest layout, while the row and its buttons keep the kind
  // as given.
  const tagKindLayout& layout = layouts[std::clamp(kind, 0, 3)];
  tagPortRow row;
  row.kind = kind;
  row.enabled = enabled;
  row.label = layout.label;
  row.labelRect = {m_nextX + layout.labelLeft, 10, m_nextX + layout.labelRight, 35};
  for (int number = 1; number <= count; ++number) {
    tagPortButton button;
    button.kind = kind;
    button.number = number;
    button.corner = layout.corner;
    button.button = {m_nextX, 45, m_nextX + layout.buttonWidth, 65};
    button.numberLabel = {m_nextX + layout.numberLeft, 30, m_nextX + layout.numberRight, 45};
    if (enabled)
      button.state = number == selectedNumber ? PORTSTATE_SELECTED : PORTSTATE_NOT_SELECTED;
    row.buttons.push_back(button);
    // m_nextX runs on across rows, so a later row continues to the right. Three ports of kind 0
    // starting at 10 have left edges 10, 40 and 70, and the next row starts at 100.
    m_nextX += layout.advance;
  }
  // The enabled row added last sets the shown kind, the only one whose presses OnPortPressed
  // accepts.
  if (enabled) {
    m_selectedNumber = selectedNumber;
    m_shownKind = kind;
  }
  m_rows.push_back(std::move(row));
  return m_rows.back();
}

void CExtenderPortModel::RemoveAllPorts() {
  m_rows.clear();
  m_nextX = 10;
}

bool CExtenderPortModel::OnPortPressed(int kind, int number) {
  if (kind != m_shownKind) return false;
  for (tagPortRow& row : m_rows)
    for (tagPortButton& button : row.buttons) {
      if (button.state == PORTSTATE_DISABLED) continue;
      // Only the shown row's button of that number is picked; an enabled
      // row of another kind keeps no selection of the same number.
      button.state = (button.number == number && button.kind == kind) ? PORTSTATE_SELECTED
                                                                      : PORTSTATE_NOT_SELECTED;
    }
  m_selectedNumber = number;
  return true;
}

void CTestIRButtonMachine::OnLeftDown() {
  // Clears the mark of an earlier run, so StartDurationTimer has to come after the press to count
  // for it.
  m_running = false;
  m_pressed = true;
  m_post(TESTIR_MSG_START);
}

void CTestIRButtonMachine::OnLeftUp() {
  m_pressed = false;
  // While the duration timer runs, a release is only reported; the stop message then follows from
  // OnTimer.
  m_post(m_running ? TESTIR_MSG_RELEASED : TESTIR_MSG_STOP);
}

void CTestIRButtonMachine::OnTimer(int id) {
  if (id != TESTIR_TIMER_ID) return;
  m_timer.StopTimer(TESTIR_TIMER_ID);
  m_running = false;
  // If the button is still held, nothing is posted here: with m_running now false, the later
  // release posts the stop itself.
  if (!m_pressed) {
    m_post(TESTIR_MSG_STOP);
    m_post(TESTIR_MSG_TIMED_END);
  }
}

void CTestIRButtonMachine::StartDurationTimer(int durationMs) {
  // Without a duration m_running stays false, so the release stops at once.
  if (durationMs <= 0) return;
  m_timer.StartTimer(TESTIR_TIMER_ID, durationMs);
  m_running = true;
}

void CTestIRButtonMachine::StopDurationTimer() {
  m_timer.StopTimer(TESTIR_TIMER_ID);
  m_post(TESTIR_MSG_TIMED_END);
  m_pressed = false;
  m_running = false;
}

// ---------------------------------------------------------------- IPv4 address

tagAddressKey AddressFieldKey(int field, const std::string& text, long selStart, long selEnd,
                              int key) {
  tagAddressKey r;
  const long size = static_cast<long>(text.size());
  // Clamping the start first and the end against it keeps both substr calls below within the text.
  selStart = std::clamp(selStart, 0L, size);
  selEnd = std::clamp(selEnd, selStart, size);
  const bool caretOnly = selStart == selEnd;
  if (key >= '0' && key <= '9') {
    // A lone 0 is what an empty field shows: a digit takes its place.
    if (text == "0" && caretOnly) selStart = 0, selEnd = 1;
    std::string typed = text.substr(0, static_cast<std::size_t>(selStart)) +
                        static_cast<char>(key) + text.substr(static_cast<std::size_t>(selEnd));
    // Only the resulting length counts, so a fourth digit is refused unless it replaces a selected
    // one.
    if (typed.size() > 3) {
      r.action = EAddressKey::REFUSE;
      return r;
    }
    r.action = EAddressKey::SET_TEXT;
    r.caret = selStart + 1;
    // Moves on only when the third digit was typed at the end: "19" plus 2 gives "192" with the
    // caret at 3, but a digit put before "92" leaves the caret at 1 and stays in the field.
    r.thenNext = typed.size() == 3 && r.caret == 3 && field < 3;
    r.text = std::move(typed);
    return r;
  }
  switch (key) {
    case '.':
      // Not in a field just entered (its text all selected, as after a
      // full field moved on): "192.168" types through, not past 168.
      r.action = field < 3 && !text.empty() && !(selStart == 0 && selEnd == size)
                     ? EAddressKey::NEXT_FIELD
                     : EAddressKey::REFUSE;
      return r;
    case ADDRESSKEY_BACK:
    case ADDRESSKEY_LEFT:
      // Inside the text, or with a selection, the action keeps its default; only a caret at the
      // very start leaves for the previous field, and the first field has none.
      if (caretOnly && selStart == 0 && field > 0) r.action = EAddressKey::PREVIOUS_FIELD;
      return r;
    case ADDRESSKEY_RIGHT:
      if (caretOnly && selEnd == size && field < 3) r.action = EAddressKey::NEXT_FIELD;
      return r;
    default:
      if (IsPrintableChar(key)) r.action = EAddressKey::REFUSE;
      return r;
  }
}

std::string AddressFieldText(const std::string& text) {
  // Keeps the first three digits and drops the rest: "1a2345" becomes "123", and text without
  // digits becomes empty.
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9' && digits.size() < 3) digits += c;
  return digits;
}
