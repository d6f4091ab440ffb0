/*
 * Turns the active view's selection into a choice of property sheet, shows that sheet and feeds
 * document broadcasts to it. UpdatePropertySheet is the main path: it commits typed edits against
 * the old selection, re-reads device, page, element and document from the view, picks a sheet,
 * makes the other sheets forget their objects and presents the new one. OnUpdate is the second
 * path: it blanks the window when the shown element leaves the model and otherwise passes relevant
 * commands to the current sheet. Show, SetActiveView and OnUpdate do nothing until CreateSheets
 * has succeeded, and m_current is non-null from then until ForgetSheet.
 */
#include "PropSheetMgr.h"

#include <algorithm>

#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/IXml.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "services/SelectionKinds.h"
#include "services/host/ViewHost.h"

namespace {

// Owned here from the first GetInstance to DestroyInstance; a GetInstance after that makes a new
// manager that has no sheets yet.
CPropSheetMgr* g_instance = nullptr;

// Kept outside the manager so that the factory can be registered before an instance exists and
// outlasts DestroyInstance. The function-local static is built on first use, whatever the order of
// static initialization.
CPropSheetMgr::SheetWindowFactory& Factory() {
  static CPropSheetMgr::SheetWindowFactory factory;
  return factory;
}

// These commands take an element out when run and put it back when undone, so the hint alone does
// not tell whether the element is gone; OnUpdate combines it with IsUndone.
bool IsRemoval(int hint) {
  switch (hint) {
    case HINT_BUTTON_CUT:
    case HINT_BUTTON_DELETED:
    case HINT_DEVICE_CUT:
    case HINT_DEVICE_DELETED:
    case HINT_PAGE_CUT:
    case HINT_PAGE_DELETED:
    case HINT_PANEL_CUT:
    case HINT_PANEL_DELETED:
      return true;
    default:
      return false;
  }
}

bool IsInsertion(int hint) {
  switch (hint) {
    case HINT_BUTTON_INSERTED:
    case HINT_BUTTON_PASTED:
    case HINT_DEVICE_INSERTED:
    case HINT_DEVICE_PASTED:
    case HINT_PAGE_INSERTED:
    case HINT_PAGE_PASTED:
    case HINT_PANEL_INSERTED:
    case HINT_PANEL_PASTED:
    case HINT_PANEL_PASTED_AND_REORDERED:
      return true;
    default:
      return false;
  }
}

// Group, multi-selection, status-field, order and display notices: no page
// shows what they change.
bool IsIgnored(int hint) {
  // The two range tests depend on the numeric order of the hint constants: a new hint placed
  // inside either range is dropped here before OnUpdate looks at it.
  return hint == HINT_DEVICE_REORDERED || (hint >= HINT_GROUPED && hint <= HINT_MULSEL_MOVED) ||
         hint == HINT_PAGE_REORDERED || hint == HINT_PAGE_VISIBILITY ||
         (hint >= HINT_STATUS_FIELD_CUT && hint <= HINT_ITEM_REORDERED) ||
         hint == HINT_GRID_SETTINGS || hint == HINT_ACTION_ICON_SETTINGS;
}

// Notices that matter only if the current sheet shows the command's own element.
bool IsElementRefresh(int hint) {
  switch (hint) {
    case HINT_BUTTON_MOVED:
    case HINT_DEVICE_DATABASE_SETTINGS:
    case HINT_PAGE_MOVED:
    case HINT_PANEL_MOVED:
    case HINT_ESCIENT_SETTINGS:
    case HINT_LUTRON_SCENE_DATA:
    case HINT_IMERGE_SETTINGS:
      return true;
    default:
      return false;
  }
}

// Notices that concern the configuration as a whole; OnUpdate matches them against its system
// device instead of the command's element.
bool IsSystemRefresh(int hint) {
  switch (hint) {
    case HINT_EXTENDER_DELETED:
    case HINT_EXTENDER_INSERTED:
    case HINT_EXTENDER_PROPERTIES:
    case HINT_LAYOUT_SETTINGS:
    case HINT_CONTROL_PANEL_SETTINGS:
    case HINT_PROJECT_SETTINGS:
      return true;
    default:
      return false;
  }
}

tagSheetChoice ByDeviceType(CDeviceElement* device) {
  // A missing device counts as a normal one, so the keys item then gets the device sheet with its
  // hard-keys page.
  int type = device ? device->GetDeviceType() : DEVICETYPE_NORMAL;
  switch (type) {
    case DEVICETYPE_SYSTEM:
      return {SHEET_SYSTEM, true};
    case DEVICETYPE_ESCIENT:
      return {SHEET_ESCIENT, false};
    case DEVICETYPE_LUTRON:
      return {SHEET_LUTRON, false};
    case DEVICETYPE_IMERGE:
      return {SHEET_IMERGE, false};
    case DEVICETYPE_WMCEPC:
      return {SHEET_WMCE, false};
    default:
      return {SHEET_DEVICE, true};
  }
}

}  // namespace

