/*
 * Shows the windows that stand around the editor's work: progress of a running worker, the
 * start-up picture, the version box and the choice of a remote model. In the progress dialog a
 * timer and the worker's wake-up both lead to Tick, which runs pending tasks, refreshes the
 * display and closes the dialog once the worker reports its end. The model chooser keeps one list
 * below its tabs and refills it for the region of the chosen tab. The list's selection decides
 * what Accept takes, while the chosen code is remembered across tab changes and starts from the
 * registry.
 */
#include "AppDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/ProductTable.h"
#include "misc/VersionInfoReader.h"

namespace {
// The texts handled here are UTF-8; converting them in one place keeps the result independent of
// the system's locale.
wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
}  // namespace

// ------------------------------------------------------------------ progress

CProgressAnimation::CProgressAnimation(wxWindow* parent)
    : wxWindow(parent, 1001, wxDefaultPosition, wxSize(360, 56)), m_timer(this) {
  SetName("progress_animation");
  // OnPaint draws the whole area, background included, so the system need not erase it first and
  // the picture does not flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(360, 56));
  Bind(wxEVT_PAINT, &CProgressAnimation::OnPaint, this);
  Bind(wxEVT_TIMER, &CProgressAnimation::OnTimer, this);
  // Eight frames of 120 ms make one walk of the dot last just under a second (960 ms).
  m_timer.Start(120);
}

CProgressAnimation::~CProgressAnimation() { m_timer.Stop(); }

void CProgressAnimation::OnTimer(wxTimerEvent&) {
  // Ticks that arrive while the window is not visible move neither the dot nor the count, so
  // m_shown counts only steps taken on screen.
  if (!IsShownOnScreen()) return;
  m_frame = (m_frame + 1) % FRAME_COUNT;
  ++m_shown;
  Refresh(false);
}

void CProgressAnimation::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const wxColour ink = GetForegroundColour();
  const wxColour accent(40, 110, 180);
  const int mid = size.y / 2;
  // The computer at the left: a screen on a stand.
  dc.SetPen(wxPen(ink, 2));
  dc.SetBrush(wxBrush(accent.ChangeLightness(170)));
  dc.DrawRectangle(10, mid - 18, 44, 30);
  dc.DrawLine(32, mid + 12, 32, mid + 20);
  dc.DrawLine(22, mid + 20, 42, mid + 20);
  // The remote at the right: an upright body with a screen.
  const int rx = size.x - 40;
  dc.DrawRoundedRectangle(rx, mid - 24, 24, 48, 5);
  dc.DrawRectangle(rx + 4, mid - 19, 16, 18);
  // The configuration on its way: one bright dot walks along a row of dim
  // ones, one step a frame.
  const int first = 70, last = rx - 16;
  // Whole pixels only: at a client width of 360, rx is 320 and last is 304, so the step is 234 / 7
  // = 33 and the final dot sits at 301, slightly short of last.
  const int step = (last - first) / (FRAME_COUNT - 1);
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int i = 0; i < FRAME_COUNT; ++i) {
    const bool lit = i == m_frame;
    dc.SetBrush(wxBrush(lit ? accent : accent.ChangeLightness(160)));
    const int r = lit ? 6 : 4;
    dc.DrawCircle(first + i * step, mid, r);
  }
}

