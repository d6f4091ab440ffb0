/*
 * Loads the label, font and alignment of the selected object into page state and turns edits of
 * them into commands. UpdateFromSelection settles which object is meant and keeps it as
 * m_elementType plus the matching pointer; loading, previewing and submitting branch on these.
 * Typing changes m_text, sets m_edited and sends a preview, but no command: that goes out when the
 * page is left or a font size or alignment is chosen. UpdateFromCommand rereads the model when a
 * command, done or undone, touched the shown object, and follows objects that move to another page
 * or device.
 */
#include "LabelPage.h"

#include "codepage/include/codepage/CodePage.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"
#include "services/host/ViewHost.h"

namespace {

// Five sets of 48 Windows-1252 bytes; 0 is an empty entry. Sets 0 and 1
// follow a US keyboard without and with shift.
const unsigned char kSets[5][48] = {
    {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D,
     0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D,
     0x60, 0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x3B, 0x27,
     0x20, 0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x5C},
    {0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B,
     0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D,
     0x7E, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3A, 0x22,
     0x20, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x7C},
    {0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF6, 0xF9, 0xFA, 0xFB,
     0xFC, 0xDF, 0,    0,    0,    0,    0,    0,    0x8A, 0x9A, 0x8C, 0x9C, 0x9F, 0xA1, 0xB5, 0xBF,
     0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0,    0},
    {0x85, 0x86, 0x87, 0x89, 0xB3, 0xA0, 0x99, 0x9B, 0xAB, 0xA9, 0x8F, 0xAC,
     0x8B, 0xF7, 0xAE, 0xB6, 0xBA, 0xAA, 0xA2, 0xBE, 0xB1, 0xB7, 0x95, 0x97,
     0x7F, 0x80, 0x81, 0x83, 0x8D, 0x8E, 0x9E, 0xAD, 0xD7, 0xAF, 0xB0, 0xA7,
     0xA4, 0x96, 0xA5, 0xA6, 0xA3, 0xB2, 0xB9, 0xBB, 0xBC, 0xBD, 0x90, 0x9D},
    {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB,
     0xCC, 0xCD, 0xCE, 0xCF, 0xE3, 0xF0, 0xF1, 0xFE, 0xE5, 0xE6, 0xEC, 0xED,
     0xF5, 0xF8, 0xFD, 0xFF, 0xE0, 0xE1, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA,
     0xEB, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xDF},
};

// The range test relies on the firm-key enumerators lying next to each other. The settings object
// counts as a firm key too, so such a button's label is read-only on this page.
bool IsFirmKeyObject(int systemObject) {
  return (systemObject >= SYSTEM_OBJECT_FIRMKEY1 && systemObject <= SYSTEM_OBJECT_FIRMKEY5) ||
         systemObject == SYSTEM_OBJECT_SETTINGS;
}

// Goes by enumerator order: a page type inserted between these two becomes fixed as well, and the
// labels of its buttons and panels turn read-only.
bool IsFixedPageType(int type) { return type >= PAGETYPE_DOT && type <= PAGETYPE_WMCEPC; }

}  // namespace

CLabelPropPage::CLabelPropPage(IPageOwner& owner, int sheetKind, bool itemTemplate)
    : CPropertyPage(owner, PAGEKIND_LABEL, "Label"),
      m_sheetKind(sheetKind),
      m_itemTemplate(itemTemplate) {
  // UpdateFromSelection sets the flag afresh for each selection and repeats this test; a sheet
  // kind added here must be added there too.
  if (m_sheetKind == SHEET_FIRMKEY || m_sheetKind == SHEET_PANEL_PLAIN) m_editingEnabled = false;
}

// A set or index out of range gives 0, the same as an empty entry, so callers need a single test
// for "no character".
unsigned char CLabelPropPage::GetCharacterByte(int set, int index) {
  if (set < 0 || set >= CHARSET_COUNT || index < 0 || index >= CHARSET_SIZE) return 0;
  return kSets[set][index];
}

std::string CLabelPropPage::GetCharacterText(int set, int index) {
  unsigned char b = GetCharacterByte(set, index);
  if (!b) return {};
  return codepage::ToUtf8(std::string(1, static_cast<char>(b)));
}

// Drops a CR only when an LF follows it: the four bytes "A\r\nB" become "A\nB", while a lone CR
// stays in the text.
std::string CLabelPropPage::ModelToEdit(const std::string& bytes) {
  std::string plain;
  plain.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    plain += bytes[i];
  }
  return codepage::ToUtf8(plain);
}

