// Object model built from a legacy file: devices, panels, frames, buttons,
// action lists, actions, IR codes and bitmaps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVFCodec.h"

namespace kdxport {

// Declared ahead because jump targets, link actions and action lists refer to classes defined
// further down.
class CQVFFrame;
class CQVFPanel;
class CQVFButton;
class CQVFDevice;
class CQVFActionList;

// ---------------------------------------------------------------- bitmaps

class CQVFBitmap {
 public:
  // Takes a record as returned by ReadBitmapRecord with its read status.
  CQVFBitmap(std::vector<uint8_t> record, int status);
  ~CQVFBitmap();
  // Holders and the registry know a bitmap by its address, so it cannot be copied.
  CQVFBitmap(const CQVFBitmap&) = delete;
  CQVFBitmap& operator=(const CQVFBitmap&) = delete;

  int GetReadStatus() const { return m_status; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The size stated in the record's header, which can differ from the length of GetRecord().
  int GetRecordSize() const { return m_size; }
  const std::vector<uint8_t>& GetRecord() const { return m_record; }
  uint32_t GetChecksum() const { return m_checksum; }
  int32_t GetXmlId();
  int32_t GetRefCount() const { return m_refs; }
  void AddRef();
  // Drops a reference; the bitmap deletes itself at 0.
  void Release();
  const QVFImage* GetImage();
  // Frees only the decoded picture. The record stays, so the next GetImage decodes again, but
  // pointers returned earlier are no longer valid.
  void ReleaseImage() { m_image.reset(); }
  bool Equals(const CQVFBitmap& other) const;

 private:
  // Cache of GetImage, null until the first call.
  std::unique_ptr<QVFImage> m_image;
  int32_t m_xmlId = -1;
  // The creator holds no reference; the count begins with the first holder.
  int32_t m_refs = 0;
  int m_status = BMPREAD_READ_ERROR;
  int m_width = 0;
  int m_height = 0;
  int m_size = 0;
  std::vector<uint8_t> m_record;
  // Lets Equals reject most differing bitmaps without comparing bytes; stays 0 when the read
  // status is not BMPREAD_OK.
  uint32_t m_checksum = 0;
};

// ---------------------------------------------------------------- jumps

inline constexpr uint32_t JUMP_NONE = 0xFFFFFFFF;
// The special targets are distinct and nonzero, which leaves 0 free to mean no target.
inline constexpr uint32_t JUMP_NEXT = 0xEEEEEEEE;
inline constexpr uint32_t JUMP_PREVIOUS = 0xDDDDDDDD;
inline constexpr uint32_t JUMP_BACK = 0xCCCCCCCC;
inline constexpr uint32_t JUMP_FORWARD = 0xBBBBBBBB;

bool IsSpecialJump(uint32_t value);

// A final jump or panel-jump target: nothing, a panel, or a special target.
struct tagJumpTarget {
  // A plain pointer without a reference, so the target panel has to outlive its use here.
  CQVFPanel* panel = nullptr;
  // 0 means not set. JUMP_NONE is a set value: a target holding it is not null, and a list with
  // such a final jump counts as having actions.
  uint32_t special = 0;
  bool IsNull() const { return !panel && special == 0; }
  bool IsPanel() const { return panel != nullptr; }
  // Passing 0 gives the null target.
  static tagJumpTarget Special(uint32_t v) { return {nullptr, v}; }
  static tagJumpTarget Panel(CQVFPanel* p) { return {p, 0}; }
  // Compares memberwise, so two panel targets are equal only if they are the same object, whatever
  // the panel names.
  bool operator==(const tagJumpTarget&) const = default;
};

// ---------------------------------------------------------------- actions

enum : int {
  ACTION_IRCODE = 1,
  ACTION_BUTTONALIAS = 2,
  ACTION_FINALJUMP = 3,
  ACTION_DELAY = 4,
  ACTION_KEYALIAS = 5,
  ACTION_DEVICEALIAS = 6,
  ACTION_TIMER = 7,
  ACTION_BEEP = 8,
  ACTION_PANELJUMP = 9,
};

// Base of the entries in a list or timer. Code tests GetKind and then uses static_cast, so the
// kind passed to the constructor must fit the class. Copying goes through Clone, which lets a list
// duplicate entries without knowing their classes.
class CQVFAction {
 public:
  explicit CQVFAction(int kind) : m_kind(kind) {}
  virtual ~CQVFAction() = default;
  CQVFAction(const CQVFAction&) = delete;
  CQVFAction& operator=(const CQVFAction&) = delete;
  // Returns a new object that nobody holds yet. The caller must hand it to a list or timer, or
  // free it with DropAction. The XML id is not carried over, so the copy draws its own.
  virtual CQVFAction* Clone() const = 0;
  int GetKind() const { return m_kind; }
  int32_t GetXmlId();
  // Asks without side effect, whereas GetXmlId would draw a number.
  bool HasXmlId() const { return m_xmlId != -1; }

