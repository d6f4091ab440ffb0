// The behaviour of the editor's small controls, without a window: what the
// decimal edit admits, what a filtered edit keeps, where a picture goes,
// the port rows of an extender and the IR test button's press and timer
// sequence. The wx controls are thin wrappers over these.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// ------------------------------------------------------------------ texts

// Printable in the sense of the edit controls: control characters (and
// DEL) are not.
bool IsPrintableChar(int ch);

// Keeps the characters of text that appear in allowed, in their order.
// second: whether something was removed.
std::pair<std::string, bool> FilterAllowedCharacters(const std::string& text,
                                                     const std::string& allowed);

// CEditorEdit: the keys that move the focus to the next field.
bool IsNextFieldKey(int keyCode);

// CFloatEdit: a decimal number with at most one point.
class CFloatEditLogic {
 public:
  // Every change of the text.
  void OnTextChanged(const std::string& text);
  bool HasPoint() const { return m_hasPoint; }
  // A typed character: digits and control characters pass, "." only while
  // the text has none.
  bool AcceptChar(int ch) const;
  // A paste of plain text over the selection [selStart, selEnd).
  bool AcceptPaste(const std::string& text, std::size_t selStart, std::size_t selEnd,
                   const std::string& pasted) const;

 private:
  bool m_hasPoint = false;
};

// CScriptRichEditCtrl: Ctrl+V pastes only Unicode text.
enum class EScriptPaste { NOTHING, UNICODE_TEXT };
EScriptPaste ScriptPasteAction(bool unicodeTextOnClipboard);

// ------------------------------------------------------------------ IPv4 address

// CIpAddressCtrl: one address in four fields of up to three digits. What a
// key typed into field `field` (0 to 3) does, given the field's text and
// its selection [selStart, selEnd) (the caret at selEnd when empty).
enum : int { ADDRESSKEY_BACK = 8, ADDRESSKEY_LEFT = -1, ADDRESSKEY_RIGHT = -2 };
enum class EAddressKey {
  PASS,            // the field handles it as any edit does
  REFUSE,          // nothing happens
  SET_TEXT,        // the field takes `text`, the caret at `caret`
  NEXT_FIELD,      // on to the next field, its text selected
  PREVIOUS_FIELD,  // back to the previous field, the caret at its end
};
struct tagAddressKey {
  EAddressKey action = EAddressKey::PASS;
  std::string text;
  long caret = 0;
  // SET_TEXT filled the field's three digits: on to the next field.
  bool thenNext = false;
  bool operator==(const tagAddressKey&) const = default;
};
tagAddressKey AddressFieldKey(int field, const std::string& text, long selStart, long selEnd,
                              int key);
// What a field keeps of a text put into it otherwise (a paste): its first
// three digits.
std::string AddressFieldText(const std::string& text);

// ------------------------------------------------------------------ geometry

struct tagCtlRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const tagCtlRect&) const = default;
};

// CImageStatic: the picture's own size when keepSize is set and it fits the
// area, else the largest size with its aspect ratio that fits; centred.
tagCtlRect PlaceImage(const tagCtlRect& area, int pictureWidth, int pictureHeight, bool keepSize);

// ------------------------------------------------------------------ extender ports

enum : int { PORTKIND_IR = 0, PORTKIND_RS232 = 1, PORTKIND_RELAY = 2, PORTKIND_POWERSENSE = 3 };
enum : int { PORTSTATE_SELECTED = 0, PORTSTATE_NOT_SELECTED = 1, PORTSTATE_DISABLED = 2 };

// The bitmap resource of a port button (0 for a kind above 3).
int GetPortPictureId(int kind, int state);

struct tagPortButton {
  int kind = 0;
  int number = 0;
  int state = PORTSTATE_DISABLED;
  tagCtlRect button;
  tagCtlRect numberLabel;
  int corner = 0;
};
struct tagPortRow {
  int kind = 0;
  std::string label;
  tagCtlRect labelRect;
  bool enabled = false;
  std::vector<tagPortButton> buttons;
};

// CExtenderStatic without its windows: rows laid out left to right.
class CExtenderPortModel {
 public:
  // Lays out one row at the next x position and returns it.
  const tagPortRow& AddPortRow(int kind, int count, int selectedNumber, bool enabled);
  void RemoveAllPorts();
  // A port button was pressed (kind, number). True when the press picked a
  // port of the shown row: the owner then reports the number to the page.
  bool OnPortPressed(int kind, int number);
  // The same without reporting.
  void SelectPort(int kind, int number) { OnPortPressed(kind, number); }

  const std::vector<tagPortRow>& GetRows() const { return m_rows; }
  int GetSelectedNumber() const { return m_selectedNumber; }
  int GetShownKind() const { return m_shownKind; }
  int GetNextX() const { return m_nextX; }

 private:
  int m_selectedNumber = 0;
  int m_nextX = 10;
  int m_shownKind = -1;
  std::vector<tagPortRow> m_rows;
};

// ------------------------------------------------------------------ IR test button

enum : int {
  TESTIR_MSG_START = 0x8007,      // the left button went down: start sending
  TESTIR_MSG_STOP = 0x8009,       // stop sending
  TESTIR_MSG_RELEASED = 0x800A,   // released while a timed send runs
  TESTIR_MSG_TIMED_END = 0x800B,  // the timed send has ended
  TESTIR_TIMER_ID = 7,
};

// The timer the button runs (a wxTimer in the editor, a fake clock in tests).
class ITestIRTimer {
 public:
  virtual ~ITestIRTimer() = default;
  virtual void StartTimer(int id, int milliseconds) = 0;
  virtual void StopTimer(int id) = 0;
};

class CTestIRButtonMachine {
 public:
  using PostFn = std::function<void(int message)>;
  CTestIRButtonMachine(ITestIRTimer& timer, PostFn post)
      : m_timer(timer), m_post(std::move(post)) {}

  void OnLeftDown();
  void OnLeftUp();
  void OnTimer(int id);
  // The owner's send duration in milliseconds; nothing runs for 0 or less.
  void StartDurationTimer(int durationMs);
  void StopDurationTimer();

  bool IsPressed() const { return m_pressed; }
  bool IsTimedSendRunning() const { return m_running; }

 private:
  ITestIRTimer& m_timer;
  PostFn m_post;
  bool m_pressed = false;
  bool m_running = false;
};
