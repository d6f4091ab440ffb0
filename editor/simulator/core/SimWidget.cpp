/*
 * Gives buttons, panels and status fields their simulated form: images and labels built from the
 * element's properties, and a rectangle in view pixels. Each constructor creates its images first
 * and then calls Layout, which reads the base size from m_image. Presses and text changes only
 * alter the widget's state; at most they ask the window to repaint the widget's rectangle.
 * MakeSimWidget picks the class from the element's type.
 */
#include "SimWidget.h"

#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PanelElement.h"

namespace {
// A status field shows its first picture, a battery field its last (full).
CImageSource* StatusFieldPicture(CStatusFieldElement* field) {
  const int count = field->GetImageSourceCount();
  if (count <= 0) return nullptr;
  // With five pictures a battery field takes index 4, any other field index 0. The check above
  // keeps count - 1 from going negative.
  return field->GetImageSourceAt(field->GetGid().gid == GID_STATUS_BATTERY ? count - 1 : 0);
}

std::unique_ptr<CWidgetImage> MakeImage(CImageSource* picture, const tagColor& fill,
                                        const tagDimension& size, const tagTransparency& t,
                                        const tagPosition& origin) {
  auto image = std::make_unique<CWidgetImage>(picture, fill);
  image->SetSize(size);
  image->SetTransparency(t);
  image->SetOrigin(origin);
  return image;
}
}  // namespace

CSimWidget::CSimWidget(CItemElement* element, float scaleX, float scaleY)
    : m_element(element), m_scaleX(scaleX), m_scaleY(scaleY) {}

CSimWidget::~CSimWidget() = default;

// Relies on the five firm-key system objects having consecutive values: a new value placed between
// them would count as a firm key too.
bool CSimWidget::IsFirmKey() const {
  const int o = GetSystemObject();
  return o >= SYSTEM_OBJECT_FIRMKEY1 && o <= SYSTEM_OBJECT_FIRMKEY5;
}

tagPosition CSimWidget::GetElementPos() const { return m_element->GetItemPosition(); }

// Needs m_image, so it can be used only after the derived constructor has made it.
tagDimension CSimWidget::GetElementSize() const { return m_image->GetScaledSize(1.0f); }

void CSimWidget::Layout() {
  const tagPosition pos = m_element->GetItemPosition();
  const tagDimension base = m_image->GetBaseSize();
  // Each call takes a single scale, so the size is worked out once per axis: the width is kept
  // from the first result and the height from the second.
  const tagDimension w = ScaleWidgetSize(base, pos, m_scaleX);
  const tagDimension h = ScaleWidgetSize(base, pos, m_scaleY);
  m_rect = {ScaleTrunc(pos.x, m_scaleX), ScaleTrunc(pos.y, m_scaleY), w.width, h.height};
  m_image->SetZoomFactor(1.0f);
}

// The repaint target may be null; the widget's state then changes without a redraw.
void CSimWidget::Repaint(ISimRepaint* repaint) const {
  // One pixel more to the right and down: the scaled picture may reach it.
  if (repaint) repaint->RepaintRect({m_rect.x, m_rect.y, m_rect.width + 1, m_rect.height + 1});
}

// ---------------------------------------------------------------- button

CSimButtonWidget::CSimButtonWidget(CButtonElement* b, float scaleX, float scaleY)
    : CSimWidget(b, scaleX, scaleY) {
  const tagDimension size = b->GetDimension();
  const tagPosition pos = b->GetPosition();
  CImageSource* released = b->GetImageSource();
  // Without a pressed picture the released one shows in both states.
  CImageSource* pressed = b->GetImagePressedSource() ? b->GetImagePressedSource() : released;
  // Both images share size, transparency and origin and differ only in picture and fill, so the
  // rectangle that Layout takes from the released one serves both states.
  m_image = MakeImage(released, b->GetBackgroundColor(), size, b->GetTransparency(), pos);
  m_pressedImage =
      MakeImage(pressed, b->GetBackgroundColorPressed(), size, b->GetTransparency(), pos);
  m_label = std::make_unique<CWidgetLabel>(this, b->GetLabel(), b->GetTextAlignment(),
                                           b->GetTextColor(), b->GetFont());
  // Same text, alignment and font as the released label; only the colour differs.
  m_pressedLabel = std::make_unique<CWidgetLabel>(this, b->GetLabel(), b->GetTextAlignment(),
                                                  b->GetTextColorPressed(), b->GetFont());
  Layout();
}

