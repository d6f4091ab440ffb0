#include "ActionPageWindows.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "ActionWindowParts.h"
#include "misc/controls/EditorEdits.h"
#include "propertypages/core/ActionsPage.h"

namespace {

wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8); }
std::string U(const wxString& text) { return std::string(text.utf8_str()); }

// The actions page: the list panel over the page's editor, and the script
// name and text shown instead of the tree in script mode.
class CActionsWindow : public wxPanel, public IActionStatus {
 public:
  CActionsWindow(wxWindow* parent, CActionsPropPage& page)
      : wxPanel(parent), m_page(page), m_host(this) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_toolbar = actionparts::CreateActionToolBar(this);
    top->Add(m_toolbar, 0, wxEXPAND);
    m_tree = actionparts::CreateActionTreeCtrl(this);
    top->Add(m_tree, 1, wxEXPAND | wxALL, 4);
    m_nameLabel = new wxStaticText(this, wxID_ANY, "Script name:");
    top->Add(m_nameLabel, 0, wxLEFT | wxTOP, 4);
    m_name = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, actionctl::SCRIPT_NAME);
    top->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    m_scriptLabel = new wxStaticText(this, wxID_ANY, "Script:");
    top->Add(m_scriptLabel, 0, wxLEFT | wxTOP, 4);
    m_script = new CScriptRichEditCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 160),
                                       wxTE_MULTILINE | wxTE_PROCESS_TAB);
    m_script->SetName(actionctl::SCRIPT);
    top->Add(m_script, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);

    m_adapter = std::make_unique<actionparts::CWxActionTree>(m_tree);
    m_page.Attach(m_adapter.get(), &m_host);
    m_page.SetStatusSink(this);
    m_page.SetRefreshListener([this] { Reload(); });

    actionparts::BindListEvents(
        this, m_toolbar, m_tree, *m_adapter, [this]() -> CActionListEditor& { return m_page.GetEditor(); },
        [this](int command) {
          m_page.RunCommand(command);
          Reload();
        },
        [this] { UpdateTools(); });
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_loading) m_page.SetScriptName(U(m_name->GetValue()));
    });
    m_script->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_loading) m_page.SetScriptText(U(m_script->GetValue()));
    });
    for (wxWindow* field : {static_cast<wxWindow*>(m_name), static_cast<wxWindow*>(m_script)})
      field->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        m_page.OnScriptFieldLeft();
      });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F8 && !e.HasAnyModifiers()) {
        m_page.InsertChannelMacro();
        Reload();
        return;
      }
      e.Skip();
    });
    Reload();
  }
  ~CActionsWindow() override {
    m_page.SetRefreshListener({});
    m_page.Detach();
  }

  void SetActionStatusText(const std::string& text) override {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* frame = dynamic_cast<wxFrame*>(w))
        if (frame->GetStatusBar()) frame->SetStatusText(W(text));
  }

 private:
  void Reload() {
    m_loading = true;
    bool script = m_page.IsScriptMode();
    m_name->ChangeValue(W(m_page.GetScriptName()));
    m_script->ChangeValue(W(m_page.GetScriptText()));
    m_tree->Show(!script);
    for (wxWindow* w : {static_cast<wxWindow*>(m_nameLabel), static_cast<wxWindow*>(m_name),
                        static_cast<wxWindow*>(m_scriptLabel), static_cast<wxWindow*>(m_script)})
      w->Show(script);
    Layout();
    UpdateTools();
    m_loading = false;
  }
  void UpdateTools() {
    actionparts::ApplyToolStates(m_toolbar, m_page.GetEditor(), m_page.IsScriptMode());
  }

  CActionsPropPage& m_page;
  actionparts::CWxActionDialogs m_host;
  std::unique_ptr<actionparts::CWxActionTree> m_adapter;
  wxToolBar* m_toolbar = nullptr;
  wxTreeCtrl* m_tree = nullptr;
  wxStaticText* m_nameLabel = nullptr;
  wxTextCtrl* m_name = nullptr;
  wxStaticText* m_scriptLabel = nullptr;
  CScriptRichEditCtrl* m_script = nullptr;
  bool m_loading = false;
};

}  // namespace

wxPanel* CreateActionPageWindow(wxWindow* parent, CPropertyPage& page) {
  if (auto* p = dynamic_cast<CActionsPropPage*>(&page)) return new CActionsWindow(parent, *p);
  return nullptr;
}
