// The main window's enable rules for its menus and tool bars, in the
// situations a user meets: no project, a project with nothing selected, a
// button selected, several items selected, the database loading. The panes
// answer with the page canvas's own rules over a plain current page.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/shell/core/MainCommands.h"
#include "model/datamodel/Enumerations.h"
#include "views/canvas/CanvasCommands.h"

using canvas::eSelectionKind;

namespace {

// The canvas's current page as its rules see it.
struct PageState : canvas::ICommandState {
  eSelectionKind selection = eSelectionKind::NONE;
  bool multi = false;
  bool HasPage() const override { return true; }
  int GetPageCount() const override { return 1; }
  int GetPageType() const override { return PAGETYPE_NORMAL; }
  eSelectionKind GetSelectionKind() const override { return selection; }
  bool CanAddItem(int type) const override { return type != ELEMENT_STATUSFIELD; }
  bool CanPasteClipboard() const override { return false; }
  bool CanBringForward() const override { return selection != eSelectionKind::NONE; }
  bool CanSendBackward() const override { return false; }
  bool IsSelectedCentred(int) const override { return false; }
  bool IsMultiSelection() const override { return multi; }
  bool CanGroup() const override { return multi; }
  bool CanSelectAll() const override { return true; }
  bool HasSelectedPicture(int) const override { return false; }
  int GetSelectedSystemObject() const override { return 0; }
  int GetSelectedGid() const override { return 0; }
  int GetZoomIndex() const override { return 2; }
};

enum Situation { NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED, DB_LOADING };

const char* NameOf(Situation s) {
  switch (s) {
    case NO_PROJECT:
      return "no project";
    case NOTHING_SELECTED:
      return "nothing selected";
    case BUTTON_SELECTED:
      return "a button selected";
    case SEVERAL_SELECTED:
      return "several selected";
    case DB_LOADING:
      return "database loading";
  }
  return "";
}

// The moment of a situation; `page` must outlive the state.
tagMainUiState Make(Situation s, PageState& page) {
  tagMainUiState state;
  state.galleryAvailable = true;
  state.severalProducts = false;
  if (s == NO_PROJECT) return state;
  state.hasDocument = true;
  state.canSimulate = true;  // a TX1400 project
  state.canUndo = s != NOTHING_SELECTED;
  if (s == BUTTON_SELECTED) page.selection = eSelectionKind::BUTTON;
  if (s == SEVERAL_SELECTED) {
    page.selection = eSelectionKind::MULTIPLE;
    page.multi = true;
  }
  if (s == DB_LOADING) state.databaseIdle = false;
  state.paneEnabled = [&page](int id) { return canvas::IsCanvasCommandEnabled(id, page); };
  state.canvasEnabled = state.paneEnabled;
  return state;
}

}  // namespace

TEST(MainCommands, EnableRulesBySituation) {
  // Per command, the situations in which it is enabled.
  struct Row {
    int id;
    std::set<Situation> enabled;
  };
  const std::set<Situation> all = {NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED,
                                   SEVERAL_SELECTED, DB_LOADING};
  const std::set<Situation> project = {NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED,
                                       DB_LOADING};
  const std::set<Situation> selected = {BUTTON_SELECTED, SEVERAL_SELECTED};
  const Row rows[] = {
      {ID_FILE_NEW, all},
      {ID_FILE_OPEN, all},
      {ID_FILE_SAVE, project},
      {ID_FILE_DOWNLOAD, project},
      {ID_FILE_SIMULATOR, project},
      {ID_EDIT_UNDO, {BUTTON_SELECTED, SEVERAL_SELECTED, DB_LOADING}},
      {ID_EDIT_CUT, selected},
      {ID_EDIT_COPY, selected},
      {ID_EDIT_DELETE, selected},
      {ID_EDIT_PASTE, {}},
      {ID_SELECT_ALL, project},
      {ID_SELECT_NONE, selected},
      {ID_SELECT_NEXT_WRAPPING, project},
      {ID_INSERT_BUTTON, project},
      {ID_TOOLBOX_ITEM_5, {}},  // status fields go on the system page only
      {ID_ALIGN_LEFT, {SEVERAL_SELECTED}},
      {ID_SPREAD_LEFT_TO_RIGHT, {SEVERAL_SELECTED}},
      {ID_GROUP, {SEVERAL_SELECTED}},
      {ID_BRING_TO_FRONT, selected},
      {ID_CENTRE_HORIZONTALLY, project},
      {ID_ZOOM_IN, project},
      {ID_ZOOM_200, project},
      {ID_CLOSE_ALL_PAGES, project},
      {ID_OBJECT_TOOLBOX, all},
      {ID_LAYOUT_TOOLBOX, all},
      {ID_SNAP_TO_GRID, {}},
      {ID_DEFAULT_MODEL, {}},
      {ID_GALLERY_EXPORT, all},
      {ID_HELP_CONTENTS, all},
      {ID_PROPERTIES_WINDOW, all},
      {ID_DEVICE_FUNCTIONS_WINDOW, {NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED}},
      {ID_GALLERY_WINDOW, all},
      // The database windows wait for the database, as the functions window.
      {ID_MY_DATABASE, {NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED}},
      {ID_DB_BACKUP, {NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED}},
      {ID_DB_RESTORE, {NO_PROJECT, NOTHING_SELECTED, BUTTON_SELECTED, SEVERAL_SELECTED}},
  };
  for (const Row& r : rows) {
    for (Situation s : all) {
      PageState page;
      const tagMainUiState state = Make(s, page);
      EXPECT_EQ(IsMainCommandEnabled(r.id, state), r.enabled.count(s) > 0)
          << r.id << " with " << NameOf(s);
    }
  }
}

