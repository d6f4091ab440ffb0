// The tree's editing commands: which are enabled for the selection, and
// what cut, copy, paste, delete, hide, move and insert submit.
#include "model/undoredo/DeviceCommands.h"

#include <algorithm>

#include "DeviceView.h"
#include "DeviceViewShared.h"
#include "logbrook/Logbrook.h"
#include "misc/ProductTable.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/PageCommands.h"
#include "services/PropertyPageKinds.h"

using devicetree::AsDevice;
using devicetree::AsPage;
using devicetree::IsDeviceKind;
using devicetree::IsEditablePageKind;
using devicetree::IsHomeOrNormalDeviceKind;
using devicetree::IsMovableDeviceKind;
using devicetree::IsPageKind;

// A device may be pasted whatever is selected, and PlaceDevice later finds the spot or refuses. A
// page needs a home or normal device to go into: the selected one, the one around the selected
// page, or the one whose keys item is selected.
bool CDeviceView::CanPasteInto(int clipboardKind) const {
  int k = m_selectedKind;
  if (clipboardKind == CLIPBOARD_DEVICE) return true;
  if (clipboardKind == CLIPBOARD_NORMAL_PAGE || clipboardKind == CLIPBOARD_HOME_PAGE) {
    if (IsHomeOrNormalDeviceKind(k) || IsEditablePageKind(k)) return true;
    // The keys item carries its device as its element, and its kind alone does not tell the device
    // type, so the type is asked for here.
    if (k == TREEKIND_KEYS) {
      CDeviceElement* d = AsDevice(m_selectedElement);
      return d &&
             (d->GetDeviceType() == DEVICETYPE_NORMAL || d->GetDeviceType() == DEVICETYPE_HOME);
    }
  }
  return false;
}

