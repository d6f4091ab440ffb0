/*
 * Decides the answer to a session manager's save request and looks after the files that unsaved
 * work and killed saves leave on disk. UnsavedCopyName makes the names, ListUnsavedCopies finds
 * such files by their ".jvf" ending, and OfferUnsavedCopies acts on the answer for each. No state
 * is held between calls: the folder itself is the record, so a copy left in place is offered again
 * at the next call.
 */
#include "SessionEnd.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "ShellCore.h"
#include "logbrook/Logbrook.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

ESaveYourselfReply DecideSaveYourself(bool shutdown, int interactStyle, bool anyModified) {
  if (!shutdown || !anyModified) return ESaveYourselfReply::DONE;
  return interactStyle == INTERACT_ANY ? ESaveYourselfReply::ASK_USER
                                       : ESaveYourselfReply::KEEP_COPIES;
}

namespace {

bool EndsWithJvf(const std::string& name) {
  return name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".jvf");
}

bool IsTaken(const std::string& name, const std::vector<std::string>& taken) {
  return std::any_of(taken.begin(), taken.end(),
                     [&name](const std::string& t) { return EqualNoCase(t, name); });
}

}  // namespace

// The title "Den/1.jvf*" loses its mark, becomes "Den_1.jvf" and then "Den_1"; with "den_1.jvf"
// taken, the result is "Den_1 (2).jvf". The mark has to go first, or the ending behind it would
// not be recognised and would appear twice.
std::string UnsavedCopyName(const std::string& title, const std::vector<std::string>& taken) {
  std::string base = title;
  while (!base.empty() && (base.back() == '*' || base.back() == ' ')) base.pop_back();
  for (char& c : base)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  // A hidden name would read as one of our temporaries.
  while (!base.empty() && (base.front() == '.' || base.front() == ' ')) base.erase(0, 1);
  if (EndsWithJvf(base)) base.resize(base.size() - 4);
  if (base.empty()) base = "Untitled";
  // Long titles are cut so that the name, its number and ".jvf" fit a file name.
  if (base.size() > 200) base.resize(200);
  std::string name = base + ".jvf";
  for (int n = 2; IsTaken(name, taken); ++n) name = base + " (" + std::to_string(n) + ").jvf";
  return name;
}

std::vector<fs::path> ListUnsavedCopies(const fs::path& folder) {
  std::vector<fs::path> copies;
  std::error_code ec;
  // Errors end the walk without an exception: a missing folder gives an empty list, and a failed
  // step keeps the copies found so far.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (name.empty() || name.front() == '.' || !EndsWithJvf(name)) continue;
    // The link itself is examined, not its target, so a symbolic link to a project does not count
    // as a copy.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), sec))) continue;
    copies.push_back(it->path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

int OfferUnsavedCopies(const fs::path& folder, const std::function<int(const std::string&)>& ask,
                       const std::function<bool(const fs::path&)>& openCopy) {
  int opened = 0;
  // The list is complete before the first question, so deleting files here cannot disturb a
  // directory walk.
  for (const fs::path& copy : ListUnsavedCopies(folder)) {
    const int answer = ask ? ask(copy.filename().string()) : 2;
    std::error_code ec;
    if (answer == 6) {
      // Deleting a copy that did not open would lose the user's work.
      if (openCopy && openCopy(copy)) {
        ++opened;
        fs::remove(copy, ec);
      }
    } else if (answer == 7) {
      fs::remove(copy, ec);
      KP_LOG(1, "CEditorApp::OfferUnsavedCopies", "Unsaved copy discarded: " + copy.string());
    }
  }
  return opened;
}

int RemoveStaleSaveLeftovers(const std::vector<fs::path>& folders) {
  std::set<fs::path> seen;
  int removed = 0;
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    std::error_code ec;
    const fs::path normal = fs::weakly_canonical(folder, ec);
    // The set holds resolved paths, so "/a/b" and "/a/./b" are cleaned once.
    if (ec || !seen.insert(normal).second || !fs::is_directory(normal, ec)) continue;
    const int here = safefile::RemoveStaleTemporaries(normal);
    if (here > 0)
      KP_LOG(2, "CEditorApp::RemoveStaleSaveLeftovers",
             "Removed " + std::to_string(here) + " temporary file(s) of an ended save in " +
                 normal.string());
    removed += here;
  }
  return removed;
}
