#include "MainFrame.h"

#include <cxxabi.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <typeinfo>
#include <memory>
#include <utility>

#include "../PaneFactories.h"
#include "ChildFrame.h"
#include "DatabaseCommands.h"
#include "EditorApp.h"
#include "MDIBackground.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "framework/shell/core/DocWorker.h"
#include "framework/shell/core/GalleryImportJob.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/core/ShellStrings.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/HelpTopics.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/SheetWindow.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

namespace {

wxString Utf8Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Icons read so far: the menus and the bars show many of the same, and each
// is read and drawn once. Emptied when the main window goes.
std::map<std::string, wxBitmapBundle>& IconCache() {
  static std::map<std::string, wxBitmapBundle> cache;
  return cache;
}

wxBitmapBundle Icon(const char* name) {
  auto& cache = IconCache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  fs::path file = wxGetApp().GetFolders().programFolder / "icons" / (std::string(name) + ".svg");
  std::error_code ec;
  wxBitmapBundle icon;
  if (fs::exists(file, ec)) icon = wxBitmapBundle::FromSVGFile(file.string(), wxSize(16, 16));
  cache.emplace(name, icon);
  return icon;
}

// The toolkit's own ids stand for the standard commands; the editor's
// commands take theirs less the menu offset.
constexpr std::pair<int, int> STANDARD_IDS[] = {
    {ID_FILE_NEW, wxID_NEW},     {ID_FILE_OPEN, wxID_OPEN},     {ID_FILE_CLOSE, wxID_CLOSE},
    {ID_FILE_SAVE, wxID_SAVE},   {ID_FILE_SAVE_AS, wxID_SAVEAS}, {ID_APP_EXIT, wxID_EXIT},
    {ID_APP_ABOUT, wxID_ABOUT},  {ID_EDIT_UNDO, wxID_UNDO},     {ID_EDIT_REDO, wxID_REDO},
    {ID_EDIT_CUT, wxID_CUT},     {ID_EDIT_COPY, wxID_COPY},     {ID_EDIT_PASTE, wxID_PASTE},
    {ID_EDIT_DELETE, wxID_DELETE},
};

int ToWxId(int command) {
  for (const auto& [editor, toolkit] : STANDARD_IDS)
    if (editor == command) return toolkit;
  return CommandToMenuId(command);
}

int FromWxId(int id) {
  for (const auto& [editor, toolkit] : STANDARD_IDS)
    if (toolkit == id) return editor;
  return MenuIdToCommand(id);
}

// One picture per command, for the menus and the tool bars alike.
struct tagCommandImage {
  int command;
  const char* icon;
};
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

const char* ImageOf(int command) {
  for (const tagCommandImage& i : IMAGES)
    if (i.command == command) return i.icon;
  return nullptr;
}

wxMenuItem* Item(wxMenu* menu, int command, const char* text, wxItemKind kind = wxITEM_NORMAL) {
  const char* pending = GetPendingWindowText(command);
  auto* item = new wxMenuItem(menu, ToWxId(command), text, pending ? pending : "", kind);
  const char* icon = ImageOf(command);
  if (icon && kind == wxITEM_NORMAL) {
    wxBitmapBundle b = Icon(icon);
    if (b.IsOk()) item->SetBitmap(b);
  }
  return menu->Append(item);
}

}  // namespace

// A tool of a bar; command 0 is a separator.
struct tagToolDef {
  int command;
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
constexpr long MAIN_TOOLBAR_ID = CMainFrame::IDR_MAINFRAME;

}  // namespace

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, "Veltrin Kelvora Plus", wxDefaultPosition,
                       wxSize(1024, 720)) {
  BuildMenus();
  BuildBars();
  // The background behind the project windows: grey with a centred picture.
  wxBitmapBundle logo = Icon("background");
  // Drawn pixel for pixel: the bundle's bitmap would carry the scale from
  // the icons' size to this one and come out at the icons' size.
  if (logo.IsOk()) m_picture = wxBitmap(logo.GetBitmap(wxSize(192, 192)).ConvertToImage());
  if (wxWindow* client = GetClientWindow()) client->SetBackgroundColour(CMDIBackground::kColour);
  m_background = new CMDIBackground(this, m_picture);
  m_dock.AddPane(m_background, wxAuiPaneInfo().Name("background").CenterPane());
  ShowBackground(true);
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
  // F7 in the properties window: the active view selects its next item.
  Bind(EVT_PROPERTIES_NEXT, [this](wxCommandEvent&) { PassPropertiesNext(); });
  Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, wxID_FILE1, wxID_FILE4);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    UpdateLockIndicators();
  });
}

