/*
 * Builds the windows of the settings pages and keeps them in step with their page objects. A page
 * is matched to its window class in the factory at the end; the window's constructor creates the
 * controls, binds their handlers and finishes with Reload, for which the class supplies Load. From
 * then on data runs in a circle: a handler passes the user's change to the page, and Load writes
 * the page's values back into the controls. The shared flag m_loading keeps that second half from
 * being taken for user input, so handlers test it before they touch the page. Typing updates the
 * page at once, while leaving an edit triggers a separate commit or check.
 */
#include "SettingsPageWindows.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <array>
#include <optional>

#include "PageWindowBase.h"
#include "Utf8Text.h"
#include "codepage/include/codepage/CodePage.h"
#include "misc/controls/AppMessage.h"
#include "misc/controls/EditorEdits.h"
#include "misc/controls/PortControls.h"
#include "propertypages/core/DeviceSettingsPage.h"
#include "propertypages/core/NetworkPages.h"
#include "propertypages/core/SettingsPages.h"

namespace {

using propertypages_text::U;
using propertypages_text::W;
// Model texts are code-page bytes; the controls show Unicode.
wxString FromModel(const std::string& bytes) { return W(codepage::ToUtf8(bytes)); }

// A page window whose edits hold code-page text.
template <class Page>
class CSettingsWindow : public propwin::CPageWindow<Page> {
 public:
  using propwin::CPageWindow<Page>::CPageWindow;

 protected:
  using propwin::CPageWindow<Page>::m_page;
  using propwin::CPageWindow<Page>::m_loading;
  // The edit's text as code-page bytes; a character the code page cannot
  // hold is refused with a message and the edit shows `shown` again.
  std::optional<std::string> ToModel(wxTextCtrl* edit, const std::string& shown) {
    // The conversion is exact: one character without a code-page equivalent makes the whole result
    // empty instead of being replaced. Callers hand text to the page when a value came back, so a
    // refused edit leaves the page's text as it was.
    std::optional<std::string> bytes = codepage::FromUtf8Exact(U(edit->GetValue()));
    if (!bytes) {
      m_page.GetOwner().ShowMessage("The text holds a character that the remote cannot show.");
      // The page still holds the last accepted text, which callers pass as `shown`, so putting it
      // back brings edit and page into agreement again. It goes through SetQuietly because this
      // runs inside the edit's own text handler.
      SetQuietly(edit, FromModel(shown));
    }
    return bytes;
  }
  // Writes text into an edit without the handlers treating it as typing. A caret of -1 leaves the
  // insertion point alone; handlers that correct text while it is typed pass a position, since
  // replacing the text would otherwise move the caret away from where the user is working.
  void SetQuietly(wxTextCtrl* edit, const wxString& text, long caret = -1) {
    // The old flag is saved and put back instead of simply cleared, because Load also calls this
    // while loading may already be on. Clearing it here would let the controls filled after this
    // one report their changes as user input.
    const bool was = m_loading;
    m_loading = true;
    // Equal text is not written again: ChangeValue resets the insertion point, so a reload during
    // typing would throw the caret to the start.
    if (edit->GetValue() != text) edit->ChangeValue(text);
    if (caret >= 0) {
      edit->SetInsertionPoint(caret);
      edit->ShowPosition(caret);
    }
    m_loading = was;
  }
  // Entries must already be UTF-8, as they go through W and not FromModel. The choice becomes a
  // child of this window, so a choice that belongs on an inner panel or in a static box has to be
  // created directly instead.
  wxChoice* MakeChoice(const std::vector<std::string>& entries, const std::string& name) {
    wxArrayString texts;
    for (const std::string& e : entries) texts.Add(W(e));
    return new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts, 0,
                        wxDefaultValidator, name);
  }
  // Runs when the focus leaves, after the toolkit has moved it.
  template <class F>
  void OnLeave(wxWindow* control, F action) {
    // The action receives the window that gains the focus, which lets address fields tell a move
    // to a neighbouring field from a real departure. It can be null, for example when the focus
    // goes to another program, so actions must not dereference it unchecked.
    control->Bind(wxEVT_KILL_FOCUS, [this, action](wxFocusEvent& e) {
      if (!m_loading) action(e.GetWindow());
      // The event is passed on because the native text control needs it for its own focus
      // handling, such as its caret.
      e.Skip();
    });
  }
};

// Four fields of 0 to 255, the way an address is typed.
class CAddressFields : public wxPanel {
 public:
  // Field names are the given name plus 0 to 3, so a caller that has several addresses must put
  // its own index and a separator into the name first. The fields start at 0, and handlers are
  // bound later by the owner through Fields.
  CAddressFields(wxWindow* parent, const std::string& name) : wxPanel(parent) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 4; ++i) {
      auto* f = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(44, -1), 0,
                               wxDefaultValidator, name + std::to_string(i));
      f->SetMaxLength(3);
      m_fields[static_cast<std::size_t>(i)] = f;
      row->Add(f);
      if (i < 3) row->Add(new wxStaticText(this, wxID_ANY, "."), 0, wxALIGN_BOTTOM);
    }
    SetSizerAndFit(row);
  }
  // False when a field is not a number from 0 to 255.
  bool Get(tagIpAddress& address) const {
    // The octets are gathered here first and copied to the caller at the end, so on a false return
    // the caller's address is unchanged, even if the bad field was the last one.
    int octets[4];
    for (int i = 0; i < 4; ++i) {
      long v = 0;
      const wxString t = m_fields[static_cast<std::size_t>(i)]->GetValue();
      // An empty field counts as 0, so clearing a field before typing a new number is no error.
      // The number test lets a leading sign through, which is why the range is checked as well:
      // "-5" is refused by v < 0, "256" by v > 255 and "1a" by IsNumber.
      if (t.empty()) {
        v = 0;
      } else if (!t.IsNumber() || !t.ToLong(&v) || v < 0 || v > 255) {
        return false;
      }
      octets[i] = static_cast<int>(v);
    }
    address = tagIpAddress(octets[0], octets[1], octets[2], octets[3]);
    return true;
  }
  // Writes the plain decimal form of the four bytes and skips fields that already show it, which
  // keeps the caret in place. A field reading "007" becomes "7", and an empty one that was read as
  // 0 now shows the 0.
  void Set(const tagIpAddress& address) {
    for (std::size_t i = 0; i < 4; ++i) {
      const wxString t = wxString::Format("%d", address.bytes[i]);
      if (m_fields[i]->GetValue() != t) m_fields[i]->ChangeValue(t);
    }
  }
  // Tells whether a window is one of the four fields. Null gives false, so focus that goes nowhere
  // counts as having left the address.
  bool Owns(wxWindow* w) const {
    for (wxTextCtrl* f : m_fields)
      if (f == w) return true;
    return false;
  }
  // Gives the owner the fields for binding handlers. They are child windows of this panel and are
  // destroyed with it, so nobody else may delete them.
  const std::array<wxTextCtrl*, 4>& Fields() const { return m_fields; }

 private:
  std::array<wxTextCtrl*, 4> m_fields{};
};

