/*
 * Keeps the current page, its widget layer and the system layer in step while presses start action
 * lists and the player asks for page jumps. A press goes to the layers, the element it yields is
 * turned into a list by ListForElement, and Dispatch hands that list to the player. The player
 * answers through OnRunStarted, OnJump and OnRunEnded, which move the running mark and swap the
 * page layer. Setup has to come first, because presses give nothing without the layers and no list
 * plays without the player.
 */
#include "SimScreen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

namespace {
// The device's pages that are not deleted, in order. Read by index so that
// the worker's page queries share no cursor with the window.
std::vector<CPageElement*> CountedPages(CDeviceElement* device) {
  std::vector<CPageElement*> pages;
  if (!device) return pages;
  const int count = device->GetPageCount(true);
  for (int i = 0; i < count; ++i) {
    CPageElement* page = device->GetPage(i, true);
    if (page && !page->IsDeleted()) pages.push_back(page);
  }
  return pages;
}

std::vector<CPageElement*> VisiblePages(CDeviceElement* device) {
  std::vector<CPageElement*> pages = CountedPages(device);
  std::erase_if(pages, [](CPageElement* p) { return p->IsHidden(); });
  return pages;
}

// A device whose pages are all hidden still gives a page; only one without usable pages gives
// null.
CPageElement* FirstVisibleOrFirst(CDeviceElement* device) {
  const std::vector<CPageElement*> visible = VisiblePages(device);
  if (!visible.empty()) return visible.front();
  const std::vector<CPageElement*> all = CountedPages(device);
  return all.empty() ? nullptr : all.front();
}

// The nearest visible page before (step -1) or after (step 1) the page,
// wrapping round the device; null when no other page is visible.
CPageElement* NeighbourPage(CPageElement* page, int step) {
  if (!page) return nullptr;
  const std::vector<CPageElement*> pages = CountedPages(page->GetParentDevice());
  const auto at = std::find(pages.begin(), pages.end(), page);
  // A page that is marked deleted isn't in the list and so has no neighbours.
  if (at == pages.end()) return nullptr;
  const int n = static_cast<int>(pages.size());
  const int start = static_cast<int>(at - pages.begin());
  // Stops before n steps, which would come back to the page itself, so a device with a single page
  // gives null.
  for (int k = 1; k < n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n. With 4 pages,
    // start 0 and step -1, the first try is -1 % 4 = -1, then -1 + 4 = 3, the last page.
    CPageElement* candidate = pages[static_cast<size_t>(((start + step * k) % n + n) % n)];
    if (!candidate->IsHidden()) return candidate;
  }
  return nullptr;
}

CActionListProperty* PlayableList(CKeyElement* key) {
  if (!key || key->IsActiveTaviroScript()) return nullptr;
  return key->PeekActionList();
}
}  // namespace

CPageElement* SimStartPage(CDataManager* model) {
  return model ? FirstVisibleOrFirst(model->GetHomeDevicePtr()) : nullptr;
}

CSimScreen::CSimScreen(CDataManager* model, CPageElement* start, ISimScreenHost& host,
                       ISimPoster& poster)
    : m_model(model), m_current(start ? start : SimStartPage(model)), m_host(host),
      m_poster(poster) {
  m_history.Push(m_current);
}

// The player's worker calls back into this object, so it has to be joined before the members go.
CSimScreen::~CSimScreen() { Abort(); }

void CSimScreen::Abort() {
  if (m_player) m_player->Abort();
}

void CSimScreen::Setup(int clientWidth, int clientHeight) {
  // The factors are 1/640 and 1/480, the inverse of the remote's screen size: a client area of
  // 1280 by 720 gives scales of 2.0 and 1.5. The two axes scale independently, so the aspect ratio
  // may change.
  m_scaleX = static_cast<float>(clientWidth) * 0.0015625f;
  m_scaleY = static_cast<float>(clientHeight) * 0.0020833334f;
  m_systemLayer = std::make_unique<CSimPage>(GetSystemPage(), m_scaleX, m_scaleY, &m_host);
  m_pageLayer = MakeLayer(m_current);
  m_player = std::make_unique<CSimActionPlayer>(*this, m_poster, m_history);
  UpdateSystemObjectTexts();
}