CMainFrame::~CMainFrame() {
  m_dock.UnInit();
  IconCache().clear();
  wxGetApp().SaveRecentFiles();
  delete m_history;
  m_history = nullptr;
  delete m_help;
  m_help = nullptr;
  wxGetApp().OnMainFrameGone(this);
}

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
  auto* recent = new wxMenu;
  file->AppendSubMenu(recent, "Recent &files");
  file->AppendSeparator();
  Item(file, ID_APP_EXIT, "E&xit\tCtrl+Q");

  auto* edit = new wxMenu;
  Item(edit, ID_EDIT_UNDO, "&Undo\tCtrl+Z");
  wxMenuItem* redo = Item(edit, ID_EDIT_REDO, "&Redo\tCtrl+Y");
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
    if (t.command)
      Item(insert, t.command, t.menuText ? t.menuText : t.tip);
    else
      insert->AppendSeparator();
  }

  auto* layout = new wxMenu;
  for (const tagToolDef& t : LAYOUT_TOOLS) {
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
  SetMenuBar(bar);

  m_history = new wxFileHistory(4, wxID_FILE1);
  m_history->UseMenu(recent);
}

wxAuiToolBar* CMainFrame::MakeBar(long id, const tagToolDef* tools, size_t count) {
  auto* bar = new wxAuiToolBar(this, id, wxDefaultPosition, wxDefaultSize,
                               wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
  AddTools(bar, tools, count);
  // A floating bar is a window of its own: its clicks and state questions
  // come here as a docked bar's do.
  bar->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(e); });
  bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { OnUpdateUI(e); });
  bar->Realize();
  return bar;
}

void CMainFrame::AddTools(wxAuiToolBar* bar, const tagToolDef* tools, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const tagToolDef& t = tools[i];
    if (!t.command) {
      bar->AddSeparator();
      continue;
    }
    const char* icon = ImageOf(t.command);
    wxBitmapBundle b = icon ? Icon(icon) : wxBitmapBundle();
    if (!b.IsOk()) b = wxBitmapBundle(wxBitmap(16, 16));
    const char* pending = GetPendingWindowText(t.command);
    bar->AddTool(ToWxId(t.command), t.tip, b, pending ? pending : t.tip);
  }
}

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
  m_mainBar->ClearTools();
  AddTools(m_mainBar, tools, count);
  m_mainBar->Realize();
  m_mainResource = resource;
  wxAuiPaneInfo& pane = m_dock.GetPane(m_mainBar);
  if (pane.IsOk()) {
    pane.BestSize(m_mainBar->GetBestSize());
    m_dock.Update();
  }
  m_mainBar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  return true;
}

void CMainFrame::BuildBars() {
  m_dock.SetManagedWindow(this);
  m_mainBar = MakeBar(MAIN_TOOLBAR_ID, START_TOOLS, std::size(START_TOOLS));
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
    return wxAuiPaneInfo().Name(name).Caption(Utf8Text(ShellString(caption))).ToolbarPane();
  };
  m_dock.AddPane(m_mainBar, bar("main", IDS_BAR_MAIN).Top().Row(0).Position(0));
  m_dock.AddPane(m_layoutBar, bar("layout", IDS_BAR_LAYOUT).Top().Row(0).Position(1));
  m_dock.AddPane(m_objectBar, bar("objects", IDS_BAR_OBJECTS).Left().Hide());
  m_dock.Update();

  wxStatusBar* status = CreateStatusBar(STATUS_PANES);
  // Message, element kind, position (twice the room), size, then the lock
  // keys.
  const int widths[STATUS_PANES] = {-1, 120, 160, 100, 45, 45, 45};
  status->SetStatusWidths(STATUS_PANES, widths);
}

void CMainFrame::UpdateLockIndicators() {
  wxStatusBar* status = GetStatusBar();
  if (!status) return;
  const struct {
    int pane;
    wxKeyCode key;
    const char* text;
  } locks[] = {{4, WXK_CAPITAL, "CAP"}, {5, WXK_NUMLOCK, "NUM"}, {6, WXK_SCROLL, "SCRL"}};
  for (const auto& l : locks) {
    const wxString text = wxGetKeyState(l.key) ? l.text : "";
    if (status->GetStatusText(l.pane) != text) status->SetStatusText(text, l.pane);
  }
}

bool CMainFrame::IsBarShown(wxAuiToolBar* bar) {
  return bar && m_dock.GetPane(bar).IsOk() && m_dock.GetPane(bar).IsShown();
}

void CMainFrame::ToggleBar(wxAuiToolBar* bar) {
  wxAuiPaneInfo& pane = m_dock.GetPane(bar);
  if (!pane.IsOk()) return;
  pane.Show(!pane.IsShown());
  m_dock.Update();
}

