/*
 * Keeps the widgets of the shown pages in one list whose index is the slot number, while each
 * widget carries its own position as an origin. Closing or moving a page therefore changes two
 * things that must agree: the origins are handed along first, then the list entries shift. The
 * current and the highlighted page are plain indexes into that list, with -1 for none, and need
 * adjusting when entries move. The view supplies slot positions and does the scrolling, repainting
 * and status bar work.
 */
#include "PageSet.h"

#include "CanvasPoints.h"
#include "PageView.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "services/SelectionKinds.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetFactory.h"

CPageSet::CPageSet(CPageView& view) : m_view(view) {}
CPageSet::~CPageSet() = default;

// Returns null for an index outside the list, -1 included, so callers can pass the current or
// highlighted index without checking it first.
CPageWidget* CPageSet::GetPageWidget(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)].get();
}

int CPageSet::FindPageIndex(CPageElement* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i)->GetPage() == page) return i;
  return -1;
}

void CPageSet::SelectPage(int index, bool scroll) {
  if (scroll) m_view.ScrollToPage(index);
  CPageWidget* old = GetPageWidget(m_currentPage);
  // An index outside the list becomes -1, which leaves no page selected. The old widget was
  // fetched above because this line overwrites its index.
  m_currentPage = (index >= 0 && index < GetPageCount()) ? index : -1;
  CPageWidget* now = GetPageWidget(m_currentPage);
  if (old && old != now) old->SetSelected(false);
  if (now) now->SetSelected(true);
}

void CPageSet::SetHighlightedPage(int index) {
  if (index == m_highlightedPage) return;
  if (CPageWidget* old = GetPageWidget(m_highlightedPage)) old->SetDropHighlight(false);
  m_highlightedPage = index;
  if (CPageWidget* now = GetPageWidget(m_highlightedPage)) now->SetDropHighlight(true);
}

// True means the page is on show afterwards, whether it was already there or has just been added.
// A page that the given device does not hold is refused.
bool CPageSet::ShowPage(CPageElement* page, CDeviceElement* device) {
  if (!page || !device || device->GetPageIndex(page, false) < 0) return false;
  const int existing = FindPageIndex(page);
  if (existing >= 0) {
    SelectPage(existing, true);
    GetPageWidget(existing)->SetSelectionInactive(true);
    m_view.Repaint();
    return true;
  }
  std::unique_ptr<CPageWidget> widget =
      CWidgetFactory::GetInstance()->CreatePageWidget(device, page, &m_view);
  if (!widget) return false;
  // The origin is set before the widget joins the list, because the next slot is computed from the
  // page count. With two pages shown the new one gets slot 2; after the push_back it would get
  // slot 3 and leave a gap.
  widget->SetOrigin(ToPos(m_view.GetNextSlotPosition()));
  widget->SetSystemBackground(m_view.GetSystemBackground());
  m_pages.push_back(std::move(widget));
  m_view.UpdateScrollSizes();
  m_pages.back()->Invalidate();
  SelectPage(GetPageCount() - 1, true);
  // The page is selected but its selection is drawn inactive until OnActivateView turns the canvas
  // active.
  m_pages.back()->SetSelectionInactive(true);
  m_view.Repaint();
  return true;
}

void CPageSet::ClosePage(int index, bool refresh) {
  if (index < 0 || index >= GetPageCount()) return;
  CPageWidget* current = GetPageWidget(m_currentPage);
  // Every page after the closed one takes its predecessor's place, from the
  // end backwards.
  for (int i = GetPageCount() - 1; i > index; --i) {
    // Going backwards, each page reads its predecessor's origin before that one changes. Closing
    // page 1 of four gives page 3 the origin of page 2, then page 2 the origin of page 1.
    // Forwards, both would end up on the closed page's origin.
    CPageWidget* w = GetPageWidget(i);
    w->SetOrigin(GetPageWidget(i - 1)->GetOrigin());
    w->Invalidate();
  }
  CPageWidget* closed = GetPageWidget(index);
  closed->Invalidate();
  // The drop handling hears of the closing while the index still refers to the closed widget.
  m_view.GetDrop().OnPageClosed(index);
  if (current == closed) current = nullptr;
  if (m_highlightedPage == index)
    m_highlightedPage = -1;
  else if (m_highlightedPage > index)
    --m_highlightedPage;
  m_pages.erase(m_pages.begin() + index);
  // The current page is found again by its pointer, since its index may have shifted: current 3
  // becomes 2 when page 1 closes. If the current page itself was closed, the pointer is null,
  // nothing matches and no neighbour is selected in its place.
  m_currentPage = -1;
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i) == current) m_currentPage = i;
  if (refresh) {
    m_view.UpdateScrollSizes();
    m_view.Repaint();
    if (m_currentPage < 0) {
      m_view.ShowPositionInStatusBar(0, 0, 0, 0, true);
      m_view.ShowTextInStatusBar("");
    }
  }
}

