/*
 * Supplies the shell's user-visible texts by number and fills names or reasons into them.
 * ShellString is the single lookup: it searches its own table first and then asks FileMessageText.
 * ShellFormat and ShellFormat2 take a text from it and replace one or two "%s" marks, and
 * ProgressCaption maps an operation kind to a caption, mostly through the same lookup. Nothing
 * here reports an unknown number as an error; it ends as an empty text.
 */
#include "ShellStrings.h"

#include <unordered_map>

#include "EditorDoc.h"
#include "model/datamanager/ProjectFile.h"

// The table is built at the first call and kept for the rest of the run; that first build is
// thread-safe in C++11 and later. It holds pointers to string literals, and the caller gets a
// string of its own that it may change, as the format functions do. If an id were listed twice,
// only one of its texts would stay in the map, and the compiler would not complain.
std::string ShellString(int id) {
  static const std::unordered_map<int, const char*> kTexts = {
      {IDS_OLE_INIT_FAILED, "The editor could not initialise its windowing system."},
      {IDS_REGISTRY_ACCESS,
       "The editor's settings cannot be read or written. Please reinstall Kelvora Plus."},
      {IDS_GRAPHICS_INIT_FAILED, "The graphics system could not be started."},
      {IDS_SYSTEM_CONFIG_FAILED,
       "The system configuration \"SystemPage.cfg\" could not be loaded. Please reinstall "
       "Kelvora Plus."},
      {IDS_CLIPBOARD_FORMAT_FAILED, "The drag and drop format could not be registered."},
      {IDS_CAPTION_DOWNLOAD, "Downloading the configuration"},
      {IDS_CAPTION_LOAD, "Opening the project"},
      {IDS_CAPTION_SAVE, "Saving the project"},
      {IDS_CAPTION_REVERT, "Reverting the remote"},
      {IDS_CAPTION_IMPORT, "Importing the configuration"},
      {IDS_GALLERY_EXPORTED, "The gallery has been exported."},
      {IDS_GALLERY_EXPORT_FAILED, "The gallery could not be exported."},
      {IDS_MERGE_FAILED_TEXT, "This file cannot be merged into the configuration."},
      {IDS_GALLERY_IMPORTED, "The gallery archive has been imported."},
      {IDS_GALLERY_IMPORT_FAILED, "The gallery archive could not be imported."},
      {IDS_STATUS_OPENING, "Opening the project..."},
      {IDS_STATUS_SAVING, "Saving the project..."},
      {IDS_STATUS_MERGING, "Merging the configuration..."},
      {IDS_DOWNLOAD_DONE, "The configuration has been downloaded to the remote."},
      {IDS_DOWNLOAD_FAILED, "The configuration could not be downloaded to the remote."},
      {IDS_STATUS_DOWNLOADING, "Downloading the configuration..."},
      {IDS_RECOVERY_QUESTION,
       "The last download did not complete. A recovery project of the configuration that was "
       "being downloaded exists.\nDo you want to open it?"},
      {IDS_RECENT_FILE_MISSING, "The file no longer exists. It is removed from the list."},
      {IDS_TRANSFER_DONE, "Transfer complete"},
      {IDS_STATUS_GALLERY_OPEN, "Opening the gallery..."},
      {IDS_STATUS_IMPORTING, "Importing the configuration..."},
      {IDS_SAVE_CHANGES, "Save the changes to %s?"},
      {IDS_READ_ONLY, "The project file is read-only. Please save it under another name."},
      {IDS_IMPORT_FAILED, "The legacy configuration could not be imported."},
      {IDS_MERGE_TITLE, "Merge a configuration"},
      {IDS_MERGE_FAILED, "The configuration could not be merged."},
      {IDS_SAVE_FAILED, "The project could not be saved."},
      {IDS_PROGRESS_UNPACKING, "Unpacking the project..."},
      {IDS_PROGRESS_ZIPPING, "Writing the project file..."},
      {IDS_PROGRESS_CONVERTING, "Converting the configuration..."},
      {IDS_PROGRESS_LEGACY, "Converting the legacy configuration..."},
      {IDS_STATUS_GALLERY_EXPORT, "Exporting the gallery..."},
      {IDS_STATUS_GALLERY_IMPORT, "Importing the gallery archive..."},
      {IDS_OPEN_FAILED, "The project could not be opened."},
      {IDS_KIND_BUTTON, "Button"},
      {IDS_KIND_PANEL, "Panel"},
      {IDS_KIND_STATUS, "Status field"},
      {IDS_KIND_GROUP, "Group"},
      {IDS_KIND_PAGE, "Page"},
      {IDS_KIND_DEVICE, "Device"},
      {IDS_KIND_KEY, "Hard key"},
      {IDS_REOPEN_MODIFIED,
       "%s is open and has been changed.\nDiscard the changes and read the file again?"},
      {IDS_GALLERY_IMPORT_QUESTION,
       "Merge the archive into the gallery (Yes) or replace the gallery with it (No)?"},
      {IDS_BAR_MAIN, "Main"},
      {IDS_BAR_OBJECTS, "Objects"},
      {IDS_BAR_LAYOUT, "Layout"},
      {IDS_CAPTION_MERGE, "Merging the configuration"},
      {IDS_PACKAGE_TITLE, "Create a stand-alone downloader"},
      {IDS_STATUS_PACKAGE, "Creating the stand-alone downloader..."},
      {IDS_PACKAGE_FAILED, "The stand-alone package could not be created."},
      {IDS_PACKAGE_DONE, "The stand-alone downloader has been created."},
      {IDS_PACKAGE_SAVE_FIRST,
       "The project must be saved before a stand-alone downloader is made. Save it now?"},
      {IDS_MVF_IMPORT_FAILED, "The project of the previous generation could not be imported."},
      {IDS_STATUS_CLOSING, "Closing..."},
      {IDS_STATUS_DB_LOADING, "Loading the IR code database..."},
      {IDS_STATUS_MY_DATABASE, "My Database"},
      {IDS_PACKAGE_FILES_MISSING,
       "The downloader template or the download library could not be found. Please reinstall "
       "Kelvora Plus."},
      {IDS_STATUS_DB_BACKUP, "Backing up My Database..."},
      {IDS_STATUS_DB_RESTORE, "Restoring My Database..."},
      {IDS_SAVE_FAILED_REASON,
       "The project could not be saved as %s:\n%s\n\nSave it into a folder you may write "
       "with File > Save As."},
      {IDS_READ_ONLY_SAVE_AS,
       "%s is read-only, so it cannot be saved over.\nChoose another name or folder for the "
       "project."},
      {IDS_OPEN_DROPPED_ENTRIES,
       "%s was read without these pictures, which could not be read:\n%s\nWhat used them "
       "shows no picture now; choose the pictures again before you save."},
      {IDS_DOWNLOAD_FAILED_REASON, "The configuration could not be downloaded to the remote:\n%s"},
      {IDS_DOWNLOAD_DONE_OMITTED,
       "The configuration has been downloaded to the remote without these, which could not "
       "be sent:\n%s\nChange or replace them and download again."},
      {IDS_PACKAGE_DONE_OMITTED,
       "The stand-alone downloader has been created without these, which could not be "
       "converted:\n%s\nChange or replace them and create the downloader again."},
      {IDS_SAVE_FAILED_CAUSE, "The project could not be saved as %s:\n%s"},
      {IDS_UNSAVED_COPY_QUESTION,
       "Kelvora Plus was ended while %s had unsaved changes. A copy of the project with "
       "them was kept.\nDo you want to open it?"},
      {IDS_STAGING_FAILED,
       "Kelvora Plus cannot start: it needs a folder of its own in %s to open, save and "
       "download projects, and none can be made there:\n%s\n\nMake that folder writable for "
       "you and start Kelvora Plus again."},
      {IDS_IDLE, "Ready"},
  };
  auto it = kTexts.find(id);
  // A text in the table wins over one that FileMessageText has for the same id.
  if (it != kTexts.end()) return it->second;
  const char* file = FileMessageText(id);
  // The null test is needed because a std::string must not be built from a null pointer. An empty
  // result therefore means that neither source had a text, and a message box or caption would show
  // nothing.
  return file ? file : "";
}

