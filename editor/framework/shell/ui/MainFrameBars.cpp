// The window's menus and bars: the menus with their pictures, the main tool
// bar and the two toolboxes, the status bar with its lock keys, and the
// bars' places read back from the last run.
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <iterator>
#include <string>

#include "MainFrame.h"
#include "MainFrameShared.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/core/ShellStrings.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

using mainframe::Icon;
using mainframe::ToWxId;
using mainframe::Utf8Text;

namespace {

// One picture per command, for the menus and the tool bars alike.
struct tagCommandImage {
  // The program's own command number, before ToWxId turns it into a toolkit id.
  int command;
  // The name handed to Icon, which looks up the picture.
  const char* icon;
};
// Searched from the top, so the first entry for a command counts. A command without an entry, such
// as ID_SNAP_TO_GRID, simply gets no picture in a menu.
constexpr tagCommandImage IMAGES[] = {
    {ID_FILE_NEW, "new"},
    {ID_FILE_OPEN, "open"},
    {ID_FILE_SAVE, "save"},
    {ID_FILE_MERGE, "merge"},
    {ID_FILE_DOWNLOAD, "download"},
    {ID_EDIT_UNDO, "undo"},
    {ID_EDIT_REDO, "redo"},
    {ID_EDIT_CUT, "cut"},
    {ID_EDIT_COPY, "copy"},
    {ID_EDIT_PASTE, "paste"},
    {ID_EDIT_DELETE, "delete"},
    {ID_EDIT_ACTIONS, "actions"},
    {ID_SHOW_GRID, "grid"},
    {ID_SHOW_BORDER, "border"},
    {ID_PROPERTIES_WINDOW, "properties"},
    {ID_INSERT_DEVICE, "insert-device"},
    {ID_INSERT_PAGE, "insert-page"},
    {ID_INSERT_BUTTON, "insert-button"},
    {ID_INSERT_PANEL, "insert-panel"},
    {ID_BRING_TO_FRONT, "bring-to-front"},
    {ID_BRING_FORWARD, "bring-forward"},
    {ID_SEND_BACKWARD, "send-backward"},
    {ID_SEND_TO_BACK, "send-to-back"},
    {ID_GROUP, "group"},
    {ID_UNGROUP, "ungroup"},
    {ID_CENTRE_VERTICALLY, "centre-vertically"},
    {ID_CENTRE_HORIZONTALLY, "centre-horizontally"},
    {ID_SPREAD_TOP_TO_BOTTOM, "spread-top-to-bottom"},
    {ID_SPREAD_LEFT_TO_RIGHT, "spread-left-to-right"},
    {ID_ALIGN_LEFT, "align-left"},
    {ID_ALIGN_RIGHT, "align-right"},
    {ID_ALIGN_HORIZONTAL_CENTRES, "align-horizontal-centres"},
    {ID_ALIGN_TOP, "align-top"},
    {ID_ALIGN_BOTTOM, "align-bottom"},
    {ID_ALIGN_VERTICAL_CENTRES, "align-vertical-centres"},
    {ID_HELP_CONTENTS, "help"},
    {ID_GALLERY_WINDOW, "gallery"},
    {ID_ZOOM_IN, "zoom-in"},
    {ID_ZOOM_OUT, "zoom-out"},
    {ID_SELECT_ALL, "select-all"},
    {ID_SELECT_NONE, "select-none"},
    {ID_SELECT_NEXT, "select-next"},
    {ID_SELECT_PREVIOUS, "select-previous"},
    {ID_SELECT_NEXT_WRAPPING, "select-next-wrapping"},
    {ID_CLOSE_ALL_PAGES, "close-all-pages"},
    {ID_OBJECT_TOOLBOX, "object-toolbox"},
    {ID_LAYOUT_TOOLBOX, "layout-toolbox"},
    {ID_TOOLBOX_ITEM_1, "item-button"},
    {ID_TOOLBOX_ITEM_2, "item-toggle"},
    {ID_TOOLBOX_ITEM_3, "item-panel"},
    {ID_TOOLBOX_ITEM_4, "item-clear-panel"},
    {ID_TOOLBOX_ITEM_5, "status-time"},
    {ID_TOOLBOX_ITEM_6, "status-date"},
    {ID_TOOLBOX_ITEM_7, "status-battery"},
    {ID_TOOLBOX_ITEM_8, "status-page-number"},
    {ID_TOOLBOX_ITEM_9, "status-activity"},
    {ID_TOOLBOX_ITEM_10, "status-page-name"},
    {ID_TOOLBOX_ITEM_11, "status-action"},
    {ID_TOOLBOX_ITEM_12, "status-wifi"},
    {ID_TOOLBOX_ITEM_13, "status-usb"},
    {ID_TOOLBOX_ITEM_14, "status-message"},
};

// Null means the command has no picture; both callers test for it before asking for an icon.
const char* ImageOf(int command) {
  for (const tagCommandImage& i : IMAGES)
    if (i.command == command) return i.icon;
  return nullptr;
}

// Adds one command to a menu and returns the item, so that the caller can give it further keys.
// The text carries the underlined letter after "&" and the shortcut after a tab. The status-bar
// prompt is the pending text where the command has one, otherwise empty.
wxMenuItem* Item(wxMenu* menu, int command, const char* text, wxItemKind kind = wxITEM_NORMAL) {
  const char* pending = GetPendingWindowText(command);
  auto* item = new wxMenuItem(menu, ToWxId(command), text, pending ? pending : "", kind);
  const char* icon = ImageOf(command);
  // Check items show their tick and get no picture. ID_SHOW_GRID, for example, has the "grid"
  // picture on the project tool bar but not in the View menu.
  if (icon && kind == wxITEM_NORMAL) {
    wxBitmapBundle b = Icon(icon);
    if (b.IsOk()) item->SetBitmap(b);
  }
  // The menu owns the item from here on.
  return menu->Append(item);
}

}  // namespace