// --------------------------------------------------------- control panel

class CControlPanelWindow : public CSettingsWindow<CControlPanelSettingsPropPage> {
  using P = CControlPanelSettingsPropPage;

 public:
  // Builds one row for each combo, with the two time-out edits placed directly below the display
  // level. Reload has to come last because Load writes to the combos and both edits without
  // testing for null.
  CControlPanelWindow(wxWindow* parent, P& page) : CSettingsWindow(parent, page) {
    // Labels belong to combos by position. A combo added to the page needs its label at the same
    // index; if the list is shorter than COMBO_COUNT the remaining pointers are null.
    static const char* labels[P::COMBO_COUNT] = {
        "Display backlight:", "Volume:",          "Key volume:",     "Time format:",
        "Time zone:",         "Daylight saving:", "Pick-up sensor:", "Language:",
        "Page animation:",    "Firm keys:",       "Cursor keys:"};
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    for (int c = 0; c < P::COMBO_COUNT; ++c) {
      wxChoice* choice = MakeChoice(P::GetEntries(c), settingsctl::COMBO + std::to_string(c));
      // The index is captured by value, since the loop variable is gone by the time the user picks
      // something. Combo number and selection are all the page needs to store the choice.
      choice->Bind(wxEVT_CHOICE, [this, c](wxCommandEvent& e) {
        if (!m_loading) m_page.Choose(c, e.GetSelection());
      });
      m_combos[static_cast<std::size_t>(c)] = choice;
      grid->Add(new wxStaticText(this, wxID_ANY, labels[c]), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(choice, 0, wxEXPAND);
      if (c == P::COMBO_DISPLAY_LEVEL) {
        AddTimeOut(grid, false, "Display time-out (s):", settingsctl::DISPLAY_TIMEOUT);
        AddTimeOut(grid, true, "Key time-out (s):", settingsctl::KEY_TIMEOUT);
      }
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  // Creates one time-out edit and its label; `key` decides both the slot in m_edits and which of
  // the page's two texts the edit changes.
  void AddTimeOut(wxFlexGridSizer* grid, bool key, const char* label, const char* name) {
    auto* edit = new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    edit->SetName(name);
    edit->Bind(wxEVT_TEXT, [this, edit, key](wxCommandEvent&) {
      if (m_loading) return;
      const std::string typed = U(edit->GetValue());
      int caret = static_cast<int>(edit->GetInsertionPoint());
      // The filter sees the text and the caret together. If it changes the text, the edit is
      // rewritten quietly, so this handler does not run again for its own correction, and the page
      // gets the filtered text in either case.
      const std::string kept = FilterNumericText(typed, caret);
      if (kept != typed) SetQuietly(edit, W(kept), caret);
      m_page.SetTimeOutText(key, kept);
    });
    // Whichever of the two edits loses the focus, one call commits both.
    OnLeave(edit, [this](wxWindow*) { m_page.CommitTimeOutEdits(); });
    m_edits[key ? 1 : 0] = edit;
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit);
  }
  void Load() override {
    for (int c = 0; c < P::COMBO_COUNT; ++c)
      m_combos[static_cast<std::size_t>(c)]->SetSelection(m_page.GetSelection(c));
    // Slot 0 is the display time-out and slot 1 the key time-out, matching the index chosen in
    // AddTimeOut. Swapping them would show each value in the other's edit.
    SetQuietly(m_edits[0], W(m_page.GetTimeOutText(false)));
    SetQuietly(m_edits[1], W(m_page.GetTimeOutText(true)));
  }
  std::array<wxChoice*, P::COMBO_COUNT> m_combos{};
  std::array<wxTextCtrl*, 2> m_edits{};
};

// --------------------------------------------------------------- project

class CProjectWindow : public CSettingsWindow<CProjectPropPage> {
 public:
  // Both edits are made by AddEdit, whose last argument tells the project name from the
  // configuration name. Their pointers must be stored before Reload, because Load fills them.
  CProjectWindow(wxWindow* parent, CProjectPropPage& page) : CSettingsWindow(parent, page) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_project = AddEdit(grid, "&Project name:", settingsctl::PROJECT_NAME, true);
    m_name = AddEdit(grid, "&Configuration name:", settingsctl::CONFIGURATION_NAME, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  wxTextCtrl* AddEdit(wxFlexGridSizer* grid, const char* label, const char* name, bool project) {
    auto* edit = new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    edit->SetName(name);
    edit->Bind(wxEVT_TEXT, [this, edit, project](wxCommandEvent&) {
      if (m_loading) return;
      // Fetched before the conversion, so it is the name as last accepted. If the new text cannot
      // be converted, this is what ToModel puts back into the edit.
      const std::string& shown = project ? m_page.GetProjectName() : m_page.GetConfigurationName();
      if (auto bytes = ToModel(edit, shown))
        project ? m_page.SetProjectName(*bytes) : m_page.SetConfigurationName(*bytes);
    });
    // The page gets one notice for both edits and is not told which one was left.
    OnLeave(edit, [this](wxWindow*) { m_page.OnEditLeft(); });
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit);
    return edit;
  }
  void Load() override {
    SetQuietly(m_project, FromModel(m_page.GetProjectName()));
    SetQuietly(m_name, FromModel(m_page.GetConfigurationName()));
  }
  wxTextCtrl* m_project = nullptr;
  wxTextCtrl* m_name = nullptr;
};

// ---------------------------------------------------------------- layout

class CLayoutWindow : public CSettingsWindow<CLayoutPropPage> {
 public:
  // Builds one edit per layout field, with the field number as the only link between label, edit
  // and page value: 0 and 1 are the top-left X and Y, 2 and 3 the bottom-right X and Y.
  CLayoutWindow(wxWindow* parent, CLayoutPropPage& page) : CSettingsWindow(parent, page) {
    // Labels and m_edits both have room for four fields while the loop runs to FIELD_COUNT, so
    // these sizes must grow along with that constant.
    static const char* labels[4] = {
        "Top-left &X:", "Top-left &Y:", "Bottom-right X:", "Bottom-right Y:"};
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    for (int f = 0; f < CLayoutPropPage::FIELD_COUNT; ++f) {
      auto* edit =
          new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
      edit->SetName(settingsctl::LAYOUT + std::to_string(f));
      edit->Bind(wxEVT_TEXT, [this, edit, f](wxCommandEvent&) {
        if (m_loading) return;
        const std::string typed = U(edit->GetValue());
        int caret = static_cast<int>(edit->GetInsertionPoint());
        // Correction happens in the edit first and the page then receives the corrected text.
        // SetQuietly mutes this handler meanwhile, so one keystroke reaches the page once.
        const std::string kept = FilterNumericText(typed, caret);
        if (kept != typed) SetQuietly(edit, W(kept), caret);
        m_page.SetFieldText(f, kept);
      });
      // Unlike the time-outs of the control panel, each field is committed on its own when the
      // focus leaves it.
      OnLeave(edit, [this, f](wxWindow*) { m_page.CommitLayoutEdit(f); });
      m_edits[static_cast<std::size_t>(f)] = edit;
      grid->Add(new wxStaticText(this, wxID_ANY, labels[f]), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(edit);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "User area of the screen, in pixels:"), 0,
               wxLEFT | wxTOP, 10);
    sizer->Add(grid, 0, wxALL, 10);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  void Load() override {
    for (int f = 0; f < CLayoutPropPage::FIELD_COUNT; ++f)
      SetQuietly(m_edits[static_cast<std::size_t>(f)], W(m_page.GetFieldText(f)));
  }
  std::array<wxTextCtrl*, 4> m_edits{};
};

// -------------------------------------------------------------- wireless

class CWifiWindow : public CSettingsWindow<CWifiSettingsPropPage> {
  using P = CWifiSettingsPropPage;

 public:
  // Builds the parts from the outside in: on switch with time-out, mode radios, channel slider,
  // then the managed network panel. Which of them are visible is not settled here but in Load,
  // from what the page reports.
  CWifiWindow(wxWindow* parent, P& page) : CSettingsWindow(parent, page) {
    namespace s = settingsctl;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_on = new wxCheckBox(this, wxID_ANY, "&Wireless on for", wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, s::WIFI_ON);
    m_on->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      if (!m_loading) m_page.SetWirelessOn(e.IsChecked());
    });
    std::vector<std::string> times;
    // The choice lists time-outs 1 to 8 at positions 0 to 7, so handlers add one and Load
    // subtracts one. Picking the third entry gives selection 2 and stores time-out 3.
    for (int i = 1; i <= 8; ++i) times.push_back(GetWifiTimeOutText(i));
    m_timeOut = MakeChoice(times, s::WIFI_TIMEOUT);
    m_timeOut->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      if (!m_loading) m_page.ChooseTimeOut(e.GetSelection() + 1);
    });
    top->Add(m_on, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    top->Add(m_timeOut);
    sizer->Add(top, 0, wxALL, 8);
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    const char* modeText[2] = {"&Ad hoc", "&Managed network"};
    // wxRB_GROUP on the first radio starts a new group that the second joins. The loop index
    // doubles as the mode number given to the page: 0 for ad hoc, 1 for managed.
    for (int m = 0; m < 2; ++m) {
      m_mode[static_cast<std::size_t>(m)] = new wxRadioButton(
          this, wxID_ANY, modeText[m], wxDefaultPosition, wxDefaultSize, m == 0 ? wxRB_GROUP : 0,
          wxDefaultValidator, s::WIFI_MODE + std::to_string(m));
      m_mode[static_cast<std::size_t>(m)]->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) {
        if (!m_loading) m_page.ChooseMode(m);
      });
      modes->Add(m_mode[static_cast<std::size_t>(m)], 0, wxRIGHT, 10);
    }
    sizer->Add(modes, 0, wxLEFT | wxRIGHT, 8);
    m_channelLabel = new wxStaticText(this, wxID_ANY, "Channel:");
    m_channel = new wxSlider(this, wxID_ANY, 1, 1, 3, wxDefaultPosition, wxSize(160, -1),
                             wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS, wxDefaultValidator,
                             s::WIFI_CHANNEL);
    m_channel->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
      if (!m_loading) m_page.MoveChannel(m_channel->GetValue());
    });
    sizer->Add(m_channelLabel, 0, wxLEFT | wxTOP, 8);
    sizer->Add(m_channel, 0, wxLEFT, 8);

    // The managed settings sit on a panel of their own, so Load can show or hide the whole set
    // with one call and the sizer gives up its space when it is hidden.
    m_managed = new wxPanel(this);
    BuildManaged(m_managed);
    sizer->Add(m_managed, 0, wxALL, 4);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  // Fills the managed panel; controls are children of `panel`, not of this window, so that they
  // disappear with it. Creation order matters for the radios: one created without wxRB_GROUP joins
  // the group begun before it.
  void BuildManaged(wxPanel* panel) {
    namespace s = settingsctl;
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    m_name = new CEditorEdit(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_name->SetName(s::WIFI_NAME);
    m_name->SetMaxLength(P::NETWORK_NAME_LIMIT);
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_loading) return;
      auto bytes = ToModel(m_name, m_page.GetNetworkName());
      // ToModel has already shown the message and restored the edit, so nothing is left to do and
      // the page keeps its name.
      if (!bytes) return;
      int caret = static_cast<int>(m_name->GetInsertionPoint());
      m_page.SetNetworkName(*bytes, caret);
      // The page may store something other than what was typed. The edit is rewritten in that case
      // alone, so ordinary typing does not disturb it.
      if (m_page.GetNetworkName() != *bytes)
        SetQuietly(m_name, FromModel(m_page.GetNetworkName()), caret);
    });
    OnLeave(m_name, [this](wxWindow*) { m_page.CommitWifiIfChanged(); });
    grid->Add(new wxStaticText(panel, wxID_ANY, "Network &name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name);
    std::vector<std::string> enc = P::GetEncryptionEntries();
    wxArrayString encTexts;
    for (const auto& e : enc) encTexts.Add(W(e));
    // Created directly instead of with MakeChoice, which would make it a child of the outer window
    // and leave it visible when the managed panel is hidden.
    m_encryption = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, encTexts, 0,
                                wxDefaultValidator, s::WIFI_ENCRYPTION);
    m_encryption->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      if (!m_loading) m_page.ChooseEncryption(e.GetSelection());
    });
    grid->Add(new wxStaticText(panel, wxID_ANY, "&Encryption:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_encryption);
    m_phraseRadio =
        new wxRadioButton(panel, wxID_ANY, "Pass phrase:", wxDefaultPosition, wxDefaultSize,
                          wxRB_GROUP, wxDefaultValidator, s::WIFI_PHRASE_RADIO);
    m_hexRadio = new wxRadioButton(panel, wxID_ANY, "Hexadecimal key:", wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, s::WIFI_HEX_RADIO);
    m_phraseRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseKeyFormat(true);
    });
    m_hexRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseKeyFormat(false);
    });
    m_phrase = new CEditorEdit(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_phrase->SetName(s::WIFI_PHRASE);
    m_phrase->SetMaxLength(P::KEY_LIMIT);
    m_phrase->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_loading) return;
      // The phrase is code-page text and can be refused; then the page keeps the old one. The
      // warning is brought up to date either way, so it follows each change of the text.
      if (auto bytes = ToModel(m_phrase, m_page.GetPassPhrase())) m_page.SetPassPhrase(*bytes);
      ShowWarning();
    });
    OnLeave(m_phrase, [this](wxWindow*) { m_page.CommitWifiIfChanged(); });
    m_hex = new CEditorEdit(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_hex->SetName(s::WIFI_HEX);
    m_hex->SetMaxLength(P::KEY_LIMIT);
    m_hex->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_loading) return;
      int caret = static_cast<int>(m_hex->GetInsertionPoint());
      // The key goes to the page as typed, without a code-page conversion, and the edit then shows
      // whatever the page made of it. Reading the key back is needed because the page decides
      // which text it keeps.
      m_page.SetHexKey(U(m_hex->GetValue()), caret);
      SetQuietly(m_hex, W(m_page.GetHexKey()), caret);
      ShowWarning();
    });
    OnLeave(m_hex, [this](wxWindow*) { m_page.CommitWifiIfChanged(); });
    grid->Add(m_phraseRadio, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_phrase);
    grid->Add(m_hexRadio, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_hex);
    // Fills the label column of this row so that the warning stands under the key edits.
    grid->AddSpacer(1);
    m_warning = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(kWarningWidth, -1), 0, s::WIFI_KEY_WARNING);
    m_warning->SetForegroundColour(*wxRED);
    grid->Add(m_warning);
    // Starts a second radio group on the same panel. Without wxRB_GROUP these two would join the
    // key format radios, and choosing DHCP would clear the choice between pass phrase and
    // hexadecimal key.
    m_dhcp = new wxRadioButton(panel, wxID_ANY, "&DHCP", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP, wxDefaultValidator, s::WIFI_DHCP);
    m_fixed = new wxRadioButton(panel, wxID_ANY, "&Fixed addresses", wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, s::WIFI_FIXED);
    m_dhcp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseDhcp(true);
    });
    m_fixed->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseDhcp(false);
    });
    grid->Add(m_dhcp);
    grid->Add(m_fixed);
    const char* names[4] = {"IP address:", "Net mask:", "Gateway:", "DNS server:"};
    // The index ties name, fields and page address together: 0 is the IP address, 1 the mask, 2
    // the gateway and 3 the DNS server. The names and m_addresses hold four entries, so
    // ADDRESS_COUNT may not exceed that.
    for (int a = 0; a < P::ADDRESS_COUNT; ++a) {
      auto* fields = new CAddressFields(panel, s::WIFI_ADDRESS + std::to_string(a) + "_");
      for (wxTextCtrl* f : fields->Fields()) {
        f->Bind(wxEVT_TEXT, [this, fields, a](wxCommandEvent&) {
          if (m_loading) return;
          tagIpAddress ip;
          // Half-typed or wrong input is held back without a message until the focus leaves.
          // Replacing a field by "300" passes on 3, then 30, and stops there, since 300 is out of
          // range.
          if (fields->Get(ip)) m_page.SetAddress(a, ip);
        });
        OnLeave(f, [this, fields](wxWindow* to) {
          if (fields->Owns(to)) return;  // still inside the address
          tagIpAddress ip;
          if (!fields->Get(ip)) {
            m_page.GetOwner().ShowMessage("Each part of the address is a number from 0 to 255.");
            // The rejected text is replaced by the page's address, so the fields do not keep
            // showing a value that the page was never given. Returning here skips the commit.
            Reload();
            return;
          }
          m_page.CommitWifiIfChanged();
        });
      }
      m_addresses[static_cast<std::size_t>(a)] = fields;
      grid->Add(new wxStaticText(panel, wxID_ANY, names[a]), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(fields);
    }
    panel->SetSizerAndFit(grid);
  }
  // The warning wraps within its column, and the page makes room for its
  // lines: a longer text would run past the page's edge and be cut.
  void ShowWarning() {
    const wxString text = W(m_page.GetKeyWarning());
    if (m_warning->GetLabel() == text) return;
    // The label has to be set before Wrap, which breaks the text currently in the control into
    // lines.
    m_warning->SetLabel(text);
    m_warning->Wrap(kWarningWidth);
    // Order matters: the panel's remembered best size is dropped first, or Fit would use the
    // height from before the text changed. Fit then resizes the panel, and the outer Layout
    // arranges the page around its new size.
    m_managed->InvalidateBestSize();
    m_managed->Fit();
    Layout();
  }
  // Used both for the control's width and for wrapping, so that lines break where the control
  // ends.
  static constexpr int kWarningWidth = 260;
  // Copies the page's whole state into the controls: values, what is visible and what is enabled.
  // Handlers do not adjust related controls themselves, so a rule about what hides or disables
  // what has its effect here.
  void Load() override {
    m_on->SetValue(m_page.IsWirelessOn());
    // Time-out 1 is position 0, as the list starts at one. A time-out below 1 has no entry, and
    // the choice is left without a selection instead of showing a wrong one.
    m_timeOut->SetSelection(m_page.GetTimeOut() >= 1 ? m_page.GetTimeOut() - 1 : wxNOT_FOUND);
    m_timeOut->Show(m_page.IsModeGroupShown());
    for (int m = 0; m < 2; ++m) {
      m_mode[static_cast<std::size_t>(m)]->SetValue(m_page.GetMode() == m);
      m_mode[static_cast<std::size_t>(m)]->Show(m_page.IsModeGroupShown());
    }
    // The slider covers 1 to 3, so a channel outside that is shown at the nearest end: 0 appears
    // as 1 and 6 as 3. This changes the display alone; the page gets a new channel when the user
    // moves the slider.
    m_channel->SetValue(std::clamp(m_page.GetChannel(), 1, 3));
    m_channel->Show(m_page.IsChannelShown());
    m_channelLabel->Show(m_page.IsChannelShown());
    m_managed->Show(m_page.IsManagedShown());
    SetQuietly(m_name, FromModel(m_page.GetNetworkName()));
    m_encryption->SetSelection(m_page.GetEncryption());
    m_phraseRadio->SetValue(m_page.IsPassPhraseChosen());
    m_hexRadio->SetValue(!m_page.IsPassPhraseChosen());
    // The two radios do not follow the same rule: with encryption 3 the pass phrase radio stays
    // enabled even when the page disables the key radios, while the hexadecimal one does not.
    m_phraseRadio->Enable(m_page.AreKeyRadiosEnabled() || m_page.GetEncryption() == 3);
    m_hexRadio->Enable(m_page.AreKeyRadiosEnabled());
    SetQuietly(m_phrase, FromModel(m_page.GetPassPhrase()));
    SetQuietly(m_hex, W(m_page.GetHexKey()));
    m_phrase->Enable(m_page.IsPhraseEnabled());
    m_hex->Enable(m_page.IsHexKeyEnabled());
    m_dhcp->SetValue(m_page.IsDhcp());
    m_fixed->SetValue(!m_page.IsDhcp());
    for (int a = 0; a < P::ADDRESS_COUNT; ++a) {
      m_addresses[static_cast<std::size_t>(a)]->Set(m_page.GetAddress(a));
      m_addresses[static_cast<std::size_t>(a)]->Enable(m_page.AreAddressesEnabled());
    }
    ShowWarning();
    // Needed after the Show calls above, because a sizer reassigns the space of hidden or newly
    // shown controls when it is laid out. ShowWarning cannot stand in for it, as it returns early
    // when the text is unchanged.
    Layout();
  }

  wxCheckBox* m_on = nullptr;
  wxChoice* m_timeOut = nullptr;
  std::array<wxRadioButton*, 2> m_mode{};
  wxStaticText* m_channelLabel = nullptr;
  wxSlider* m_channel = nullptr;
  wxPanel* m_managed = nullptr;
  wxTextCtrl* m_name = nullptr;
  wxChoice* m_encryption = nullptr;
  wxRadioButton* m_phraseRadio = nullptr;
  wxRadioButton* m_hexRadio = nullptr;
  wxTextCtrl* m_phrase = nullptr;
  wxTextCtrl* m_hex = nullptr;
  wxStaticText* m_warning = nullptr;
  wxRadioButton* m_dhcp = nullptr;
  wxRadioButton* m_fixed = nullptr;
  // Owned by the managed panel; the position is the address number used with the page's GetAddress
  // and SetAddress.
  std::array<CAddressFields*, 4> m_addresses{};
};

