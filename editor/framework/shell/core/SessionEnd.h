// The end of the user's session on Linux, without a window: what the editor
// answers the session manager, and the copies of unsaved projects that an
// editor ended by the system (SIGTERM, SIGHUP, or a session manager that
// allows no questions) leaves in the working folder for the next start to
// offer, as a failed download leaves its recovery project.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The folder of the working folder that holds the copies.
inline constexpr const char* UNSAVED_FOLDER_NAME = "UNSAVED";

// ---- the session manager's save request ----
// How far the session manager lets the editor talk to the user.
enum enumInteractStyle : int { INTERACT_NONE = 0, INTERACT_ERRORS = 1, INTERACT_ANY = 2 };

enum class ESaveYourselfReply {
  DONE,        // nothing to do: the request is answered at once
  ASK_USER,    // ask for the user's turn, then the save question
  KEEP_COPIES  // no question allowed: unsaved projects are kept as copies
};

// A checkpoint (no shutdown) keeps nothing: the projects are the user's
// files and the editor restores no session. At a shutdown, unsaved
// projects are asked about when the manager allows any question (a save
// question is no error message), else kept as copies.
ESaveYourselfReply DecideSaveYourself(bool shutdown, int interactStyle, bool anyModified);

// ---- copies of unsaved projects ----
// The file name of a project's copy: its title without the modified mark
// and without folder separators or control characters, ending in ".jvf",
// not one of the names `taken` (compared without case): "Den.jvf", then
// "Den (2).jvf", ...
std::string UnsavedCopyName(const std::string& title, const std::vector<std::string>& taken);

// The copies in the folder, by name: regular files ending in ".jvf" (our
// own temporaries, hidden files, are not copies).
std::vector<std::filesystem::path> ListUnsavedCopies(const std::filesystem::path& folder);

// The start-up offer, one question per copy. Yes opens it through
// openCopy and deletes it once it is open (a copy that did not open stays);
// No deletes it; Cancel keeps it for the next start. `ask` gets the copy's
// name and answers 6 (Yes), 7 (No) or 2 (Cancel). The number opened.
int OfferUnsavedCopies(const std::filesystem::path& folder,
                       const std::function<int(const std::string& name)>& ask,
                       const std::function<bool(const std::filesystem::path&)>& openCopy);

// ---- our own leftovers ----
// Removes the temporaries that killed saves left in these folders (our own
// names only, and only those whose writer is gone: another editor's save
// in progress keeps its file). Missing folders and duplicates are skipped.
// The number removed.
int RemoveStaleSaveLeftovers(const std::vector<std::filesystem::path>& folders);