// A tool of a bar; command 0 is a separator.
struct tagToolDef {
  int command;
  // Tool label and tooltip, and the menu's text where menuText is null. Separators leave it null,
  // so test the command before reading it.
  const char* tip;
  // The menu's text with its underlined letter; the tip when there is none.
  const char* menuText = nullptr;
};

namespace {

// What the main tool bar shows until a project window opens.
constexpr tagToolDef START_TOOLS[] = {
    {ID_FILE_NEW, "New project"},
    {ID_FILE_OPEN, "Open a project"},
    {0, nullptr},
    {ID_HELP_CONTENTS, "Help"},
};

// The project tool bar.
constexpr tagToolDef PROJECT_TOOLS[] = {
    {ID_FILE_NEW, "New project"},
    {ID_FILE_OPEN, "Open a project"},
    {ID_FILE_SAVE, "Save the project"},
    {0, nullptr},
    {ID_EDIT_CUT, "Cut"},
    {ID_EDIT_COPY, "Copy"},
    {ID_EDIT_PASTE, "Paste"},
    {ID_EDIT_DELETE, "Delete"},
    {ID_EDIT_UNDO, "Undo"},
    {ID_EDIT_REDO, "Redo"},
    {0, nullptr},
    {ID_FILE_MERGE, "Merge a configuration into the project"},
    {ID_FILE_DOWNLOAD, "Download the project to the remote"},
    {0, nullptr},
    {ID_ZOOM_OUT, "Zoom out"},
    {ID_ZOOM_IN, "Zoom in"},
    {ID_SHOW_GRID, "Show the grid"},
    {ID_SHOW_BORDER, "Show the border"},
    {ID_PROPERTIES_WINDOW, "Properties window"},
    {ID_HELP_CONTENTS, "Help"},
};

// Feeds both the object toolbox and the Insert menu, in this order, so a change here shows in both
// places. The underlined letters are distinct within the menu; a new entry needs a letter that is
// still free.
constexpr tagToolDef OBJECT_TOOLS[] = {
    {ID_INSERT_BUTTON, "Insert a new button", "Insert a new &button"},
    {ID_INSERT_PANEL, "Insert a new panel", "Insert a new &panel"},
    {0, nullptr},
    {ID_TOOLBOX_ITEM_1, "Button (system page)", "B&utton (system page)"},
    {ID_TOOLBOX_ITEM_2, "Toggle button (system page)", "&Toggle button (system page)"},
    {ID_TOOLBOX_ITEM_3, "Panel (system page)", "P&anel (system page)"},
    {ID_TOOLBOX_ITEM_4, "Transparent panel (system page)", "T&ransparent panel (system page)"},
    {ID_TOOLBOX_ITEM_5, "Time status field (system page)", "T&ime status field (system page)"},
    {ID_TOOLBOX_ITEM_6, "Date status field (system page)", "&Date status field (system page)"},
    {ID_TOOLBOX_ITEM_7, "Battery level status field (system page)",
     "Batter&y level status field (system page)"},
    {ID_TOOLBOX_ITEM_8, "Page number status field (system page)",
     "Page &number status field (system page)"},
    {ID_TOOLBOX_ITEM_9, "Activity name status field (system page)",
     "A&ctivity name status field (system page)"},
    {ID_TOOLBOX_ITEM_10, "Page name status field (system page)",
     "Pa&ge name status field (system page)"},
    {ID_TOOLBOX_ITEM_11, "Action playing status field (system page)",
     "Action p&laying status field (system page)"},
    {ID_TOOLBOX_ITEM_12, "Wireless status field (system page)",
     "&Wireless status field (system page)"},
    {ID_TOOLBOX_ITEM_13, "USB status field (system page)", "U&SB status field (system page)"},
    {ID_TOOLBOX_ITEM_14, "Message status field (system page)",
     "&Message status field (system page)"},
};

// Feeds the layout toolbox and, except for the four selection commands at its end, the Arrange
// menu. Those four carry no menu text because BuildMenus leaves them out. The underlined letters
// of the other entries are distinct within that menu.
constexpr tagToolDef LAYOUT_TOOLS[] = {
    {ID_ALIGN_LEFT, "Align left edges", "Align &left edges"},
    {ID_ALIGN_HORIZONTAL_CENTRES, "Align horizontal centres", "Align &horizontal centres"},
    {ID_ALIGN_RIGHT, "Align right edges", "Align &right edges"},
    {ID_ALIGN_TOP, "Align top edges", "Align &top edges"},
    {ID_ALIGN_VERTICAL_CENTRES, "Align vertical centres", "Align &vertical centres"},
    {ID_ALIGN_BOTTOM, "Align bottom edges", "Align &bottom edges"},
    {ID_SPREAD_LEFT_TO_RIGHT, "Spread from left to right", "S&pread from left to right"},
    {ID_SPREAD_TOP_TO_BOTTOM, "Spread from top to bottom", "Spr&ead from top to bottom"},
    {0, nullptr},
    {ID_CENTRE_HORIZONTALLY, "Centre horizontally on the page", "&Centre horizontally on the page"},
    {ID_CENTRE_VERTICALLY, "Centre vertically on the page", "Centre vert&ically on the page"},
    {0, nullptr},
    {ID_BRING_TO_FRONT, "Bring to front", "Bring to &front"},
    {ID_BRING_FORWARD, "Bring forward", "Bring for&ward"},
    {ID_SEND_BACKWARD, "Send backward", "Send backw&ard"},
    {ID_SEND_TO_BACK, "Send to back", "&Send to back"},
    {ID_GROUP, "Group", "&Group"},
    {ID_UNGROUP, "Ungroup", "&Ungroup"},
    {0, nullptr},
    {ID_SELECT_PREVIOUS, "Select the previous item"},
    {ID_SELECT_NEXT, "Select the next item"},
    {ID_SELECT_ALL, "Select all items"},
    {ID_SELECT_NONE, "Select nothing"},
};

// The bars' control ids and their names in the saved layout.
constexpr long OBJECT_TOOLBOX_ID = 284;
constexpr long LAYOUT_TOOLBOX_ID = 281;
// The window id of the main bar. It stays the same when LoadMainToolBar swaps the tools for the
// project's; m_mainResource tells which set is showing.
constexpr long MAIN_TOOLBAR_ID = CMainFrame::IDR_MAINFRAME;

}  // namespace

