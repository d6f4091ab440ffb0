// A context menu as a user meets it: a right-click (or the menu key) pops it
// up; once it is on the screen, what it offers is read, and the chosen
// command is taken from the keyboard (Home, Down to the item, Return), or
// the menu is left with Escape when the item is missing or greyed or the
// test only looks. The menu's item ids are turned into the view's commands
// by the view's own mapping.
#pragma once

#include <dlfcn.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <set>
#include <string>

class CContextMenuChoice {
 public:
  using ToCommand = int (*)(int menuId);

  // command 0: only look.
  CContextMenuChoice(wxWindow* window, int command, ToCommand toCommand)
      : m_window(window), m_command(command), m_toCommand(toCommand) {
    m_window->Bind(wxEVT_MENU_OPEN, &CContextMenuChoice::OnOpen, this);
  }
  // (The window may have gone first, with the dialog it was in.)
  ~CContextMenuChoice() {
    if (m_window) m_window->Unbind(wxEVT_MENU_OPEN, &CContextMenuChoice::OnOpen, this);
  }
  CContextMenuChoice(const CContextMenuChoice&) = delete;
  CContextMenuChoice& operator=(const CContextMenuChoice&) = delete;

  bool IsEnabled(int command) const { return m_enabled.count(command) > 0; }
  bool IsChecked(int command) const { return m_checked.count(command) > 0; }
  bool Has(int command) const { return m_labels.count(command) > 0; }
  std::string Label(int command) const {
    auto it = m_labels.find(command);
    return it == m_labels.end() ? std::string() : it->second;
  }

  int popups = 0;
  bool present = false;
  bool enabled = false;
  // Where the menu stands on the screen, as the toolkit placed it.
  wxPoint screenAt = wxDefaultPosition;

 private:
  void OnOpen(wxMenuEvent& event) {
    event.Skip();
    wxMenu* menu = event.GetMenu();
    if (!menu || popups > 0) return;
    ++popups;
    int enabledSoFar = 0, target = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->IsSeparator()) continue;
      const int command = m_toCommand(item->GetId());
      m_labels[command] = item->GetItemLabelText().utf8_string();
      if (item->IsEnabled()) {
        m_enabled.insert(command);
        ++enabledSoFar;
      }
      if (item->IsCheckable() && item->IsChecked()) m_checked.insert(command);
      if (command == m_command) {
        present = true;
        enabled = item->IsEnabled();
        target = enabledSoFar;
      }
    }
    screenAt = ScreenPosition(*menu);
    const bool choose = m_command && present && enabled;
    m_window->CallAfter([choose, target] {
      wxUIActionSimulator sim;
      if (!choose) {
        sim.Char(WXK_ESCAPE);
        return;
      }
      // The first item the keys can reach, then down to the chosen one.
      sim.Char(WXK_HOME);
      for (int i = 1; i < target; ++i) sim.Char(WXK_DOWN);
      sim.Char(WXK_RETURN);
    });
  }

  // The menu's own window, asked of the toolkit below (already loaded).
  static wxPoint ScreenPosition(wxMenu& menu) {
    using Widget = void* (*)(void*);
    using Origin = int (*)(void*, int*, int*);
    static auto toplevel =
        reinterpret_cast<Widget>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
    static auto window = reinterpret_cast<Widget>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto origin = reinterpret_cast<Origin>(::dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    if (!toplevel || !window || !origin || !menu.m_menu) return wxDefaultPosition;
    void* shown = window(toplevel(menu.m_menu));
    int x = 0, y = 0;
    if (!shown) return wxDefaultPosition;
    origin(shown, &x, &y);
    return {x, y};
  }

  wxWeakRef<wxWindow> m_window;
  int m_command;
  ToCommand m_toCommand;
  std::set<int> m_enabled, m_checked;
  std::map<int, std::string> m_labels;
};
