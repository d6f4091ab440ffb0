/*
 * Shows the package's details and runs the download on the window's own thread. The library's
 * blocking download call keeps calling PumpMessages, which lets timer ticks, repaints and clicks
 * through while OnDownload is still on the stack. The busy flag and the disabled buttons therefore
 * guard against a second start or an early close. When the call returns, its result travels in a
 * posted event to OnDownloadEnd, which stops the timer, tells the user and makes the dialog usable
 * again.
 */
#include "CarryonDlg.h"

#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/statbmp.h>

#include "CarryonErrors.h"
#include "CarryonTexts.h"

wxDEFINE_EVENT(EVT_CARRYON_DOWNLOAD_END, wxCommandEvent);

namespace {

// Keeps the window alive while the library downloads on this thread.
int32_t PumpMessages(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                     int32_t, int32_t, int32_t, int32_t, int32_t) {
  // Handles waiting events of every category, so handlers of this dialog can run inside the
  // download call. Without an active loop there is nothing to run.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
  return 0;
}

const char* kHelpTexts[] = {
    "This application can be used to download the embedded configuration file to your control "
    "panel.",
    "Before downloading the configuration file to the control panel, please ensure that the "
    "remote is connected to your computer's USB port with the supplied USB cable. Also, ensure "
    "that the control panel is adequately charged before starting the download.",
    "Clicking on the \"Download\" button will start the download operation.",
};

// The program's icon: an arrow going down into a remote control.
wxIcon MakeProgramIcon(int size) {
  wxBitmap bmp(size, size, 32);
  {
    // The inner block ends the drawing context before the bitmap is copied into the icon; a bitmap
    // still selected into a context must not be used elsewhere.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(24, 96, 64)));
    dc.Clear();
    const int s = size;
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // All shapes are integer fractions of the size. At 32 the body starts at (10, 18) and measures
    // 12 by 12, and the arrow's tip at (16, 16) ends just above it.
    dc.DrawRectangle(s * 5 / 16, s * 9 / 16, s * 3 / 8, s * 3 / 8);
    const wxPoint arrow[] = {{s * 7 / 16, s / 8}, {s * 9 / 16, s / 8}, {s * 9 / 16, s * 5 / 16},
                             {s * 3 / 4, s * 5 / 16}, {s / 2, s / 2}, {s / 4, s * 5 / 16},
                             {s * 7 / 16, s * 5 / 16}};
    dc.DrawPolygon(7, arrow);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bmp);
  return icon;
}

void Tell(const std::string& text, bool isError) {
  wxMessageBox(wxString::FromUTF8(text), CARRYON_APP_NAME,
               wxOK | (isError ? wxICON_ERROR : wxICON_INFORMATION));
}

// The about box, laid out in dialog units as the downloader always had it.
void ShowAboutBox(wxWindow* parent) {
  wxDialog about(parent, wxID_ANY, CARRYON_ABOUT_CAPTION);
  // Dialog units follow the dialog's font, so the box and the positions computed below scale
  // together.
  about.SetClientSize(about.ConvertDialogToPixels(wxSize(205, 59)));
  auto at = [&about](int x, int y) { return about.ConvertDialogToPixels(wxPoint(x, y)); };
  auto sized = [&about](int w, int h) { return about.ConvertDialogToPixels(wxSize(w, h)); };
  new wxStaticBitmap(&about, wxID_ANY, MakeProgramIcon(32), at(8, 8));
  new wxStaticText(&about, wxID_ANY, CARRYON_ABOUT_TEXT, at(36, 8), sized(162, 8),
                   wxST_NO_AUTORESIZE);
  auto* ok = new wxButton(&about, wxID_OK, "OK", at(84, 38), sized(44, 14));
  ok->SetDefault();
  about.ShowModal();
}

}  // namespace