// Builds the seven menus, attaches them to the frame in one go and then connects the recent-file
// list. The commands pass through Item, which maps their ids for the toolkit, so the general menu
// handler has to deal with mapped ids.
void CMainFrame::BuildMenus() {
  auto* file = new wxMenu;
  Item(file, ID_FILE_NEW, "&New...\tCtrl+N");
  Item(file, ID_FILE_NEW_DEFAULT, "New with the default mod&el");
  Item(file, ID_FILE_OPEN, "&Open...\tCtrl+O");
  Item(file, ID_FILE_CLOSE, "&Close\tCtrl+W");
  Item(file, ID_FILE_SAVE, "&Save\tCtrl+S");
  Item(file, ID_FILE_SAVE_AS, "Save &As...\tCtrl+Shift+S");
  file->AppendSeparator();
  Item(file, ID_FILE_MERGE, "&Merge configuration...");
  Item(file, ID_FILE_IMPORT_LEGACY, "Import &legacy configuration...");
  Item(file, ID_FILE_IMPORT_MVF, "Import &previous-generation project...");
  file->AppendSeparator();
  Item(file, ID_FILE_DOWNLOAD, "&Download to the remote");
  Item(file, ID_FILE_CARRYALL, "Crea&te stand-alone downloader...");
  Item(file, ID_FILE_SIMULATOR, "S&imulator");
  file->AppendSeparator();
  // Stays empty until the file history is connected at the end of this method; the history then
  // fills it.
  auto* recent = new wxMenu;
  file->AppendSubMenu(recent, "Recent &files");
  file->AppendSeparator();
  Item(file, ID_APP_EXIT, "E&xit\tCtrl+Q");

  auto* edit = new wxMenu;
  Item(edit, ID_EDIT_UNDO, "&Undo\tCtrl+Z");
  wxMenuItem* redo = Item(edit, ID_EDIT_REDO, "&Redo\tCtrl+Y");
  // A second key for Redo beside Ctrl+Y. Extra keys work without being shown in the menu text.
  redo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z'));
  edit->AppendSeparator();
  // The panes see their keys first (text fields keep theirs); the menu's
  // keys act on the pane with the focus.
  Item(edit, ID_EDIT_CUT, "Cu&t\tCtrl+X");
  Item(edit, ID_EDIT_COPY, "&Copy\tCtrl+C");
  Item(edit, ID_EDIT_PASTE, "&Paste\tCtrl+V");
  Item(edit, ID_EDIT_DELETE, "&Delete\tDel");
  edit->AppendSeparator();
  Item(edit, ID_SELECT_ALL, "Select &All\tCtrl+A");
  Item(edit, ID_SELECT_NONE, "Select &None\tCtrl+Shift+A");
  // The wrapping form has the key; the form that stops at the last item is a separate command
  // below without one.
  Item(edit, ID_SELECT_NEXT_WRAPPING, "Select Ne&xt\tCtrl+.");
  Item(edit, ID_SELECT_PREVIOUS, "Select Pre&vious\tCtrl+,");
  Item(edit, ID_SELECT_NEXT, "Select Next, Stopping at the &Last");

  auto* view = new wxMenu;
  Item(view, ID_PROPERTIES_WINDOW, "&Properties window\tF7", wxITEM_CHECK);
  Item(view, ID_OBJECT_TOOLBOX, "&Object toolbox", wxITEM_CHECK);
  Item(view, ID_LAYOUT_TOOLBOX, "&Layout toolbox", wxITEM_CHECK);
  view->AppendSeparator();
  Item(view, ID_EXPAND_ALL, "&Expand the device tree");
  Item(view, ID_COLLAPSE_ALL, "&Collapse the device tree");
  view->AppendSeparator();
  // The main key is Ctrl with the equals key. The extra ones cover plus on the number pad and plus
  // typed as Shift with equals, so Ctrl and plus work in either place.
  wxMenuItem* zoomIn = Item(view, ID_ZOOM_IN, "Zoom &In\tCtrl+=");
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_ADD));
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, '='));
  wxMenuItem* zoomOut = Item(view, ID_ZOOM_OUT, "Zoom O&ut\tCtrl+-");
  zoomOut->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT));
  Item(view, ID_ZOOM_50, "Zoom &50%", wxITEM_CHECK);
  Item(view, ID_ZOOM_100, "Zoom &100%\tCtrl+0", wxITEM_CHECK);
  Item(view, ID_ZOOM_200, "Zoom &200%", wxITEM_CHECK);
  Item(view, ID_ZOOM_300, "Zoom &300%", wxITEM_CHECK);
  Item(view, ID_ZOOM_400, "Zoom &400%", wxITEM_CHECK);
  Item(view, ID_CLOSE_ALL_PAGES, "Close All Pa&ges");
  view->AppendSeparator();
  Item(view, ID_SHOW_GRID, "Show g&rid", wxITEM_CHECK);
  Item(view, ID_SHOW_BORDER, "Show &border", wxITEM_CHECK);
  Item(view, ID_SNAP_TO_GRID, "S&nap to grid", wxITEM_CHECK);
  Item(view, ID_GRID_SETTINGS, "Grid and border &settings", wxITEM_CHECK);
  Item(view, ID_ICON_SETTINGS, "&Action icon settings", wxITEM_CHECK);

  auto* insert = new wxMenu;
  for (const tagToolDef& t : OBJECT_TOOLS) {
    // Command 0 marks a separator, so it must not reach Item: its tip is null.
    if (t.command)
      Item(insert, t.command, t.menuText ? t.menuText : t.tip);
    else
      insert->AppendSeparator();
  }

  auto* layout = new wxMenu;
  for (const tagToolDef& t : LAYOUT_TOOLS) {
    // Separators are handled before the text is looked at, since both of their texts are null.
    if (!t.command) {
      layout->AppendSeparator();
      continue;
    }
    // The selection commands are the Edit menu's.
    if (t.command == ID_SELECT_ALL || t.command == ID_SELECT_NONE ||
        t.command == ID_SELECT_NEXT || t.command == ID_SELECT_PREVIOUS)
      continue;
    Item(layout, t.command, t.menuText ? t.menuText : t.tip);
  }

  auto* tools = new wxMenu;
  Item(tools, ID_GALLERY_WINDOW, "&Gallery", wxITEM_CHECK);
  Item(tools, ID_GALLERY_EXPORT, "&Export the gallery...");
  Item(tools, ID_GALLERY_IMPORT, "&Import a gallery archive...");
  tools->AppendSeparator();
  Item(tools, ID_MY_DATABASE, "My &Database...");
  Item(tools, ID_DEVICE_FUNCTIONS_WINDOW, "Device &functions", wxITEM_CHECK);
  Item(tools, ID_DB_BACKUP, "&Back up My Database...");
  Item(tools, ID_DB_RESTORE, "&Restore My Database...");
  tools->AppendSeparator();
  Item(tools, ID_DEFAULT_MODEL, "Default remote &model...");
  Item(tools, ID_JUMP_WARNING, "&Warn before removing jump targets", wxITEM_CHECK);
  Item(tools, ID_EXTENDER_DISCOVERY, "Find network e&xtenders");

  auto* help = new wxMenu;
  Item(help, ID_HELP_CONTENTS, "&Help\tF1");
  Item(help, ID_APP_ABOUT, "&About Kelvora Plus");

  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(view, "&View");
  bar->Append(insert, "&Insert");
  bar->Append(layout, "&Arrange");
  bar->Append(tools, "&Tools");
  bar->Append(help, "&Help");
  // The frame takes over the menu bar, and the bar its menus, so none of them is deleted by hand.
  SetMenuBar(bar);

  // Four entries numbered from wxID_FILE1, which gives wxID_FILE1 to wxID_FILE4. The constructor
  // binds OnRecentFile to just that range, so a longer list needs a wider range there too.
  m_history = new wxFileHistory(4, wxID_FILE1);
  // The history only refers to the submenu, which still belongs to the File menu. The history
  // itself is deleted in the destructor.
  m_history->UseMenu(recent);
}