 private:
  int32_t m_xmlId = -1;
  int m_kind;
};

// An action held by a list or a timer: IR codes are shared by reference
// count, every other action has exactly one holder.
void HoldAction(CQVFAction* action);
void DropAction(CQVFAction* action);

// Four header words plus up to 256 pairs.
inline constexpr int kIrMaxWords = 516;

// An IR code as a four-word header with data behind it, together with its display texts and
// database ids. Build has to run before words or texts are read. Several lists and timers can hold
// the same object, so a change to it shows in all of them.
class CQVFIrCode : public CQVFAction {
 public:
  CQVFIrCode() : CQVFAction(ACTION_IRCODE) {}
  // Words in host order as read (at most 516 are kept).
  void Build(const std::vector<uint16_t>& words, const std::string& name, uint16_t brand, uint16_t codeSet,
             uint16_t function);
  CQVFAction* Clone() const override;
  // Returns how many words count, from 4 to 516; the rest of out is not written.
  int GetWords(uint16_t* out) const;  // out holds 516 words
  std::vector<uint16_t> GetWordList() const;
  const std::string& GetTypeName() const { return m_typeName; }
  const std::string& GetText() const { return m_text; }
  uint16_t GetBrandId() const { return m_brand; }
  uint16_t GetCodeSetId() const { return m_codeSet; }
  uint16_t GetFunctionId() const { return m_function; }
  // The high byte of the function id: 0x0305 gives 3.
  int GetDeviceId() const { return m_function >> 8; }
  int32_t GetRefCount() const { return m_refs; }
  void AddRef() { ++m_refs; }
  void Release();

 private:
  void SynthesiseRc6a(int c, int s, int d);
  int32_t m_refs = 0;
  uint16_t m_brand = 0, m_codeSet = 0, m_function = 0;
  // Has a fixed length with zeros behind the data; the used length follows from the pair counts in
  // words 2 and 3.
  std::array<uint16_t, kIrMaxWords> m_words{};
  std::string m_typeName, m_text;
};

// A link to a button, a key or a device. The targets are neither owned nor counted, so they must
// still exist when the link is followed. Clone copies the pointers, so the copy points to the same
// targets as the source.
class CQVFLinkAction : public CQVFAction {
 public:
  CQVFLinkAction(int kind, CQVFButton* button, CQVFDevice* device, int32_t value)
      : CQVFAction(kind), m_button(button), m_device(device), m_value(value) {}
  CQVFAction* Clone() const override { return new CQVFLinkAction(GetKind(), m_button, m_device, m_value); }
  // Gives null for the other kinds even if a button was passed in, so the result needs a null
  // check.
  CQVFButton* GetTargetButton() const { return GetKind() == ACTION_BUTTONALIAS ? m_button : nullptr; }
  CQVFDevice* GetTargetDevice() const {
    return GetKind() == ACTION_KEYALIAS || GetKind() == ACTION_DEVICEALIAS ? m_device : nullptr;
  }
  int32_t GetValue() const { return m_value; }

 private:
  CQVFButton* m_button;
  CQVFDevice* m_device;
  int32_t m_value;
};

class CQVFDelayAction : public CQVFAction {
 public:
  explicit CQVFDelayAction(int32_t value) : CQVFAction(ACTION_DELAY), m_value(value) {}
  CQVFAction* Clone() const override { return new CQVFDelayAction(m_value); }
  int32_t GetValue() const { return m_value; }