// The source and the worker are held by reference, so both must outlive the dialog. The style has
// a caption but no close box, in keeping with OnClose.
CProgressDlg::CProgressDlg(const std::string& caption, IProgressSource& source,
                           IProgressWorker& worker, wxWindow* parent, bool animation)
    : wxDialog(parent, wxID_ANY, Text(caption), wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_source(source),
      m_worker(worker),
      m_timer(this, 9) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (animation) {
    m_animation = new CProgressAnimation(this);
    sizer->Add(m_animation, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
  }
  m_text = new wxStaticText(this, 1062, wxEmptyString, wxDefaultPosition, wxSize(360, -1),
                            wxST_NO_AUTORESIZE);
  // The range of 100 matches ClampProgress, which holds each reported value to what the gauge
  // accepts.
  m_gauge = new wxGauge(this, 1129, 100, wxDefaultPosition, wxSize(360, -1));
  m_cancel = new wxButton(this, 1057, "Cancel");
  sizer->Add(m_text, 0, wxALL | wxEXPAND, 10);
  sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(m_cancel, 0, wxALL | wxALIGN_RIGHT, 10);
  // The fit is made while Cancel still counts as visible, so the dialog already has room for the
  // button when Tick shows it later.
  SetSizerAndFit(sizer);
  // Cancel is shown only while it can act (while the configuration builds).
  m_cancel->Hide();
  m_cancel->Disable();
  m_gauge->SetValue(0);
  Bind(wxEVT_BUTTON, &CProgressDlg::OnCancel, this, 1057);
  Bind(wxEVT_TIMER, &CProgressDlg::OnTimer, this, 9);
  Bind(wxEVT_CLOSE_WINDOW, &CProgressDlg::OnClose, this);
  CentreOnParent();
}

CProgressDlg::~CProgressDlg() {
  m_timer.Stop();
  // The wake-up holds a pointer to this dialog, so it is withdrawn before the dialog goes.
  m_worker.SetWakeUp({});
}

int CProgressDlg::ShowModal() {
  m_timer.Start(250);
  // The end of the work (or a step it hands over) is taken up at once; the
  // timer shows the progress meanwhile.
  m_worker.SetWakeUp([this] { CallAfter([this] { Tick(); }); });
  // The worker resumes only after the wake-up is set; otherwise a step that ended at once could go
  // unannounced. The wake-up does not call Tick directly: CallAfter queues it for the event loop,
  // so the controls are not touched from the worker's side.
  m_worker.Resume();
  // A worker begun earlier may have ended already: no wake-up comes then.
  if (m_worker.IsDone()) CallAfter([this] { Tick(); });
  return wxDialog::ShowModal();
}

// Runs from the timer, from wake-ups and from direct calls, so it must bear being called at any
// moment. After a cancel the display stays frozen, but pending tasks and the check for the end go
// on, because the dialog could not close without them.
void CProgressDlg::Tick() {
  m_worker.RunPendingTask();
  if (!m_cancelled) {
    int percent = 0;
    std::string text;
    m_source.GetProgress(percent, text);
    m_gauge->SetValue(ClampProgress(percent));
    m_text->SetLabel(Text(text));
    const bool can = m_source.CanCancel();
    // Compared with what is on screen, so the layout is redone only when the state flips. A sizer
    // passes over hidden items, hence the new layout once the button appears.
    if (can != m_cancel->IsShown()) {
      m_cancel->Show(can);
      m_cancel->Enable(can);
      Layout();
    }
  }
  if (m_worker.IsDone()) {
    m_timer.Stop();
    // EndModal is valid only inside a modal loop, and Tick may also be called on a dialog that is
    // not running one.
    if (IsModal()) EndModal(wxID_OK);
  }
}

void CProgressDlg::OnTimer(wxTimerEvent&) { Tick(); }

void CProgressDlg::OnCancel(wxCommandEvent&) {
  // The button can lag behind the source by up to one poll of 250 ms, so the source is asked again
  // before the cancel is passed on.
  if (m_cancelled || !m_source.CanCancel()) return;
  m_cancelled = true;
  // With m_cancelled set, Tick leaves the button alone, so it stays visible but greyed until the
  // dialog closes.
  m_cancel->Disable();
  m_source.CancelOperation();
  // The dialog stays until the worker has ended.
}

void CProgressDlg::OnClose(wxCloseEvent& event) {
  // Closing the window is not a way out: the worker must end first.
  if (event.CanVeto()) event.Veto();
}

int CProgressDlg::Run(const std::string& caption, IProgressSource& source, IProgressWorker& worker,
                      wxWindow* parent, bool animation) {
  CProgressDlg dialog(caption, source, worker, parent, animation);
  dialog.ShowModal();
  // Tick ends the dialog after IsDone turns true, so Wait is mainly there to fetch the exit code.
  return worker.Wait();
}

// -------------------------------------------------------------------- splash

CSplashDlg::CSplashDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Kelvora Plus", wxDefaultPosition, wxDefaultSize,
               wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE),
      m_timer(this, 8) {
  wxBitmap picture(420, 240);
  {
    // The inner block destroys the memory DC before the bitmap is used: a bitmap should not be
    // handed on while it is still selected into a DC.
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxColour(40, 52, 70)));
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(24).Bold());
    dc.DrawText("Veltrin Kelvora Plus", 30, 80);
    dc.SetFont(wxFontInfo(11));
    dc.DrawText(Text("Version " + CAboutDlg::ProductVersion()), 32, 130);
  }
  auto* image = new wxStaticBitmap(this, 1230, picture);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(image);
  SetSizerAndFit(sizer);
  Centre();
  Bind(wxEVT_TIMER, &CSplashDlg::OnTimer, this, 8);
}