std::optional<std::string> CLabelPropPage::EditToModel(const std::string& utf8) {
  std::optional<std::string> bytes = codepage::FromUtf8Exact(utf8);
  if (!bytes) return std::nullopt;
  std::string out;
  out.reserve(bytes->size());
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    char c = (*bytes)[i];
    // Looks at the input byte before the LF, so a line break that already has its CR is not given
    // a second one: "A\nB" and "A\r\nB" both end as "A\r\nB".
    if (c == '\n' && (i == 0 || (*bytes)[i - 1] != '\r')) out += '\r';
    out += c;
  }
  return out;
}

// The cut counts code-page bytes, so a CR LF takes two of the 200. It affects the preview alone;
// SubmitLabel sends the whole text.
std::string CLabelPropPage::PreviewText(const std::string& bytes, bool panel) {
  if (panel || bytes.size() <= PREVIEW_CUT) return bytes;
  return bytes.substr(0, PREVIEW_CUT);
}

void CLabelPropPage::SetCharacterSet(int set) {
  if (set >= 0 && set < CHARSET_COUNT) m_charSet = set;
}

void CLabelPropPage::UpdateFromSelection() {
  m_editingEnabled = !(m_sheetKind == SHEET_FIRMKEY || m_sheetKind == SHEET_PANEL_PLAIN);
  m_text.clear();
  m_font.size = 0;
  m_device = nullptr;
  m_page = nullptr;
  m_button = nullptr;
  m_panel = nullptr;
  // Text typed but not yet submitted is discarded here, so OnKillActive has to run before the
  // selection changes if the edit is to be kept.
  m_edited = false;
  m_elementType = 0;
  CDataElement* element = nullptr;
  m_owner.GetSelection(m_device, m_page, element);
  // With nothing selected the element type stays 0: the page is blank and the submit methods send
  // nothing.
  if (!m_device && !m_page) {
    Refresh();
    return;
  }
  if (m_page && element) {
    m_elementType = element->GetElementType();
    if (m_elementType == ELEMENT_BUTTON) {
      m_button = static_cast<CButtonElement*>(element);
      // The label of a button is locked by its page type, by its system object or by the stored
      // gid; one of the three is enough.
      if (IsFixedPageType(m_page->GetPageType()) || IsFirmKeyObject(m_button->GetSystemObject()) ||
          (m_button->GetStoredGid().gid >= GID_FIRMKEY1 &&
           m_button->GetStoredGid().gid <= GID_FIRMKEY4))
        m_editingEnabled = false;
    } else if (m_elementType == ELEMENT_PANEL) {
      m_panel = static_cast<CPanelElement*>(element);
      if (IsFixedPageType(m_page->GetPageType())) m_editingEnabled = false;
    } else {
      // An element that is neither button nor panel is treated as no object: the label is empty
      // and cannot be submitted.
      m_elementType = 0;
    }
    // Button and panel commands take the page, not the device. Dropping the device also keeps
    // ShowsObject and LoadLabel from taking it for the shown object.
    m_device = nullptr;
  } else if (m_page) {
    m_elementType = ELEMENT_PAGE;
  } else {
    m_elementType = ELEMENT_DEVICE;
    if (m_device->GetDeviceType() == DEVICETYPE_HOME) m_editingEnabled = false;
  }
  TakeDocument();
  m_charSet = 0;
  LoadLabel();
  if (m_button) {
    m_alignment = m_button->GetTextAlignment();
    m_font = m_button->GetFont();
  } else if (m_panel) {
    m_alignment = m_panel->GetTextAlignment();
    m_font = m_panel->GetFont();
  } else {
    m_alignment = tagTextAlignment{};
  }
  Refresh();
}

// The tests run from the innermost object outwards, because m_page is also set while a button or
// panel is shown, and m_device may be set while a page is shown. With no object the text becomes
// empty.
void CLabelPropPage::LoadLabel() {
  std::string bytes;
  if (m_button)
    bytes = m_button->GetLabel();
  else if (m_panel)
    bytes = m_panel->GetLabel();
  else if (m_elementType == ELEMENT_PAGE && m_page)
    bytes = m_page->GetLabel();
  else if (m_elementType == ELEMENT_DEVICE && m_device)
    bytes = m_device->GetLabel();
  m_text = ModelToEdit(bytes);
}

// Matches the shown object and also its holder as far as this page keeps it: the device for a
// page, the page for a button or panel. Null never matches, even though unused pointers are null.
bool CLabelPropPage::ShowsObject(const void* object) const {
  if (!object) return false;
  switch (m_elementType) {
    case ELEMENT_DEVICE:
      return object == m_device;
    case ELEMENT_PAGE:
      return object == m_device || object == m_page;
    case ELEMENT_BUTTON:
      return object == m_page || object == m_button;
    case ELEMENT_PANEL:
      return object == m_page || object == m_panel;
    default:
      return false;
  }
}