std::string CMainFrame::GetToolbarStateKey() {
  return CEditorRegistry::GetSettingsKey() + "\\ToolbarState";
}

void CMainFrame::RestoreToolbarState() {
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  std::string layout;
  if (reg.ReadText(GetToolbarStateKey(), TOOLBAR_STATE_VALUE, layout) != registry::RegResult::Ok ||
      layout.empty())
    return;
  // A layout that does not name our three bars (damaged, or from another
  // version) is left alone: the bars stay where they start.
  for (const char* name : {"name=main;", "name=layout;", "name=objects;"})
    if (layout.find(name) == std::string::npos) {
      KP_LOG(2, "CMainFrame::RestoreToolbarState", "Tool-bar state ignored: bars missing");
      return;
    }
  if (!m_dock.LoadPerspective(Utf8Text(layout), true))
    KP_LOG(2, "CMainFrame::RestoreToolbarState", "Tool-bar state could not be read");
  // The project area is always the centre, whatever the layout said, and
  // the background stands in for it while no project is open.
  m_dock.GetPane(GetClientWindow()).CenterPane().Show(!m_children.empty());
  if (m_background) m_dock.GetPane(m_background).CenterPane().Show(m_children.empty());
  m_dock.Update();
}

// ------------------------------------------------------------------ status

void CMainFrame::SetStatusPaneText(const std::string& text, int pane, bool lock) {
  if (pane == 0) m_statusLocked = lock;
  if (wxStatusBar* s = GetStatusBar()) s->SetStatusText(Utf8Text(text), pane);
}

std::string CMainFrame::GetStatusPaneText(int pane) const {
  wxStatusBar* s = GetStatusBar();
  return s ? s->GetStatusText(pane).utf8_string() : std::string();
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
  // A text set for a long operation stays against the menu prompts.
  if (m_statusLocked) return;
  wxMDIParentFrame::DoGiveHelp(text, show);
}

void CMainFrame::OnDatabaseStatus(long state) {
  switch (state) {
    case DBSTATE_NOT_AVAILABLE:
      m_databaseIdle = false;
      wxGetApp().SetDatabaseReady(false);
      break;
    case DBSTATE_IDLE:
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      m_databaseIdle = true;
      // The database is (re)loaded: an open functions window shows it.
      if (CDeviceFunctionsDlg::HasInstance()) CDeviceFunctionsDlg::GetInstance()->RestoreSelection();
      break;
    case DBSTATE_LOADING:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_LOADING), 0, true);
      break;
    case DBSTATE_BACKUP:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_BACKUP), 0, true);
      break;
    case DBSTATE_RESTORE:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_RESTORE), 0, true);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- children

std::vector<CChildFrame*> CMainFrame::GetChildFrames() const { return m_children; }

CChildFrame* CMainFrame::FindChildFrame(const CEditorDoc* document) const {
  for (CChildFrame* c : m_children)
    if (c->GetDocument() == document) return c;
  return nullptr;
}

CChildFrame* CMainFrame::GetActiveChildFrame() const {
  auto* active = dynamic_cast<CChildFrame*>(const_cast<CMainFrame*>(this)->GetActiveChild());
  if (active && std::find(m_children.begin(), m_children.end(), active) != m_children.end())
    return active;
  return m_children.empty() ? nullptr : m_children.back();
}

CEditorDoc* CMainFrame::GetActiveDocument() const {
  CChildFrame* c = GetActiveChildFrame();
  return c ? c->GetDocument() : nullptr;
}

CChildFrame* CMainFrame::AddDocumentFrame(std::unique_ptr<CEditorDoc> document) {
  // The project windows' area comes back before the window goes into it.
  ShowBackground(false);
  auto* child = new CChildFrame(this, std::move(document));
  m_children.push_back(child);
  child->Show();
  child->Activate();
  child->Maximize();
  // The keyboard starts in the new project's device tree.
  if (wxWindow* tree = child->GetDeviceTreePane()) tree->SetFocus();
  return child;
}

// ------------------------------------------------------------------ keyboard

bool CMainFrame::MoveToNextPane(bool backwards) {
  CChildFrame* child = GetActiveChildFrame();
  if (!child) return false;
  const bool propertiesShown =
      CPropSheetMgr::HasInstance() && CPropSheetMgr::GetInstance()->IsVisible();
  wxWindow* focus = wxWindow::FindFocus();
  int current = PANE_NONE;
  if (wxWindow* pane = child->GetFocusedPane())
    current = pane == child->GetDeviceTreePane() ? PANE_TREE : PANE_CANVAS;
  else if (focus && dynamic_cast<CPropertiesSheetDialog*>(wxGetTopLevelParent(focus)))
    current = PANE_PROPERTIES;
  const int next = NextPane(current, propertiesShown, backwards);
  if (next == PANE_PROPERTIES) {
    wxGetApp().FocusPropertySheet();
    return true;
  }
  wxWindow* pane = next == PANE_TREE ? child->GetDeviceTreePane() : child->GetCanvasPane();
  if (!pane) return false;
  pane->SetFocus();
  Raise();
  return true;
}