// --------------------------------------------------- media server devices

class CNetworkDeviceWindow : public CSettingsWindow<CNetworkDevicePropPage> {
 public:
  // Offers a device by IP address or by host name, plus a choice of values if the page has some.
  // Both inputs exist all the time; Load enables the one that the page says is in use.
  CNetworkDeviceWindow(wxWindow* parent, CNetworkDevicePropPage& page)
      : CSettingsWindow(parent, page) {
    namespace s = settingsctl;
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_ipRadio = new wxRadioButton(this, wxID_ANY, "&IP address:", wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP, wxDefaultValidator, s::NET_IP_RADIO);
    m_hostRadio = new wxRadioButton(this, wxID_ANY, "&Host name:", wxDefaultPosition, wxDefaultSize,
                                    0, wxDefaultValidator, s::NET_HOST_RADIO);
    m_ipRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ClickIpRadio();
    });
    m_hostRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ClickHostRadio();
    });
    m_address = new CAddressFields(this, s::NET_ADDRESS);
    for (wxTextCtrl* f : m_address->Fields()) {
      f->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (m_loading) return;
        tagIpAddress ip;
        if (m_address->Get(ip)) m_page.SetIpAddress(ip);
      });
      // Moving from one field to the next is not leaving the address, so a half-entered address
      // raises no message. Once the focus is outside, a bad field is reported and the page's
      // address shown again; otherwise the page is told that the entry is finished.
      OnLeave(f, [this](wxWindow* to) {
        if (m_address->Owns(to)) return;
        tagIpAddress ip;
        if (!m_address->Get(ip)) {
          m_page.GetOwner().ShowMessage("Each part of the address is a number from 0 to 255.");
          Reload();
          return;
        }
        m_page.OnIpLeft();
      });
    }
    m_host = new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_host->SetName(s::NET_HOST);
    m_host->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_loading) return;
      if (auto bytes = ToModel(m_host, m_page.GetHostName())) m_page.SetHostName(*bytes);
    });
    OnLeave(m_host, [this](wxWindow*) { m_page.OnHostLeft(); });
    grid->Add(m_ipRadio, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_address);
    grid->Add(m_hostRadio, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_host);
    const auto entries = m_page.GetValueEntries();
    // A page without values gets neither label nor choice, and m_values stays null. Code that uses
    // it must test for that, as Load does.
    if (!entries.empty()) {
      std::vector<std::string> texts;
      // An entry is a pair; its first part is the text to show. The order is kept, so the
      // selection index can be passed straight to ChooseValue.
      for (const auto& e : entries) texts.push_back(e.first);
      m_values = MakeChoice(texts, s::NET_VALUE);
      m_values->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        if (!m_loading) m_page.ChooseValue(e.GetSelection());
      });
      grid->Add(new wxStaticText(this, wxID_ANY,
                                 m_page.GetPageKind() == PAGEKIND_ESCIENT ? "Media:" : "Zone:"),
                0, wxALIGN_CENTER_VERTICAL);
      grid->Add(m_values);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  void Load() override {
    // Both radios are written from the same answer, so exactly one is set, and the matching input
    // is the one enabled further down.
    m_ipRadio->SetValue(!m_page.IsHostName());
    m_hostRadio->SetValue(m_page.IsHostName());
    m_address->Set(m_page.GetIpAddress());
    m_address->Enable(!m_page.IsHostName());
    SetQuietly(m_host, FromModel(m_page.GetHostName()));
    m_host->Enable(m_page.IsHostName());
    if (m_values) m_values->SetSelection(m_page.GetValueSelection());
  }
  wxRadioButton* m_ipRadio = nullptr;
  wxRadioButton* m_hostRadio = nullptr;
  CAddressFields* m_address = nullptr;
  wxTextCtrl* m_host = nullptr;
  wxChoice* m_values = nullptr;
};