 private:
  int32_t m_value;
};

// Two optional actions with their days and times. The timer is a holder like a list: its setters
// take the action over, and its destructor drops both.
class CQVFTimerAction : public CQVFAction {
 public:
  CQVFTimerAction() : CQVFAction(ACTION_TIMER) {}
  ~CQVFTimerAction() override;
  CQVFAction* Clone() const override;
  uint8_t startDays = 0, stopDays = 0;
  uint16_t startTime = 0, stopTime = 0;
  CQVFAction* GetStartAction() const { return m_start; }
  CQVFAction* GetStopAction() const { return m_stop; }
  // Null clears the start action; the previous one is dropped.
  void SetStartAction(CQVFAction* a);
  void SetStopAction(CQVFAction* a);

 private:
  CQVFAction* m_start = nullptr;
  CQVFAction* m_stop = nullptr;
};

class CQVFBeepAction : public CQVFAction {
 public:
  CQVFBeepAction(int32_t duration, int32_t frequency, int32_t volume)
      : CQVFAction(ACTION_BEEP), m_duration(duration), m_frequency(frequency), m_volume(volume) {}
  // Unpacks the 32-bit value of an action entry.
  static CQVFBeepAction* FromValue(uint32_t value);
  CQVFAction* Clone() const override { return new CQVFBeepAction(m_duration, m_frequency, m_volume); }
  int32_t GetDuration() const { return m_duration; }
  int32_t GetFrequency() const { return m_frequency; }
  int32_t GetVolume() const { return m_volume; }

 private:
  // After FromValue the duration is a multiple of 10 up to 2550, the frequency at most 65535 and
  // the volume at most 255. The constructor checks no ranges.
  int32_t m_duration, m_frequency, m_volume;
};

// A jump that stands among the actions of a list, unlike the list's separate final jump. A clone
// keeps the target of its source, so after panels are copied it must be redirected with
// RemapPanelJumps.
class CQVFPanelJumpAction : public CQVFAction {
 public:
  explicit CQVFPanelJumpAction(tagJumpTarget target) : CQVFAction(ACTION_PANELJUMP), m_target(target) {}
  CQVFAction* Clone() const override { return new CQVFPanelJumpAction(m_target); }
  tagJumpTarget GetTarget() const { return m_target; }
  void SetTarget(tagJumpTarget t) { m_target = t; }

 private:
  tagJumpTarget m_target;
};

// What the filtered copy of an action list asks of the document.
class IQVFCloneContext {
 public:
  virtual ~IQVFCloneContext() = default;
  // CloneFor uses the result only for comparison, and only when HasHomeDevice is true.
  virtual CQVFDevice* FirstRootDevice() = 0;
  virtual bool IsRootObject(const CQVFDevice* device) = 0;
  // Called with the address of a button when button links are filtered.
  virtual bool IsInRootDevice(const void* widget) = 0;
  virtual bool HasHomeDevice() = 0;
};

// Add refuses the 256th action.
inline constexpr int kMaxActions = 255;

// An ordered list of actions with an optional final jump, shared by reference count among buttons,
// device and keys. Add passes an action to the list only when it returns true. The destructor
// drops the actions, which frees the uncounted ones and lowers the count of IR codes.
class CQVFActionList {
 public:
  CQVFActionList() = default;
  ~CQVFActionList();
  CQVFActionList(const CQVFActionList&) = delete;
  CQVFActionList& operator=(const CQVFActionList&) = delete;

  bool Add(CQVFAction* action, const CQVFAction* before = nullptr);
  // A list with nothing but a final jump also counts as having actions.
  bool HasActions() const { return !m_actions.empty() || !m_finalJump.IsNull(); }
  int GetCount() const { return static_cast<int>(m_actions.size()); }
  const std::vector<CQVFAction*>& Actions() const { return m_actions; }
  // The cursor belongs to the list, so two walks at once disturb each other; iterate over
  // Actions() for nested loops. Without this call a second walk starts where the last one ended.
  void StartActions() { m_cursor = 0; }
  CQVFAction* NextAction() { return m_cursor < m_actions.size() ? m_actions[m_cursor++] : nullptr; }
  tagJumpTarget GetFinalJump() const { return m_finalJump; }
  void SetFinalJump(tagJumpTarget t) { m_finalJump = t; }
  int32_t GetXmlId();
  int32_t GetRefCount() const { return m_refs; }
  void AddRef() { ++m_refs; }
  void Release();
  // Caller owns the result (reference count 0).
  CQVFActionList* CloneFor(IQVFCloneContext* doc) const;
  // Meant to run once the panels are cloned, with source panels as keys and their copies as
  // values.
  void RemapPanelJumps(const std::unordered_map<const CQVFPanel*, CQVFPanel*>& map);