// ---------------------------------------------------------------- choice

tagSheetChoice ChooseTreeSheet(int treeKind, CDeviceElement* device) {
  switch (treeKind) {
    case TREEKIND_SYSTEM_DEVICE:
    case TREEKIND_SYSTEM_PAGE:
      return {SHEET_SYSTEM, true};
    case TREEKIND_HOME_DEVICE:
    case TREEKIND_DEVICE:
    case TREEKIND_DEVICE_HIDDEN:
    case TREEKIND_UNUSED_5:
      return {SHEET_DEVICE, false};
    case TREEKIND_PAGE:
    case TREEKIND_PAGE_HIDDEN:
    case TREEKIND_HOME_PAGE:
    case TREEKIND_HOME_PAGE_HIDDEN:
      return {SHEET_PAGE, false};
    case TREEKIND_KEYS:
      return ByDeviceType(device);
    case TREEKIND_ESCIENT_DEVICE:
      return {SHEET_ESCIENT, false};
    case TREEKIND_LUTRON_DEVICE:
      return {SHEET_LUTRON, false};
    case TREEKIND_IMERGE_DEVICE:
      return {SHEET_IMERGE, false};
    case TREEKIND_WMCE_DEVICE:
      return {SHEET_WMCE, false};
    default:
      return {SHEET_EMPTY, false};
  }
}

tagSheetChoice ChooseCanvasSheet(int canvasKind, CPageElement* page, CDataElement* element) {
  // The fallback type for a null page is never acted on, because each case that uses pageType
  // returns first when page is null.
  int pageType = page ? page->GetPageType() : PAGETYPE_NORMAL;
  switch (canvasKind) {
    case CANVASKIND_PAGE:
      if (!page) return {};
      if (pageType == PAGETYPE_NORMAL || pageType == PAGETYPE_HOME) return {SHEET_PAGE, false};
      if (pageType == PAGETYPE_SYSTEM) return {SHEET_SYSTEM, true};
      return {};
    case CANVASKIND_BUTTON: {
      if (!page || !element) return {};
      if (pageType == PAGETYPE_SYSTEM && element->GetElementType() == ELEMENT_BUTTON) {
        // The element type was tested just before, which makes this downcast valid. The firm-key
        // range relies on the five constants being consecutive.
        int object = static_cast<CButtonElement*>(element)->GetSystemObject();
        if ((object >= SYSTEM_OBJECT_FIRMKEY1 && object <= SYSTEM_OBJECT_FIRMKEY5) ||
            object == SYSTEM_OBJECT_SETTINGS)
          return {SHEET_FIRMKEY, false};
      }
      return {SHEET_BUTTON, false};
    }
    case CANVASKIND_PANEL:
      if (!page || !element) return {};
      // Panels on these page types get the empty sheet, while a button on the same page still gets
      // the button sheet.
      if (pageType >= PAGETYPE_ESCIENT && pageType <= PAGETYPE_WMCEPC) return {};
      return {SHEET_PANEL, false};
    default:
      return {};
  }
}

// -------------------------------------------------------------- instance

CPropSheetMgr* CPropSheetMgr::GetInstance() {
  if (!g_instance) g_instance = new CPropSheetMgr();
  return g_instance;
}

bool CPropSheetMgr::HasInstance() { return g_instance != nullptr; }

void CPropSheetMgr::DestroyInstance() {
  if (!g_instance) return;
  // A coordinate left of or above the primary screen is negative and wraps when stored: -8 becomes
  // 4294967288, which the cast to int in CreateSheets turns back into -8.
  CEditorRegistry::SetRegistryValue("Property Position X",
                                    static_cast<std::uint32_t>(g_instance->m_x));
  CEditorRegistry::SetRegistryValue("Property Position Y",
                                    static_cast<std::uint32_t>(g_instance->m_y));
  delete g_instance;
  g_instance = nullptr;
}