std::shared_ptr<CSimPage> CSimScreen::MakeLayer(CPageElement* page) {
  // Pages shown lately keep their layer, and with it their typeset labels:
  // paging back and forth then costs a repaint, not a new layout.
  for (auto it = m_recentLayers.begin(); it != m_recentLayers.end(); ++it) {
    if ((*it)->GetPage() != page) continue;
    std::shared_ptr<CSimPage> layer = *it;
    // The copy in layer keeps the object alive through the erase, and adding it again at the back
    // marks it as the newest.
    m_recentLayers.erase(it);
    m_recentLayers.push_back(layer);
    // Drops a press left over from when the page was last shown; a widget whose list is still
    // playing keeps its look.
    layer->Release();
    return layer;
  }
  auto layer = std::make_shared<CSimPage>(page, m_scaleX, m_scaleY, &m_host);
  m_recentLayers.push_back(layer);
  // The ninth layer pushes out the oldest. If that one is still playing, m_runningLayer goes on
  // holding it.
  if (m_recentLayers.size() > RECENT_LAYERS) m_recentLayers.erase(m_recentLayers.begin());
  return layer;
}

CDeviceElement* CSimScreen::GetSystemDevice() const {
  return m_model ? m_model->GetSystemDevicePtr() : nullptr;
}

CPageElement* CSimScreen::GetHomePage() {
  return FirstVisibleOrFirst(m_model ? m_model->GetHomeDevicePtr() : nullptr);
}

CPageElement* CSimScreen::GetSystemPage() {
  CDeviceElement* system = GetSystemDevice();
  return system ? system->GetSystemPage() : nullptr;
}

CPageElement* CSimScreen::GetPreviousPage(CPageElement* page) { return NeighbourPage(page, -1); }

CPageElement* CSimScreen::GetNextPage(CPageElement* page) { return NeighbourPage(page, 1); }

CKeyElement* CSimScreen::KeyFor(int hardKey) {
  CDeviceElement* device = m_current ? m_current->GetParentDevice() : nullptr;
  CKeyElement* key = device ? device->FindKey(hardKey) : nullptr;
  // The system device's key replaces the page's key completely: if the system device has none, the
  // result is null and the page's own key is not used.
  if (key && key->IsPunchThrough()) {
    CDeviceElement* system = GetSystemDevice();
    key = system ? system->FindKey(hardKey) : nullptr;
  }
  return key;
}

// A firm-key button is resolved through KeyFor on every call, so the same button on the system
// page plays a different list as the current page's device changes. Buttons for other system
// objects play nothing.
CActionListProperty* CSimScreen::ListForElement(CDataElement* element) {
  auto* button = dynamic_cast<CButtonElement*>(element);
  if (!button) return nullptr;
  const int object = button->GetSystemObject();
  if (object == SYSTEM_OBJECT_NONE)
    return button->IsActiveTaviroScript() ? nullptr : button->PeekActionList();
  const int firm = FirmKeyHardKey(object);
  return firm == HK_INVALID ? nullptr : PlayableList(KeyFor(firm));
}

CDataElement* CSimScreen::Press(int x, int y) {
  if (!m_pageLayer || !m_systemLayer) return nullptr;
  CDataElement* element = m_pageLayer->Press(x, y);
  if (!element) element = m_systemLayer->Press(x, y);
  return element;
}

void CSimScreen::Release() {
  if (m_pageLayer) m_pageLayer->Release();
  if (m_systemLayer) m_systemLayer->Release();
}

// False also when another list is still playing, since Run drops the new one.
bool CSimScreen::Dispatch(CDataElement* element) {
  CActionListProperty* list = ListForElement(element);
  return list && m_player && m_player->Run(list);
}