// ---------------------------------------------------------------- scenes

class CScenesWindow : public CSettingsWindow<CLutronScenesPropPage> {
  using P = CLutronScenesPropPage;

 public:
  // Lays the scenes out in a grid of four columns, label and edit twice per row, so scenes 0 and 1
  // share the first row and 2 and 3 the second.
  CScenesWindow(wxWindow* parent, P& page) : CSettingsWindow(parent, page) {
    auto* grid = new wxFlexGridSizer(4, 6, 8);
    for (int i = 0; i < P::SCENE_COUNT; ++i) {
      auto* edit =
          new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1));
      edit->SetName(settingsctl::SCENE + std::to_string(i));
      edit->Bind(wxEVT_TEXT, [this, edit, i](wxCommandEvent&) {
        if (m_loading) return;
        if (auto bytes = ToModel(edit, m_page.GetSceneText(i))) m_page.SetSceneText(i, *bytes);
        // Runs after a refused text too. By then ToModel has restored the edit, so the echo shows
        // the accepted name and not the rejected one.
        ShowEchoes();
      });
      OnLeave(edit, [this, i](wxWindow*) { m_page.OnSceneLeft(i); });
      m_edits[static_cast<std::size_t>(i)] = edit;
      // The number in the label comes from SceneNumber and need not equal the index; control names
      // and page calls keep using the index.
      const std::string label = "Scene " + std::to_string(P::SceneNumber(i)) + ":";
      grid->Add(new wxStaticText(this, wxID_ANY, W(label)), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(edit);
    }
    // The All On and All Off names shown again beside the key pictures.
    auto* echoes = new wxBoxSizer(wxHORIZONTAL);
    for (int e = 0; e < 2; ++e) {
      m_echo[static_cast<std::size_t>(e)] =
          new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1));
      echoes->Add(m_echo[static_cast<std::size_t>(e)], 0, wxRIGHT, 12);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(echoes, 0, wxLEFT, 10);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  void ShowEchoes() {
    // Copies edits 10 and 11 as they stand on screen, without asking the page. Load must therefore
    // fill the edits before it calls this, and SCENE_COUNT has to be at least 12.
    m_echo[0]->SetLabel(m_edits[10]->GetValue());
    m_echo[1]->SetLabel(m_edits[11]->GetValue());
  }
  void Load() override {
    for (int i = 0; i < P::SCENE_COUNT; ++i) {
      SetQuietly(m_edits[static_cast<std::size_t>(i)], FromModel(m_page.GetSceneText(i)));
      m_edits[static_cast<std::size_t>(i)]->Enable(m_page.IsSceneEnabled(i));
    }
    ShowEchoes();
  }
  std::array<wxTextCtrl*, P::SCENE_COUNT> m_edits{};
  std::array<wxStaticText*, 2> m_echo{};
};

