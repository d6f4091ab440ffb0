/*
 * Runs the database window and the backup or restore of My Database for the main window. A backup
 * runs directly in the command, while a restore goes through a job object that the progress dialog
 * polls and can cancel while a worker copies. The database object is reloaded only after the
 * worker has succeeded, and views are refreshed at the end.
 */
#include "DatabaseCommands.h"

#include <wx/utils.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "EditorApp.h"
#include "MainFrame.h"
#include "database/core/DbMaintainence.h"
#include "database/core/EditorDB.h"
#include "database/core/MMDbTable.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "dialogs/app/AppDialogs.h"
#include "framework/shell/core/DocWorker.h"
#include "framework/shell/core/ShellStrings.h"
#include "misc/EditorRegistry.h"

namespace {

// The restore's copy as a worker behind the progress dialog: a large backup
// must not freeze the window, and Cancel must reach the copy, which then
// leaves My Database as it was.
class CRestoreJob : public IProgressSource {
 public:
  CRestoreJob(irdb::CDbMaintainence& maintenance, std::string path)
      : m_maintenance(maintenance), m_path(std::move(path)) {}
  int Run() {
    // The database object reloads on the window thread afterwards.
    const bool ok = m_maintenance.RestoreDatabase(m_path, &m_control, false);
    // Set once the copy has returned, so the dialog stops offering Cancel when there is nothing
    // left to interrupt.
    m_ended = true;
    if (ok) return WORKER_DONE;
    // This tests the copy's own report that it was cancelled, not the request: a Cancel that comes
    // too late for a successful copy still gives WORKER_DONE.
    return m_control.cancelled.load() ? WORKER_CANCELLED : WORKER_FAILED;
  }
  void GetProgress(int& percent, std::string& text) const override {
    percent = m_control.percent.load();
    text = "Restoring My Database";
  }
  bool CanCancel() const override { return !m_ended.load(); }
  void CancelOperation() override { m_control.cancel = true; }

 private:
  // Held by reference, so the maintenance object must outlive the job; its error text is read
  // after the job is gone.
  irdb::CDbMaintainence& m_maintenance;
  std::string m_path;
  irdb::tagRestoreControl m_control;
  std::atomic<bool> m_ended{false};
};

}  // namespace

void RunMyDatabaseCommand(CMainFrame& frame) {
  CEditorApp& app = wxGetApp();
  app.CloseDatabaseEditors();
  SetDbAddFunctionRunner(&RunDbAddFunctionDlg);
  frame.SetStatusPaneText(ShellString(IDS_STATUS_MY_DATABASE), 0, true);
  {
    // The inner block destroys the sheet before the status text is released and the other views
    // refresh.
    CDatabasePropSheet sheet("My Database", nullptr, 0);
    sheet.ShowModal();
  }
  frame.SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  app.RefreshDatabaseViews();
}

void RunDatabaseBackupCommand(CMainFrame& frame, IShellPrompt& prompt, bool restore) {
  // Checked before a file is chosen, for backup and restore alike: 1.9 passes, 2.0 is refused.
  if (irdb::CEditorDB::GetDbVersion() >= 2.0f) {
    prompt.ShowMessage(0,
                       "The version of your Database cannot be handled by this Editor version.\n"
                       "Please use the software version that created this Database. "
                       "See the maker's web site for further details.",
                       1);
    return;
  }
  tagFileChoice choice;
  choice.defaultExtension = "db";
  choice.filter = "Veltrin Kelvora Plus Database Files (*.db)|*.db|";
  choice.folder = CEditorRegistry::GetRegistryText("Last File Save Path");
  if (!restore) choice.fileName = "BK_MYDATABASE_" + irdb::CEditorDB::GetCurrentDate() + ".db";
  std::string path;
  int index = 1;
  // The first argument is true for a save dialog, hence the negation; cancelling here leaves
  // before the database status changes.
  if (!prompt.ChooseFile(!restore, choice, path, index)) return;
  wxBusyCursor wait;
  // Case is ignored, so "a.DB" passes, while "a.db.bak" has the extension ".bak" and is refused.
  if (restore && !irdb::EqualsNoCase(std::filesystem::path(path).extension().string(), ".db")) {
    prompt.ShowMessage(0, "Trying to restore an invalid database file.", 1);
    return;
  }
  frame.OnDatabaseStatus(restore ? DBSTATE_RESTORE : DBSTATE_BACKUP);
  irdb::CDbMaintainence maintenance;
  bool ok = false;
  // A backup never assigns this code, so the initial value keeps a failed backup from looking like
  // a cancelled restore below.
  int code = WORKER_FAILED;
  if (restore) {
    CRestoreJob job(maintenance, path);
    // The worker refers to the job and is declared after it, so it is destroyed first.
    CDocWorker worker([&job] { return job.Run(); });
    code = CProgressDlg::Run("Restore My Database", job, worker, &frame);
    ok = code == WORKER_DONE;
    if (ok)
      if (irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false)) db->Reload(true);
  } else {
    ok = maintenance.BackupDatabase(path);
  }
  // A cancelled restore left My Database as it was; the user asked for that.
  if (!ok && code != WORKER_CANCELLED) {
    std::string text = restore ? "Database restore failed!" : "Database backup failed!";
    if (restore && !maintenance.GetLastError().empty())
      text += "\n\nThe backup " + path + " cannot be restored: " + maintenance.GetLastError() + ".";
    prompt.ShowMessage(0, text, 1);
  }
  // Success, failure and cancellation all come through here, so the status returns to idle in each
  // case.
  frame.OnDatabaseStatus(DBSTATE_IDLE);
  if (restore) wxGetApp().RefreshDatabaseViews();
}
