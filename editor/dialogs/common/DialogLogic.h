// What the settings windows and the small dialogs decide, without a window:
// the grid, border and action-icon settings (the registry is their only
// store), the image files an import accepts, the button tree of the import
// dialog and the texts of the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CButtonElement;
class CDataManager;

// ------------------------------------------------------------------ texts

enum : int {
  IDS_IMPORT_FILE_TYPES = 33021,
  IDS_BAD_IMAGE_FILES = 33138,
  IDS_EXT_PROPERTY_TEXT = 33245,
  IDS_EXT_DELETE_TEXT = 33254,
  IDS_EXT_PROPERTY_DETAIL = 33255,
  IDS_EXT_PROPERTY_QUESTION = 33256,
  IDS_EXT_DELETE_DETAIL = 33257,
  IDS_EXT_DELETE_QUESTION = 33258,
};
// The text of a dialog string id (the editor's string table for the rest).
std::string LoadDialogString(int id);

// ------------------------------------------------------------------ grid and border

enum EGridField : int { GRID_COLUMNS = 0, GRID_ROWS = 1, BORDER_MARGIN = 2 };
enum EGridCheck : int {
  CHECK_SHOW_GRID = 0,
  CHECK_GRID_ON_TOP = 1,
  CHECK_SHOW_BORDER = 2,
  CHECK_SNAP_TO_GRID = 3
};

struct tagGridFieldInfo {
  const char* registryName;
  int minimum;
  int maximum;
  int defaultValue;
};
const tagGridFieldInfo& GetGridFieldInfo(EGridField field);
const char* GetGridCheckRegistryName(EGridCheck check);

// The values of the grid and border window, read from and written to the
// registry; every change broadcasts HINT_GRID_SETTINGS through the editor's services.
class CGridBorderSettings {
 public:
  void LoadSettings();
  int GetValue(EGridField field) const { return m_values[field]; }
  bool GetCheck(EGridCheck check) const { return m_checks[check]; }
  // Snap to grid and grid on top only while Show Grid is checked.
  bool AreGridOptionsEnabled() const { return m_checks[CHECK_SHOW_GRID]; }

  // An edit lost the focus with this text. Returns the text to show: the
  // current value when the edit was empty (nothing written), else the
  // clamped value, which is written and broadcast.
  std::string CommitEdit(EGridField field, const std::string& text);
  // A check box was clicked.
  void SetCheck(EGridCheck check, bool checked);

 private:
  int m_values[3] = {2, 2, 1};
  bool m_checks[4] = {false, false, false, false};
};

// ------------------------------------------------------------------ action icons

enum : std::uint32_t {
  ICONBIT_HIDE_ALL = 0x01,  // inverted: the master box is checked while clear
  ICONBIT_NO_ACTION = 0x02,
  ICONBIT_REFERENCED = 0x04,
  ICONBIT_ALIAS = 0x08,
  ICONBIT_SEVERAL = 0x10,
  ICONBIT_IR = 0x20,
  ICONBIT_SCRIPT = 0x40,
};
// The option boxes in window order with their bits and icons.
struct tagIconOption {
  int controlId;
  std::uint32_t bit;
  int pictureId;
  int icon;
};
const std::vector<tagIconOption>& GetIconOptions();

class CActionIconSettings {
 public:
  void LoadSettings();
  bool IsMasterChecked() const { return m_master; }
  bool IsOptionChecked(std::uint32_t bit) const { return (m_mask & bit) != 0; }
  // The options and their label are usable only while the master is checked.
  bool AreOptionsEnabled() const { return m_master; }
  std::uint32_t GetMask() const { return m_mask; }

  void SetOption(std::uint32_t bit, bool checked);
  void SetMaster(bool checked);

 private:
  std::uint32_t m_mask = 0;
  bool m_master = false;
};

// ------------------------------------------------------------------ image import

struct tagImageChoice {
  bool accepted = false;
  std::vector<std::string> sorted;  // the paths in ascending order, case ignored
  std::string folder;               // written to "Last Image Insert Save Path"
};
// Checks the chosen image files: each must open for reading and end in
// "BMP", "PNG" or "JPG" (case ignored). A missing file is logged. The
// folder of the first path is written to the registry in every case.
tagImageChoice CheckImageFiles(const std::vector<std::string>& paths);
// Ascending order without regard to case; equal names keep their order.
void SortPathsNoCase(std::vector<std::string>& paths);

// ------------------------------------------------------------------ button import

enum : int {
  BTNICON_HOME_DEVICE = 0,
  BTNICON_DEVICE = 1,
  BTNICON_HIDDEN_DEVICE = 2,
  BTNICON_TEMPLATE_DEVICE = 3,
  BTNICON_HIDDEN_PAGE = 4,
  BTNICON_PAGE_TYPE2 = 5,
  BTNICON_PAGE = 6,
  BTNICON_BUTTON = 7,
};
struct tagButtonTreeNode {
  std::string text;
  int icon = 0;
  CButtonElement* button = nullptr;  // set on button nodes only
  std::vector<tagButtonTreeNode> children;
};
// The tree of one project: home device first, then every device; under
// each its pages, under each page its buttons and those of its groups.
std::vector<tagButtonTreeNode> BuildButtonTree(CDataManager* project);
// A button's label in one line ("\r\n" becomes a blank).
std::string ButtonTreeLabel(const std::string& label);
// The project list entry to select: the first that begins with the last
// selected path, else the first; -1 for an empty list.
int ChooseProjectIndex(const std::vector<std::string>& paths, const std::string& lastSelected);

// ------------------------------------------------------------------ text input

// The characters a text input admits, in this order.
extern const char* const INPUT_STRING_CHARACTERS;
// 1 to 254 characters, not beginning with a blank.
bool IsValidInputString(const std::string& text);

// ------------------------------------------------------------------ jump warning

// The setting "Enable Alias Warning": 0 switches the jump warning off.
bool IsJumpWarningEnabled();