std::vector<std::pair<std::string, int>> CLabelPropPage::GetFontSizes() const {
  std::vector<std::pair<std::string, int>> sizes;
  if (!m_document) return sizes;
  for (int i = 0; i < m_document->GetFontSizeCount(); ++i) {
    int size = m_document->GetFontSizeAt(i);
    sizes.emplace_back(size == 0 ? std::string("Default") : std::to_string(size), size);
  }
  return sizes;
}

// The result is -1 when the element's size is missing from the document's list, and also when
// there is no document.
int CLabelPropPage::GetFontSizeIndex() const {
  std::vector<std::pair<std::string, int>> sizes = GetFontSizes();
  for (std::size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i].second == m_font.size) return static_cast<int>(i);
  return -1;
}

void CLabelPropPage::SetEditText(const std::string& utf8) {
  // Equal text is ignored only while nothing has been edited, so putting the loaded label into the
  // control does not mark it as changed.
  if (utf8 == m_text && !m_edited) return;
  m_text = utf8;
  m_edited = true;
  // The preview shows what can be held; the submit refuses the rest.
  codepage::Encoded shown = codepage::FromUtf8(m_text, '?');
  // EditToModel cannot be used here, since it gives nothing at all when one character does not
  // fit. This loop applies the same CR rule to the text with '?' in place of such characters.
  std::string bytes;
  for (std::size_t i = 0; i < shown.bytes.size(); ++i) {
    if (shown.bytes[i] == '\n' && (i == 0 || shown.bytes[i - 1] != '\r')) bytes += '\r';
    bytes += shown.bytes[i];
  }
  m_owner.PreviewLabelText(PreviewText(bytes, m_elementType == ELEMENT_PANEL));
}

bool CLabelPropPage::SubmitLabel() {
  std::optional<std::string> bytes = EditToModel(m_text);
  if (!bytes) {
    m_owner.ShowMessage("The label holds a character that the remote cannot show.");
    return false;
  }
  // The limit applies to the UTF-8 form with the CRs included, not to the code-page bytes. A label
  // of 32767 letters "é", two bytes each, is exactly 65534 and passes; one more is refused.
  if (codepage::ToUtf8(*bytes).size() > MAX_LABEL_UTF8) {
    m_owner.ShowMessage("The label is too long: the remote takes at most 65534 bytes of text.");
    return false;
  }
  const char* method = "CLabelPropPage::SubmitLabel";
  switch (m_elementType) {
    case ELEMENT_DEVICE:
      return Submit(std::make_unique<CDeviceLabelCommand>(m_device, *bytes), "CDeviceLabelCommand",
                    method);
    case ELEMENT_PAGE:
      return Submit(std::make_unique<CPageLabelCommand>(m_page, m_device, *bytes),
                    "CPageLabelCommand", method);
    case ELEMENT_BUTTON:
      return Submit(std::make_unique<CButtonLabelCommand>(m_button, m_page, *bytes),
                    "CButtonLabelCommand", method);
    case ELEMENT_PANEL:
      return Submit(std::make_unique<CPanelLabelCommand>(m_panel, m_page, *bytes),
                    "CPanelLabelCommand", method);
    // Having no object to label counts as success, not as a failed submit.
    default:
      return true;
  }
}

// Sends the whole font. Fields other than the size are those last read from the element, so they
// go back unchanged. A device or page has no font to submit and gives true.
bool CLabelPropPage::SubmitFont() {
  const char* method = "CLabelPropPage::SubmitFont";
  if (m_button)
    return Submit(std::make_unique<CButtonTextFontCommand>(m_button, m_page, m_font),
                  "CButtonTextFontCommand", method);
  if (m_panel)
    return Submit(std::make_unique<CPanelTextFontCommand>(m_panel, m_page, m_font),
                  "CPanelTextFontCommand", method);
  return true;
}

bool CLabelPropPage::SubmitAlignment() {
  const char* method = "CLabelPropPage::SubmitAlignment";
  if (m_button)
    return Submit(std::make_unique<CButtonTextAlignmentCommand>(m_button, m_page, m_alignment),
                  "CButtonTextAlignmentCommand", method);
  if (m_panel)
    return Submit(std::make_unique<CPanelTextAlignmentCommand>(m_panel, m_page, m_alignment),
                  "CPanelTextAlignmentCommand", method);
  return true;
}

