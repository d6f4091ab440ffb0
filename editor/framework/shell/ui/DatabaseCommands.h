// The main window's IR code database commands: the database window, and
// the backup and restore of My Database.
#pragma once

class CMainFrame;
class IShellPrompt;

// Runs the database sheet modally, then refreshes the windows that show the
// database.
void RunMyDatabaseCommand(CMainFrame& frame);
// Backup (restore false) or restore of My Database through the prompt's file
// choice; the outcome goes to the prompt.
void RunDatabaseBackupCommand(CMainFrame& frame, IShellPrompt& prompt, bool restore);