bool CMainFrame::ActivateNextProject(bool backwards) {
  const size_t count = m_children.size();
  if (count < 2) return false;
  // Round the windows in the order of their tabs, past the last to the first.
  const auto at = std::find(m_children.begin(), m_children.end(), GetActiveChildFrame());
  const size_t index = at == m_children.end() ? 0 : static_cast<size_t>(at - m_children.begin());
  CChildFrame* next = m_children[(index + (backwards ? count - 1 : 1)) % count];
  next->Activate();
  if (wxWindow* tree = next->GetDeviceTreePane()) tree->SetFocus();
  return true;
}

namespace {
// The menu item whose key (or one of its extra keys) the key event is; its
// id, or wxID_NONE.
int FindMenuKey(wxMenu* menu, const wxKeyEvent& key) {
  constexpr int kModifiers = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;
  auto matches = [&key](const wxAcceleratorEntry& a) {
    return a.IsOk() && a.GetKeyCode() == key.GetKeyCode() &&
           (a.GetFlags() & kModifiers) == (key.GetModifiers() & kModifiers);
  };
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) {
      if (int id = FindMenuKey(sub, key); id != wxID_NONE) return id;
      continue;
    }
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    bool found = accel && matches(*accel);
    for (const wxAcceleratorEntry& extra : item->GetExtraAccels()) found = found || matches(extra);
    if (found) return item->GetId();
  }
  return wxID_NONE;
}
}  // namespace

bool CMainFrame::RunMenuKeyFrom(wxWindow* focus, const wxKeyEvent& key) {
  wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
  if (!top || top == this || !GetMenuBar()) return false;
  // Only this window's own tool windows, and never past a modal dialog.
  bool owned = false;
  for (wxWindow* w = top->GetParent(); w && !owned; w = w->GetParent()) owned = w == this;
  auto* dialog = dynamic_cast<wxDialog*>(top);
  if (!owned || (dialog && dialog->IsModal())) return false;
  int id = wxID_NONE;
  for (size_t i = 0; i < GetMenuBar()->GetMenuCount() && id == wxID_NONE; ++i)
    id = FindMenuKey(GetMenuBar()->GetMenu(i), key);
  if (id == wxID_NONE) return false;
  const bool textField = dynamic_cast<wxTextEntry*>(focus) != nullptr;
  const bool properties = dynamic_cast<CPropertiesSheetDialog*>(top) != nullptr;
  if (!RunsFromToolWindow(FromWxId(id), textField, properties)) return false;
  wxCommandEvent run(wxEVT_MENU, id);
  run.SetEventObject(this);
  ProcessWindowEvent(run);
  return true;
}

void CMainFrame::OnChildClosing(CChildFrame* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  ShowBackground(m_children.empty());
}

void CMainFrame::UpdateMenus() { UpdateWindowUI(wxUPDATE_UI_RECURSE); }

// ----------------------------------------------------------------- commands

void CMainFrame::ToggleSetting(const char* name) {
  CEditorRegistry::SetRegistryValue(name, CEditorRegistry::GetRegistryValue(name) == 0 ? 1 : 0);
}

wxWindow* CMainFrame::GetRoutedPane(int command) const {
  const tagMainCommand* c = FindMainCommand(command);
  CChildFrame* child = GetActiveChildFrame();
  if (!c || !child) return nullptr;
  switch (c->route) {
    case eMainRoute::FOCUSED_PANE:
      return child->GetCommandPane();
    case eMainRoute::CANVAS:
      return child->GetCanvasPane();
    default:
      return nullptr;
  }
}

bool CMainFrame::RunPaneCommand(int command, bool ask) {
  wxWindow* pane = GetRoutedPane(command);
  const PaneCommandFunction& run = GetPaneCommandFunction();
  if (!pane || !run) return false;
  return run(pane, command, ask);
}