TEST(MainCommands, EveryCommandHasARouteAndPendingOnesSayWhatTheyWillDo) {
  std::set<int> ids;
  for (const tagMainCommand& c : GetMainCommands()) {
    EXPECT_TRUE(ids.insert(c.id).second) << "twice in the table: " << c.id;
    // The main window's own commands carry their rule; the panes decide theirs.
    EXPECT_EQ(c.route == eMainRoute::FRAME, c.enabled != nullptr) << c.id;
    // What the panes run is in the canvas's table (the tree answers its own).
    if (c.route == eMainRoute::CANVAS) {
      EXPECT_NE(canvas::FindCanvasCommand(c.id), nullptr) << c.id;
    }
  }
  // Every window of the table is there now.
  for (const tagMainCommand& c : GetMainCommands()) EXPECT_EQ(GetPendingWindowText(c.id), nullptr) << c.id;
  EXPECT_EQ(GetPendingWindowText(ID_FILE_SAVE), nullptr);
  EXPECT_EQ(GetPendingWindowText(ID_FILE_SIMULATOR), nullptr);
  EXPECT_EQ(FindMainCommand(ID_INSERT_DEVICE), nullptr);
}

TEST(MainCommands, PaneCommandsWaitForAProjectAndAPane) {
  tagMainUiState state;
  state.canvasEnabled = [](int) { return true; };
  state.paneEnabled = state.canvasEnabled;
  // No project: nothing reaches a pane, whatever it would answer.
  EXPECT_FALSE(IsMainCommandEnabled(ID_ZOOM_IN, state));
  EXPECT_FALSE(IsMainCommandEnabled(ID_EDIT_COPY, state));
  state.hasDocument = true;
  EXPECT_TRUE(IsMainCommandEnabled(ID_ZOOM_IN, state));
  // A project whose focus is in no pane: the edit commands are off.
  state.paneEnabled = nullptr;
  EXPECT_FALSE(IsMainCommandEnabled(ID_EDIT_COPY, state));
  EXPECT_TRUE(IsMainCommandEnabled(ID_ALIGN_LEFT, state));
}

TEST(MainCommands, SimulatorNeedsAModelWithAPicture) {
  tagMainUiState state;
  state.hasDocument = true;
  EXPECT_FALSE(IsMainCommandEnabled(ID_FILE_SIMULATOR, state)) << "a model without a picture";
  state.canSimulate = true;
  EXPECT_TRUE(IsMainCommandEnabled(ID_FILE_SIMULATOR, state));
  state.hasDocument = false;
  EXPECT_FALSE(IsMainCommandEnabled(ID_FILE_SIMULATOR, state)) << "no project";
}

// A menu key pressed in a tool window (the properties window, a settings
// window): the main window's own commands and the canvas's run; what acts
// on the focused pane stays with the window that has the keyboard.
TEST(MainCommands, ToolWindowsRunTheMainWindowsOwnKeys) {
  struct Case {
    int id;
    bool textField;
    bool propertiesWindow;
    bool runs;
  };
  const Case cases[] = {
      {ID_FILE_SAVE, false, true, true},
      {ID_FILE_SAVE, true, true, true},
      {ID_FILE_SAVE_AS, true, false, true},
      {ID_FILE_NEW, true, true, true},
      {ID_APP_EXIT, false, false, true},
      {ID_EDIT_UNDO, false, true, true},
      {ID_EDIT_UNDO, true, true, false},
      {ID_EDIT_REDO, true, false, false},
      {ID_EDIT_COPY, false, false, false},
      {ID_EDIT_PASTE, false, true, false},
      {ID_EDIT_DELETE, false, true, false},
      {ID_SELECT_ALL, false, true, false},
      {ID_PROPERTIES_WINDOW, false, true, false},
      {ID_PROPERTIES_WINDOW, false, false, true},
      {ID_ZOOM_IN, true, true, true},
      {12345, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunsFromToolWindow(c.id, c.textField, c.propertiesWindow), c.runs)
        << c.id << " text " << c.textField << " properties " << c.propertiesWindow;
}

// F6 and Shift+F6 go round the tree (0), the canvas (1) and, while it is
// shown, the properties window (2); from none of them to the first or last.
TEST(MainCommands, F6GoesRoundThePanes) {
  struct Case {
    int current;
    bool propertiesShown;
    bool backwards;
    int next;
  };
  const Case cases[] = {
      {PANE_TREE, false, false, PANE_CANVAS},     {PANE_CANVAS, false, false, PANE_TREE},
      {PANE_TREE, false, true, PANE_CANVAS},      {PANE_CANVAS, false, true, PANE_TREE},
      {PANE_TREE, true, false, PANE_CANVAS},      {PANE_CANVAS, true, false, PANE_PROPERTIES},
      {PANE_PROPERTIES, true, false, PANE_TREE},  {PANE_TREE, true, true, PANE_PROPERTIES},
      {PANE_PROPERTIES, true, true, PANE_CANVAS}, {PANE_NONE, false, false, PANE_TREE},
      {PANE_NONE, false, true, PANE_CANVAS},      {PANE_NONE, true, true, PANE_PROPERTIES},
      {PANE_PROPERTIES, false, false, PANE_TREE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextPane(c.current, c.propertiesShown, c.backwards), c.next)
        << "from " << c.current << (c.propertiesShown ? " with" : " without")
        << " the properties window" << (c.backwards ? ", backwards" : "");
}

