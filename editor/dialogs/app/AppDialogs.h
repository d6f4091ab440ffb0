// The shell's own dialogs: the progress dialog of the document workers, the
// splash window, the About box and the model chooser.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "services/host/ProgressSource.h"

class CProductTable;
class wxGauge;
class wxStaticText;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxNotebook;
class wxListEvent;
class wxBookCtrlEvent;

// The percentage the bar shows: the reported value held to 0..100.
inline int ClampProgress(int percent) { return percent < 0 ? 0 : (percent > 100 ? 100 : percent); }

// The picture that plays above a download's progress: the configuration
// travelling from the computer to the remote, over and over.
class CProgressAnimation : public wxWindow {
 public:
  enum : int { FRAME_COUNT = 8 };
  explicit CProgressAnimation(wxWindow* parent);
  ~CProgressAnimation() override;
  // How many frames it has shown since it started (it plays while shown).
  long GetFramesShown() const { return m_shown; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);
  wxTimer m_timer;
  int m_frame = 0;
  long m_shown = 0;
};

// Modal while a worker runs. It resumes the worker when it comes up, polls
// the operation's progress every 250 ms, shows Cancel only while cancelling
// can act, and ends itself when the worker has ended. A download plays its
// animation above the text; the other operations show none.
class CProgressDlg : public wxDialog {
 public:
  CProgressDlg(const std::string& caption, IProgressSource& source, IProgressWorker& worker,
               wxWindow* parent, bool animation = false);
  ~CProgressDlg() override;

  // One poll, as the timer does it (also called by tests).
  void Tick();
  bool IsCancelled() const { return m_cancelled; }
  wxGauge* GetGauge() const { return m_gauge; }
  wxButton* GetCancelButton() const { return m_cancel; }
  wxStaticText* GetTextControl() const { return m_text; }
  CProgressAnimation* GetAnimation() const { return m_animation; }
  int ShowModal() override;

  // Runs the worker behind the dialog; the worker's exit code.
  static int Run(const std::string& caption, IProgressSource& source, IProgressWorker& worker,
                 wxWindow* parent, bool animation = false);

 private:
  void OnCancel(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);

  IProgressSource& m_source;
  IProgressWorker& m_worker;
  wxTimer m_timer;
  wxGauge* m_gauge = nullptr;
  wxStaticText* m_text = nullptr;
  wxButton* m_cancel = nullptr;
  CProgressAnimation* m_animation = nullptr;
  bool m_cancelled = false;
};

// The picture shown while the editor starts; closes itself after 800 ms.
class CSplashDlg : public wxDialog {
 public:
  explicit CSplashDlg(wxWindow* parent);
  int ShowModal() override;

 private:
  void OnTimer(wxTimerEvent& event);
  wxTimer m_timer;
};

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
  // The three texts: rights notice, product version, build date.
  static std::string RightsNotice();
  static std::string ProductVersion();
  // "Mmm dd yyyy" with the day padded by a blank, as the compiler gives it.
  static std::string BuildDate();
};

// The remote model of new configurations. Mode 1 (start-up and New): the
// check box decides whether the choice is stored; mode 0 (the model
// command): the choice is always stored.
class CDefaultConfigDlg : public wxDialog {
 public:
  CDefaultConfigDlg(wxWindow* parent, int mode, const CProductTable& table);
  int GetChosenProduct() const { return m_chosen; }
  wxListCtrl* GetList() const { return m_list; }
  wxNotebook* GetTabs() const { return m_tabs; }
  wxCheckBox* GetDefaultCheck() const { return m_check; }
  // OK as the button does it: takes the selected item, stores when due.
  bool Accept();

 private:
  void FillRegion(const std::string& region);
  void OnSelect(wxListEvent& event);
  void OnActivate(wxListEvent& event);
  void OnTab(wxBookCtrlEvent& event);
  void OnOk(wxCommandEvent& event);

  const CProductTable& m_table;
  int m_mode;
  int m_chosen = 0;
  int m_position = 0;
  std::vector<std::string> m_regions;
  wxNotebook* m_tabs = nullptr;
  wxListCtrl* m_list = nullptr;
  wxCheckBox* m_check = nullptr;
  wxButton* m_ok = nullptr;
  bool m_filling = false;
};
