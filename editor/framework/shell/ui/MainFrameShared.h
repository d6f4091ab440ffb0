// What the main window's files share: texts from the program's bytes, the
// icons (read once each), and the toolkit's ids of the standard commands.
#pragma once

#include <wx/bmpbndl.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "EditorApp.h"
#include "framework/shell/core/MainCommands.h"
#include "services/CommandIds.h"

namespace mainframe {

namespace fs = std::filesystem;

inline wxString Utf8Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Icons read so far: the menus and the bars show many of the same, and each
// is read and drawn once. Emptied when the main window goes.
inline std::map<std::string, wxBitmapBundle>& IconCache() {
  static std::map<std::string, wxBitmapBundle> cache;
  return cache;
}

inline wxBitmapBundle Icon(const char* name) {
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

inline int ToWxId(int command) {
  for (const auto& [editor, toolkit] : STANDARD_IDS)
    if (editor == command) return toolkit;
  return CommandToMenuId(command);
}

inline int FromWxId(int id) {
  for (const auto& [editor, toolkit] : STANDARD_IDS)
    if (toolkit == id) return editor;
  return MenuIdToCommand(id);
}

}  // namespace mainframe
