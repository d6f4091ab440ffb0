/*
 * Flattens a page into a list of widgets and tracks two of them: the one pressed and the one whose
 * list is playing. BeginRun copies the pressed widget to the running one. For a widget other than
 * a firm key, Release and EndRun then share the work: whichever comes last takes the pressed look
 * away. The raw pointers stay valid because the list, filled only by the constructor, owns the
 * widgets.
 */
#include "SimPage.h"

#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PageElement.h"

int FirmKeySystemObject(int hardKey) {
  switch (hardKey) {
    case HK_FIRM1: return SYSTEM_OBJECT_FIRMKEY1;
    case HK_FIRM2: return SYSTEM_OBJECT_FIRMKEY2;
    case HK_FIRM3: return SYSTEM_OBJECT_FIRMKEY3;
    case HK_FIRM4: return SYSTEM_OBJECT_FIRMKEY4;
    case HK_FIRM5: return SYSTEM_OBJECT_FIRMKEY5;
    // Zero stands for no firm key, and both firm-key methods below return on it.
    default: return 0;
  }
}

int FirmKeyHardKey(int systemObject) {
  switch (systemObject) {
    case SYSTEM_OBJECT_FIRMKEY1: return HK_FIRM1;
    case SYSTEM_OBJECT_FIRMKEY2: return HK_FIRM2;
    case SYSTEM_OBJECT_FIRMKEY3: return HK_FIRM3;
    case SYSTEM_OBJECT_FIRMKEY4: return HK_FIRM4;
    case SYSTEM_OBJECT_FIRMKEY5: return HK_FIRM5;
    default: return HK_INVALID;
  }
}

CSimPage::CSimPage(CPageElement* page, float scaleX, float scaleY, ISimRepaint* repaint)
    : m_page(page), m_scaleX(scaleX), m_scaleY(scaleY), m_repaint(repaint) {
  if (!page) return;
  for (int i = 0; i < page->GetItemCount(false); ++i) Add(page->GetItem(i, false));
}

CSimPage::~CSimPage() = default;

void CSimPage::Add(CItemElement* item) {
  if (!item) return;
  if (auto* group = dynamic_cast<CGroupElement*>(item)) {
    AddItems(group);
    return;
  }
  std::unique_ptr<CSimWidget> widget = MakeSimWidget(item, m_scaleX, m_scaleY);
  if (!widget) return;
  // Taken before the move below, which hands over ownership but leaves the widget at the same
  // address.
  if (widget->GetSystemObject() != SYSTEM_OBJECT_NONE) m_systemWidgets.push_back(widget.get());
  m_widgets.push_back(std::move(widget));
}

void CSimPage::AddItems(CGroupElement* group) {
  for (int i = 0; i < group->GetItemCount(false); ++i) Add(group->GetItem(i, false));
}

CDataElement* CSimPage::Press(int x, int y) {
  for (auto it = m_widgets.rbegin(); it != m_widgets.rend(); ++it) {
    CSimWidget* w = it->get();
    // A hit on the playing widget gives no element, so its list isn't dispatched again. It still
    // becomes the pressed one, so EndRun leaves its look alone until Release.
    if (w == m_running && !w->IsFirmKey()) {
      if (w->HitTest(x, y)) {
        m_pressed = w;
        return nullptr;
      }
      continue;
    }
    if (CDataElement* element = w->Press(x, y, m_repaint)) {
      m_pressed = w;
      return element;
    }
  }
  return nullptr;
}

void CSimPage::Release() {
  if (m_pressed && (m_pressed != m_running || m_pressed->IsFirmKey())) m_pressed->Release(m_repaint);
  m_pressed = nullptr;
}

void CSimPage::PressFirmKeys(int hardKey) {
  const int object = FirmKeySystemObject(hardKey);
  if (!object) return;
  for (CSimWidget* w : m_systemWidgets) {
    // The loop goes on after a match: several buttons may stand for the same key, and the last one
    // found becomes the pressed widget.
    if (w->GetKind() != CSimWidget::SIM_BUTTON || w->GetSystemObject() != object) continue;
    static_cast<CSimButtonWidget*>(w)->SetPressed(true, m_repaint);
    m_pressed = w;
  }
}

void CSimPage::ReleaseFirmKeys(int hardKey) {
  const int object = FirmKeySystemObject(hardKey);
  if (!object) return;
  for (CSimWidget* w : m_systemWidgets) {
    if (w->GetKind() != CSimWidget::SIM_BUTTON || w->GetSystemObject() != object) continue;
    static_cast<CSimButtonWidget*>(w)->SetPressed(false, m_repaint);
  }
  m_pressed = nullptr;
}

void CSimPage::BeginRun() { m_running = m_pressed; }

void CSimPage::EndRun() {
  // A widget still held down is left to Release, which no longer skips it once m_running is null.
  if (m_running && m_running != m_pressed) m_running->Release(m_repaint);
  m_running = nullptr;
}

CSimWidget* CSimPage::FindWidget(const CDataElement* element) const {
  for (const auto& w : m_widgets)
    if (w->GetElement() == element) return w.get();
  return nullptr;
}
