/*
 * Makes the decisions behind several dialogs without touching a window: grid and border values,
 * action icon bits, image file checks, the tree of importable buttons and a few small tests. The
 * settings classes hold copies of registry values; a change is written to the registry first and
 * announced to the editor services afterwards, so a listener that reads the registry finds the new
 * value. The import helpers turn paths or a project into plain lists and trees for the window to
 * show.
 */
#include "DialogLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/NumberText.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PageElement.h"
#include "model/strings/StringTable.h"
#include "services/host/ViewHost.h"

std::string LoadDialogString(int id) {
  static const std::map<int, const char*> texts = {
      {IDS_IMPORT_FILE_TYPES, "Files of type:"},
      {IDS_BAD_IMAGE_FILES,
       "Only existing BMP, PNG and JPG files can be imported. Please choose other files."},
      {IDS_EXT_PROPERTY_TEXT, "Devices use this extender."},
      {IDS_EXT_PROPERTY_DETAIL,
       "Their extender actions will be changed to fit the extender's new settings."},
      {IDS_EXT_PROPERTY_QUESTION, "Do you want to change the extender?"},
      {IDS_EXT_DELETE_TEXT, "Devices use this extender."},
      {IDS_EXT_DELETE_DETAIL, "Their extender actions will no longer reach a device."},
      {IDS_EXT_DELETE_QUESTION, "Do you want to remove the extender?"},
  };
  const auto it = texts.find(id);
  // The dialogs' own texts take precedence; an id that is not in the table goes on to the general
  // string table.
  return it != texts.end() ? it->second : LoadStringById(id);
}

// ------------------------------------------------------------------ grid and border

const tagGridFieldInfo& GetGridFieldInfo(EGridField field) {
  // The rows are picked by the numeric value of the field, so their order must follow EGridField.
  // The index is not checked, and the same holds for the check names below.
  static const tagGridFieldInfo infos[] = {
      {"Grid Columns", 2, 63, 2}, {"Grid Rows", 2, 47, 2}, {"Border Margin", 1, 100, 1}};
  return infos[field];
}

const char* GetGridCheckRegistryName(EGridCheck check) {
  static const char* const names[] = {"Show Grid", "Grid On Top Of Widgets", "Show Border",
                                      "Enable Snap To Grid"};
  return names[check];
}

void CGridBorderSettings::LoadSettings() {
  // Stored numbers are taken as they are; the range is applied in CommitEdit. The loop bounds 3
  // and 4 must match the rows of the two tables above.
  for (int f = 0; f < 3; ++f)
    m_values[f] = static_cast<int>(CEditorRegistry::GetRegistryValue(
        GetGridFieldInfo(static_cast<EGridField>(f)).registryName));
  // Only a stored 1 counts as checked; other values read as unchecked.
  for (int c = 0; c < 4; ++c)
    m_checks[c] = CEditorRegistry::GetRegistryValue(
                      GetGridCheckRegistryName(static_cast<EGridCheck>(c))) == 1;
}

std::string CGridBorderSettings::CommitEdit(EGridField field, const std::string& text) {
  const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
  // Empty text passes this test too. Blank input puts the last value back into the edit, with
  // nothing written and nobody notified.
  if (std::all_of(text.begin(), text.end(), blank)) return std::to_string(m_values[field]);
  // The integer exchange reads a leading number; text that holds none is
  // taken as 0 and clamped like any other value below the range.
  const long long value = numtext::LeadingInteger(text).value_or(0);
  const tagGridFieldInfo& info = GetGridFieldInfo(field);
  // Clamping happens in the wide type before the cast, so a large number cannot wrap around:
  // 5000000000 for the grid columns becomes 63, and "abc", read as 0, becomes 2.
  const int clamped = static_cast<int>(std::clamp<long long>(value, info.minimum, info.maximum));
  m_values[field] = clamped;
  CEditorRegistry::SetRegistryValue(info.registryName, static_cast<std::uint32_t>(clamped));
  GetEditorServices()->NotifyGridSettingsChanged();
  return std::to_string(clamped);
}

void CGridBorderSettings::SetCheck(EGridCheck check, bool checked) {
  m_checks[check] = checked;
  CEditorRegistry::SetRegistryValue(GetGridCheckRegistryName(check), checked ? 1 : 0);
  GetEditorServices()->NotifyGridSettingsChanged();
}

// ------------------------------------------------------------------ action icons

