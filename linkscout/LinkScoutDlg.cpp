/*
 * Shows the discovery worker's findings in a list window and opens the chosen extender's page in
 * the browser. The worker's callback only posts an event to m_notices; OnTableChanged then copies
 * the table into the list on the UI thread. Selecting a row in configuration mode stores a copy in
 * m_chosen and enables the Configure button, and OnConfigure turns that copy into a URL. The Quit
 * button and the window's close event both end in Quit, which stops the finder before the window
 * goes.
 */
#include "LinkScoutDlg.h"

#include <arpa/inet.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

wxDEFINE_EVENT(EVT_LINKSCOUT_TABLE_CHANGED, wxThreadEvent);

namespace {

// A small drawn icon: an extender box sending waves.
wxIcon MakeWindowIcon(int size) {
  wxBitmap bmp(size, size, 32);
  {
    // The drawing context lives in its own block, so that it lets go of the bitmap before the icon
    // is copied from it.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(32, 72, 128)));
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // At size 32 the box is 12 by 8 pixels at (4, 20). The arcs are centred on (16, 20) with radii
    // 4, 8 and 12, and run counter-clockwise from right to left, which gives the upper halves.
    const int s = size;
    dc.DrawRectangle(s / 8, s * 5 / 8, s * 3 / 8, s / 4);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (int r = 1; r <= 3; ++r) {
      dc.DrawArc(s / 2 + r * s / 8, s * 5 / 8, s / 2 - r * s / 8, s * 5 / 8, s / 2, s * 5 / 8);
    }
  }
  wxIcon icon;
  icon.CopyFromBitmap(bmp);
  return icon;
}

// The about box, laid out in dialog units as LinkScout always had it.
void ShowAboutBox(wxWindow* parent) {
  wxDialog about(parent, wxID_ANY, CLinkScoutDlg::ABOUT_CAPTION);
  about.SetClientSize(about.ConvertDialogToPixels(wxSize(235, 55)));
  auto at = [&about](int x, int y) { return about.ConvertDialogToPixels(wxPoint(x, y)); };
  auto sized = [&about](int w, int h) { return about.ConvertDialogToPixels(wxSize(w, h)); };
  new wxStaticBitmap(&about, wxID_ANY, MakeWindowIcon(32), at(11, 17));
  new wxStaticText(&about, wxID_ANY, CLinkScoutDlg::ABOUT_TEXT, at(40, 10), sized(119, 8),
                   wxST_NO_AUTORESIZE);
  auto* ok = new wxButton(&about, wxID_OK, "OK", at(178, 7), sized(50, 16));
  ok->SetDefault();
  about.ShowModal();
}

}  // namespace

CLinkScoutDlg::CLinkScoutDlg(wxWindow* parent, std::string makerWord,
                             linkscout::tagDiscoveryConfig config)
    : wxDialog(parent, wxID_ANY, "LinkScout", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      m_makerWord(std::move(makerWord)),
      m_config(std::move(config)) {
  SetClientSize(ConvertDialogToPixels(wxSize(236, 167)));
  auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto sized = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

  m_list = new CExtenderListCtrl(this, IDC_EXTENDER_LIST, at(4, 5), sized(225, 124));
  m_configure = new wxButton(this, IDC_CONFIGURE, "Configure", at(4, 132), sized(55, 15));
  // With wxID_CANCEL the Escape key works as this button too.
  new wxButton(this, wxID_CANCEL, "Quit", at(174, 132), sized(55, 15));
  // GTK offers no window menu of the program's own: the about box is
  // reached by this button (Alt+A) and by the dialog's context menu.
  m_about = new wxButton(this, IDC_ABOUT, "&About...", at(89, 132), sized(55, 15));
  m_status = new wxStaticText(this, IDC_STATUS, wxEmptyString, at(4, 156), sized(221, 9),
                              wxST_NO_AUTORESIZE);
  m_configure->SetDefault();

  wxIconBundle icons;
  icons.AddIcon(MakeWindowIcon(16));
  icons.AddIcon(MakeWindowIcon(32));
  SetIcons(icons);

  m_notices.Bind(EVT_LINKSCOUT_TABLE_CHANGED, &CLinkScoutDlg::OnTableChanged, this);
  Bind(wxEVT_LIST_ITEM_SELECTED, &CLinkScoutDlg::OnItemSelected, this, IDC_EXTENDER_LIST);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &CLinkScoutDlg::OnItemDeselected, this, IDC_EXTENDER_LIST);
  Bind(wxEVT_BUTTON, &CLinkScoutDlg::OnConfigure, this, IDC_CONFIGURE);
  Bind(wxEVT_BUTTON, &CLinkScoutDlg::OnAbout, this, IDC_ABOUT);
  Bind(wxEVT_MENU, &CLinkScoutDlg::OnAbout, this, IDM_ABOUTBOX);
  Bind(wxEVT_CONTEXT_MENU, &CLinkScoutDlg::OnContextMenu, this);
  Bind(wxEVT_BUTTON, &CLinkScoutDlg::OnQuit, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CLinkScoutDlg::OnClose, this);

  m_configure->Disable();
  m_status->SetLabel("Searching for Extenders...");

  // The worker only queues a refresh; the table is read here, on the UI
  // thread, so the worker never waits for the window.
  m_finder = std::make_unique<linkscout::CExtenderFinder>(
      [this] {
        // exchange returns the old value: the first message of a burst finds false and queues an
        // event, later ones find true and queue none until OnTableChanged clears the flag.
        if (!m_refreshQueued.exchange(true)) {
          wxQueueEvent(&m_notices, new wxThreadEvent(EVT_LINKSCOUT_TABLE_CHANGED));
        }
      },
      m_makerWord, m_config);
  m_finder->StartDiscoveryThread();

  // A refresh from the worker waits for the event loop, so the columns are in place before
  // OnTableChanged fills any row.
  m_list->AddColumns();
}