 private:
  int32_t m_xmlId = -1;
  int32_t m_refs = 0;
  std::vector<CQVFAction*> m_actions;
  // Kept outside m_actions, so GetCount and NextAction do not include it.
  tagJumpTarget m_finalJump;
  size_t m_cursor = 0;
};

// First IR-code action of a list (the database ids of its device).
struct tagIrIds {
  // Test this first: the ids are 0 when nothing was found, and an id of 0 alone does not tell the
  // two cases apart.
  bool found = false;
  int brand = 0, codeSet = 0, device = 0, function = 0;
};
tagIrIds FindFirstIrCodeIds(const CQVFActionList* list);

// ---------------------------------------------------------------- widgets

enum : int { WIDGET_FRAME = 1, WIDGET_BUTTON = 2 };

// Common base of frames and buttons. A frame holds its children by reference count, while the way
// back to the parent is a plain pointer, so that parent and child do not keep each other alive. A
// new widget has count 0 and belongs to its creator until a holder adds a reference.
class CQVFWidget {
 public:
  explicit CQVFWidget(int kind) : m_kind(kind) {}
  virtual ~CQVFWidget() = default;
  CQVFWidget(const CQVFWidget&) = delete;
  CQVFWidget& operator=(const CQVFWidget&) = delete;
  // The result has no parent and no references; the context is passed down to filter action lists.
  virtual CQVFWidget* Clone(IQVFCloneContext* doc) const = 0;
  virtual void ReleaseImages() = 0;
  virtual void SetSize(int width, int height);

  int32_t GetXmlId();
  void AddRef() { ++m_refs; }
  void Release();
  int32_t GetRefCount() const { return m_refs; }
  CQVFFrame* GetParent() const { return m_parent; }
  // Only stores the pointer; AddChild calls it after the child is in place.
  void SetParent(CQVFFrame* parent) { m_parent = parent; }
  int GetKind() const { return m_kind; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  CQVFPanel* GetPanel();

 protected:
  // Narrows the widget to a new bitmap smaller than it.
  void FitTo(const CQVFBitmap* bitmap);

 private:
  int32_t m_xmlId = -1;
  int32_t m_refs = 0;
  CQVFFrame* m_parent = nullptr;
  int m_kind;
  // 1 by 1 is also the smallest size SetSize allows.
  int m_width = 1, m_height = 1;
};

// AddChild refuses the 256th child.
inline constexpr int kMaxChildren = 255;

// A container that keeps its children in two ways: by slot, which never changes once given, and by
// display order, which is sorted by position. Loops that need the visible order go through
// GetChildSlot and use the slot for the other getters.
class CQVFFrame : public CQVFWidget {
 public:
  CQVFFrame();
  ~CQVFFrame() override;
  CQVFWidget* Clone(IQVFCloneContext* doc) const override;
  void ReleaseImages() override;
  // Panels share the kind WIDGET_FRAME with plain frames, so this is what tells them apart before
  // a cast to CQVFPanel.
  virtual bool IsPanel() const { return false; }
  int AddChild(CQVFWidget* child, int x, int y);
  // Virtual because a panel has texts derived from its name. Even an empty name marks the frame as
  // named.
  virtual void SetName(const std::string& name) {
    m_name = name;
    m_hasName = true;
  }

  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  // Here 0 is the first child in display order, not the first one added.
  int GetChildSlot(int orderPos) const;
  CQVFWidget* GetChild(int slot) const;
  int GetChildX(int slot) const;
  int GetChildY(int slot) const;
  bool Contains(const CQVFWidget* widget) const;
  void SetBackground(CQVFBitmap* bitmap);
  CQVFBitmap* GetBackground() const { return m_background; }
  const std::string& GetLabel() const { return m_label; }
  void SetLabel(const std::string& s) { m_label = s; }
  const std::string& GetName() const { return m_name; }
  int GetFontIndex() const { return m_font; }
  void SetFontIndex(int f) { m_font = f; }
  // The mask keeps the index within the four colours, so 4 reads colour 0.
  int GetColour(int index) const { return m_colours[static_cast<size_t>(index & 3)]; }
  void SetColour(int index, int value) { m_colours[static_cast<size_t>(index & 3)] = value; }