// Works out the state from the selection each time and stores nothing. Menus show the result, and
// OnCommand asks again before it acts, so a condition added here also guards the command itself.
// An id without a case gets the default state.
tagTreeCommandUi CDeviceView::GetCommandUi(int id) const {
  tagTreeCommandUi ui;
  const int k = m_selectedKind;
  CDeviceElement* device = AsDevice(m_selectedElement);
  CPageElement* page = AsPage(m_selectedElement);
  const bool copyable = IsMovableDeviceKind(k) || IsEditablePageKind(k);
  switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_ACTIONS:
      ui.enabled = copyable;
      break;
    case ID_EDIT_CUT:
    case ID_EDIT_DELETE:
      // A home page can go only while there is more than one, so that the last one stays: with two
      // home pages either may be cut, and the one left over may not.
      ui.enabled =
          IsMovableDeviceKind(k) || k == TREEKIND_PAGE || k == TREEKIND_PAGE_HIDDEN ||
          ((k == TREEKIND_HOME_PAGE || k == TREEKIND_HOME_PAGE_HIDDEN) && HomePageCount() > 1);
      break;
    case ID_EDIT_PASTE: {
      CClipboard* clip = GetClipboard();
      ui.enabled = clip && CanPasteInto(clip->GetContentKind());
      break;
    }
    case ID_INSERT_DEVICE:
    case ID_INSERT_ESCIENT:
    case ID_INSERT_LUTRON:
    case ID_INSERT_IMERGE:
    case ID_INSERT_WMCE:
    case ID_SELECT_NEXT_WRAPPING:
    case ID_EXPAND_ALL:
    case ID_COLLAPSE_ALL:
      ui.enabled = true;
      break;
    case ID_PROPERTIES_WINDOW:
      ui.enabled = true;
      ui.checked = GetEditorServices()->IsPropertiesVisible();
      break;
    case ID_INSERT_PAGE:
      ui.enabled = IsHomeOrNormalDeviceKind(k) || IsEditablePageKind(k);
      // Under a keys item the device type decides, as in CanPasteInto; PlacePage accepts any keys
      // item and relies on this test.
      if (k == TREEKIND_KEYS && device)
        ui.enabled = device->GetDeviceType() == DEVICETYPE_NORMAL ||
                     device->GetDeviceType() == DEVICETYPE_HOME;
      break;
    case ID_HIDE_DEVICE:
      ui.enabled = k == TREEKIND_DEVICE || k == TREEKIND_DEVICE_HIDDEN;
      ui.checked = k == TREEKIND_DEVICE_HIDDEN;
      break;
    case ID_HIDE_PAGE:
      ui.enabled = IsEditablePageKind(k);
      ui.checked = k == TREEKIND_PAGE_HIDDEN || k == TREEKIND_HOME_PAGE_HIDDEN;
      break;
    case ID_MOVE_DOWN:
    case ID_MOVE_UP: {
      bool down = id == ID_MOVE_DOWN;
      if (IsMovableDeviceKind(k) && device && m_configuration)
        ui.enabled = down ? m_configuration->HasVisibleDeviceAfter(device)
                          : m_configuration->HasVisibleDeviceBefore(device);
      else if (IsEditablePageKind(k) && page) {
        // A page does not bring its device along here; the owner comes from the tree item, and
        // without one the command stays disabled.
        CDeviceElement* owner = ParentDeviceOf(m_selectedItem);
        ui.enabled =
            owner && (down ? owner->HasVisiblePageAfter(page) : owner->HasVisiblePageBefore(page));
      }
      break;
    }
    case ID_DEVICE_SETTINGS:
      ui.enabled = IsHomeOrNormalDeviceKind(k);
      break;
    case ID_SHOW_ALL_PAGES: {
      ui.enabled = IsHomeOrNormalDeviceKind(k) || k == TREEKIND_ESCIENT_DEVICE ||
                   k == TREEKIND_LUTRON_DEVICE || k == TREEKIND_IMERGE_DEVICE ||
                   k == TREEKIND_WMCE_DEVICE;
      // Nothing to do once the canvas shows every page of the device.
      if (ui.enabled && device) {
        // The answer is taken from the canvas each time, so closing one page of the device enables
        // the command again.
        const std::vector<CPageElement*> pages = ShownPages(device, false);
        ui.enabled = std::any_of(pages.begin(), pages.end(), [this](CPageElement* p) {
          return !GetEditorServices()->IsPageShown(m_document, p);
        });
      }
      break;
    }
    case ID_SHOW_PAGE:
      ui.enabled = IsPageKind(k);
      // "Show again" for a page the canvas shows already.
      ui.textId = ui.enabled && page && GetEditorServices()->IsPageShown(m_document, page)
                      ? IDS_TREE_SHOW_PAGE_AGAIN
                      : IDS_TREE_SHOW_PAGE;
      break;
    case ID_SAVE_TO_MYDB:
      ui.enabled = device && IsHomeOrNormalDeviceKind(k) && GetEditorServices()->IsDatabaseReady();
      break;
    case ID_SHOW_DEVICE_FUNCTIONS:
      ui.enabled = device && IsHomeOrNormalDeviceKind(k) && GetEditorServices()->IsDatabaseReady();
      break;
    case ID_SIMULATOR:
      // Only the TX1400 has a picture to simulate.
      ui.enabled = m_document && m_document->GetProductCode() == DCT_TX1400;
      break;
    case ID_EXPAND_TOGGLE:
      // An item without children has nothing to open or close. The text names the action that
      // comes next, so an expanded item offers to collapse.
      ui.enabled = m_selectedItem && m_tree->GetFirstChild(m_selectedItem);
      ui.textId = m_selectedItem && m_tree->IsExpanded(m_selectedItem) ? IDS_TREE_COLLAPSE
                                                                       : IDS_TREE_EXPAND;
      break;
    default:
      break;
  }
  return ui;
}

