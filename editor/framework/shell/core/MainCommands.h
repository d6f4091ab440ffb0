// The main window's commands as one table: where each one goes (the main
// window itself, the pane that has the keyboard focus, or the page canvas
// of the active project) and when it is enabled; the menus, the three tool
// bars and their keys all ask here. Commands of windows that come later are
// listed with the text the status bar shows for them, and stay disabled.
// No wxWidgets here.
#pragma once

#include <functional>
#include <span>

#include "services/CommandIds.h"

// The standard file and application commands, by the editor's numbers.
enum enumFrameCommandId : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
};

enum class eMainRoute : int {
  FRAME = 0,     // the main window runs it
  FOCUSED_PANE,  // the device tree or the page canvas, whichever has the focus
  CANVAS,        // the page canvas of the active project
};

// What the rules ask of the moment.
struct tagMainUiState {
  bool hasDocument = false;
  bool databaseIdle = true;
  bool galleryAvailable = false;
  bool severalProducts = false;
  // The active project's model has a picture to simulate and the simulator
  // is built in.
  bool canSimulate = false;
  bool canUndo = false;
  bool canRedo = false;
  // The focused pane's and the canvas's own rules (unset: no such pane).
  std::function<bool(int command)> paneEnabled;
  std::function<bool(int command)> canvasEnabled;
};

struct tagMainCommand {
  int id;
  eMainRoute route;
  // Rule of a FRAME command; the panes' commands ask the pane instead.
  bool (*enabled)(const tagMainUiState& state);
};

std::span<const tagMainCommand> GetMainCommands();
// Null for a command the main window does not carry.
const tagMainCommand* FindMainCommand(int id);
bool IsMainCommandEnabled(int id, const tagMainUiState& state);

// A command whose window does not exist yet: what it will do (for the
// status bar); null for every other command.
const char* GetPendingWindowText(int id);

// Whether a key of the main window's menus, pressed in one of its tool
// windows (the properties window, the settings windows), runs its command
// there too: the main window's own commands and the canvas's do; the
// focused pane's (Cut, Copy, Paste, Delete, the selection) stay with the
// window that has the keyboard, as Undo and Redo do in a text field, and F7,
// which the properties window keeps for its own use.
bool RunsFromToolWindow(int id, bool textField, bool propertiesWindow);

// The panes F6 goes round in a project window: 0 the device tree, 1 the
// page canvas, 2 the properties window while it is shown. From the pane
// "current" (-1: none of them) to the next, or the previous one.
enum : int { PANE_NONE = -1, PANE_TREE = 0, PANE_CANVAS = 1, PANE_PROPERTIES = 2 };
int NextPane(int current, bool propertiesShown, bool backwards);