 protected:
  // Adds to the children already in the target, so the target should be a fresh frame.
  void CopyFrameInto(CQVFFrame& to, IQVFCloneContext* doc) const;
  struct Child {
    // A counted reference, taken in AddChild and given back in the frame's destructor.
    CQVFWidget* widget;
    int x, y;
  };
  std::vector<Child> m_children;  // index = slot
  std::vector<int> m_order;       // slots in display order
  CQVFBitmap* m_background = nullptr;
  std::string m_label;
  std::string m_name;
  bool m_hasName = false;
  int m_font = 0;
  std::array<int, 4> m_colours{};
};

// A top-level frame that belongs to a device. Its two derived texts are cached, and setting the
// name, the hidden flag or the device rebuilds them.
class CQVFPanel : public CQVFFrame {
 public:
  CQVFPanel();
  CQVFWidget* Clone(IQVFCloneContext* doc) const override;
  bool IsPanel() const override { return true; }
  void SetName(const std::string& name) override;
  void SetHidden(bool hidden);
  bool IsHidden() const { return m_hidden; }
  // Stores a plain pointer: the device holds the panel, not the other way round. Null empties the
  // combined name.
  void SetDevice(CQVFDevice* device);
  CQVFDevice* GetDevice() const { return m_device; }
  const std::string& GetDisplayName() const { return m_displayName; }
  const std::string& GetDeviceAndPanelName() const { return m_deviceAndPanelName; }

 private:
  void Rebuild();
  bool m_hidden = false;
  CQVFDevice* m_device = nullptr;
  std::string m_displayName;
  std::string m_deviceAndPanelName;
};

// A button has four states, made of a set (0 or 1) and a pressed flag, each with four colours and
// an optional bitmap. The action list is held by reference count, so several buttons can share it;
// Clone gives the copy a list of its own.
class CQVFButton : public CQVFWidget {
 public:
  CQVFButton();
  ~CQVFButton() override;
  CQVFWidget* Clone(IQVFCloneContext* doc) const override;
  void ReleaseImages() override;
  void RemapPanelJumps(const std::unordered_map<const CQVFPanel*, CQVFPanel*>& map);
  void SetSecondText(const std::string& text) { m_secondText = text; }
  const std::string& GetSecondText() const { return m_secondText; }
  bool HasSecondText() const { return !m_secondText.empty(); }

  void SetColour(int set, int pressed, int index, int value) { m_colours[Idx(set, pressed, index)] = value; }
  int GetColour(int set, int pressed, int index) const { return m_colours[Idx(set, pressed, index)]; }
  void SetBitmap(int set, int pressed, CQVFBitmap* bitmap);
  CQVFBitmap* GetBitmap(int set, int pressed) const { return m_bitmaps[static_cast<size_t>((set & 1) * 2 + (pressed & 1))]; }
  void SetActionList(CQVFActionList* list);
  CQVFActionList* GetActionList() const { return m_list; }
  // Reflects the list as it was when SetActionList ran, so fill the list before attaching it.
  bool HasActions() const { return m_hasActions; }
  const std::string& GetLabel() const { return m_label; }
  void SetLabel(const std::string& s) { m_label = s; }
  int GetFontIndex() const { return m_font; }
  void SetFontIndex(int f) { m_font = f; }
  std::array<int32_t, 3> further{};