bool CDeviceView::OnCommand(int id) {
  // Accelerators reach here as well as menus: a command that its state
  // disables does nothing.
  tagTreeCommandUi ui = GetCommandUi(id);
  // These commands run before the general test on the enabled state. GetCommandUi enables them for
  // any selection, apart from the expand toggle, which needs an item with children and so tests
  // the state itself.
  switch (id) {
    case ID_EXPAND_ALL:
      ExpandAllItems();
      return true;
    case ID_COLLAPSE_ALL:
      CollapseAllItems();
      return true;
    case ID_SELECT_NEXT_WRAPPING:
      SelectNext();
      return true;
    case ID_EXPAND_TOGGLE:
      if (!ui.enabled) return false;
      if (m_tree->IsExpanded(m_selectedItem))
        m_tree->Collapse(m_selectedItem);
      else
        m_tree->Expand(m_selectedItem);
      return true;
    case ID_INSERT_DEVICE:
      // A null device asks for a new one of the given type; a paste passes its replica in that
      // place instead.
      PlaceAndInsertDevice(nullptr, DEVICETYPE_NORMAL);
      return true;
    case ID_INSERT_ESCIENT:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_ESCIENT);
      return true;
    case ID_INSERT_LUTRON:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_LUTRON);
      return true;
    case ID_INSERT_IMERGE:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_IMERGE);
      return true;
    case ID_INSERT_WMCE:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_WMCEPC);
      return true;
    case ID_PROPERTIES_WINDOW:
      TogglePropertiesWindow();
      return true;
    default:
      break;
  }
  // From here on the handlers lean on this test. Several of them look only at the selected element
  // and do not check its kind again.
  if (!ui.enabled) return false;
  switch (id) {
    case ID_EDIT_COPY:
      return CopyToClipboard(m_selectedKind);
    case ID_EDIT_CUT:
      OnEditCut();
      return true;
    case ID_EDIT_DELETE:
      OnEditDelete();
      return true;
    case ID_EDIT_PASTE:
      OnEditPaste();
      return true;
    case ID_INSERT_PAGE:
      PlaceAndInsertPage(nullptr);
      return true;
    case ID_HIDE_DEVICE:
    case ID_HIDE_PAGE:
      OnHide();
      return true;
    case ID_MOVE_DOWN:
      OnEditMoveDownInList();
      return true;
    case ID_MOVE_UP:
      OnEditMoveUpInList();
      return true;
    case ID_DEVICE_SETTINGS:
    case ID_EDIT_ACTIONS:
      // The window is shown and brought up to date for the selection before one of its pages is
      // made active, and it takes the focus last.
      GetEditorServices()->ShowProperties(true);
      GetEditorServices()->UpdatePropertySheet();
      GetEditorServices()->SetActivePropertyPage(id == ID_DEVICE_SETTINGS ? PAGEKIND_DEVICE_SETTINGS : PAGEKIND_LABEL);
      GetEditorServices()->FocusPropertySheet();
      return true;
    case ID_SHOW_ALL_PAGES: {
      CDeviceElement* device = AsDevice(m_selectedElement);
      if (!device) return false;
      for (CPageElement* page : ShownPages(device, false))
        if (!GetEditorServices()->IsPageShown(m_document, page))
          GetEditorServices()->ShowPage(m_document, page);
      ShowStatusKind();
      return true;
    }
    case ID_SHOW_PAGE:
      // Takes the same path as a double click on the item, so both ways of opening a page behave
      // alike.
      OnDoubleClick(m_selectedItem);
      return true;
    case ID_SAVE_TO_MYDB:
      OnContextSaveDeviceToMyDB();
      return true;
    case ID_SIMULATOR: {
      // The selected page, or the selected device's first visible page;
      // anything else starts where the document starts.
      CPageElement* start = AsPage(m_selectedElement);
      if (CDeviceElement* device = AsDevice(m_selectedElement)) {
        // The loop stops at the first page that is neither deleted nor hidden. If the device has
        // none, start stays null and the simulator is run without a chosen page.
        for (int i = 0; i < device->GetPageCount(true) && !start; ++i) {
          CPageElement* page = device->GetPage(i, true);
          if (page && !page->IsDeleted() && !page->IsHidden()) start = page;
        }
      }
      GetEditorServices()->RunSimulator(m_document, start);
      return true;
    }
    case ID_SHOW_DEVICE_FUNCTIONS:
      if (CDeviceElement* device = AsDevice(m_selectedElement))
        m_hooks->ShowDeviceFunctions(device->GetDatabaseBrand(), device->GetDatabaseDeviceType(),
                                     device->GetDatabaseModel());
      return true;
    default:
      return false;
  }
}