// Package and library table are copied into members, so the caller's objects need not outlive the
// dialog. The library itself must stay loaded, since the copied table still points into it.
CCarryonDlg::CCarryonDlg(wxWindow* parent, const tagPackageInfo& package,
                         std::string configurationPath, const tagDownloadLibrary& library)
    : wxDialog(parent, wxID_ANY, CARRYON_DIALOG_CAPTION, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      m_package(package),
      m_configurationPath(std::move(configurationPath)),
      m_library(library),
      m_timer(this, 1) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this);
  box->Add(
      new wxStaticText(this, 1024,
                       "This program will download the configuration file to your control panel."),
      0, wxALL, 5);
  box->Add(new wxStaticText(this, wxID_ANY, "Distributor"), 0, wxLEFT | wxRIGHT, 5);
  // From8BitData maps each byte to one character, so no byte sequence can make the conversion fail
  // and leave the field empty. The comments field relies on the same.
  auto* distributor = new wxTextCtrl(this, IDC_CARRYON_DISTRIBUTOR,
                                     wxString::From8BitData(m_package.distributor.c_str()),
                                     wxDefaultPosition, wxSize(320, -1), wxTE_READONLY);
  box->Add(distributor, 0, wxALL | wxEXPAND, 5);
  box->Add(new wxStaticText(this, wxID_ANY, "Comments"), 0, wxLEFT | wxRIGHT, 5);
  auto* comments =
      new wxTextCtrl(this, IDC_CARRYON_COMMENTS, wxString::From8BitData(m_package.comments.c_str()),
                     wxDefaultPosition, wxSize(320, 60), wxTE_READONLY | wxTE_MULTILINE);
  box->Add(comments, 0, wxALL | wxEXPAND, 5);
  m_status =
      new wxStaticText(this, IDC_CARRYON_STATUS,
                       "Before downloading the configuration file,please make sure that your "
                       "TX1400 control panel is connected to the computer's USB port using the "
                       "supplied USB cable.");
  // Wrapping puts line breaks into the label itself, so every new label needs wrapping again, as
  // OnDownloadEnd does.
  m_status->Wrap(560);
  box->Add(m_status, 0, wxALL | wxEXPAND, 5);
  m_progress = new wxGauge(this, IDC_CARRYON_PROGRESS, 100);
  box->Add(m_progress, 0, wxALL | wxEXPAND, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_help = new wxButton(this, IDC_CARRYON_HELP, "Help");
  // GTK offers no window menu of the program's own: the about box is
  // reached by this button (Alt+A) and by the dialog's context menu.
  m_about = new wxButton(this, IDC_CARRYON_ABOUT, "&About...");
  m_download = new wxButton(this, IDC_CARRYON_DOWNLOAD, "Download");
  // With the standard cancel id, wxDialog closes the window itself, which is why no handler is
  // bound for this button.
  m_exit = new wxButton(this, wxID_CANCEL, "Exit");
  buttons->Add(m_help, 0, wxALL, 5);
  buttons->Add(m_about, 0, wxALL, 5);
  buttons->AddStretchSpacer();
  buttons->Add(m_download, 0, wxALL, 5);
  buttons->Add(m_exit, 0, wxALL, 5);
  box->Add(buttons, 0, wxEXPAND);
  top->Add(box, 1, wxALL | wxEXPAND, 8);
  SetSizerAndFit(top);
  // Hidden only after the fit, so the window's size already includes room for the gauge when
  // OnTimer shows it.
  m_progress->Hide();

  wxIconBundle icons;
  icons.AddIcon(MakeProgramIcon(16));
  icons.AddIcon(MakeProgramIcon(32));
  SetIcons(icons);

  Bind(wxEVT_BUTTON, &CCarryonDlg::OnDownload, this, IDC_CARRYON_DOWNLOAD);
  Bind(wxEVT_BUTTON, &CCarryonDlg::OnHelp, this, IDC_CARRYON_HELP);
  Bind(wxEVT_BUTTON, &CCarryonDlg::OnAbout, this, IDC_CARRYON_ABOUT);
  Bind(wxEVT_MENU, &CCarryonDlg::OnAbout, this, IDM_CARRYON_ABOUTBOX);
  Bind(wxEVT_CONTEXT_MENU, &CCarryonDlg::OnContextMenu, this);
  Bind(wxEVT_TIMER, &CCarryonDlg::OnTimer, this);
  Bind(EVT_CARRYON_DOWNLOAD_END, &CCarryonDlg::OnDownloadEnd, this);
  Bind(wxEVT_CLOSE_WINDOW, &CCarryonDlg::OnClose, this);
}

