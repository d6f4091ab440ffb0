// The tree's context menu: which commands it lists for each kind of item,
// and Save Device to My Database, which only the menu offers.
#include "DeviceView.h"
#include "DeviceViewShared.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/DeviceElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"

using devicetree::AsDevice;

// Builds the menu purely from the item kind, without looking at the tree or the selection. The
// commands vector is the menu from top to bottom, and an entry of 0 is no command but stands
// between two groups. A kind without a case, such as TREEKIND_KEYS, gets the menu as
// default-constructed, with no commands added.
tagTreeContextMenu CDeviceView::GetContextMenu(int kind) const {
  tagTreeContextMenu menu;
  const std::vector<int> inserts = {ID_INSERT_DEVICE, ID_INSERT_ESCIENT, ID_INSERT_LUTRON,
                                    ID_INSERT_IMERGE, ID_INSERT_WMCE};
  // Appends at the end, so the order of the add and addInserts calls within a case is the order of
  // the menu.
  auto add = [&](std::initializer_list<int> ids) {
    menu.commands.insert(menu.commands.end(), ids.begin(), ids.end());
  };
  auto addInserts = [&] {
    menu.commands.insert(menu.commands.end(), inserts.begin(), inserts.end());
  };
  switch (kind) {
    case TREEKIND_SYSTEM_DEVICE:
      menu.subMenu = 0;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      addInserts();
      add({0, ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_HOME_DEVICE:
      menu.subMenu = 2;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      // Unlike an ordinary device, the home device is offered no cut, copy, delete, hide or move
      // command; paste stays because it acts on what the device contains or receives.
      add({ID_EDIT_PASTE, 0, ID_INSERT_PAGE});
      addInserts();
      add({0, ID_SAVE_TO_MYDB, ID_SHOW_DEVICE_FUNCTIONS, 0, ID_SHOW_ALL_PAGES, ID_DEVICE_SETTINGS,
           ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_DEVICE:
    case TREEKIND_DEVICE_HIDDEN:
      menu.subMenu = 3;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0, ID_INSERT_PAGE});
      addInserts();
      add({0, ID_HIDE_DEVICE, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SAVE_TO_MYDB,
           ID_SHOW_DEVICE_FUNCTIONS, 0, ID_SHOW_ALL_PAGES, ID_SIMULATOR, ID_DEVICE_SETTINGS,
           ID_EDIT_ACTIONS, ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_PAGE:
    case TREEKIND_PAGE_HIDDEN:
    case TREEKIND_HOME_PAGE:
    case TREEKIND_HOME_PAGE_HIDDEN:
      menu.subMenu = 4;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0, ID_INSERT_PAGE,
           ID_HIDE_PAGE, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SHOW_PAGE, ID_SIMULATOR, ID_EDIT_ACTIONS,
           ID_PROPERTIES_WINDOW});
      break;
    case TREEKIND_SYSTEM_PAGE:
      menu.subMenu = 1;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_SHOW_PAGE});
      break;
    case TREEKIND_ESCIENT_DEVICE:
    case TREEKIND_LUTRON_DEVICE:
    case TREEKIND_IMERGE_DEVICE:
    case TREEKIND_WMCE_DEVICE:
      // Escient and Lutron devices share submenu 5; only the iMerge (9) and WMCE (11) kinds have
      // their own.
      menu.subMenu = kind == TREEKIND_IMERGE_DEVICE ? 9 : kind == TREEKIND_WMCE_DEVICE ? 11 : 5;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0});
      addInserts();
      add({0, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SHOW_ALL_PAGES, ID_SIMULATOR, ID_PROPERTIES_WINDOW,
           ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_ESCIENT_PAGE:
    case TREEKIND_LUTRON_PAGE:
    case TREEKIND_IMERGE_PAGE:
    case TREEKIND_WMCE_PAGE:
      // The case labels admit four kinds, so the last arm, 12, can only be TREEKIND_WMCE_PAGE. A
      // page kind added to the labels would also get 12 unless it is tested here.
      menu.subMenu = kind == TREEKIND_ESCIENT_PAGE  ? 6
                     : kind == TREEKIND_LUTRON_PAGE ? 8
                     : kind == TREEKIND_IMERGE_PAGE ? 10
                                                    : 12;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_SHOW_PAGE});
      if (kind == TREEKIND_LUTRON_PAGE) add({ID_PROPERTIES_WINDOW});
      break;
    default:
      break;
  }
  return menu;
}

// Saves the selected device, first making sure that it has a complete database link. A missing
// link is set through an undoable command, and that change stays in place even if the save
// afterwards fails.
void CDeviceView::OnContextSaveDeviceToMyDB() {
  CDeviceElement* device = AsDevice(m_selectedElement);
  // The kind is tested besides the element, so a selected Keys item is refused even if its element
  // converts to a device.
  if (!device || m_selectedKind == TREEKIND_KEYS) return;
  std::string brand = device->GetDatabaseBrand();
  std::string type = device->GetDatabaseDeviceType();
  std::string model = device->GetDatabaseModel();
  // One empty part is enough to ask the user for all three. Cancelling the choice returns before
  // anything has changed.
  if (brand.empty() || type.empty() || model.empty()) {
    if (!m_hooks->ChooseDeviceModel(brand, type, model)) return;
    auto owned = std::make_unique<CDeviceDatabaseSettingsCommand>(device, brand, type, model);
    // Ownership goes to the history in the next statement, but the view update below still needs
    // the command for its hint. The raw pointer is used only after a successful execute and relies
    // on the history keeping the command alive.
    CCommand* command = owned.get();
    // Without a history the link cannot be set, so this counts as a failed submit and nothing is
    // saved.
    if (!m_history || !m_history->ExecuteCommand(std::move(owned), true)) {
      KP_LOG(4, "CDeviceView::OnContextSaveDeviceToMyDB",
             "CDeviceDatabaseSettingsCommand submit failed");
      return;
    }
    // The properties window and the other views learn of the new link.
    if (m_document) m_document->UpdateAllViewsAndProperties(this, command->GetHint(), command);
  }
  m_hooks->SetWaitCursor(true);
  // The hook receives only the device, not the three strings, so a newly chosen link must already
  // have been written to the device by the command above.
  int result = m_hooks->SaveDeviceRecord(device);
  m_hooks->SetWaitCursor(false);
  // Zero is a success too; only negative results mean failure.
  if (result >= 0)
    m_hooks->ShowMessage(IDS_SAVE_DEVICE_DONE, true);
  else
    m_hooks->ShowMessage(IDS_SAVE_DEVICE_FAILED, false);
  // The open windows that show My Database (the device-function browser,
  // the properties window) read it again.
  GetEditorServices()->RefreshDatabaseViews();
}
