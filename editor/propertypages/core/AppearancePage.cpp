/*
 * Shows and changes the image, transparency and colors of either a selected button or a selected
 * panel; a constructor flag fixes which kind the page accepts, so at most one of the two pointers
 * is set. Getters read the model directly, and only the transparency choice is cached for display.
 * User choices are compared with the current state and then submitted as commands for the selected
 * kind. The view is refreshed after each submission, successful or not, so it falls back to the
 * model's values when a command is refused.
 */
#include "AppearancePage.h"

#include "LabelPage.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/PanelCommands.h"

CAppearancePropPage::CAppearancePropPage(IPageOwner& owner, bool panels)
    : CPropertyPage(owner, PAGEKIND_APPEARANCE, "Appearance"), m_panels(panels) {}

// Only a carriage return followed by a line feed ends the first line: "Power\r\nOff" gives
// "Power", while a lone line feed is kept.
std::string CAppearancePropPage::GetPreviewText(const std::string& label) {
  std::size_t at = label.find("\r\n");
  return at == std::string::npos ? label : label.substr(0, at);
}

// An empty result means the size is accepted. By the limits in the message, 10000 by 8000 passes
// the side check but fails on its 80000000 pixels. The message spells the limits out as digits, so
// it must change together with the constants.
std::string CAppearancePropPage::CheckImageSize(int width, int height) {
  if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
      static_cast<long long>(width) * height > MAX_IMAGE_PIXELS)
    return "The image is too large: the remote takes at most 16384 pixels per side and "
           "67108864 pixels in all.";
  return {};
}

void CAppearancePropPage::UpdateFromSelection() {
  CDeviceElement* device = nullptr;
  CDataElement* element = nullptr;
  // Both are cleared before the type test, so an element of the kind this page does not handle
  // leaves the page without a target.
  m_button = nullptr;
  m_panel = nullptr;
  m_owner.GetSelection(device, m_page, element);
  if (m_page && element) {
    if (m_panels && element->GetElementType() == ELEMENT_PANEL)
      m_panel = static_cast<CPanelElement*>(element);
    if (!m_panels && element->GetElementType() == ELEMENT_BUTTON)
      m_button = static_cast<CButtonElement*>(element);
    if (m_button || m_panel) TakeDocument();
  }
  ShowTransparency();
  Refresh();
}

// A kind outside the displayable range selects no radio button, and m_shown then keeps the last
// displayable value. The two can therefore disagree, which ChooseTransparency takes into account.
void CAppearancePropPage::ShowTransparency() {
  tagTransparency t = GetTransparency();
  if (t.kind >= TRANSPARENCY_NONE && t.kind <= TRANSPARENCY_INDEX) {
    m_shown = t;
    m_radio = t.kind;
  } else {
    m_radio = -1;
  }
}

bool CAppearancePropPage::ShowsObject(const void* object) const {
  return object && (object == m_page || object == m_button || object == m_panel);
}

CImageSource* CAppearancePropPage::GetImage(bool pressed) const {
  if (m_button) return pressed ? m_button->GetImagePressedSource() : m_button->GetImageSource();
  // A panel has no pressed image, so asking for one gives null, as does a page without a target.
  if (m_panel && !pressed) return m_panel->GetImageSource();
  return nullptr;
}

tagTransparency CAppearancePropPage::GetTransparency() const {
  if (m_button) return m_button->GetTransparency();
  if (m_panel) return m_panel->GetTransparency();
  return {};
}

bool CAppearancePropPage::HasAnyImage() const { return GetImage(false) || GetImage(true); }

tagColor CAppearancePropPage::GetColor(bool text, bool pressed) const {
  if (m_button) {
    if (pressed)
      return text ? m_button->GetTextColorPressed() : m_button->GetBackgroundColorPressed();
    return text ? m_button->GetTextColor() : m_button->GetBackgroundColor();
  }
  // The pressed flag has no effect for a panel, which has one text and one background color.
  if (m_panel) return text ? m_panel->GetTextColor() : m_panel->GetBackgroundColor();
  return {};
}

bool CAppearancePropPage::IsNoFill() const { return m_panel && m_panel->IsNoFill(); }

std::string CAppearancePropPage::GetSampleText() const {
  std::string label = m_button ? m_button->GetLabel() : m_panel ? m_panel->GetLabel() : "";
  // The label is cut while still in model bytes, and only its first line is converted for display.
  return CLabelPropPage::ModelToEdit(GetPreviewText(label));
}

bool CAppearancePropPage::ChooseTransparency(int radio) {
  if (radio < TRANSPARENCY_NONE || radio > TRANSPARENCY_UPPERLEFT) return false;
  // Both must match before the choice is dropped. With no radio button selected, m_shown may hold
  // an old kind, and choosing that same kind must still reach the model.
  if (m_shown.kind == radio && m_radio == radio) return false;
  tagTransparency t;
  t.kind = radio;
  return SubmitTransparency(t);
}

bool CAppearancePropPage::ChooseColor(const tagColor& color, bool text, bool pressed) {
  tagColor c = color;
  // Chosen colors are always submitted opaque.
  c.alpha = 255;
  if (m_button) {
    if (c == GetColor(text, pressed)) return false;
    return SubmitColor(c, text, pressed, false);
  }
  if (m_panel) {
    tagColor current = GetColor(text, false);
    // The panel's own alpha is overridden before comparing, so a difference in alpha alone does
    // not count as a change.
    current.alpha = 255;
    if (c == current) return false;
    // The current no-fill state is sent along because the panel command sets color and fill
    // together; picking a color leaves the fill setting as it was.
    return SubmitColor(c, text, false, IsNoFill());
  }
  return false;
}

