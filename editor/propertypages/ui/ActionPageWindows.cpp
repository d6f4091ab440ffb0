#include "ActionPageWindows.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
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

#include <algorithm>

#include "ActionWindowParts.h"
#include "Utf8Text.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "misc/RemoteSkin.h"
#include "misc/controls/AppMessage.h"
#include "misc/controls/EditorEdits.h"
#include "misc/controls/PortControls.h"
#include "misc/controls/RemoteArt.h"
#include "model/datamodel/KeyElement.h"
#include "model/strings/StringTable.h"
#include "propertypages/core/ActionsPage.h"
#include "propertypages/core/HardKeysPage.h"
#include "services/CommandIds.h"

namespace {

using propertypages_text::U;
using propertypages_text::W;

// What the actions and hard-keys windows share: the page's list panel over
// its editor, status texts to the frame, and the page's refreshes.
template <class Page>
class CActionWindowBase : public wxPanel, public IActionStatus {
 public:
  CActionWindowBase(wxWindow* parent, Page& page) : wxPanel(parent), m_page(page), m_host(this) {}
  ~CActionWindowBase() override {
    m_page.SetRefreshListener({});
    m_page.Detach();
  }

  void SetActionStatusText(const std::string& text) override {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* frame = dynamic_cast<wxFrame*>(w))
        if (frame->GetStatusBar()) frame->SetStatusText(W(text));
  }

 protected:
  // Hands the created tree and tool bar to the page and binds them.
  void AttachList() {
    m_adapter = std::make_unique<actionparts::CWxActionTree>(m_tree);
    m_page.Attach(m_adapter.get(), &m_host);
    m_page.SetStatusSink(this);
    m_page.SetRefreshListener([this] { Reload(); });
    actionparts::BindListEvents(
        this, m_toolbar, m_tree, *m_adapter,
        [this]() -> CActionListEditor& { return m_page.GetEditor(); },
        [this](int command) { Run(command); }, [this] { UpdateTools(); });
    // F9 switches between the action list and the script, as the bar's
    // script button does (the keyboard does not reach the bar).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F9 && !e.HasAnyModifiers() &&
          m_toolbar->GetToolEnabled(ID_ACTION_SCRIPT_MODE)) {
        Run(ID_ACTION_SCRIPT_MODE);
        return;
      }
      e.Skip();
    });
  }
  void Run(int command) {
    m_page.RunCommand(command);
    Reload();
    // The keyboard follows the switch into the list or the script.
    if (command == ID_ACTION_SCRIPT_MODE)
      if (wxWindow* shown = m_tree->IsShown() ? m_tree : ScriptField()) shown->SetFocus();
  }
  virtual void Reload() = 0;
  virtual void UpdateTools() = 0;
  // The field the keyboard goes to in script mode.
  virtual wxWindow* ScriptField() = 0;

  Page& m_page;
  actionparts::CWxActionDialogs m_host;
  std::unique_ptr<actionparts::CWxActionTree> m_adapter;
  wxToolBar* m_toolbar = nullptr;
  wxTreeCtrl* m_tree = nullptr;
  bool m_loading = false;
};

// The actions page: the list panel over the page's editor, and the script
// name and text shown instead of the tree in script mode.
class CActionsWindow : public CActionWindowBase<CActionsPropPage> {
 public:
  CActionsWindow(wxWindow* parent, CActionsPropPage& page) : CActionWindowBase(parent, page) {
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

    AttachList();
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
    Reload();
  }
 private:
  void Reload() override {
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
  void UpdateTools() override {
    actionparts::ApplyToolStates(m_toolbar, m_page.GetEditor(), m_page.IsScriptMode());
  }
  wxWindow* ScriptField() override { return m_name; }

  wxStaticText* m_nameLabel = nullptr;
  wxTextCtrl* m_name = nullptr;
  wxStaticText* m_scriptLabel = nullptr;
  CScriptRichEditCtrl* m_script = nullptr;
};

// The picture of the remote (static 1114): the compact drawing of the body
// that the hard-key table places its keys on, scaled to the control. The
// key buttons are its children; their messages go to the page's window.
class CRemotePictureStatic : public wxWindow {
 public:
  CRemotePictureStatic(wxWindow* parent, const wxSize& size)
      : wxWindow(parent, kRemotePictureId, wxDefaultPosition, size, wxBORDER_NONE,
                 actionctl::REMOTE_PICTURE),
        m_picture(LoadPictureResource(CHardKeyTable::GetDeviceBitmapId())) {
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxAutoBufferedPaintDC dc(this);
      dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
      dc.Clear();
      const wxBitmap shown = RenderPicture(m_picture, GetClientSize());
      if (shown.IsOk()) dc.DrawBitmap(shown, 0, 0, true);
    });
  }
  static constexpr int kRemotePictureId = 1114;

 private:
  wxBitmapBundle m_picture;
};