void CPropSheetMgr::SetSheetWindowFactory(SheetWindowFactory factory) {
  Factory() = std::move(factory);
}

CPropSheetMgr::CPropSheetMgr() = default;

CPropSheetMgr::~CPropSheetMgr() {
  // Windows still alive no longer reach their sheets.
  for (auto& s : m_sheets)
    if (s && s->GetWindow()) {
      // The pointer is saved before SetWindow clears it, and the sheet is detached before the
      // window is told. The sheets themselves are destroyed after this body, so they still exist
      // during OnSheetGone.
      ISheetWindow* window = s->GetWindow();
      s->SetWindow(nullptr);
      window->OnSheetGone();
    }
  m_created = false;
}

bool CPropSheetMgr::CreateSheets() {
  if (m_created) return false;
  bool ok = true;
  for (int kind = 0; kind < SHEET_COUNT; ++kind) {
    m_sheets[kind] = std::make_unique<CPropertiesPropSheet>(kind, *this);
    // Having no factory is a valid setup and leaves the sheet without a window; a factory that
    // returns null makes the whole creation fail.
    if (Factory()) {
      ISheetWindow* window = Factory()(*m_sheets[kind]);
      if (!window) ok = false;
      m_sheets[kind]->SetWindow(window);
    }
  }
  if (!ok) {
    for (auto& s : m_sheets) s.reset();
    return false;
  }
  // Starting on the empty sheet gives Show and UpdatePropertySheet a current sheet to commit and
  // replace from the first call.
  m_current = m_sheets[SHEET_EMPTY].get();
  m_x = static_cast<int>(CEditorRegistry::GetRegistryValue("Property Position X"));
  m_y = static_cast<int>(CEditorRegistry::GetRegistryValue("Property Position Y"));
  m_created = true;
  return true;
}

CPropertiesPropSheet* CPropSheetMgr::GetSheet(int kind) const {
  if (kind < 0 || kind >= SHEET_COUNT) return nullptr;
  return m_sheets[kind].get();
}

// ---------------------------------------------------------------- showing

void CPropSheetMgr::Show(bool show) {
  if (!m_created || show == m_visible) return;
  if (!show && m_current) m_current->CommitActivePage();
  // The flag must be set before UpdatePropertySheet, which stops after its commit while the window
  // counts as hidden.
  m_visible = show;
  if (show) {
    UpdatePropertySheet();
  } else if (m_current && m_current->GetWindow()) {
    m_current->GetWindow()->HideSheet();
  }
}

void CPropSheetMgr::SetActiveView(IPropertySelectionView* view, int kind) {
  // Compares the view alone: the same view passed with another kind leaves m_activeKind unchanged.
  // A null view is accepted and leads to the empty sheet.
  if (!m_created || view == m_activeView) return;
  m_activeView = view;
  m_activeKind = kind;
  UpdatePropertySheet();
}

void KeepSheetInArea(int& x, int& y, int width, int height, int areaX, int areaY, int areaWidth,
                     int areaHeight) {
  if (areaWidth <= 0 || areaHeight <= 0) return;
  // The inner min pulls the far edge in and the outer max then protects the near one. In an area
  // from 0 to 1000, x 900 with width 300 becomes 700; with width 1200 the min gives -200 and the
  // max brings it back to 0.
  x = std::max(areaX, std::min(x, areaX + areaWidth - width));
  y = std::max(areaY, std::min(y, areaY + areaHeight - height));
}

void CPropSheetMgr::Present(CPropertiesPropSheet* sheet, bool keepSize) {
  int x = 0, y = 0, w = 0, h = 0;
  if (m_current && m_current->GetWindow()) {
    // The rectangle has to be read before m_current changes, since it belongs to the outgoing
    // sheet. Without a window, w and h stay 0.
    m_current->GetWindow()->GetSheetRect(x, y, w, h);
    // The next sheet takes the place of the one on screen, wherever the
    // window system put it, even when no move was reported for it.
    if (m_current->GetWindow()->IsSheetShown()) {
      m_x = x;
      m_y = y;
    }
  }
  m_current = sheet;
  // Only the current sheet stays on the screen: any other one still shown
  // (not only the previous one) would stand there stale, and a user could
  // type into it.
  for (auto& other : m_sheets)
    if (other && other.get() != sheet && other->GetWindow() && other->GetWindow()->IsSheetShown())
      other->GetWindow()->HideSheet();
  if (sheet->GetWindow()) sheet->GetWindow()->ShowAt(m_x, m_y, keepSize ? w : 0, keepSize ? h : 0);
}