int CSimButtonWidget::GetSystemObject() const {
  // The cast holds because the constructor accepts nothing but a CButtonElement.
  return static_cast<CButtonElement*>(m_element)->GetSystemObject();
}

// The returned element is what CSimScreen::ListForElement later turns into an action list; null
// lets the page go on to the widgets underneath.
CDataElement* CSimButtonWidget::Press(int x, int y, ISimRepaint* repaint) {
  if (!HitTest(x, y)) return nullptr;
  SetPressed(true, repaint);
  return m_element;
}

void CSimButtonWidget::Release(ISimRepaint* repaint) { SetPressed(false, repaint); }

// CSimPage also calls this directly for hard keys, where there is no click position to test. The
// flag is set before the repaint is asked for, so that a window painting at once sees the new
// state.
void CSimButtonWidget::SetPressed(bool pressed, ISimRepaint* repaint) {
  m_pressed = pressed;
  Repaint(repaint);
}

// Both labels have to change together, or the text would switch back when the button is pressed.
void CSimButtonWidget::SetText(const std::string& text) {
  m_label->SetText(text);
  m_pressedLabel->SetText(text);
}

// ---------------------------------------------------------------- panel

CSimPanelWidget::CSimPanelWidget(CPanelElement* p, float scaleX, float scaleY)
    : CSimWidget(p, scaleX, scaleY) {
  // A single image and label are enough, as a panel has no second set of pressed colours or
  // pictures here.
  m_image = MakeImage(p->GetImageSource(), p->GetBackgroundColor(), p->GetDimension(),
                      p->GetTransparency(), p->GetPosition());
  m_label = std::make_unique<CWidgetLabel>(this, p->GetLabel(), p->GetTextAlignment(),
                                           p->GetTextColor(), p->GetFont());
  Layout();
}

void CSimPanelWidget::SetText(const std::string& text) { m_label->SetText(text); }

// ---------------------------------------------------------------- status field

CSimStatusFieldWidget::CSimStatusFieldWidget(CStatusFieldElement* s, float scaleX, float scaleY)
    : CSimWidget(s, scaleX, scaleY) {
  m_image = MakeImage(StatusFieldPicture(s), s->GetBackgroundColor(), s->GetDimension(),
                      s->GetTransparency(), s->GetPosition());
  // The default format text stands until SetText replaces it, as CSimScreen does for the page
  // number and the activity name.
  m_label = std::make_unique<CWidgetLabel>(this, s->GetDefaultFormatText(), s->GetTextAlignment(),
                                           s->GetTextColor(), s->GetFont());
  Layout();
}

int CSimStatusFieldWidget::GetSystemObject() const {
  return static_cast<CStatusFieldElement*>(m_element)->GetSystemObject();
}

// A hit returns the element although ListForElement finds a list only for buttons. The field
// therefore takes the click, and nothing beneath it or on the system layer gets it.
CDataElement* CSimStatusFieldWidget::Press(int x, int y, ISimRepaint* repaint) {
  if (!HitTest(x, y)) return nullptr;
  Repaint(repaint);  // a status field has no pressed look
  return m_element;
}

void CSimStatusFieldWidget::Release(ISimRepaint* repaint) { Repaint(repaint); }

void CSimStatusFieldWidget::SetText(const std::string& text) { m_label->SetText(text); }

// Other item types give null, which CSimPage::Add skips. Groups don't get this far, since Add
// unpacks them into their members first.
std::unique_ptr<CSimWidget> MakeSimWidget(CItemElement* item, float scaleX, float scaleY) {
  if (auto* b = dynamic_cast<CButtonElement*>(item))
    return std::make_unique<CSimButtonWidget>(b, scaleX, scaleY);
  if (auto* p = dynamic_cast<CPanelElement*>(item))
    return std::make_unique<CSimPanelWidget>(p, scaleX, scaleY);
  if (auto* s = dynamic_cast<CStatusFieldElement*>(item))
    return std::make_unique<CSimStatusFieldWidget>(s, scaleX, scaleY);
  return nullptr;
}
