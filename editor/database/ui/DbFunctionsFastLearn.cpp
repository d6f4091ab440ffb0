// Fast learning on the Functions page: the run on its worker, its messages
// on the page, and the sounds that tell a step's outcome.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/sound.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "DbDevicePropSheet.h"
#include "DbDevicePropSheetShared.h"
#include "dialogs/ircode/core/CodeEdit.h"
#include "logbrook/Logbrook.h"
#include "misc/AppFolders.h"

using namespace irdb;
using namespace ircode;

using dbsheet::Bytes;
using dbsheet::Runner;
using dbsheet::SheetWx;

bool PlayDbSoundFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  // Without an audio device the toolkit reports it through its log; the
  // sound is only a hint, so nothing is shown.
  wxLogNull quiet;
  wxSound sound;
  if (!sound.Create(wxString::FromUTF8(path)) || !sound.IsOk()) return false;
  return sound.Play(wxSOUND_ASYNC);
}

namespace {

// The program folder's "Sounds": the one the environment names, else the
// installed one beside the program.
std::filesystem::path SoundFolder() {
  const std::filesystem::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  return FindProgramFolder(exe, std::filesystem::path()) / "Sounds";
}

// The log tells which sound a learning step asked for, heard or not (a
// machine without an audio device learns all the same).
void PlayLearnSound(const char* file) {
  const std::string path = (SoundFolder() / file).string();
  if (PlayDbSoundFile(path))
    KP_LOG(1, "CDbFunctionsPropPage::PlayLearnSound", "Learning sound played: " + path);
  else
    KP_LOG(1, "CDbFunctionsPropPage::PlayLearnSound", "Learning sound not played: " + path);
}

}  // namespace

void CDbFunctionsPropPage::CancelFastLearn() {
  if (!m_learning) return;
  m_worker.Close();
  EndFastLearn();
}

void CDbFunctionsPropPage::EnableEditing(bool enable) {
  for (int id : {IDC_DBF_ADD, IDC_DBF_EDIT, IDC_DBF_DELETE, IDC_DBF_QUICK_ADD, IDC_DBF_LEARN_OPTION, IDC_DBF_REVERT,
                 IDC_DBF_TEST, IDC_DBF_INFO})
    if (wxWindow* w = FindWindow(id)) w->Enable(enable);
  m_list->Enable(enable);
  m_code->Enable(enable && m_list->GetItemCount() > 0);
  if (enable) {
    EnableFunctionButtons(m_list->GetItemCount() > 0);
    const bool named = m_sheet.CanAddFunctions();
    FindWindow(IDC_DBF_ADD)->Enable(named && static_cast<bool>(Runner()));
    FindWindow(IDC_DBF_QUICK_ADD)->Enable(named);
  }
}

void CDbFunctionsPropPage::StartFastLearn() {
  if (m_learning || m_list->GetItemCount() == 0) return;
  // Nothing selected: the run starts at the first function.
  m_current = std::max(0, SelectedItem());
  m_total = m_list->GetItemCount() - m_current;
  m_learnt = 0;
  m_stopped = false;
  m_status->ChangeValue("");
  m_code->ChangeValue("");
  const bool option = static_cast<wxCheckBox*>(FindWindow(IDC_DBF_LEARN_OPTION))->GetValue();
  std::string error;
  // The worker's messages reach the page through the application's queue;
  // the worker itself never touches the page (or a weak reference to it,
  // whose bookkeeping belongs to the UI thread). The link is read and
  // cleared on the UI thread only.
  if (!m_link) m_link = std::make_shared<CDbFunctionsPropPage*>(this);
  const std::shared_ptr<CDbFunctionsPropPage*> link = m_link;
  const bool started = m_worker.Start(m_total, option, [link](const tagFastLearnMessage& m) {
    wxTheApp->CallAfter([link, m] {
      if (*link) (*link)->OnFastLearnMessage(m);
    });
  }, error);
  if (!started) {
    m_status->ChangeValue(SheetWx(error));
    return;
  }
  m_learning = true;
  EnableEditing(false);
  FindWindow(IDC_DBF_FAST_LEARN)->Hide();
  FindWindow(IDC_DBF_STOP_LEARN)->Show();
  FindWindow(IDC_DBF_STOP_LEARN)->Enable();
  Layout();
  for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_status->ChangeValue(wxString::Format("Press the button for the highlighted function on the original remote "
                                         "until the remote beeps; %d functions to learn.", m_total));
}

void CDbFunctionsPropPage::StopFastLearn() {
  if (!m_learning) return;
  FindWindow(IDC_DBF_STOP_LEARN)->Disable();
  m_stopped = true;
  std::string error;
  m_status->ChangeValue(m_worker.Stop(error) ? wxString() : SheetWx(error));
  // Editing stays off until the worker has ended: a code it learnt
  // meanwhile must not go into a function that has moved.
}

void CDbFunctionsPropPage::EndFastLearn() {
  m_learning = false;
  m_learnt = 0;
  EnableEditing(true);
  FindWindow(IDC_DBF_STOP_LEARN)->Hide();
  FindWindow(IDC_DBF_FAST_LEARN)->Show();
  FindWindow(IDC_DBF_FAST_LEARN)->Enable(m_list->GetItemCount() > 0);
  Layout();
}

void CDbFunctionsPropPage::OnFastLearnMessage(const tagFastLearnMessage& m) {
  // A message of an ended run (or of none) is dropped.
  if (!m_learning || m.run != m_worker.Run()) return;
  switch (m.kind) {
    case FASTLEARN_RETRY:
      m_status->ChangeValue("The code was not learnt. Press the button again.");
      PlayLearnSound(kLearnRetrySound);
      break;
    case FASTLEARN_NEXT: {
      if (m_current < m_list->GetItemCount()) {
        const wxString name = m_list->GetItemText(m_current);
        if (m.givenUp) {
          m_status->ChangeValue(wxString::Format("No code learnt for \"%s\": the function was skipped (%d of %d).",
                                                 name, m_learnt + 1, m_total));
        } else {
          m_sheet.StoreLearntCode(static_cast<int>(m_list->GetItemData(m_current)), Bytes(name), m.code);
          m_showing = true;
          m_code->ChangeValue(SheetWx(ircode::CodeAsShown(m.code)));
          m_duration->ChangeValue("Default");
          m_showing = false;
          m_status->ChangeValue(wxString::Format("Code learnt (%d of %d).", m_learnt + 1, m_total));
          PlayLearnSound(kLearnNextSound);
        }
      }
      ++m_learnt;
      ++m_current;
      if (m_current < m_list->GetItemCount()) {
        for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(m_current);
      }
      m_worker.Continue();
      break;
    }
    case FASTLEARN_ALL_DONE: {
      std::string error;
      m_worker.Finish(true, error);
      if (!error.empty()) m_status->ChangeValue(SheetWx(error));
      EndFastLearn();
      break;
    }
    case FASTLEARN_ENDED: {
      if (!m.error.empty()) m_status->ChangeValue(SheetWx(m.error));
      std::string error;
      m_worker.Finish(!m_stopped, error);
      EndFastLearn();
      if (m_stopped && m_current < m_list->GetItemCount()) {
        m_list->SetFocus();
        m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      }
      break;
    }
    default:
      break;
  }
}