// Runs a command and spreads its effect: the history executes and records it, this view applies
// the hint first, and then the document tells the other views and the properties, with this view
// as the sender. A refused command changes no view, and it is logged only when the caller gave a
// failure text.
bool CDeviceView::Submit(std::unique_ptr<CCommand> command, const char* failure,
                         const char* method) {
  if (!command) return false;
  // The plain pointer is kept because the move below empties the unique_ptr. It may be used only
  // after success, since a refused command may be gone by then.
  CCommand* submitted = command.get();
  if (!m_history || !m_history->ExecuteCommand(std::move(command), true)) {
    if (failure) KP_LOG(4, method ? method : "CDeviceView", failure);
    return false;
  }
  // Recorded: the history owns it now.
  int hint = submitted->GetHint();
  ApplyUpdate(hint, submitted);
  if (m_document) m_document->UpdateAllViewsAndProperties(this, hint, submitted);
  return true;
}

// The kind picks the branch, but the element copied is the selected one, so callers have to pass
// the selected kind. True means that the clipboard took at least one element.
bool CDeviceView::CopyToClipboard(int kind) {
  CClipboard* clip = GetClipboard();
  if (!clip) return false;
  if (IsDeviceKind(kind) || kind == TREEKIND_UNUSED_5) {
    CDeviceElement* d = AsDevice(m_selectedElement);
    return d && clip->Copy(d) > 0;
  }
  if (IsEditablePageKind(kind)) {
    CPageElement* p = AsPage(m_selectedElement);
    return p && clip->Copy(p) > 0;
  }
  return false;
}

// The copy comes first and has to succeed, since a cut without it would remove the element with
// nothing left to paste.
void CDeviceView::OnEditCut() {
  if (CDeviceElement* d = AsDevice(m_selectedElement)) {
    if (!CopyToClipboard(m_selectedKind)) {
      KP_LOG(4, "CDeviceView::OnEditCut", "CopyToClipboard() failed");
      return;
    }
    Submit(std::make_unique<CDeviceCutCommand>(d, m_configuration));
  } else if (CPageElement* p = AsPage(m_selectedElement)) {
    if (!CopyToClipboard(m_selectedKind)) {
      KP_LOG(4, "CDeviceView::OnEditCut", "CopyToClipboard() failed");
      return;
    }
    Submit(std::make_unique<CPageCutCommand>(p, ParentDeviceOf(m_selectedItem)),
           "CPageCutCommand submit failed", "CDeviceView::OnEditCut");
  }
}

// Goes by the element alone. A keys item also carries its device, so it is the enabled state
// tested in OnCommand that keeps a delete on that item from removing the whole device.
void CDeviceView::OnEditDelete() {
  if (CDeviceElement* d = AsDevice(m_selectedElement))
    Submit(std::make_unique<CDeviceDeleteCommand>(d, m_configuration));
  else if (CPageElement* p = AsPage(m_selectedElement))
    Submit(std::make_unique<CPageDeleteCommand>(p, ParentDeviceOf(m_selectedItem)));
}

// The same command serves hidden and shown elements and is given no wanted state. The kind is
// checked here because a keys item would otherwise pass as its device.
void CDeviceView::OnHide() {
  if (m_selectedKind == TREEKIND_DEVICE || m_selectedKind == TREEKIND_DEVICE_HIDDEN) {
    if (CDeviceElement* d = AsDevice(m_selectedElement))
      Submit(std::make_unique<CDeviceVisibilityCommand>(d));
  } else if (IsEditablePageKind(m_selectedKind)) {
    if (CPageElement* p = AsPage(m_selectedElement))
      Submit(std::make_unique<CPageVisibilityCommand>(p, ParentDeviceOf(m_selectedItem)));
  }
}

// The reorder command places an element after its target, so moving down targets the next sibling:
// in A, B, C, moving A targets B and gives B, A, C.
void CDeviceView::OnEditMoveDownInList() {
  TreeItem next = m_tree->GetNextSibling(m_selectedItem);
  if (!next) return;
  CDataElement* target = m_tree->GetItemData(next);
  if (IsMovableDeviceKind(m_selectedKind)) {
    Submit(std::make_unique<CDeviceReorderCommand>(AsDevice(m_selectedElement), AsDevice(target),
                                                   m_configuration),
           "CDeviceReorderCommand submit failed", "CDeviceView::OnEditMoveDownInList");
  } else if (IsEditablePageKind(m_selectedKind)) {
    Submit(std::make_unique<CPageReorderCommand>(AsPage(m_selectedElement), AsPage(target),
                                                 ParentDeviceOf(m_selectedItem)),
           "CPageReorderCommand submit failed", "CDeviceView::OnEditMoveDownInList");
  }
}