bool CAppearancePropPage::ChooseNoFill(bool noFill) {
  if (!m_panel || noFill == m_panel->IsNoFill()) return false;
  // The fill switch travels in the color command, so the present background is sent back with it,
  // made opaque.
  tagColor back = m_panel->GetBackgroundColor();
  back.alpha = 255;
  return SubmitColor(back, false, false, noFill);
}

bool CAppearancePropPage::SubmitTransparency(const tagTransparency& transparency) {
  const char* method = "CAppearancePropPage::SubmitTransparency";
  bool done = false;
  if (m_button)
    done = Submit(std::make_unique<CButtonTransparencyCommand>(m_button, m_page, transparency),
                  "CButtonTransparencyCommand", method);
  else if (m_panel)
    done = Submit(std::make_unique<CPanelTransparencyCommand>(m_panel, m_page, transparency),
                  "CPanelTransparencyCommand", method);
  // Rereads the model even after a refused command, which puts the radio button back on the
  // transparency really in force.
  ShowTransparency();
  Refresh();
  return done;
}

// Each kind uses only part of the arguments: pressed goes to the button command and noFill to the
// panel command.
bool CAppearancePropPage::SubmitColor(const tagColor& color, bool text, bool pressed, bool noFill) {
  const char* method = "CAppearancePropPage::SubmitColor";
  bool done = false;
  if (m_button)
    done = Submit(std::make_unique<CButtonTextColorCommand>(m_button, m_page, color, text, pressed),
                  "CButtonTextColorCommand", method);
  else if (m_panel)
    done = Submit(std::make_unique<CPanelTextColorCommand>(m_panel, m_page, color, text, noFill),
                  "CPanelTextColorCommand", method);
  Refresh();
  return done;
}

bool CAppearancePropPage::SetImage(CImageSource* image, bool pressed) {
  const char* method = "CAppearancePropPage::SetImage";
  bool done = false;
  if (m_button)
    done = Submit(std::make_unique<CButtonImageCommand>(m_button, m_page, image, pressed, false),
                  "CButtonImageCommand", method);
  else if (m_panel && !pressed)
    done = Submit(std::make_unique<CPanelImageCommand>(m_panel, m_page, image),
                  "CPanelImageCommand", method);
  ShowTransparency();
  Refresh();
  return done;
}

bool CAppearancePropPage::ImportBitmapFromFile(const std::filesystem::path& path, bool pressed) {
  if (!m_button && !m_panel) return false;
  // This image lives only until the function returns, so nothing may hold on to the pointer passed
  // to SetImage after that.
  CImageSource source;
  if (!source.LoadFromFile(path)) {
    const std::string& why = source.GetLoadError();
    m_owner.ShowMessage("The image file could not be read:\n" + path.string() +
                        (why.empty() ? std::string() : "\n\n" + why));
    KP_LOG(4, "CAppearancePropPage::ImportBitmapFromFile",
           why.empty() ? path.string() : path.string() + ": " + why);
    return false;
  }
  // The size is known only once the file has loaded, so this check follows the load and precedes
  // any command.
  std::string refused = CheckImageSize(source.GetWidth(), source.GetHeight());
  if (!refused.empty()) {
    m_owner.ShowMessage(refused);
    KP_LOG(4, "CAppearancePropPage::ImportBitmapFromFile", path.string());
    return false;
  }
  return SetImage(&source, pressed);
}

bool CAppearancePropPage::ImportBitmapFromGallery(CImageSource* image, bool pressed) {
  // A null or invalid gallery image is dropped without a message; only an oversized one is
  // reported to the user.
  if (!image || !image->IsValid()) return false;
  std::string refused = CheckImageSize(image->GetWidth(), image->GetHeight());
  if (!refused.empty()) {
    m_owner.ShowMessage(refused);
    return false;
  }
  return SetImage(image, pressed);
}

bool CAppearancePropPage::UpdateFromCommand(CCommand* command) {
  tagCommandFacts f = command->GetFacts();
  // Null when nothing is selected, and tested before each comparison so that a command without an
  // element does not match.
  const void* mine = m_panels ? static_cast<const void*>(m_panel) : m_button;
  switch (f.hint) {
    case HINT_BUTTON_APPEARANCE_COPIED:
    case HINT_BUTTON_IMAGE:
    case HINT_BUTTON_LABEL:
    case HINT_BUTTON_TEXT_COLOR:
    case HINT_BUTTON_TRANSPARENCY:
    case HINT_PANEL_APPEARANCE_COPIED:
    case HINT_PANEL_IMAGE:
    case HINT_PANEL_LABEL:
    case HINT_PANEL_TEXT_COLOR:
    case HINT_PANEL_TRANSPARENCY:
      if (mine && f.element == mine) {
        ShowTransparency();
        Refresh();
      }
      // The hint counts as handled even when it concerns another element or the other kind; only
      // the refresh depends on a match.
      return true;
    case HINT_BUTTON_MOVED:
    case HINT_PANEL_MOVED:
      // Later commands pass m_page along, so it has to follow the moved element: after a move from
      // page A to page B it is B, and after the undo it is A again.
      if (mine && f.element == mine) m_page = f.undone ? f.page : f.targetPage;
      return true;
    default:
      return false;
  }
}

// With the pointers cleared, the getters return empty defaults and the submit methods return false
// without building a command.
void CAppearancePropPage::Forget() {
  CPropertyPage::Forget();
  m_page = nullptr;
  m_button = nullptr;
  m_panel = nullptr;
}