const std::vector<tagIconOption>& GetIconOptions() {
  // Built on the first call and kept for the rest of the run, so callers may hold on to the
  // reference.
  static const std::vector<tagIconOption> options = {
      {1286, ICONBIT_REFERENCED, 1292, 1}, {1287, ICONBIT_ALIAS, 1293, 2},
      {1288, ICONBIT_IR, 1294, 4},         {1289, ICONBIT_SEVERAL, 1295, 3},
      {1290, ICONBIT_NO_ACTION, 1296, 0},  {1467, ICONBIT_SCRIPT, 1468, 5},
  };
  return options;
}

// The master switch is stored inverted: it is on while the hide-all bit is clear.
void CActionIconSettings::LoadSettings() {
  m_mask = CEditorRegistry::GetRegistryValue("Show Button Icons");
  m_master = (m_mask & ICONBIT_HIDE_ALL) == 0;
}

void CActionIconSettings::SetOption(std::uint32_t bit, bool checked) {
  // The mask is read afresh before one bit is changed, so bits that were altered elsewhere since
  // LoadSettings are not overwritten with old ones.
  m_mask = CEditorRegistry::GetRegistryValue("Show Button Icons");
  if (checked)
    m_mask |= bit;
  else
    m_mask &= ~bit;
  CEditorRegistry::SetRegistryValue("Show Button Icons", m_mask);
  GetEditorServices()->NotifyActionIconSettingsChanged();
}

void CActionIconSettings::SetMaster(bool checked) {
  m_mask = CEditorRegistry::GetRegistryValue("Show Button Icons");
  // Only the hide-all bit changes. The single options keep their bits while the master is off and
  // come back unchanged when it is switched on.
  if (checked)
    m_mask &= ~std::uint32_t{ICONBIT_HIDE_ALL};
  else
    m_mask |= ICONBIT_HIDE_ALL;
  CEditorRegistry::SetRegistryValue("Show Button Icons", m_mask);
  GetEditorServices()->NotifyActionIconSettingsChanged();
  // Reading back makes m_mask and m_master follow what the registry really holds, even if the
  // write did not take effect.
  LoadSettings();
}

// ------------------------------------------------------------------ image import

namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
  // above 127 give where char is signed.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

bool LessNoCase(const std::string& a, const std::string& b) { return Upper(a) < Upper(b); }

}  // namespace

void SortPathsNoCase(std::vector<std::string>& paths) {
  // The stable sort keeps paths that differ only in case in the order they were given: "B.png",
  // "a.png", "b.png" becomes "a.png", "B.png", "b.png".
  std::stable_sort(paths.begin(), paths.end(), LessNoCase);
}

// The files are accepted or refused together: one bad file refuses the whole choice, and so does
// an empty list. The loop still runs to the end, so every file that does not open is logged.
tagImageChoice CheckImageFiles(const std::vector<std::string>& paths) {
  tagImageChoice choice;
  bool failed = paths.empty();
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    // On some systems a directory can be opened as a stream, so opening alone does not prove that
    // the path is a file.
    const bool opens = file.is_open() && !std::filesystem::is_directory(path);
    if (!opens) {
      KP_LOG(4, "CImportBitmapDlg::OnFileNameOK", "File does not exist " + path);
      failed = true;
      continue;
    }
    // The text after the last dot counts, in any case: "photo.old.Jpg" gives "JPG" and passes,
    // while "photo.jpeg" and a name without a dot are refused.
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : Upper(path.substr(dot + 1));
    if (extension != "BMP" && extension != "PNG" && extension != "JPG") failed = true;
  }
  // The folder of the first path is remembered even when the choice is refused, so it does not
  // depend on the files being usable.
  if (!paths.empty()) {
    choice.folder = std::filesystem::path(paths.front()).parent_path().string();
    CEditorRegistry::SetRegistryText("Last Image Insert Save Path", choice.folder);
  }
  choice.accepted = !failed;
  // On refusal the sorted list stays empty, so callers must look at accepted first.
  if (choice.accepted) {
    choice.sorted = paths;
    SortPathsNoCase(choice.sorted);
  }
  return choice;
}

// ------------------------------------------------------------------ button import

std::string ButtonTreeLabel(const std::string& label) {
  // A line break in a label becomes one blank, as a tree entry has a single line: "Play\r\nAll"
  // gives "Play All". A lone "\r" or "\n" is copied unchanged. At the last character compare sees
  // just that one character, so it does not match and nothing is read past the end.
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      ++i;
    } else {
      text += label[i];
    }
  }
  return text;
}