int CSplashDlg::ShowModal() {
  // The one-shot timer has to be started first, since the modal call returns only when the dialog
  // ends.
  if (!m_timer.StartOnce(800)) KP_LOG(4, "CSplashDlg::OnInitDialog", "SetTimer failed");
  return wxDialog::ShowModal();
}

void CSplashDlg::OnTimer(wxTimerEvent&) {
  m_timer.Stop();
  if (IsModal()) EndModal(wxID_OK);
}

// --------------------------------------------------------------------- about

std::string CAboutDlg::RightsNotice() { return "Copyright (C) Veltrin. All rights reserved."; }

// When no version can be read the result is empty, and the splash and the About box show the word
// "Version" with nothing behind it.
std::string CAboutDlg::ProductVersion() {
  return CVersionInfoReader().GetProductVersion().value_or("");
}

// The date is fixed when this source file is compiled, so it moves only when the file is compiled
// again.
std::string CAboutDlg::BuildDate() { return __DATE__; }

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Kelvora Plus") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Veltrin Kelvora Plus"), 0, wxALL, 10);
  sizer->Add(new wxStaticText(this, 1147, Text("Version " + ProductVersion())), 0, wxLEFT | wxRIGHT,
             10);
  sizer->Add(new wxStaticText(this, 1137, Text(BuildDate())), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxStaticText(this, 1139, Text(RightsNotice())), 0, wxALL, 10);
  sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  CentreOnParent();
}

// ------------------------------------------------------------- model chooser

CDefaultConfigDlg::CDefaultConfigDlg(wxWindow* parent, int mode, const CProductTable& table)
    : wxDialog(parent, wxID_ANY, "Remote model"), m_table(table), m_mode(mode) {
  // A value of 0 means that no model has been chosen yet.
  m_chosen = static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_tabs = new wxNotebook(this, 1262);
  // The order of the regions is the order of the tabs; OnTab uses the page number as an index into
  // this list. The pages themselves are empty panels, as the list lies outside the notebook.
  m_regions = table.GetRegions();
  for (const std::string& region : m_regions)
    m_tabs->AddPage(new wxPanel(m_tabs), Text(region + " Models"));
  m_list =
      new wxListCtrl(this, 1204, wxDefaultPosition, wxSize(360, 180), wxLC_ICON | wxLC_SINGLE_SEL);
  m_check = new wxCheckBox(this, 1258, "Use this model for every new configuration");
  m_check->SetValue(true);
  sizer->Add(m_tabs, 0, wxALL | wxEXPAND, 8);
  sizer->Add(m_list, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
  sizer->Add(m_check, 0, wxALL, 8);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(sizer);
  m_ok = wxDynamicCast(FindWindow(wxID_OK), wxButton);
  if (m_mode == 0) m_check->Hide();

  std::string region;
  // A stored code that is unknown or no longer enabled falls back to the first region. With no
  // regions at all the name stays empty.
  const tagProductInfo* chosen = m_chosen ? table.FindProduct(m_chosen) : nullptr;
  if (chosen && chosen->enabled)
    region = chosen->region;
  else if (!m_regions.empty())
    region = m_regions.front();
  // ChangeSelection sends no page event, so the list is filled explicitly afterwards.
  for (std::size_t i = 0; i < m_regions.size(); ++i)
    if (m_regions[i] == region) m_tabs->ChangeSelection(i);
  FillRegion(region);
  // When the stored model is not in the list, the first item is selected, m_position still being
  // 0. The handlers are bound further down, so m_chosen keeps the stored code until the user
  // selects or Accept reads the list.
  if (m_list->GetSelectedItemCount() == 0 && m_list->GetItemCount() > m_position)
    m_list->SetItemState(m_position, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (m_ok) m_ok->Enable(m_list->GetSelectedItemCount() > 0);

  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDefaultConfigDlg::OnSelect, this);
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDefaultConfigDlg::OnSelect, this);
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDefaultConfigDlg::OnActivate, this);
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CDefaultConfigDlg::OnTab, this);
  Bind(wxEVT_BUTTON, &CDefaultConfigDlg::OnOk, this, wxID_OK);
  CentreOnParent();
}