// Creates a bar as a child of the frame, fills it from a tool table and connects its events. The
// caller still has to add it to the dock manager, which places it.
wxAuiToolBar* CMainFrame::MakeBar(long id, const tagToolDef* tools, size_t count) {
  auto* bar = new wxAuiToolBar(this, id, wxDefaultPosition, wxDefaultSize,
                               wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
  AddTools(bar, tools, count);
  // A floating bar is a window of its own: its clicks and state questions
  // come here as a docked bar's do.
  bar->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(e); });
  bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { OnUpdateUI(e); });
  // Works out the sizes and places of the tools, so it has to follow the last AddTool call.
  bar->Realize();
  return bar;
}

// Appends tools to whatever the bar already holds. The caller clears the bar first if it wants a
// new set, and calls Realize afterwards.
void CMainFrame::AddTools(wxAuiToolBar* bar, const tagToolDef* tools, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const tagToolDef& t = tools[i];
    if (!t.command) {
      bar->AddSeparator();
      continue;
    }
    const char* icon = ImageOf(t.command);
    wxBitmapBundle b = icon ? Icon(icon) : wxBitmapBundle();
    // A tool whose picture could not be loaded still gets a 16 by 16 bitmap, so it keeps a place
    // of its own on the bar and can be clicked.
    if (!b.IsOk()) b = wxBitmapBundle(wxBitmap(16, 16));
    const char* pending = GetPendingWindowText(t.command);
    // The second argument is the label, which is not drawn because the bars lack the text style.
    // The last one is the tooltip: the pending text if the command has one, otherwise the tip.
    bar->AddTool(ToWxId(t.command), t.tip, b, pending ? pending : t.tip);
  }
}

