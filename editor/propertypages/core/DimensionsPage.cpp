/*
 * Edits the position and size of the selected button or panel through four text fields. Model
 * values are loaded into m_values and written out as text; typed text is filtered, marked as
 * edited, and on submit validated back into m_values and sent as a command. Position and size have
 * separate edited flags, so one can be submitted or reloaded while the other is still being typed.
 * Validation always covers all four fields, because the allowed position depends on the size.
 */
#include "DimensionsPage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"
#include "misc/NumberText.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/PanelCommands.h"

namespace {

// Leaves value untouched when the text is no whole number in int range. The 64-bit result lets
// Validate add position and length without overflow.
bool ReadInt(const std::string& text, std::int64_t& value) {
  // The fields hold ints.
  const std::optional<long long> v = numtext::WholeInteger(text, INT_MIN, INT_MAX);
  if (!v) return false;
  value = *v;
  return true;
}

// Shift of one axis: none when the item's range meets the page's.
std::int64_t ShiftOnto(std::int64_t start, std::int64_t length, std::int64_t pageEnd) {
  // The end is the last pixel covered, not the one after it. A start of -50 with length 20 ends at
  // -31, so the shift is 31 and the item moves to -19, with its last pixel at 0.
  std::int64_t end = start + length - 1;
  if (end >= 0 && start <= pageEnd) return 0;
  if (end < 0) return -end;
  return pageEnd - start;
}

}  // namespace

CDimensionsPropPage::CDimensionsPropPage(IPageOwner& owner)
    : CPropertyPage(owner, PAGEKIND_DIMENSIONS, "Dimensions") {}

// Keeps digits and a leading minus. The caret changes only if something was dropped: "12x3"
// becomes "123" with the caret at 2, where the letter stood.
std::string CDimensionsPropPage::FilterNumberText(const std::string& text, int& caret) {
  std::string kept;
  int lastDropped = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || (c == '-' && kept.empty()))
      kept += c;
    else
      lastDropped = static_cast<int>(i);
  }
  if (lastDropped >= 0) caret = std::min(lastDropped, static_cast<int>(kept.size()));
  return kept;
}

tagDimensionCheck CDimensionsPropPage::Validate(std::array<std::string, 4>& texts,
                                                const tagDimensionCheck& previous) {
  for (std::string& t : texts)
    if (t == "-") t = "0";
  tagDimensionCheck r = previous;
  std::int64_t v[4];
  bool readable = true;
  // ReadInt stands before the && so that each field is read even after an earlier one failed.
  for (int i = 0; i < 4; ++i)
    readable = ReadInt(texts[static_cast<std::size_t>(i)], v[i]) && readable;
  r.readable = readable;
  // One unreadable field discards all four typed values, and the previous ones are used and
  // written back instead.
  if (readable) {
    r.x = v[DIM_X];
    r.y = v[DIM_Y];
    r.width = v[DIM_WIDTH];
    r.height = v[DIM_HEIGHT];
  }
  // The sides are limited first because the shift below is computed from them.
  r.width = std::clamp<std::int64_t>(r.width, 1, MAX_SIDE);
  r.height = std::clamp<std::int64_t>(r.height, 1, MAX_SIDE);
  r.x += ShiftOnto(r.x, r.width, PAGE_WIDTH - 1);
  r.y += ShiftOnto(r.y, r.height, PAGE_HEIGHT - 1);
  texts[DIM_X] = std::to_string(r.x);
  texts[DIM_Y] = std::to_string(r.y);
  texts[DIM_WIDTH] = std::to_string(r.width);
  texts[DIM_HEIGHT] = std::to_string(r.height);
  return r;
}

void CDimensionsPropPage::UpdateFromSelection() {
  CDeviceElement* device = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(device, m_page, element);
  m_button = nullptr;
  m_panel = nullptr;
  m_elementType = 0;
  m_sizeReadOnly = false;
  m_values = {};
  if (m_page && element) {
    m_elementType = element->GetElementType();
    if (m_elementType == ELEMENT_BUTTON) m_button = static_cast<CButtonElement*>(element);
    if (m_elementType == ELEMENT_PANEL) m_panel = static_cast<CPanelElement*>(element);
    TakeDocument();
    LoadPosition();
    LoadSize();
  }
  WriteFields();
  // The fields now hold the model's values, so edits typed for the former element must not be
  // submitted to this one.
  m_positionEdited = m_sizeEdited = false;
  Refresh();
}

void CDimensionsPropPage::LoadPosition() {
  tagPosition p{};
  if (m_button) p = m_button->GetPosition();
  if (m_panel) p = m_panel->GetPosition();
  m_values.x = p.x;
  m_values.y = p.y;
}