// ------------------------------------------------------- extender routing

template <class Page>
class CRoutingWindow : public CSettingsWindow<Page> {
 public:
  // Creates no controls: a derived window calls BuildRouting at the point where the routing block
  // belongs in its sizer, and LoadRouting from its own Load. BuildRouting must come before the
  // first Reload, since LoadRouting uses the list, the ports and the picture unchecked.
  CRoutingWindow(wxWindow* parent, Page& page) : CSettingsWindow<Page>(parent, page) {}

 protected:
  using CSettingsWindow<Page>::m_page;
  using CSettingsWindow<Page>::m_loading;

  // Adds the extender list, the port choice and the port picture to the given sizer. The picture
  // is created even when showPicture is false, so LoadRouting can treat both kinds of window alike
  // and merely keep it hidden.
  void BuildRouting(wxSizer* sizer, bool showPicture) {
    namespace s = settingsctl;
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(310, 120),
                            wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, s::ROUTING_LIST);
    m_list->EnableCheckBoxes();
    m_list->AppendColumn("Extender", wxLIST_FORMAT_LEFT, 130);
    m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, 165);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
      if (!m_loading) m_page.SelectRow(static_cast<int>(e.GetIndex()));
    });
    // CheckItem in LoadRouting raises this event too. Without the m_loading test, filling the list
    // would report its own check marks to the page as clicks.
    m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) {
      if (!m_loading) this->CallAfterCheck(static_cast<int>(e.GetIndex()), true);
    });
    m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) {
      if (!m_loading) this->CallAfterCheck(static_cast<int>(e.GetIndex()), false);
    });
    sizer->Add(m_list, 0, wxEXPAND | wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_portLabel = new wxStaticText(this, wxID_ANY, "&Port:");
    m_ports = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(160, -1), 0, nullptr, 0,
                           wxDefaultValidator, s::PORT_LIST);
    m_ports->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      if (!m_loading) m_page.ChoosePort(e.GetSelection());
    });
    row->Add(m_portLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_ports);
    sizer->Add(row, 0, wxALL, 6);
    m_picture = new CExtenderStatic(this, wxID_ANY, wxDefaultPosition, wxSize(300, 90));
    m_showPicture = showPicture;
    sizer->Add(m_picture, 0, wxALL, 6);
    this->Bind(kpEVT_APP_MESSAGE, [this](CAppMessageEvent& e) {
      if (e.GetMessage() == APPMSG_PORT_PICKED)
        m_page.OnPortPicked(static_cast<int>(e.GetWParam()));
    });
  }
  // Row and state are copied into the queued call, because the event is gone when it runs. The
  // loading test happens earlier, in the handlers, so changes made by a load never enter the
  // queue.
  void CallAfterCheck(int row, bool checked) {
    // Acted on after the toolkit finished its own notification.
    this->CallAfter([this, row, checked] { m_page.OnRowCheckChanged(row, checked); });
  }
  void LoadRouting() {
    // Rows are recreated when their number changes and otherwise just rewritten, so an ordinary
    // reload keeps the scroll position and does not flicker. Rows have to exist before SetItem and
    // CheckItem can address them.
    if (m_list->GetItemCount() != m_page.GetRowCount()) {
      m_list->DeleteAllItems();
      for (int r = 0; r < m_page.GetRowCount(); ++r) m_list->InsertItem(r, wxEmptyString);
    }
    for (int r = 0; r < m_page.GetRowCount(); ++r) {
      m_list->SetItem(r, 0, FromModel(m_page.GetRowName(r)));
      m_list->SetItem(r, 1, W(m_page.GetRowTypeText(r)));
      m_list->CheckItem(r, m_page.IsRowChecked(r));
    }
    const int selected = m_page.GetSelectedRow();
    // The row is checked against the list first, so -1 or a row beyond the end is not passed to
    // the control.
    if (selected >= 0 && selected < m_list->GetItemCount())
      m_list->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxArrayString ports;
    for (const std::string& p : m_page.GetPortEntries()) ports.Add(W(p));
    // Replacing the entries drops the selection, so it is done when the texts differ, and the
    // selection is set afterwards.
    if (ports != m_ports->GetStrings()) m_ports->Set(ports);
    m_ports->SetSelection(m_page.GetPortSelection());
    m_ports->Show(m_page.ArePortsShown());
    m_portLabel->Show(m_page.ArePortsShown());
    // The picture is rebuilt from its rows when they differ from those last drawn. Old ports must
    // be removed first, or the new rows would be added to them.
    if (m_page.GetPortPicture() != m_shownPicture) {
      m_shownPicture = m_page.GetPortPicture();
      m_picture->RemoveAllPorts();
      for (const tagPictureRow& r : m_shownPicture)
        m_picture->AddPortRow(r.kind, r.count, r.marked, r.enabled);
    }
    m_picture->Show(m_showPicture && m_page.ArePortsShown());
    // Gives the space of a hidden port row or picture back to the page, and makes room when they
    // are shown again.
    this->Layout();
  }

  wxListCtrl* m_list = nullptr;
  wxStaticText* m_portLabel = nullptr;
  wxChoice* m_ports = nullptr;
  CExtenderStatic* m_picture = nullptr;
  // A copy of the rows last drawn. It starts empty, as the picture does, so an empty first picture
  // needs no drawing.
  std::vector<tagPictureRow> m_shownPicture;
  bool m_showPicture = true;
};