bool CMainFrame::IsPaneCommandChecked(int command) {
  wxWindow* pane = GetRoutedPane(command);
  const PaneCheckFunction& check = GetPaneCheckFunction();
  return pane && check && check(pane, command);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  CEditorDoc* doc = GetActiveDocument();
  const int command = FromWxId(event.GetId());
  const tagMainCommand* entry = FindMainCommand(command);
  if (!entry) {
    event.Skip();
    return;
  }
  // A key may reach a command its state disables: it does nothing.
  if (!IsMainCommandEnabled(command, MakeUiState())) return;
  if (entry->route != eMainRoute::FRAME) {
    RunPaneCommand(command, false);
    return;
  }
  switch (command) {
    case ID_FILE_NEW:
      app.OnFileNew();
      break;
    case ID_FILE_NEW_DEFAULT:
      app.NewDocumentWithDCT(static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT")));
      break;
    case ID_FILE_OPEN:
      app.OnFileOpen();
      break;
    case ID_FILE_CLOSE:
      if (CChildFrame* c = GetActiveChildFrame()) c->Close();
      break;
    case ID_FILE_SAVE:
      if (doc) doc->OnFileSave();
      break;
    case ID_FILE_SAVE_AS:
      if (doc) doc->OnFileSaveAs();
      break;
    case ID_FILE_MERGE:
      if (doc) doc->OnFileMergeconfiguration();
      break;
    case ID_FILE_IMPORT_LEGACY:
      app.OnFileImport(true);
      break;
    case ID_DEVICE_FUNCTIONS_WINDOW:
      CDeviceFunctionsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_FILE_IMPORT_MVF:
      app.OnFileImport(false);
      break;
    case ID_FILE_DOWNLOAD:
      if (doc) doc->OnFileDownload();
      break;
    case ID_FILE_CARRYALL:
      if (doc) doc->OnFileCarryall();
      break;
    case ID_FILE_SIMULATOR:
      if (doc) app.RunSimulator(doc, nullptr);
      break;
    case ID_EDIT_UNDO:
      if (doc) doc->OnEditUndo();
      break;
    case ID_EDIT_REDO:
      if (doc) doc->OnEditRedo();
      break;
    case ID_APP_EXIT:
      Close();
      break;
    case ID_PROPERTIES_WINDOW:
      app.ShowProperties(!CPropSheetMgr::GetInstance()->IsVisible());
      if (app.IsPropertiesVisible()) app.FocusPropertySheet();
      break;
    case ID_OBJECT_TOOLBOX:
      ToggleBar(m_objectBar);
      break;
    case ID_LAYOUT_TOOLBOX:
      ToggleBar(m_layoutBar);
      break;
    case ID_EXPAND_ALL:
    case ID_COLLAPSE_ALL:
      if (CChildFrame* c = GetActiveChildFrame()) {
        wxWindow* pane = c->GetDeviceTreePane();
        wxCommandEvent forwarded(wxEVT_MENU, event.GetId());
        forwarded.SetEventObject(pane);
        // The device tree view runs these itself; a plain tree is expanded here.
        if (pane && pane->GetEventHandler()->ProcessEvent(forwarded)) break;
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(pane)) {
          if (command == ID_EXPAND_ALL)
            tree->ExpandAll();
          else
            tree->CollapseAll();
        }
      }
      break;
    case ID_SHOW_GRID:
    case ID_SHOW_BORDER: {
      ToggleSetting(command == ID_SHOW_GRID ? "Show Grid" : "Show Border");
      // The settings window shows the switch too.
      CGridBorderSettingsDlg* grid = CGridBorderSettingsDlg::GetInstance();
      if (grid->IsCreated()) grid->LoadSettings();
      app.NotifyGridSettingsChanged();
      break;
    }
    case ID_GRID_SETTINGS:
      CGridBorderSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_ICON_SETTINGS:
      CActionIconSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_SNAP_TO_GRID:
      ToggleSetting("Enable Snap To Grid");
      app.NotifyGridSettingsChanged();
      break;
    case ID_JUMP_WARNING:
      ToggleSetting("Enable Alias Warning");
      break;
    case ID_DEFAULT_MODEL: {
      CDefaultConfigDlg dialog(this, 0, app.GetProductTable());
      dialog.ShowModal();
      break;
    }
    case ID_GALLERY_WINDOW:
      SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_OPEN), 0, false);
      if (gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false)) g->Show(false);
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      break;
    case ID_GALLERY_EXPORT:
      ExportGallery();
      break;
    case ID_GALLERY_IMPORT:
      ImportGallery();
      break;
    case ID_MY_DATABASE:
      RunMyDatabaseCommand(*this);
      break;
    case ID_DB_BACKUP:
    case ID_DB_RESTORE:
      RunDatabaseBackupCommand(*this, app.GetPrompt(), command == ID_DB_RESTORE);
      break;
    case ID_HELP_CONTENTS:
      OnHelp();
      break;
    case ID_APP_ABOUT: {
      CAboutDlg about(this);
      about.ShowModal();
      break;
    }
    case ID_EXTENDER_DISCOVERY:
      app.OnExtenderDiscovery();
      break;
    default:
      // Listed in the table, run by a window that is still to come.
      break;
  }
}