// Chooses the tool table for the resource and swaps the tools inside the existing bar, so its
// window, id and dock pane stay. With IDR_PROJECT_TOOLBAR the start's three tools give way to
// seventeen; a second call with the same value returns true without touching the bar. An unknown
// resource returns false and changes nothing.
bool CMainFrame::LoadMainToolBar(int resource) {
  const tagToolDef* tools = nullptr;
  size_t count = 0;
  if (resource == IDR_MAINFRAME) {
    tools = START_TOOLS;
    count = std::size(START_TOOLS);
  } else if (resource == IDR_PROJECT_TOOLBAR) {
    tools = PROJECT_TOOLS;
    count = std::size(PROJECT_TOOLS);
  }
  if (!m_mainBar || !tools) return false;
  // Already showing it: the bar stays as the user sees it.
  if (m_mainResource == resource) return true;
  // AddTools only appends, so without this the old tools would remain in front of the new ones.
  m_mainBar->ClearTools();
  AddTools(m_mainBar, tools, count);
  m_mainBar->Realize();
  m_mainResource = resource;
  wxAuiPaneInfo& pane = m_dock.GetPane(m_mainBar);
  if (pane.IsOk()) {
    // The dock goes by the size stored in the pane, which still fits the old tools. Without the
    // new size the longer project bar would be cut to the shorter one's room.
    pane.BestSize(m_mainBar->GetBestSize());
    m_dock.Update();
  }
  // Asks for the new tools' states at once, so they do not look enabled until the next idle
  // update.
  m_mainBar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  return true;
}