// The plain use of the routing block: a heading above it and nothing else, so its Load is
// LoadRouting alone.
class CLutronRoutingWindow : public CRoutingWindow<CLutronDeviceSettingsPropPage> {
 public:
  CLutronRoutingWindow(wxWindow* parent, CLutronDeviceSettingsPropPage& page)
      : CRoutingWindow(parent, page) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Advanced extender and RS-232 port:"), 0,
               wxLEFT | wxTOP, 6);
    // Only RS-232 ports can be chosen here: the picture stays hidden.
    BuildRouting(sizer, false);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  void Load() override { LoadRouting(); }
};

// Puts the database lists and their buttons above the routing block. It has a timer as well,
// because the lists may not be ready when the window opens; its ticks ask the page to try again
// until loading has ended.
class CDeviceSettingsWindow : public CRoutingWindow<CDeviceSettingsPropPage> {
  using P = CDeviceSettingsPropPage;

 public:
  CDeviceSettingsWindow(wxWindow* parent, P& page) : CRoutingWindow(parent, page) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* db = new wxStaticBoxSizer(wxVERTICAL, this, "My Database model");
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    for (int l = 0; l < P::LIST_COUNT; ++l) {
      auto* choice =
          new wxChoice(db->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(140, -1), 0, nullptr,
                       0, wxDefaultValidator, settingsctl::DB_LIST + std::to_string(l));
      // The same handler serves the three lists, and the captured list number decides which page
      // call receives the selection. These page calls may change the other lists' entries, which
      // Load then copies from the page.
      choice->Bind(wxEVT_CHOICE, [this, l](wxCommandEvent& e) {
        if (m_loading) return;
        if (l == P::LIST_BRAND) m_page.ChooseBrand(e.GetSelection());
        if (l == P::LIST_TYPE) m_page.ChooseDeviceType(e.GetSelection());
        if (l == P::LIST_MODEL) m_page.ChooseModel(e.GetSelection());
      });
      m_lists[static_cast<std::size_t>(l)] = choice;
      lists->Add(choice, 0, wxRIGHT, 4);
    }
    db->Add(lists, 0, wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_refresh = new wxButton(db->GetStaticBox(), wxID_ANY, "&Refresh IR codes", wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, settingsctl::REFRESH_CODES);
    // No loading test is needed here, as loading never clicks a button.
    m_refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RefreshCodes(); });
    // The signs at the size they need; what they tell is a note and a
    // warning, not an error.
    m_info = new wxButton(db->GetStaticBox(), wxID_ANY, "?", wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT, wxDefaultValidator, settingsctl::DB_INFO);
    m_info->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxMessageBox(
          "Refresh IR codes takes the codes of this device's database actions again from the "
          "chosen model of My Database.",
          "Properties", wxOK | wxICON_INFORMATION, this);
    });
    m_warning = new wxButton(db->GetStaticBox(), wxID_ANY, "!", wxDefaultPosition, wxDefaultSize,
                             wxBU_EXACTFIT, wxDefaultValidator, settingsctl::DB_MODEL_WARNING);
    m_warning->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxMessageBox("The model of this device is not in My Database.", "Properties",
                   wxOK | wxICON_WARNING, this);
    });
    buttons->Add(m_refresh, 0, wxRIGHT, 4);
    buttons->Add(m_info, 0, wxRIGHT, 4);
    buttons->Add(m_warning);
    db->Add(buttons, 0, wxALL, 4);
    sizer->Add(db, 0, wxALL, 6);
    BuildRouting(sizer, true);
    SetSizerAndFit(sizer);
    // While My Database loads the lists show a disabled loading entry;
    // they are filled once it is ready, the UI never waits for it.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      // The retry comes before the test, so the tick on which the data turns out to be ready is
      // also the one that stops the timer.
      m_page.RetryFill();
      if (!m_page.IsLoading()) m_timer.Stop();
    });
    Reload();
  }
  // Stops the ticks before members are torn down, so the timer's handler cannot reach a page
  // window that is half destroyed.
  ~CDeviceSettingsWindow() override { m_timer.Stop(); }

 private:
  void RefreshCodes() {
    // Shows the wait cursor until this function returns, whichever way it leaves.
    wxBusyCursor wait;
    const tagRefreshResult r = m_page.RefreshDatabaseIrCodes();
    // A refresh that kept no old code ends silently. With 12 refreshed and 2 kept, the message
    // begins "12 IR codes refreshed; 2 kept their code".
    if (r.kept > 0)
      m_page.GetOwner().ShowMessage(std::to_string(r.refreshed) + " IR codes refreshed; " +
                                    std::to_string(r.kept) +
                                    " kept their code: My Database does not have their function.");
  }
  void Load() override {
    for (int l = 0; l < P::LIST_COUNT; ++l) {
      wxArrayString texts;
      // Unlike the port entries, these texts are code-page bytes and need FromModel; W alone would
      // misread characters outside ASCII.
      for (const std::string& e : m_page.GetEntries(l)) texts.Add(FromModel(e));
      wxChoice* c = m_lists[static_cast<std::size_t>(l)];
      // As with the ports, entries are replaced when they differ, and the selection follows
      // because Set clears it.
      if (texts != c->GetStrings()) c->Set(texts);
      c->SetSelection(m_page.GetListSelection(l));
      c->Enable(!m_page.IsLoading());
    }
    // The running timer is left alone, since Start would begin its 250 ms anew and frequent
    // reloads could keep putting off the next try. If the page goes back to loading later, this
    // line starts the timer again.
    if (m_page.IsLoading() && !m_timer.IsRunning()) m_timer.Start(250);
    m_refresh->Enable(m_page.AreCodeButtonsEnabled());
    m_info->Enable(m_page.AreCodeButtonsEnabled());
    m_warning->Show(m_page.IsModelMissing());
    // Comes last because it ends with a Layout, which also takes in the warning button shown or
    // hidden just above.
    LoadRouting();
  }
  std::array<wxChoice*, P::LIST_COUNT> m_lists{};
  wxButton* m_refresh = nullptr;
  wxButton* m_info = nullptr;
  wxButton* m_warning = nullptr;
  wxTimer m_timer;
};

}  // namespace