void CLabelPropPage::OnKillActive() {
  if (!m_edited) return;
  // Cleared before the submit, so a call that comes back here while the submit runs finds nothing
  // left to send.
  m_edited = false;
  SubmitLabel();
}

bool CLabelPropPage::ChooseFontSize(int index) {
  std::vector<std::pair<std::string, int>> sizes = GetFontSizes();
  if (index < 0 || index >= static_cast<int>(sizes.size())) return false;
  // The typed label goes out first as a command of its own. A refused label does not stop the font
  // change.
  if (m_edited) {
    m_edited = false;
    SubmitLabel();
  }
  m_font.size = sizes[static_cast<std::size_t>(index)].second;
  // The size is also remembered in the registry; a failure there is logged and the font is
  // submitted all the same.
  if (!CEditorRegistry::SetRegistryValue("Last Font Size", static_cast<std::uint32_t>(m_font.size)))
    KP_LOG(4, "CLabelPropPage::OnSelchangeFontsize",
           "Setting registry value failed while saving font size");
  return SubmitFont();
}

// Changes one axis and submits both, the other with the value m_alignment already holds. Values
// outside 0 to 2 are refused before a pending label is touched.
bool CLabelPropPage::ChooseAlignment(bool horizontal, int value) {
  if (value < 0 || value > 2) return false;
  if (m_edited) {
    m_edited = false;
    SubmitLabel();
  }
  if (horizontal)
    m_alignment.horizontal = value;
  else
    m_alignment.vertical = value;
  return SubmitAlignment();
}

// Drops a pending edit instead of submitting it. The element type must be cleared along with the
// pointers, because SubmitLabel switches on it and would otherwise build a command around a null
// object.
void CLabelPropPage::Forget() {
  CPropertyPage::Forget();
  m_edited = false;
  m_device = nullptr;
  m_page = nullptr;
  m_button = nullptr;
  m_panel = nullptr;
  m_elementType = 0;
}

// The result tells whether the hint is one this page handles, not whether something was reloaded:
// a label command for another button still gives true.
bool CLabelPropPage::UpdateFromCommand(CCommand* command) {
  tagCommandFacts f = command->GetFacts();
  // Replaces typed text with the model's label and drops the edited mark. The null test keeps a
  // command without an element from matching when no such object is shown.
  auto refreshLabel = [&](const void* mine) {
    if (mine && f.element == mine) {
      LoadLabel();
      m_edited = false;
      Refresh();
    }
  };
  switch (f.hint) {
    case HINT_BUTTON_LABEL:
      refreshLabel(m_button);
      return true;
    case HINT_PANEL_LABEL:
      refreshLabel(m_panel);
      return true;
    case HINT_PAGE_LABEL:
      // m_page is set for buttons and panels too, so without the type test a page's new label
      // would discard what is being typed for its button.
      if (m_elementType == ELEMENT_PAGE) refreshLabel(m_page);
      return true;
    case HINT_DEVICE_LABEL:
      if (m_elementType == ELEMENT_DEVICE) refreshLabel(m_device);
      return true;
    case HINT_BUTTON_MOVED:
      // Later commands are built with m_page, so it has to follow the button: to the target page
      // when the move is done, back to the source page when it is undone.
      if (m_button && f.element == m_button) m_page = f.undone ? f.page : f.targetPage;
      return true;
    case HINT_PANEL_MOVED:
      if (m_panel && f.element == m_panel) m_page = f.undone ? f.page : f.targetPage;
      return true;
    case HINT_PAGE_MOVED:
      // The same for a moved page, whose label command takes the device.
      if (m_elementType == ELEMENT_PAGE && f.element == m_page)
        m_device = f.undone ? f.oldDevice : f.newDevice;
      return true;
    case HINT_BUTTON_TEXT_ALIGNMENT:
      if (m_button && f.element == m_button) {
        // Rereads the alignment alone, so a label still being typed survives the change.
        m_alignment = m_button->GetTextAlignment();
        Refresh();
      }
      return true;
    case HINT_PANEL_TEXT_ALIGNMENT:
      if (m_panel && f.element == m_panel) {
        m_alignment = m_panel->GetTextAlignment();
        Refresh();
      }
      return true;
    case HINT_BUTTON_TEXT_FONT:
      if (m_button && f.element == m_button) {
        m_font = m_button->GetFont();
        Refresh();
      }
      return true;
    case HINT_PANEL_TEXT_FONT:
      if (m_panel && f.element == m_panel) {
        m_font = m_panel->GetFont();
        Refresh();
      }
      return true;
    default:
      return false;
  }
}