void CDimensionsPropPage::LoadSize() {
  tagDimension d{};
  m_sizeReadOnly = false;
  if (m_button) {
    d = m_button->GetStoredDimension();
    // Either image of a button is enough to lock its size fields.
    m_sizeReadOnly = m_button->GetImageSource() || m_button->GetImagePressedSource();
  }
  if (m_panel) {
    d = m_panel->GetDimension();
    m_sizeReadOnly = m_panel->GetImageSource() != nullptr;
  }
  m_values.width = d.width;
  m_values.height = d.height;
}

void CDimensionsPropPage::WriteFields() {
  m_texts[DIM_X] = std::to_string(m_values.x);
  m_texts[DIM_Y] = std::to_string(m_values.y);
  m_texts[DIM_WIDTH] = std::to_string(m_values.width);
  m_texts[DIM_HEIGHT] = std::to_string(m_values.height);
}

bool CDimensionsPropPage::ShowsObject(const void* object) const {
  // The first test keeps a null object from matching a member that is null.
  return object && (object == m_page || object == m_button || object == m_panel);
}

void CDimensionsPropPage::SetFieldText(int field, const std::string& text) {
  if (field < 0 || field > 3) return;
  if (m_sizeReadOnly && (field == DIM_WIDTH || field == DIM_HEIGHT)) return;
  int caret = 0;
  m_texts[static_cast<std::size_t>(field)] = FilterNumberText(text, caret);
  if (field == DIM_X || field == DIM_Y)
    m_positionEdited = true;
  else
    m_sizeEdited = true;
}

bool CDimensionsPropPage::Check() {
  m_values = Validate(m_texts, m_values);
  return m_values.readable;
}

bool CDimensionsPropPage::SubmitSize() {
  if (!m_sizeEdited) return false;
  // Cleared before anything else runs, so a nested or repeated call finds nothing left to submit.
  m_sizeEdited = false;
  bool ok = Check();
  Refresh();
  // By now Check has put the previous values back into the fields, and no command is sent.
  if (!ok) return false;
  tagDimension d{static_cast<int>(m_values.width), static_cast<int>(m_values.height)};
  if (m_button)
    return Submit(std::make_unique<CButtonSizeCommand>(m_button, m_page, d), "CButtonSizeCommand",
                  "CDimensionsPropPage::SubmitSize");
  if (m_panel)
    return Submit(std::make_unique<CPanelSizeCommand>(m_panel, m_page, d), "CPanelSizeCommand",
                  "CDimensionsPropPage::SubmitSize");
  return false;
}

bool CDimensionsPropPage::SubmitPosition() {
  if (!m_positionEdited) return false;
  m_positionEdited = false;
  bool ok = Check();
  Refresh();
  if (!ok) return false;
  tagPosition p{static_cast<int>(m_values.x), static_cast<int>(m_values.y)};
  if (m_button)
    return Submit(std::make_unique<CButtonPositionCommand>(m_button, m_page, p),
                  "CButtonPositionCommand", "CDimensionsPropPage::SubmitPosition");
  if (m_panel)
    return Submit(std::make_unique<CPanelPositionCommand>(m_panel, m_page, p),
                  "CPanelPositionCommand", "CDimensionsPropPage::SubmitPosition");
  return false;
}

void CDimensionsPropPage::OnKillActive() {
  // Each call does nothing unless its own flag is set, so leaving the page untouched creates no
  // command.
  SubmitSize();
  SubmitPosition();
}

void CDimensionsPropPage::DropPendingEdits() { m_positionEdited = m_sizeEdited = false; }

void CDimensionsPropPage::Forget() {
  CPropertyPage::Forget();
  DropPendingEdits();
  m_page = nullptr;
  m_button = nullptr;
  m_panel = nullptr;
  m_elementType = 0;
}

bool CDimensionsPropPage::UpdateFromCommand(CCommand* command) {
  tagCommandFacts f = command->GetFacts();
  // At most one of the two is set; with neither, mine is null and the tests below skip the update.
  const void* mine = m_button ? static_cast<const void*>(m_button) : m_panel;
  switch (f.hint) {
    case HINT_BUTTON_MOVED:
    case HINT_PANEL_MOVED:
      // The later commands need the page the element is on now: the target page after a move, the
      // former page after its undo.
      if (mine && f.element == mine) m_page = f.undone ? f.page : f.targetPage;
      return true;
    case HINT_BUTTON_POSITION:
    case HINT_PANEL_POSITION:
      if (mine && f.element == mine) {
        LoadPosition();
        m_texts[DIM_X] = std::to_string(m_values.x);
        m_texts[DIM_Y] = std::to_string(m_values.y);
        m_positionEdited = false;
        Refresh();
      }
      return true;
    case HINT_BUTTON_SIZE:
    case HINT_PANEL_SIZE:
      if (mine && f.element == mine) {
        // Only the size fields are reloaded, so a position still being typed survives a size
        // change.
        LoadSize();
        m_texts[DIM_WIDTH] = std::to_string(m_values.width);
        m_texts[DIM_HEIGHT] = std::to_string(m_values.height);
        m_sizeEdited = false;
        Refresh();
      }
      return true;
    default:
      return false;
  }
}