// Moving up also means placing after a target, so the target is two siblings up: in A, B, C,
// moving C targets A and gives A, C, B. With no such sibling the target is null.
void CDeviceView::OnEditMoveUpInList() {
  TreeItem prev = m_tree->GetPrevSibling(m_selectedItem);
  TreeItem prev2 = prev ? m_tree->GetPrevSibling(prev) : 0;
  CDataElement* target = prev2 ? m_tree->GetItemData(prev2) : nullptr;
  if (IsMovableDeviceKind(m_selectedKind)) {
    // Placing after the home or system device (or none) puts it first.
    Submit(std::make_unique<CDeviceReorderCommand>(AsDevice(m_selectedElement), AsDevice(target),
                                                   m_configuration),
           "CDeviceReorderCommand submit failed", "CDeviceView::OnEditMoveUpInList");
  } else if (IsEditablePageKind(m_selectedKind)) {
    // Two up is the keys item for the second page: the page goes first.
    Submit(std::make_unique<CPageReorderCommand>(AsPage(m_selectedElement), AsPage(target),
                                                 ParentDeviceOf(m_selectedItem)),
           "CPageReorderCommand submit failed", "CDeviceView::OnEditMoveUpInList");
  }
}

// Pastes a replica rather than the clipboard's own element, so the clipboard can be pasted again.
// Ownership of the replica passes to PlaceAndInsertDevice or PlaceAndInsertPage, which hands it to
// a command or deletes it.
void CDeviceView::OnEditPaste() {
  CClipboard* clip = GetClipboard();
  if (!clip || !m_configuration) return;
  int kind = clip->GetContentKind();
  CDataElement* source = clip->GetSingleElement();
  if (kind == CLIPBOARD_DEVICE) {
    auto* src = dynamic_cast<CDeviceElement*>(source);
    if (!src) return;
    CDeviceElement* device = m_configuration->CreateDevice(false);
    if (!device) return;
    *device = *src;
    // This has to follow the assignment, which would otherwise bring the source's references back
    // in.
    device->RemoveForeignReferences();
    PlaceAndInsertDevice(device, device->GetDeviceType());
  } else if (kind == CLIPBOARD_NORMAL_PAGE || kind == CLIPBOARD_HOME_PAGE) {
    auto* src = dynamic_cast<CPageElement*>(source);
    if (!src) return;
    CPageElement* page = m_configuration->CreatePage();
    if (!page) return;
    *page = *src;
    page->RemoveForeignReferences();
    PlaceAndInsertPage(page);
  }
}

// Finds the device after which a new one goes. True can still come with a null device, when the
// item found is missing or holds no device; false means that the selection names no place at all.
bool CDeviceView::PlaceDevice(CDeviceElement*& device, TreeItem& item) const {
  device = nullptr;
  item = 0;
  const int k = m_selectedKind;
  // The system device, its pages and its keys item are handled apart: the new device goes after
  // the item below the system device, not straight after it. With System, Home, TV in the tree and
  // a system page selected, the result is Home.
  if (k == TREEKIND_SYSTEM_DEVICE) {
    item = m_tree->GetNextSibling(m_selectedItem);
  } else if (IsDeviceKind(k)) {
    item = m_selectedItem;
  } else if (k == TREEKIND_SYSTEM_PAGE) {
    TreeItem systemRoot = m_tree->GetParent(m_selectedItem);
    item = systemRoot ? m_tree->GetNextSibling(systemRoot) : 0;
  } else if (k == TREEKIND_KEYS) {
    TreeItem parent = m_tree->GetParent(m_selectedItem);
    CDeviceElement* d = AsDevice(m_selectedElement);
    item = d && d->GetDeviceType() == DEVICETYPE_SYSTEM && parent ? m_tree->GetNextSibling(parent)
                                                                  : parent;
  } else if (IsPageKind(k)) {  // any other page: after its device
    item = m_tree->GetParent(m_selectedItem);
  } else {
    KP_LOG(8, "CDeviceView::PlaceDevice", "Invalid Selection");
    return false;
  }
  device = item ? AsDevice(m_tree->GetItemData(item)) : nullptr;
  return true;
}