// IDS_SAVE_CHANGES with "Den" gives "Save the changes to Den?". The mark is replaced as plain text
// and not by printf, so percent signs in a file name do no harm. A text without a mark comes back
// unchanged and the argument is dropped; with a text that has two marks, the second would stay
// visible, so those belong to ShellFormat2.
std::string ShellFormat(int id, const std::string& argument) {
  std::string text = ShellString(id);
  auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

// The marks are filled from left to right, so a text used here must name its first argument before
// its second. In IDS_SAVE_FAILED_CAUSE the first is the file and the second the reason. With a
// single mark only the first argument appears, and with none the text is returned as it is.
std::string ShellFormat2(int id, const std::string& first, const std::string& second) {
  std::string text = ShellString(id);
  auto at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, first);
  // The search goes on behind the inserted text, so a "%s" inside the first argument is not taken
  // for the second mark. In IDS_SAVE_FAILED_CAUSE the first mark is at 34; the name "/a/50%s.jvf"
  // has 11 characters, so the search starts at 45, on the colon, and finds the real mark after the
  // line break.
  at = text.find("%s", at + first.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// The kind is a plain int compared with the DOCOP_ values, so the compiler cannot warn when a
// newly added kind has no case here.
std::string ProgressCaption(int kind) {
  switch (kind) {
    case DOCOP_LOAD:
      return ShellString(IDS_CAPTION_LOAD);
    case DOCOP_SAVE:
      return ShellString(IDS_CAPTION_SAVE);
    case DOCOP_DOWNLOAD:
      return ShellString(IDS_CAPTION_DOWNLOAD);
    case DOCOP_REVERT:
      return ShellString(IDS_CAPTION_REVERT);
    case DOCOP_MERGE:
      return ShellString(IDS_CAPTION_MERGE);
    case DOCOP_PACKAGE:
      // This caption is written here and not looked up, so a change to the table does not reach
      // it.
      return "Creating Carryall EXE";
    // Every kind without a case of its own gets the import caption, including values that are no
    // operation at all; a new operation would show it until it is given a case.
    default:
      return ShellString(IDS_CAPTION_IMPORT);
  }
}