void CPropSheetMgr::UpdatePropertySheet() {
  if (!m_created || !m_current) return;
  // Pages ask GetSelection for their target, so the commit must run while the members still hold
  // the old selection. A hidden window stops right after it and keeps that selection until Show
  // runs this again.
  m_current->CommitActivePage();
  if (!m_visible) return;
  // Defaults to the empty sheet, which is what remains when there is no active view.
  tagSheetChoice choice;
  m_device = nullptr;
  m_page = nullptr;
  m_element = nullptr;
  m_document = nullptr;
  if (m_activeView) {
    m_document = m_activeView->GetPropertyDocument();
    m_activeView->GetPropertySelection(m_device, m_page, m_element);
    int kind = m_activeView->GetPropertySelectionKind();
    if (m_activeKind == IPropertySelectionView::VIEWKIND_TREE) {
      m_element = nullptr;
      choice = ChooseTreeSheet(kind, m_device);
    } else {
      choice = ChooseCanvasSheet(kind, m_page, m_element);
    }
  }
  CPropertiesPropSheet* sheet = m_sheets[choice.kind].get();
  if (!sheet) return;
  // Every page of the new sheet loads from the new selection when shown;
  // pages of other sheets keep nothing they could submit into.
  for (auto& s : m_sheets)
    if (s && s.get() != sheet) s->ForgetObjects();
  sheet->RefreshActivePage();
  if (choice.hardKeys) sheet->SetActivePageKind(PAGEKIND_HARD_KEYS);
  // The empty sheet alone takes over the previous window's size, so clearing the selection does
  // not resize the window.
  Present(sheet, choice.kind == SHEET_EMPTY);
}

void CPropSheetMgr::ShowSheet(int kind, int pageKind) {
  // Unlike UpdatePropertySheet, this neither commits nor reads the selection; callers drop edits
  // and clear the members first. The kind is used as an index unchecked and must be below
  // SHEET_COUNT.
  if (!m_created || !m_visible) return;
  CPropertiesPropSheet* sheet = m_sheets[kind].get();
  if (!sheet) return;
  sheet->SetActivePageKind(pageKind);
  sheet->RefreshActivePage();
  Present(sheet, kind == SHEET_EMPTY);
}

void CPropSheetMgr::SetActivePage(int pageKind) {
  if (m_created && m_current) m_current->SetActivePageKind(pageKind);
}

void CPropSheetMgr::SetFocusToSheet() {
  if (m_created && m_current && m_current->GetWindow()) m_current->GetWindow()->FocusActivePage();
}

void CPropSheetMgr::CommitActivePage() {
  if (m_created && m_current) m_current->CommitActivePage();
}

// --------------------------------------------------------------- selection

void CPropSheetMgr::GetSelection(CDeviceElement*& device, CPageElement*& page,
                                 CDataElement*& element) const {
  // Hands out the selection the sheet was loaded from, even if the view has moved on since, so
  // that a late commit goes to the right object.
  device = m_device;
  page = m_page;
  element = m_element;
}

void CPropSheetMgr::PreviewLabelText(const std::string& text) {
  if (!m_created || !m_activeView) return;
  if (m_activeKind == IPropertySelectionView::VIEWKIND_CANVAS) {
    // The most specific object wins: element, then page, then device.
    CDataElement* target = m_element ? m_element
                           : m_page  ? static_cast<CDataElement*>(m_page)
                                     : static_cast<CDataElement*>(m_device);
    if (target) m_activeView->PreviewPropertyLabel(target, text);
  } else {
    m_activeView->PreviewPropertyLabel(nullptr, text);
  }
}

void CPropSheetMgr::ShowMessage(const std::string& text) {
  KP_LOG(4, "CPropSheetMgr::ShowMessage", text);
  if (m_messages) m_messages->ShowPropertyMessage(text);
}