class CHardKeysWindow : public CActionWindowBase<CHardKeysPropPage> {
 public:
  CHardKeysWindow(wxWindow* parent, CHardKeysPropPage& page) : CActionWindowBase(parent, page) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* labelRow = new wxBoxSizer(wxHORIZONTAL);
    labelRow->Add(new wxStaticText(this, wxID_ANY, "Label:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_label = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(140, -1), 0,
                             wxDefaultValidator, actionctl::KEY_LABEL);
    labelRow->Add(m_label, 1, wxRIGHT, 4);
    m_labelButton = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT, wxDefaultValidator, actionctl::KEY_LABEL_BUTTON);
    labelRow->Add(m_labelButton);
    side->Add(labelRow, 0, wxEXPAND | wxALL, 4);
    m_punch = new wxCheckBox(this, wxID_ANY, "Punch through to the system device",
                             wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             actionctl::PUNCH_THROUGH);
    side->Add(m_punch, 0, wxALL, 4);
    m_notice = new wxStaticText(this, wxID_ANY,
                                "This key is controlled by the device's own system.",
                                wxDefaultPosition, wxDefaultSize, 0, actionctl::NOTICE);
    side->Add(m_notice, 0, wxALL, 4);
    m_toolbar = actionparts::CreateActionToolBar(this);
    side->Add(m_toolbar, 0, wxEXPAND);
    m_tree = actionparts::CreateActionTreeCtrl(this);
    side->Add(m_tree, 1, wxEXPAND | wxALL, 4);
    m_script = new CScriptRichEditCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 120),
                                       wxTE_MULTILINE | wxTE_PROCESS_TAB);
    m_script->SetName(actionctl::SCRIPT);
    side->Add(m_script, 1, wxEXPAND | wxALL, 4);
    // The picture's width is given in dialog units, as the page's other
    // controls are, but the page keeps within the screen: with a large
    // system font the picture gives up width before the texts beside it.
    m_layout = LayOutHardKeyPicture({}, PictureWidth(side->CalcMin().x));
    m_picture = new CRemotePictureStatic(this, wxSize(m_layout.width, m_layout.height));
    m_picture->Bind(kpEVT_APP_MESSAGE, &CHardKeysWindow::OnKeyMessage, this);
    m_picture->MoveBeforeInTabOrder(m_label);
    top->Add(m_picture, 0, wxALL, 4);
    top->Add(side, 1, wxEXPAND);
    SetSizer(top);

    AttachList();
    m_label->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_loading) m_page.SetLabelText(U(m_label->GetValue()));
    });
    m_label->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_page.OnLabelFieldLeft();
    });
    m_labelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenLabelDialog(); });
    m_punch->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      m_page.SetPunchThrough(m_punch->GetValue());
      Reload();
    });
    m_script->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_loading) m_page.SetScriptText(U(m_script->GetValue()));
    });
    m_script->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_page.OnScriptFieldLeft();
    });
    Reload();
  }
 private:
  // The picture's width: its width in dialog units where the screen has
  // the room, else what the screen leaves beside the other controls (the
  // window's frame and the sheet's margins reserved), never below the
  // picture's own size.
  int PictureWidth(int sideWidth) const {
    const int wanted = ConvertDialogToPixels(wxSize(kPictureWidthDlu, 0)).x;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int reserved = ConvertDialogToPixels(wxSize(kFrameAndMarginsDlu, 0)).x;
    const int room = area.width - sideWidth - reserved;
    return std::max(HARDKEY_PICTURE_WIDTH, std::min(wanted, room));
  }

  // One CHardKeyStatic per record of the hard-key table, on its place on
  // the picture, with the record's pictures, control id and flags.
  void BuildKeys() {
    for (CHardKeyStatic* k : m_keys) k->Destroy();
    m_keys.clear();
    const std::vector<tagHardKeyInfo>& records = m_page.GetKeyButtons();
    m_layout = LayOutHardKeyPicture(records, m_layout.width);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const tagHardKeyInfo& info = records[i];
      const tagPictureRect& r = m_layout.keys[i];
      if (r.IsEmpty()) continue;
      auto* key = new CHardKeyStatic(info.normalBitmap, info.selectedBitmap);
      key->Create(m_picture, info.controlId, wxPoint(r.x, r.y), wxSize(r.width, r.height));
      key->SetName(std::string(actionctl::KEY) + std::to_string(info.key));
      key->SetKeyId(info.key);
      key->SetDoubleClickEnabled(info.doubleClick);
      const std::string name = HardKeyDisplayName(info.key);
      // A firm key's label is edited on the page: its tip says so.
      key->SetToolTip(W(info.doubleClick ? FormatStringById(IDS_FIRMKEY_TIP, name.c_str()) : name));
      m_keys.push_back(key);
    }
    m_builtFor = records.size();
  }
  void OnKeyMessage(CAppMessageEvent& event) {
    const int key = static_cast<int>(event.GetWParam());
    if (event.GetMessage() == APPMSG_HARDKEY_CLICKED) {
      m_page.ClickKey(key);
      Reload();
    } else if (event.GetMessage() == APPMSG_HARDKEY_DOUBLECLICKED) {
      OpenLabelDialog();
    }
  }
  void OpenLabelDialog() {
    if (!m_page.CanEditLabel()) return;
    CLabelDlg dlg(m_page.GetLabelText(), wxGetTopLevelParent(this));
    if (dlg.ShowModal() != wxID_OK) return;
    std::string text;
    bool changed = dlg.GetLabel(text);
    m_page.ApplyLabelFromDialog(changed, text);
    Reload();
  }
  void Reload() override {
    m_loading = true;
    if (m_builtFor != m_page.GetKeyButtons().size() || m_keys.empty()) BuildKeys();
    for (CHardKeyStatic* key : m_keys) {
      const bool chosen = key->GetKeyId() == m_page.GetSelectedKeyId() && m_page.HasKey() &&
                          !m_page.IsOutsideControlled();
      if (key->IsSelected() != chosen) key->SetSelected(chosen);
      key->Enable(m_page.GetDevice() != nullptr);
    }
    m_label->ChangeValue(W(m_page.GetLabelText()));
    m_label->Enable(m_page.CanEditLabel());
    m_labelButton->Enable(m_page.CanEditLabel());
    m_punch->Show(!m_page.IsSystemDevice());
    m_punch->SetValue(m_page.IsPunchThroughChecked());
    m_punch->Enable(m_page.IsPunchThroughEnabled());
    m_notice->Show(m_page.IsNoticeShown());
    bool script = m_page.IsScriptActive();
    m_tree->Show(!script);
    m_script->Show(script);
    m_script->ChangeValue(W(m_page.GetScriptText()));
    m_script->Enable(m_page.IsScriptEditable());
    Layout();
    UpdateTools();
    m_loading = false;
  }
  void UpdateTools() override {
    actionparts::ApplyToolStates(m_toolbar, m_page.GetEditor(), m_page.IsScriptActive());
  }
  wxWindow* ScriptField() override { return m_script->IsEnabled() ? m_script : nullptr; }

  // Width of the remote's picture in dialog units.
  static constexpr int kPictureWidthDlu = 260;
  // The window's frame, the tabs' borders and the sheet's and page's
  // margins around the picture and the controls beside it.
  static constexpr int kFrameAndMarginsDlu = 24;
  tagHardKeyPicture m_layout;
  CRemotePictureStatic* m_picture = nullptr;
  std::vector<CHardKeyStatic*> m_keys;
  std::size_t m_builtFor = 0;
  wxTextCtrl* m_label = nullptr;
  wxButton* m_labelButton = nullptr;
  wxCheckBox* m_punch = nullptr;
  wxStaticText* m_notice = nullptr;
  CScriptRichEditCtrl* m_script = nullptr;
};

}  // namespace

wxPanel* CreateActionPageWindow(wxWindow* parent, CPropertyPage& page) {
  if (auto* p = dynamic_cast<CActionsPropPage*>(&page)) return new CActionsWindow(parent, *p);
  if (auto* p = dynamic_cast<CHardKeysPropPage*>(&page)) return new CHardKeysWindow(parent, *p);
  return nullptr;
}