// Every path out of a started download must come back here with false, or Exit and the close
// button stay disabled.
void CCarryonDlg::SetBusy(bool busy) {
  m_busy = busy;
  m_exit->Enable(!busy);
  m_download->Enable(!busy);
  EnableCloseButton(!busy);
}

void CCarryonDlg::OnDownload(wxCommandEvent&) {
  // The busy test matters because events are handled during the download, so this handler could be
  // entered again.
  if (m_busy || !m_library.startSession) return;
  SetBusy(true);
  const int32_t session = m_library.startSession(m_package.modelName.c_str(), 0);
  // A refused session is neither timed nor closed; the user gets the text for the code and the
  // dialog is free again.
  if (session != 0) {
    Tell(GetDownloadErrorText(session), true);
    SetBusy(false);
    return;
  }
  // The ticks arrive during the call below only because PumpMessages handles events.
  m_timer.Start(1000);
  const int32_t result = m_library.download(m_package.modelName.c_str(), 0,
                                            m_configurationPath.c_str(), &PumpMessages, 0);
  m_library.closeSession(m_package.modelName.c_str(), 0);
  wxCommandEvent end(EVT_CARRYON_DOWNLOAD_END);
  end.SetInt(result != 0 ? 1 : 0);
  end.SetExtraLong(result);
  // Posting queues a copy, so the local event may go out of scope, and the end is handled after
  // this handler has returned. The dialog stays busy until then.
  wxPostEvent(this, end);
}

void CCarryonDlg::OnHelp(wxCommandEvent&) {
  wxDialog help(this, wxID_ANY, "Help");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (const char* text : kHelpTexts) {
    auto* line = new wxStaticText(&help, wxID_ANY, text);
    line->Wrap(380);
    sizer->Add(line, 0, wxALL, 7);
  }
  sizer->Add(new wxButton(&help, wxID_OK, "OK"), 0, wxALL | wxALIGN_CENTER, 7);
  help.SetSizerAndFit(sizer);
  help.ShowModal();
}

void CCarryonDlg::OnAbout(wxCommandEvent&) { ShowAboutBox(this); }

void CCarryonDlg::OnContextMenu(wxContextMenuEvent& event) {
  // The menu key gives no position: the menu then opens at the window's corner.
  wxPoint at = event.GetPosition();
  // The event carries screen coordinates, while PopupMenu expects them relative to this window.
  at = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
  wxMenu menu;
  menu.Append(IDM_CARRYON_ABOUTBOX, STR_CARRYON_ABOUT_ENTRY);
  PopupMenu(&menu, at);
}

void CCarryonDlg::OnTimer(wxTimerEvent&) {
  int32_t progress = 0;
  if (m_library.getProgress) m_library.getProgress(&progress);
  // The gauge's range is 100, so a figure outside it must not reach SetValue.
  progress = std::clamp<int32_t>(progress, 0, 100);
  // At 0 the gauge stays hidden, so a download that has not moved yet shows only the status text.
  m_progress->Show(progress > 0);
  m_progress->SetValue(progress);
  m_status->SetLabel(STR_CARRYON_BUSY);
  // Showing the gauge and changing the label alter the space they need, so the sizers must run
  // again.
  Layout();
}

void CCarryonDlg::OnDownloadEnd(wxCommandEvent& event) {
  // Stopped first because the message box below runs its own event loop, in which a further tick
  // would overwrite the gauge.
  m_timer.Stop();
  m_progress->SetValue(100);
  if (event.GetInt() == 0) {
    Tell(STR_CARRYON_DONE, false);
  } else {
    // The int carries only success or failure; the library's code itself is in the extra long.
    Tell(GetDownloadErrorText(static_cast<int>(event.GetExtraLong())), true);
  }
  m_status->SetLabel(STR_CARRYON_IDLE);
  m_status->Wrap(560);
  SetBusy(false);
  Layout();
}

void CCarryonDlg::OnClose(wxCloseEvent& event) {
  // Closing in the middle of a download would pull the library away under it.
  if (m_busy && event.CanVeto()) {
    event.Veto();
    return;
  }
  // Skipping hands the event to wxDialog's own handling, which ends the modal loop.
  event.Skip();
}