// ----------------------------------------------------------------- updates

CDataManager* CPropSheetMgr::CommandConfiguration(CCommand* command) const {
  // Extender commands carry their own configuration, which may differ from the shown one. Other
  // commands fall back on the shown device's; without a device the result is null and OnUpdate
  // drops the notice.
  if (auto* c = dynamic_cast<CExtenderInsertCommand*>(command)) return c->GetConfiguration();
  if (auto* c = dynamic_cast<CExtenderDeleteCommand*>(command)) return c->GetConfiguration();
  if (auto* c = dynamic_cast<CExtenderPropertyCommand*>(command))
    return c->GetExtender() ? c->GetExtender()->GetDataManager() : nullptr;
  return m_device ? m_device->GetDataManager() : nullptr;
}

void CPropSheetMgr::ForgetDocument(void* document) {
  // Only the document whose objects the window shows matters; null means
  // any (the sender could not say).
  if (document && document != static_cast<void*>(m_document)) {
    // The view is asked too, because m_document is read only while the window is visible and can
    // lag behind the active view.
    bool viewOfIt =
        m_activeView && static_cast<void*>(m_activeView->GetPropertyDocument()) == document;
    if (!viewOfIt) return;
  }
  for (auto& s : m_sheets)
    if (s) {
      s->DropPendingEdits();
      s->ForgetObjects();
    }
  m_activeView = nullptr;
  m_activeKind = 0;
  m_device = nullptr;
  m_page = nullptr;
  m_element = nullptr;
  m_document = nullptr;
  ShowSheet(SHEET_EMPTY, PAGEKIND_EMPTY);
}

void CPropSheetMgr::OnUpdate(void* sender, int hint, void* object) {
  if (!m_created || sender == static_cast<void*>(this)) return;
  if (hint == HINT_NONE) {
    // A closing document: nothing of it may stay recorded.
    if (!sender) ForgetDocument(object);
    return;
  }
  if (!m_current) return;
  if (hint == HINT_DOCUMENT_REBUILT) {
    if (m_visible) m_current->RefreshActivePage();
    return;
  }
  if (IsIgnored(hint) || !object) return;
  // For every hint that gets this far, object is taken to be a CCommand. A hint that carries
  // something else has to be handled above.
  auto* command = static_cast<CCommand*>(object);
  if (IsRemoval(hint) || IsInsertion(hint)) {
    // A delete that stands, or an insert that was undone, means the element is out of the model;
    // the two opposite cases leave the window as it is.
    bool gone = IsRemoval(hint) ? !command->IsUndone() : command->IsUndone();
    if (!gone) return;
    tagCommandFacts facts = command->GetFacts();
    if (!m_current->ShowsObject(facts.element)) return;
    // What was typed for the element is dropped: submitting it now would
    // record an edit of an element that is no longer in the model (and
    // cut off the redo step that owns it).
    m_current->DropPendingEdits();
    for (auto& s : m_sheets)
      if (s) s->ForgetObjects();
    // The view and document stay recorded, unlike in ForgetDocument, because the document is still
    // open and its next selection must show.
    m_device = nullptr;
    m_page = nullptr;
    m_element = nullptr;
    ShowSheet(SHEET_EMPTY, PAGEKIND_EMPTY);
    return;
  }
  if (IsElementRefresh(hint)) {
    if (m_current->ShowsObject(command->GetFacts().element)) m_current->UpdateFromCommand(command);
    return;
  }
  if (IsSystemRefresh(hint)) {
    CDataManager* configuration = CommandConfiguration(command);
    CDeviceElement* system = configuration ? configuration->GetSystemDevicePtr() : nullptr;
    if (system && m_current->ShowsObject(system)) m_current->UpdateFromCommand(command);
    return;
  }
  // Remaining hints go on unfiltered.
  m_current->UpdateFromCommand(command);
}

void CPropSheetMgr::ForgetSheet(CPropertiesPropSheet* sheet) {
  if (!sheet) return;
  // The window is ending, so the destructor must not find it here and call OnSheetGone on it.
  sheet->SetWindow(nullptr);
  // One sheet gone means the main window goes: the manager stops acting
  // rather than keep a half set of sheets.
  if (m_current == sheet) m_current = nullptr;
  m_created = false;
  m_visible = false;
}