// Takes ownership of a given device, and then ignores deviceType. With a null device it makes a
// new one: a normal device from scratch, a device of the special types as a copy of the matching
// one in the system configuration.
void CDeviceView::PlaceAndInsertDevice(CDeviceElement* device, int deviceType) {
  CDeviceElement* after = nullptr;
  TreeItem item = 0;
  if (!PlaceDevice(after, item) || !m_configuration) {
    delete device;  // a pasted replica nobody took
    return;
  }
  if (device) {
    // The command owns the replica; a refused one frees it.
    Submit(std::make_unique<CDevicePasteCommand>(device, after, m_configuration));
    return;
  }
  CDeviceElement* fresh = nullptr;
  if (deviceType == DEVICETYPE_NORMAL) {
    fresh = m_configuration->CreateDevice(true);
  } else if (deviceType >= DEVICETYPE_ESCIENT && deviceType <= DEVICETYPE_WMCEPC) {
    CDataManager* system = m_document ? m_document->GetSystemConfiguration() : nullptr;
    CDeviceElement* model = nullptr;
    if (system) {
      // The first device of the type serves as the template; the loop ends as soon as one is
      // found.
      for (int i = 0; i < system->GetDeviceCountEx(true) && !model; ++i) {
        CDeviceElement* d = system->GetDeviceAt(i, true);
        if (d && d->GetDeviceType() == deviceType) model = d;
      }
    }
    if (!model) {
      // Without a template the device would lack its fixed pages.
      KP_LOG(4, "CDeviceView::PlaceAndInsertDevice",
             "No device of type " + std::to_string(deviceType) + " in the system configuration");
      return;
    }
    fresh = m_configuration->CreateDevice(true);
    if (fresh) {
      *fresh = *model;
      // The template belongs to another configuration, so references copied from it are dropped
      // before the device goes into this one.
      fresh->RemoveForeignReferences();
    }
  }
  if (!fresh) return;
  Submit(std::make_unique<CDeviceInsertCommand>(fresh, after, m_configuration));
}

// Finds the device for a new page and the page it follows. For a device with the items Keys, P1,
// P2: selecting the device gives P2, selecting P1 gives P1, and selecting Keys gives no page.
// Without a device the result is false, even if a page was found.
bool CDeviceView::PlacePage(CDeviceElement*& device, TreeItem& deviceItem, CPageElement*& page,
                            TreeItem& pageItem) const {
  device = nullptr;
  page = nullptr;
  deviceItem = 0;
  pageItem = 0;
  const int k = m_selectedKind;
  if (IsHomeOrNormalDeviceKind(k)) {
    deviceItem = m_selectedItem;
    device = AsDevice(m_selectedElement);
    pageItem = m_tree->GetLastChild(deviceItem);
    page = AsPage(m_tree->GetItemData(pageItem));  // none when only the keys item is there
  } else if (IsEditablePageKind(k)) {
    pageItem = m_selectedItem;
    page = AsPage(m_selectedElement);
    deviceItem = m_tree->GetParent(pageItem);
    device = AsDevice(m_tree->GetItemData(deviceItem));
  } else if (k == TREEKIND_KEYS) {
    pageItem = m_selectedItem;
    deviceItem = m_tree->GetParent(pageItem);
    device = AsDevice(m_tree->GetItemData(deviceItem));
  } else {
    return false;
  }
  return device != nullptr;
}

// Takes ownership of a given page, which is deleted when there is no place or no configuration for
// it. A null page asks for a new one, created only once the place is known, so that a refusal
// leaves nothing to free.
void CDeviceView::PlaceAndInsertPage(CPageElement* page) {
  CDeviceElement* device = nullptr;
  CPageElement* after = nullptr;
  TreeItem deviceItem = 0, pageItem = 0;
  if (!PlacePage(device, deviceItem, after, pageItem) || !m_configuration) {
    delete page;
    return;
  }
  if (page) {
    Submit(std::make_unique<CPagePasteCommand>(page, after, device));
    return;
  }
  CPageElement* fresh = m_configuration->CreatePage();
  if (fresh) Submit(std::make_unique<CPageInsertCommand>(fresh, after, device));
}