tagMainUiState CMainFrame::MakeUiState() {
  tagMainUiState state;
  CEditorDoc* doc = GetActiveDocument();
  state.hasDocument = doc != nullptr;
  CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
  state.canUndo = h && h->CanUndo();
  state.canRedo = h && h->CanRedo();
  state.databaseIdle = m_databaseIdle;
  state.severalProducts = wxGetApp().HasSeveralProducts();
  gallery::CGalleryManager* g = wxGetApp().GetLoaders().IsGalleryLoaderRunning()
                                    ? nullptr
                                    : gallery::CGalleryManager::GetInstance(false, {});
  state.galleryAvailable = g && g->IsAvailable();
  // Only the TX1400 has a picture to simulate.
  state.canSimulate = doc && doc->GetProductCode() == DCT_TX1400 && GetSimulatorFunction();
  state.paneEnabled = [this](int command) { return RunPaneCommand(command, true); };
  state.canvasEnabled = state.paneEnabled;
  return state;
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
  const int command = FromWxId(event.GetId());
  if (!FindMainCommand(command)) {
    event.Skip();
    return;
  }
  event.Enable(IsMainCommandEnabled(command, MakeUiState()));
  const bool inMenu = dynamic_cast<wxMenu*>(event.GetEventObject()) != nullptr;
  switch (command) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: {
      CEditorDoc* doc = GetActiveDocument();
      CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
      if (h && inMenu)
        event.SetText(
            Utf8Text(command == ID_EDIT_UNDO ? h->GetUndoMenuText() : h->GetRedoMenuText()));
      break;
    }
    case ID_PROPERTIES_WINDOW:
      event.Check(CPropSheetMgr::GetInstance()->IsVisible());
      break;
    case ID_OBJECT_TOOLBOX:
      event.Check(IsBarShown(m_objectBar));
      break;
    case ID_LAYOUT_TOOLBOX:
      event.Check(IsBarShown(m_layoutBar));
      break;
    case ID_SHOW_GRID:
      if (inMenu) event.Check(CEditorRegistry::GetRegistryValue("Show Grid") != 0);
      break;
    case ID_SHOW_BORDER:
      if (inMenu) event.Check(CEditorRegistry::GetRegistryValue("Show Border") != 0);
      break;
    case ID_GRID_SETTINGS:
      event.Check(CGridBorderSettingsDlg::IsInstanceVisible());
      break;
    case ID_ICON_SETTINGS:
      event.Check(CActionIconSettingsDlg::IsInstanceVisible());
      break;
    case ID_JUMP_WARNING:
      event.Check(CEditorRegistry::GetRegistryValue("Enable Alias Warning") != 0);
      break;
    case ID_GALLERY_WINDOW: {
      gallery::CGalleryManager* g = wxGetApp().GetLoaders().IsGalleryLoaderRunning()
                                        ? nullptr
                                        : gallery::CGalleryManager::GetInstance(false, {});
      event.Check(g && g->IsWindowOpen());
      break;
    }
    case ID_DEVICE_FUNCTIONS_WINDOW:
      event.Check(CDeviceFunctionsDlg::HasInstance() && CDeviceFunctionsDlg::GetInstance()->IsVisible());
      break;
    case ID_ZOOM_50:
    case ID_ZOOM_100:
    case ID_ZOOM_200:
    case ID_ZOOM_300:
    case ID_ZOOM_400:
      event.Check(IsPaneCommandChecked(command));
      break;
    default:
      break;
  }
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
  if (index >= m_history->GetCount()) return;
  const std::string path = m_history->GetHistoryFile(index).utf8_string();
  std::error_code ec;
  if (fs::exists(path, ec)) {
    wxGetApp().OpenDocumentFile(path);
  } else {
    wxGetApp().GetPrompt().ShowMessage(IDS_RECENT_FILE_MISSING,
                                       ShellString(IDS_RECENT_FILE_MISSING), 1);
    m_history->RemoveFileFromHistory(index);
    wxGetApp().SaveRecentFiles();
  }
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  for (int i = 0; i < event.GetNumberOfFiles(); ++i)
    wxGetApp().OpenDocumentFile(event.GetFiles()[i].utf8_string());
}

namespace {
// The gallery archive to write or read, chosen in the last save folder.
bool ChooseGalleryArchive(IShellPrompt& prompt, bool save, std::string& path) {
  tagFileChoice choice;
  choice.defaultExtension = "gef";
  choice.fileName = "Gallery.gef";
  choice.filter = "Gallery Export Files (*.gef)|*.gef||";
  choice.folder = CEditorRegistry::GetRegistryText("Last File Save Path");
  int index = 1;
  return prompt.ChooseFile(save, choice, path, index);
}
}  // namespace