// The worker's callback uses m_refreshQueued, which is destroyed before m_finder, so the finder
// must go here, while all members still exist.
CLinkScoutDlg::~CLinkScoutDlg() { StopDiscovery(); }

// The finder's destructor may block for the configured stop time. A second call finds no finder
// and does nothing, so Quit and the destructor can both come here.
void CLinkScoutDlg::StopDiscovery() { m_finder.reset(); }

std::optional<wxString> CLinkScoutDlg::ConfigurationPageUrl(
    const linkscout::tagExtenderInfo& extender) {
  in_addr parsed{};
  // Only a complete dotted IPv4 address parses; a host name, or an address followed by a port or
  // path, gives no URL. The URL is built from the parsed value, not the received text.
  if (::inet_pton(AF_INET, extender.address.c_str(), &parsed) != 1) return std::nullopt;
  char canonical[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &parsed, canonical, sizeof canonical);
  return wxString("http://") + wxString::FromAscii(canonical);
}

void CLinkScoutDlg::BringToFront() {
  if (IsIconized()) Iconize(false);
  Show(true);
  Raise();
}

void CLinkScoutDlg::Quit() {
  wxBusyCursor wait;
  m_status->SetLabel("Closing all connections. Please wait...");
  // Paints the label at once, because StopDiscovery blocks this thread and no paint event would be
  // handled meanwhile.
  m_status->Update();
  StopDiscovery();
  if (IsModal()) {
    EndModal(wxID_CANCEL);
  } else {
    Destroy();
  }
}

bool CLinkScoutDlg::LaunchBrowser(const wxString& url) {
  // A failure is the user's to hear of in our own words (OnConfigure), not
  // in the toolkit's error box first.
  wxLogNull quiet;
  return wxLaunchDefaultBrowser(url);
}

void CLinkScoutDlg::ShowMessage(const wxString& text) {
  wxMessageBox(text, "LinkScout", wxOK, this);
}

void CLinkScoutDlg::OnTableChanged(wxThreadEvent&) {
  // Cleared before the table is read: a message filed during the refill then queues another
  // refresh instead of being missed.
  m_refreshQueued = false;
  // An event queued before Quit can still arrive after the finder is gone.
  if (!m_finder) return;
  m_configure->Disable();
  m_list->Fill(m_finder->Snapshot());
}

void CLinkScoutDlg::OnItemSelected(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= m_list->RowCount()) return;
  const auto& extender = m_list->Row(static_cast<std::size_t>(row));
  if (extender.IsConfigMode()) {
    // A copy, so Configure does not depend on the list's rows staying as they are.
    m_chosen = extender;
    m_configure->Enable();
  } else {
    // The button must never open the page of a row other than the selected.
    m_configure->Disable();
  }
}

void CLinkScoutDlg::OnItemDeselected(wxListEvent&) { m_configure->Disable(); }

void CLinkScoutDlg::OnConfigure(wxCommandEvent&) {
  wxBusyCursor wait;
  // m_chosen keeps its value after a deselection or refresh; the button's state tells whether it
  // still counts.
  if (!m_chosen || !m_configure->IsEnabled()) return;
  const std::optional<wxString> url = ConfigurationPageUrl(*m_chosen);
  if (!url) return;
  if (!LaunchBrowser(*url)) ShowMessage(NO_BROWSER_TEXT);
}

void CLinkScoutDlg::OnAbout(wxCommandEvent&) { ShowAboutBox(this); }

void CLinkScoutDlg::OnContextMenu(wxContextMenuEvent& event) {
  // The menu key gives no position: the menu then opens at the window's corner.
  wxPoint at = event.GetPosition();
  at = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
  wxMenu menu;
  menu.Append(IDM_ABOUTBOX, ABOUT_ENTRY_TEXT);
  PopupMenu(&menu, at);
}

void CLinkScoutDlg::OnQuit(wxCommandEvent&) { Quit(); }

void CLinkScoutDlg::OnClose(wxCloseEvent&) { Quit(); }