// Attaches the dock manager to the frame, creates the three bars, places them around the project
// area and adds the status bar. The constructor adds the background to the same dock afterwards,
// and ShowBackground relies on both centre panes being there.
void CMainFrame::BuildBars() {
  m_dock.SetManagedWindow(this);
  m_mainBar = MakeBar(MAIN_TOOLBAR_ID, START_TOOLS, std::size(START_TOOLS));
  // Records what MakeBar has just put on the bar, so that LoadMainToolBar recognises a request for
  // the same set.
  m_mainResource = IDR_MAINFRAME;
  m_objectBar = MakeBar(OBJECT_TOOLBOX_ID, OBJECT_TOOLS, std::size(OBJECT_TOOLS));
  m_layoutBar = MakeBar(LAYOUT_TOOLBOX_ID, LAYOUT_TOOLS, std::size(LAYOUT_TOOLS));
  if (!m_mainBar || !m_objectBar || !m_layoutBar)
    KP_LOG(4, "CMainFrame::OnCreate", "Failed to create toolbar");
  // The dock takes an MDI frame's project area as a centre pane of its
  // own; one entry for it, under our name, so that hiding it hides it.
  m_dock.DetachPane(GetClientWindow());
  m_dock.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("projects").CenterPane());
  // The main bar on top, the layout toolbox right next to it on its row,
  // the object toolbox hidden at the left until asked for.
  auto bar = [](const char* name, int caption) {
    // The name identifies the pane in a saved layout, and RestoreToolbarState looks for these same
    // names. Renaming one makes it reject layouts saved before.
    return wxAuiPaneInfo().Name(name).Caption(Utf8Text(ShellString(caption))).ToolbarPane();
  };
  m_dock.AddPane(m_mainBar, bar("main", IDS_BAR_MAIN).Top().Row(0).Position(0));
  m_dock.AddPane(m_layoutBar, bar("layout", IDS_BAR_LAYOUT).Top().Row(0).Position(1));
  // Hidden but still managed: ToggleBar can show it later because its pane exists.
  m_dock.AddPane(m_objectBar, bar("objects", IDS_BAR_OBJECTS).Left().Hide());
  // The panes added above take their places only with this call.
  m_dock.Update();

  wxStatusBar* status = CreateStatusBar(STATUS_PANES);
  // Message, element kind, position (twice the room), size, then the lock
  // keys.
  const int widths[STATUS_PANES] = {-1, 120, 160, 100, 45, 45, 45};
  // A negative width takes the room that is left, the others are fixed. The fixed ones add up to
  // 120 + 160 + 100 + 3 * 45 = 515, so a status bar 1000 wide leaves about 485 for the message,
  // less the borders.
  status->SetStatusWidths(STATUS_PANES, widths);
}