void CMainFrame::ExportGallery() {
  std::string path;
  IShellPrompt& prompt = wxGetApp().GetPrompt();
  if (!ChooseGalleryArchive(prompt, true, path)) return;
  wxBusyCursor wait;
  SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_EXPORT), 0, true);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false);
  bool ok = g && g->ExportGallery(path);
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  prompt.ShowMessage(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED,
                     ShellString(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED),
                     ok ? 0 : 1);
}

void CMainFrame::ImportGallery() {
  std::string path;
  IShellPrompt& prompt = wxGetApp().GetPrompt();
  if (!ChooseGalleryArchive(prompt, false, path)) return;
  // The merge-or-replace question (its own dialog in the window prompt).
  int answer = prompt.AskYesNoCancel(IDS_GALLERY_IMPORT_QUESTION,
                                     ShellString(IDS_GALLERY_IMPORT_QUESTION));
  if (answer == IShellPrompt::ANSWER_CANCEL) return;
  SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_IMPORT), 0, true);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false);
  int code = WORKER_FAILED;
  std::string error;
  if (g) {
    // The import runs on a worker behind the progress dialog: a large or
    // hostile archive must not freeze the window, and Cancel must reach it.
    CGalleryImportJob job(*g, path, answer != IShellPrompt::ANSWER_YES);
    CDocWorker worker([&job] { return job.Run(); });
    code = CProgressDlg::Run(ShellString(IDS_STATUS_GALLERY_IMPORT), job, worker, this);
    job.Finish();
    error = job.GetError();
  }
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  // A cancelled import left the gallery as it was; the user asked for that.
  if (code == WORKER_CANCELLED) return;
  const bool ok = code == WORKER_DONE;
  std::string text = ShellString(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED);
  if (!ok && !error.empty()) text += "\n\n" + error;
  prompt.ShowMessage(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED, text, ok ? 0 : 1);
}

bool CMainFrame::EnsureHelpBook() {
  if (m_help) return true;
  m_help = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
  fs::path book = wxGetApp().GetFolders().programFolder / "help" / "kelvora-plus.hhp";
  if (!m_help->AddBook(wxFileName(book.string()))) {
    KP_LOG(4, "CMainFrame::OnHelpFinder", "Help book missing: " + book.string());
    delete m_help;
    m_help = nullptr;
    return false;
  }
  return true;
}

void CMainFrame::OnHelp() {
  if (!EnsureHelpBook()) return;
  m_help->DisplayContents();
  KeepHelpWindowPlace();
}

void CMainFrame::KeepHelpWindowPlace() {
  // The toolkit makes a new, small help window each time the help opens.
  wxFrame* frame = m_help ? m_help->GetFrame() : nullptr;
  if (!frame || frame == m_helpFrame) return;
  m_helpFrame = frame;
  if (m_helpRect.IsEmpty()) {
    const wxRect main = GetScreenRect();
    const wxSize size(std::max(760, main.width * 3 / 4), std::max(560, main.height * 3 / 4));
    m_helpRect = wxRect(main.x + (main.width - size.x) / 2, main.y + (main.height - size.y) / 2,
                        size.x, size.y);
  }
  frame->SetSize(m_helpRect);
  frame->Bind(wxEVT_CLOSE_WINDOW, [this, frame](wxCloseEvent& event) {
    if (!frame->IsIconized() && !frame->IsMaximized()) m_helpRect = frame->GetRect();
    event.Skip();
  });
  frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame && m_helpFrame == frame) m_helpFrame = nullptr;
    event.Skip();
  });
}

namespace {
// The class of a window as the help table names it ("CSimulatorDlg").
std::string ClassNameOf(const wxWindow& window) {
  const char* mangled = typeid(window).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}
}  // namespace

void CMainFrame::ShowHelpFor(wxWindow* focus) {
  std::vector<std::string> chain;
  for (wxWindow* w = focus; w; w = w->GetParent()) chain.push_back(ClassNameOf(*w));
  ShowHelpPage(HelpPageForChain(chain));
}

void CMainFrame::ShowHelpPage(const std::string& page) {
  if (!EnsureHelpBook()) return;
  m_help->Display(wxString::FromUTF8(page));
  KeepHelpWindowPlace();
  // A modal dialog keeps the other windows disabled; the help is read
  // beside it.
  if (wxFrame* frame = m_help->GetFrame()) {
    frame->Enable();
    frame->Raise();
  }
}

// -------------------------------------------------------------- background