// Picks the window class by the page's real type, and returns null for a page of another kind,
// which the caller has to handle. The first matching cast wins, so a page class derived from
// another one listed here must be tested before its base. The parent window owns the result, and
// the page must outlive it, since the handlers keep calling the page.
wxPanel* CreateSettingsPageWindow(wxWindow* parent, CPropertyPage& page) {
  if (auto* p = dynamic_cast<CControlPanelSettingsPropPage*>(&page))
    return new CControlPanelWindow(parent, *p);
  if (auto* p = dynamic_cast<CProjectPropPage*>(&page)) return new CProjectWindow(parent, *p);
  if (auto* p = dynamic_cast<CLayoutPropPage*>(&page)) return new CLayoutWindow(parent, *p);
  if (auto* p = dynamic_cast<CWifiSettingsPropPage*>(&page)) return new CWifiWindow(parent, *p);
  if (auto* p = dynamic_cast<CNetworkDevicePropPage*>(&page))
    return new CNetworkDeviceWindow(parent, *p);
  if (auto* p = dynamic_cast<CLutronScenesPropPage*>(&page)) return new CScenesWindow(parent, *p);
  if (auto* p = dynamic_cast<CDeviceSettingsPropPage*>(&page))
    return new CDeviceSettingsWindow(parent, *p);
  if (auto* p = dynamic_cast<CLutronDeviceSettingsPropPage*>(&page))
    return new CLutronRoutingWindow(parent, *p);
  return nullptr;
}