bool CSimScreen::PressHardKey(int hardKey) {
  // Drawn before the list is looked up, so the button reacts even if the key has nothing to play.
  if (m_systemLayer) m_systemLayer->PressFirmKeys(hardKey);
  CActionListProperty* list = PlayableList(KeyFor(hardKey));
  return list && m_player && m_player->Run(list);
}

void CSimScreen::ReleaseHardKey(int hardKey) {
  if (m_systemLayer) m_systemLayer->ReleaseFirmKeys(hardKey);
}

void CSimScreen::OnJump(CPageElement* page) {
  if (!page || page == m_current) return;
  // Clears the pressed mark on the layer being left, because the later release goes to the new
  // layer. Otherwise EndRun would take the playing widget as still held and leave it drawn
  // pressed.
  if (m_pageLayer && m_pageLayer == m_runningLayer) m_pageLayer->Release();
  // Coming back to the page whose list is playing must reuse that very layer. It may have dropped
  // out of the recent layers, and a newly built one wouldn't know its running widget.
  if (m_runningLayer && m_runningLayer->GetPage() == page)
    m_pageLayer = m_runningLayer;
  else
    m_pageLayer = MakeLayer(page);
  // Set before the texts are updated, as they are read from the current page and its device.
  m_current = page;
  UpdateSystemObjectTexts();
  m_host.RepaintAll();
}

void CSimScreen::OnRunStarted() {
  // Relies on the press having been recorded before the list was started. Only a page layer is
  // remembered as the running one; the system layer stays in place across jumps and needs no extra
  // owner.
  if (m_pageLayer && m_pageLayer->GetPressed()) {
    m_pageLayer->BeginRun();
    m_runningLayer = m_pageLayer;
  } else if (m_systemLayer && m_systemLayer->GetPressed()) {
    m_systemLayer->BeginRun();
  }
}

void CSimScreen::OnRunEnded() {
  if (m_pageLayer) m_pageLayer->EndRun();
  if (m_systemLayer) m_systemLayer->EndRun();
  // Reached when the list jumped to another page and the layer it started on is no longer shown.
  // EndRun does nothing on a layer without a running widget.
  if (m_runningLayer && m_runningLayer != m_pageLayer) m_runningLayer->EndRun();
  m_runningLayer.reset();
}

// Hidden pages count neither in the position nor in the total: with pages A, B (hidden) and C,
// page C gives "2/2".
std::string CSimScreen::PageNumberText() const {
  if (!m_current || m_current->IsHidden()) return std::string();
  const std::vector<CPageElement*> visible = VisiblePages(m_current->GetParentDevice());
  const auto at = std::find(visible.begin(), visible.end(), m_current);
  if (at == visible.end()) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(at - visible.begin()) + 1,
                static_cast<int>(visible.size()));
  return text;
}

// Only sets the texts and asks for no repaint; OnJump repaints the whole view afterwards. Firm-key
// labels come from KeyFor, the same lookup that picks the list, so a label matches the key that
// would play.
void CSimScreen::UpdateSystemObjectTexts() {
  if (!m_systemLayer) return;
  CDeviceElement* device = m_current ? m_current->GetParentDevice() : nullptr;
  for (CSimWidget* w : m_systemLayer->GetSystemObjectWidgets()) {
    const int object = w->GetSystemObject();
    const int firm = FirmKeyHardKey(object);
    if (firm != HK_INVALID && w->GetKind() == CSimWidget::SIM_BUTTON) {
      CKeyElement* key = KeyFor(firm);
      w->SetText(key ? key->GetLabelText() : std::string());
    } else if (object == SYSTEM_OBJECT_PAGENUMBER && w->GetKind() == CSimWidget::SIM_STATUSFIELD) {
      w->SetText(PageNumberText());
    } else if (object == SYSTEM_OBJECT_ACTIVITYNAME &&
               w->GetKind() == CSimWidget::SIM_STATUSFIELD) {
      w->SetText(device ? device->GetLabelText() : std::string());
    }
  }
}