// Each item carries its product code as item data, so a row can be turned back into a model
// without relying on its position. While m_filling is set, OnSelect ignores the selection events
// that clearing and refilling may raise.
void CDefaultConfigDlg::FillRegion(const std::string& region) {
  m_filling = true;
  m_list->DeleteAllItems();
  long row = 0;
  for (int code : m_table.GetEnabledProducts()) {
    const tagProductInfo* p = m_table.FindProduct(code);
    if (!p || p->region != region) continue;
    long item = m_list->InsertItem(row++, Text(p->modelName));
    m_list->SetItemData(item, code);
    if (code == m_chosen) m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  m_filling = false;
}

void CDefaultConfigDlg::OnSelect(wxListEvent&) {
  if (m_filling) return;
  // Asking the list instead of the event serves selecting and deselecting alike. If nothing is
  // selected, OK is disabled but m_chosen stays, so FillRegion can mark that model again when its
  // tab returns.
  long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (m_ok) m_ok->Enable(item >= 0);
  if (item >= 0) {
    m_chosen = static_cast<int>(m_list->GetItemData(item));
    m_position = static_cast<int>(item);
  }
}

void CDefaultConfigDlg::OnActivate(wxListEvent&) {
  if (Accept() && IsModal()) EndModal(wxID_OK);
}

void CDefaultConfigDlg::OnTab(wxBookCtrlEvent& event) {
  int page = event.GetSelection();
  if (page < 0 || page >= static_cast<int>(m_regions.size())) return;
  FillRegion(m_regions[page]);
  // Only without an earlier choice is the first item taken. Otherwise a tab that lacks the chosen
  // model shows no selection, and OK stays disabled until the user picks one there.
  if (m_chosen == 0 && m_list->GetItemCount() > 0)
    m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (m_ok) m_ok->Enable(m_list->GetSelectedItemCount() > 0);
}

// Takes the code from the selected item rather than from m_chosen, which may belong to another
// tab. Without a selection nothing is stored and the callers leave the dialog open.
bool CDefaultConfigDlg::Accept() {
  long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item < 0) return false;
  m_chosen = static_cast<int>(m_list->GetItemData(item));
  // In mode 0 the check box is hidden, so its state is not consulted.
  if (m_mode == 0 || m_check->GetValue())
    CEditorRegistry::SetRegistryValue("Default CF DCT", static_cast<std::uint32_t>(m_chosen));
  return true;
}

void CDefaultConfigDlg::OnOk(wxCommandEvent&) {
  if (!Accept()) return;
  // Shown without a modal loop, the dialog can only be hidden; the choice remains readable through
  // GetChosenProduct.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}