 private:
  // Flattens the three indices: set 1, not pressed, colour 3 gives 2 * 4 + 3 = 11. The masks keep
  // the result between 0 and 15 for whatever is passed in.
  static size_t Idx(int set, int pressed, int index) {
    return static_cast<size_t>(((set & 1) * 2 + (pressed & 1)) * 4 + (index & 3));
  }
  std::array<int, 16> m_colours{};
  int m_font = 3;
  std::string m_label;
  std::string m_secondText;
  CQVFActionList* m_list = nullptr;
  bool m_hasActions = false;
  // Ordered as set * 2 + pressed; each entry is null or a counted reference.
  std::array<CQVFBitmap*, 4> m_bitmaps{};
};

// Colour helpers for frames and buttons (grey model: levels 0..3; colour
// model: palette indices).
int ColourGrey4(int value);
int ColourGrey16(int value);
uint32_t ColourRgb(int value);

// ---------------------------------------------------------------- devices

inline constexpr int kKeySlots = 21;

// The top of the object tree. A device holds counted references to its panels, two icons, its own
// action list and one list per key slot, and releases them in its destructor. Key getters accept a
// wrong index and return null, an empty text or 0.
class CQVFDevice {
 public:
  CQVFDevice() = default;
  ~CQVFDevice();
  CQVFDevice(const CQVFDevice&) = delete;
  CQVFDevice& operator=(const CQVFDevice&) = delete;

  int32_t GetXmlId();
  void SetName(const std::string& name);
  const std::string& GetName() const { return m_name; }
  const std::string& GetDecoratedName() const { return m_decorated; }
  // Like the other flag setters, it rebuilds the decorated name at once; the plain name stays
  // unmarked.
  void SetReadOnly(bool v) { m_flags[0] = v; Rebuild(); }
  void SetMinus(bool v) { m_flags[1] = v; Rebuild(); }
  void SetPlus(bool v) { m_flags[2] = v; Rebuild(); }
  void SetParenthesised(bool v) { m_flags[3] = v; Rebuild(); }
  void SetAngled(bool v) { m_flags[4] = v; Rebuild(); }
  bool IsReadOnly() const { return m_flags[0]; }
  bool IsMinus() const { return m_flags[1]; }
  bool IsPlus() const { return m_flags[2]; }
  bool IsParenthesised() const { return m_flags[3]; }
  bool IsAngled() const { return m_flags[4]; }

  void AddPanel(CQVFPanel* panel, const CQVFPanel* before = nullptr);
  bool HasPanel(const CQVFPanel* panel) const;
  const std::vector<CQVFPanel*>& Panels() const { return m_panels; }
  // Resets the single cursor shared by all callers of NextPanel; use Panels() where walks can
  // overlap.
  void StartPanels() { m_panelCursor = 0; }
  CQVFPanel* NextPanel() { return m_panelCursor < m_panels.size() ? m_panels[m_panelCursor++] : nullptr; }
  CQVFPanel* FirstPanel() const { return m_panels.empty() ? nullptr : m_panels.front(); }

  void SetIcon(int index, CQVFBitmap* bitmap);
  CQVFBitmap* GetIcon(int index) const { return index == 0 || index == 1 ? m_icons[static_cast<size_t>(index)] : nullptr; }
  void SetDeviceActionList(CQVFActionList* list);
  CQVFActionList* GetDeviceActionList() const { return m_deviceList; }
  void SetKeyActionList(int index, CQVFActionList* list);
  CQVFActionList* GetKeyActionList(int index) const;
  void SetKeyLabel(int index, const std::string& text);
  std::string GetKeyLabel(int index) const;
  uint16_t GetKeyValue(int index) const;
  void SetRfExtender(uint8_t v) { m_rf = v; }
  uint8_t GetRfExtender() const { return m_rf; }

 private:
  void Rebuild();
  int32_t m_xmlId = -1;
  // In order: read-only, minus, plus, parenthesised, angled. Rebuild addresses them by position,
  // so the order must not change.
  std::array<bool, 5> m_flags{};
  std::string m_name, m_decorated;
  // Kept in the order given by AddPanel, each entry with one reference.
  std::vector<CQVFPanel*> m_panels;
  size_t m_panelCursor = 0;
  std::array<CQVFBitmap*, 2> m_icons{};
  CQVFActionList* m_deviceList = nullptr;
  // Null marks a key without an action list.
  std::array<CQVFActionList*, kKeySlots> m_keyLists{};
  std::array<std::string, kKeySlots> m_keyLabels;
  std::array<uint16_t, kKeySlots> m_keyValues{};
  uint8_t m_rf = 0;
};

}  // namespace kdxport