// Runs on idle events, so it has to be cheap and must cope with a frame that has no status bar.
void CMainFrame::UpdateLockIndicators() {
  wxStatusBar* status = GetStatusBar();
  if (!status) return;
  // Panes 4 to 6 are the last three of STATUS_PANES, in the order of the widths set in BuildBars.
  const struct {
    int pane;
    wxKeyCode key;
    const char* text;
  } locks[] = {{4, WXK_CAPITAL, "CAP"}, {5, WXK_NUMLOCK, "NUM"}, {6, WXK_SCROLL, "SCRL"}};
  for (const auto& l : locks) {
    // For these three keys the toolkit reports whether the lock is on, not whether the key is held
    // down.
    const wxString text = wxGetKeyState(l.key) ? l.text : "";
    // Writing only on a change keeps the status bar from being redrawn at every idle event.
    if (status->GetStatusText(l.pane) != text) status->SetStatusText(text, l.pane);
  }
}

// A null bar, or one the dock does not manage, counts as not shown; GetPane answers an unknown
// window with a pane that is not IsOk.
bool CMainFrame::IsBarShown(wxAuiToolBar* bar) {
  return bar && m_dock.GetPane(bar).IsOk() && m_dock.GetPane(bar).IsShown();
}

void CMainFrame::ToggleBar(wxAuiToolBar* bar) {
  // A reference, not a copy: the change below has to reach the dock's own record.
  wxAuiPaneInfo& pane = m_dock.GetPane(bar);
  if (!pane.IsOk()) return;
  pane.Show(!pane.IsShown());
  m_dock.Update();
}

std::string CMainFrame::GetToolbarStateKey() {
  return CEditorRegistry::GetSettingsKey() + "\\ToolbarState";
}

// Applies the saved layout over the places set in BuildBars. It checks the text before use and
// afterwards sets the two centre panes itself, because which of them shows depends on the projects
// open now and not on those open when the layout was saved.
void CMainFrame::RestoreToolbarState() {
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  std::string layout;
  // No saved value, a failed read and an empty text are treated alike: the bars stay as BuildBars
  // placed them.
  if (reg.ReadText(GetToolbarStateKey(), TOOLBAR_STATE_VALUE, layout) != registry::RegResult::Ok ||
      layout.empty())
    return;
  // A layout that does not name our three bars (damaged, or from another
  // version) is left alone: the bars stay where they start.
  for (const char* name : {"name=main;", "name=layout;", "name=objects;"})
    if (layout.find(name) == std::string::npos) {
      // One missing name rejects the whole text before the dock sees it. The semicolon in the
      // search makes the name match to its end, so "name=mainbar;" would not pass for
      // "name=main;".
      KP_LOG(2, "CMainFrame::RestoreToolbarState", "Tool-bar state ignored: bars missing");
      return;
    }
  if (!m_dock.LoadPerspective(Utf8Text(layout), true))
    KP_LOG(2, "CMainFrame::RestoreToolbarState", "Tool-bar state could not be read");
  // The project area is always the centre, whatever the layout said, and
  // the background stands in for it while no project is open.
  m_dock.GetPane(GetClientWindow()).CenterPane().Show(!m_children.empty());
  // Shown exactly when the project area is hidden. It has to be set here even if no project is
  // open, since loading a layout first hides the managed panes and shows again only what the text
  // asks for.
  if (m_background) m_dock.GetPane(m_background).CenterPane().Show(m_children.empty());
  // LoadPerspective has already laid out the window once, so the changes to the centre panes need
  // an update of their own.
  m_dock.Update();
}