void CMainFrame::ShowBackground(bool none) {
  if (!m_background || !GetClientWindow()) return;
  wxAuiPaneInfo& projects = m_dock.GetPane(GetClientWindow());
  wxAuiPaneInfo& background = m_dock.GetPane(m_background);
  if (!projects.IsOk() || !background.IsOk()) return;
  if (projects.IsShown() == !none && background.IsShown() == none) return;
  projects.Show(!none);
  background.Show(none);
  m_dock.Update();
}

// ----------------------------------------------------------- close sequence

namespace {
// Each step of the close goes to the log's trace, so that a close that hangs
// or ends early shows where.
void LogCloseStep(const char* step) {
  KP_LOG(8, "CMainFrame::OnClose", std::string("Close sequence: ") + step);
}
}  // namespace

void CMainFrame::OnClose(wxCloseEvent& event) {
  CEditorApp& app = wxGetApp();
  if (m_closing) return;
  // A close asked while a save runs waits until the save has ended.
  if (!app.GetSessionState().RequestClose()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  if (!RunCloseSequence(*this, app.GetSessionState(), app.GetLoaders().IsDatabaseLoaderRunning())) {
    if (event.CanVeto()) event.Veto();
    return;
  }
}

bool CMainFrame::SaveAllModified() {
  LogCloseStep("save");
  for (CChildFrame* child : GetChildFrames())
    if (!child->GetDocument()->SaveModified()) return false;
  // The hidden system document saves like any other.
  if (CEditorDoc* system = wxGetApp().GetSystemDocument()) return system->SaveModified();
  return true;
}

void CMainFrame::CloseHelpWindow() {
  LogCloseStep("help");
  if (m_help) m_help->Quit();
}

void CMainFrame::SaveToolbarState() {
  LogCloseStep("toolbars");
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  if (reg.WriteText(GetToolbarStateKey(), TOOLBAR_STATE_VALUE,
                    m_dock.SavePerspective().utf8_string()) != registry::RegResult::Ok)
    KP_LOG(4, "CMainFrame::OnClose", "Failed to save the tool-bar state");
  CEditorRegistry::SetRegistryValue("Main Toolbar Visible", IsBarShown(m_mainBar) ? 1 : 0);
}

void CMainFrame::DestroyToolWindows() {
  LogCloseStep("tools");
  CGridBorderSettingsDlg::DestroyInstance();
  CActionIconSettingsDlg::DestroyInstance();
  CDeviceFunctionsDlg::DestroyInstance();
}

void CMainFrame::ShowClosingStatus() {
  LogCloseStep("status");
  SetStatusPaneText(ShellString(IDS_STATUS_CLOSING), 0, false);
}

void CMainFrame::WaitForGalleryLoader() {
  LogCloseStep("wait-gallery");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().WaitForGallery();
}

void CMainFrame::DestroyGallery() {
  LogCloseStep("gallery");
  wxGetApp().GetLoaders().DestroyGallery();
}

void CMainFrame::CloseDocumentsAndWindow() {
  LogCloseStep("documents");
  m_closing = true;
  for (CChildFrame* child : GetChildFrames()) child->CloseNow();
  wxGetApp().SaveRecentFiles();
  Destroy();
}

void CMainFrame::StopDatabaseLoader() {
  LogCloseStep("stop-db");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().StopDatabaseLoader();
}

void CMainFrame::DestroyDatabase() {
  LogCloseStep("db");
  wxGetApp().GetLoaders().DestroyDatabase();
}

void CMainFrame::RunPendingSessionAction(int action) {
  LogCloseStep("session");
  // The session manager ends the session itself once the editor has gone;
  // the editor never logs the user off or shuts the machine down.
  if (action) KP_LOG(1, "CMainFrame::OnClose", "Session end continues after the close");
}

void CMainFrame::PassPropertiesNext() {
  // Not while a modal dialog runs.
  wxWindow* focus = wxWindow::FindFocus();
  auto* dialog = dynamic_cast<wxDialog*>(focus ? wxGetTopLevelParent(focus) : nullptr);
  if (dialog && dialog->IsModal()) return;
  CChildFrame* child = GetActiveChildFrame();
  if (!child) return;
  const int kind = CPropSheetMgr::GetInstance()->GetActiveViewKind();
  wxWindow* pane = kind == IPropertySelectionView::VIEWKIND_TREE ? child->GetDeviceTreePane()
                                                                 : child->GetCanvasPane();
  const PaneCommandFunction& run = GetPaneCommandFunction();
  if (pane && run && run(pane, ID_SELECT_NEXT_WRAPPING, false))
    CPropSheetMgr::GetInstance()->SetFocusToSheet();
}