void CPageSet::CloseAllPages() {
  m_view.GetDrop().Reset();
  m_pages.clear();
  m_currentPage = m_highlightedPage = -1;
  m_view.GetMouse().Reset();
  m_view.UpdateScrollSizes();
  m_view.Repaint(true);
  m_view.UpdateProperties();
}

// Makes no call to the view, because the view's destructor uses it.
void CPageSet::Clear() {
  m_pages.clear();
  m_currentPage = m_highlightedPage = -1;
}

void CPageSet::ClosePageOfElement(CPageElement* page, bool update) {
  const int index = FindPageIndex(page);
  if (index >= 0) ClosePage(index, update);
  // The properties are updated even when the page was not on show.
  if (update) m_view.UpdateProperties();
}

bool CPageSet::ClosePagesWhere(const std::function<bool(CPageWidget*)>& closes) {
  bool closed = false;
  for (int i = 0; i < GetPageCount();) {
    if (closes(GetPageWidget(i))) {
      // The index stays put after a close, because the next page has just moved into it. Closing
      // without refresh leaves one scroll update and one repaint for the whole sweep.
      ClosePage(i, false);
      closed = true;
    } else {
      ++i;
    }
  }
  if (closed) {
    m_view.UpdateScrollSizes();
    m_view.Repaint();
  }
  return closed;
}

void CPageSet::MoveCurrentPageTo(int slot) {
  const int target = canvas::GetPageMoveTarget(m_currentPage, slot, GetPageCount());
  if (target < 0) return;
  const int from = m_currentPage;
  // Saved before the loops, which overwrite the target's origin. Moving page 0 to 2 among A, B, C
  // gives C the origin of B, B that of A, and A this saved one.
  const tagPosition targetOrigin = GetPageWidget(target)->GetOrigin();
  if (target > from) {
    for (int i = target; i > from; --i) {
      GetPageWidget(i)->SetOrigin(GetPageWidget(i - 1)->GetOrigin());
      GetPageWidget(i)->Invalidate();
    }
  } else {
    for (int i = target; i < from; ++i) {
      GetPageWidget(i)->SetOrigin(GetPageWidget(i + 1)->GetOrigin());
      GetPageWidget(i)->Invalidate();
    }
  }
  std::unique_ptr<CPageWidget> moved = std::move(m_pages[static_cast<std::size_t>(from)]);
  moved->SetOrigin(targetOrigin);
  moved->Invalidate();
  m_pages.erase(m_pages.begin() + from);
  // The target counts positions in the list after the erase: with A taken out, B and C remain, and
  // inserting at 2 gives B, C, A.
  m_pages.insert(m_pages.begin() + target, std::move(moved));
  m_currentPage = target;
  m_view.Repaint();
}

// The properties window reads the selected widget's type as the canvas's
// selection kind.
static_assert(+CANVASKIND_PAGE == +WIDGET_PAGE && +CANVASKIND_BUTTON == +WIDGET_BUTTON &&
              +CANVASKIND_PANEL == +WIDGET_PANEL &&
              +CANVASKIND_STATUSFIELD == +WIDGET_STATUSFIELD &&
              +CANVASKIND_GROUP == +WIDGET_GROUP && +CANVASKIND_MULSEL == +WIDGET_MULSEL);

int CPageSet::GetSelectedWidgetType() const {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return CANVASKIND_NONE;
  CWidget* selected = page->GetSelectedWidget();
  return selected ? selected->GetWidgetType() : CANVASKIND_PAGE;
}

void CPageSet::GetSelection(CDeviceElement*& device, CPageElement*& page,
                            CDataElement*& item) const {
  device = nullptr;
  page = nullptr;
  item = nullptr;
  CPageWidget* current = GetCurrentPageWidget();
  if (!current) return;
  device = current->GetDevice();
  page = current->GetPage();
  if (CWidget* selected = current->GetSelectedWidget()) {
    const int type = selected->GetWidgetType();
    // Relies on the widget types from button to group being consecutive values. For a type outside
    // that range the item stays null while device and page are still filled in.
    if (type >= WIDGET_BUTTON && type <= WIDGET_GROUP) item = selected->GetElement();
  }
}

void CPageSet::SetLabelText(CDataElement* element, const std::string& text) {
  if (!element) return;
  for (auto& page : m_pages) {
    if (element->GetElementType() == ELEMENT_PAGE) {
      if (page->GetPage() == element) page->SetLabelText(text);
    } else if (CWidget* w = page->FindWidget(element)) {
      // An item's text must not replace a page's title, so a search that returns the page widget
      // itself is passed over.
      if (w != page.get()) w->SetLabelText(text);
    }
  }
  m_view.Repaint();
}

void CPageSet::SetSystemBackground(CImageSource* background, bool invalidateFrames) {
  for (auto& page : m_pages) {
    page->SetSystemBackground(background);
    if (invalidateFrames) page->InvalidateFrame();
  }
}
