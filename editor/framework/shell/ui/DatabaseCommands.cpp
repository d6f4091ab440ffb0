#include "DatabaseCommands.h"

#include <wx/utils.h>

#include <filesystem>

#include "EditorApp.h"
#include "MainFrame.h"
#include "database/core/DbMaintainence.h"
#include "database/core/EditorDB.h"
#include "database/core/MMDbTable.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "framework/shell/core/ShellStrings.h"
#include "misc/EditorRegistry.h"

void RunMyDatabaseCommand(CMainFrame& frame) {
  CEditorApp& app = wxGetApp();
  app.CloseDatabaseEditors();
  SetDbAddFunctionRunner(&RunDbAddFunctionDlg);
  frame.SetStatusPaneText(ShellString(IDS_STATUS_MY_DATABASE), 0, true);
  {
    CDatabasePropSheet sheet("My Database", nullptr, 0);
    sheet.ShowModal();
  }
  frame.SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  app.RefreshDatabaseViews();
}

void RunDatabaseBackupCommand(CMainFrame& frame, IShellPrompt& prompt, bool restore) {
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
  if (!prompt.ChooseFile(!restore, choice, path, index)) return;
  wxBusyCursor wait;
  if (restore && !irdb::EqualsNoCase(std::filesystem::path(path).extension().string(), ".db")) {
    prompt.ShowMessage(0, "Trying to restore an invalid database file.", 1);
    return;
  }
  frame.OnDatabaseStatus(restore ? DBSTATE_RESTORE : DBSTATE_BACKUP);
  irdb::CDbMaintainence maintenance;
  const bool ok = restore ? maintenance.RestoreDatabase(path) : maintenance.BackupDatabase(path);
  if (!ok) prompt.ShowMessage(0, restore ? "Database restore failed!" : "Database backup failed!", 1);
  frame.OnDatabaseStatus(DBSTATE_IDLE);
  if (restore) wxGetApp().RefreshDatabaseViews();
}