namespace {

// Buttons inside a group are listed directly under the page, without a node for the group. Only
// one level is opened: a group within a group is passed over, as are items of other kinds.
void AddButtons(std::vector<tagButtonTreeNode>& out, CPageElement* page) {
  for (int i = 0; i < page->GetItemCount(false); ++i) {
    CItemElement* item = page->GetItem(i, false);
    if (auto* button = dynamic_cast<CButtonElement*>(item)) {
      out.push_back({ButtonTreeLabel(button->GetLabel()), BTNICON_BUTTON, button, {}});
    } else if (auto* group = dynamic_cast<CGroupElement*>(item)) {
      for (int g = 0; g < group->GetItemCount(false); ++g)
        if (auto* member = dynamic_cast<CButtonElement*>(group->GetItem(g, false)))
          out.push_back({ButtonTreeLabel(member->GetLabel()), BTNICON_BUTTON, member, {}});
    }
  }
}

// The order of the tests decides which icon wins: a home device that is also hidden gets the home
// icon and no brackets. Each branch replaces the whole node, so the pages can be added only
// afterwards.
tagButtonTreeNode DeviceNode(CDeviceElement* device) {
  tagButtonTreeNode node;
  const std::string name = device->GetLabelText();
  if (device->GetDeviceType() == DEVICETYPE_HOME) {
    node = {name, BTNICON_HOME_DEVICE, nullptr, {}};
  } else if (device->IsTemplate()) {
    node = {name, BTNICON_TEMPLATE_DEVICE, nullptr, {}};
  } else if (device->IsHidden()) {
    node = {"[" + name + "]", BTNICON_HIDDEN_DEVICE, nullptr, {}};
  } else {
    node = {name, BTNICON_DEVICE, nullptr, {}};
  }
  for (int p = 0; p < device->GetPageCount(false); ++p) {
    CPageElement* page = device->GetPage(p, false);
    tagButtonTreeNode pageNode;
    const std::string pageName = page->GetLabelText();
    // Being hidden outranks the page type, so a hidden page of type 2 gets the hidden icon and a
    // name in brackets.
    if (page->IsHidden())
      pageNode = {"[" + pageName + "]", BTNICON_HIDDEN_PAGE, nullptr, {}};
    else
      pageNode = {
          pageName, page->GetPageType() == 2 ? BTNICON_PAGE_TYPE2 : BTNICON_PAGE, nullptr, {}};
    AddButtons(pageNode.children, page);
    node.children.push_back(std::move(pageNode));
  }
  return node;
}

}  // namespace

// The nodes point at the project's own buttons and do not copy them, so the tree must not be used
// after those buttons are gone. A null project gives an empty tree.
std::vector<tagButtonTreeNode> BuildButtonTree(CDataManager* project) {
  std::vector<tagButtonTreeNode> tree;
  if (!project) return tree;
  CDeviceElement* home = project->GetHomeDevicePtr();
  if (home && !home->IsDeleted()) tree.push_back(DeviceNode(home));
  for (int d = 0; d < project->GetDeviceCountEx(false); ++d) {
    CDeviceElement* device = project->GetDeviceAt(d, false);
    // The home device stands first already.
    if (device && device != home) tree.push_back(DeviceNode(device));
  }
  return tree;
}

// Finds the entry to preselect: the first path that begins with lastSelected, case included, or
// else the first path. Being a prefix test, "Living" also matches "Living Room". An empty list
// gives -1.
int ChooseProjectIndex(const std::vector<std::string>& paths, const std::string& lastSelected) {
  if (paths.empty()) return -1;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!lastSelected.empty() && paths[i].rfind(lastSelected, 0) == 0) return static_cast<int>(i);
  return 0;
}

// ------------------------------------------------------------------ text input

const char* const INPUT_STRING_CHARACTERS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \b";

// Tests length and first character only. The length counts bytes, so 254 pass and 255 do not; a
// blank in front is refused, one at the end is allowed.
bool IsValidInputString(const std::string& text) {
  return !text.empty() && text.size() <= 254 && text.front() != ' ';
}

// ------------------------------------------------------------------ jump warning

bool IsJumpWarningEnabled() {
  // Any value other than 0 enables the warning, unlike the grid checks, which want exactly 1.
  return CEditorRegistry::GetRegistryValue("Enable Alias Warning") != 0;
}
