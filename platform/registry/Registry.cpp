/*
 * Keeps typed settings in an INI file that is parsed afresh for each read or change, with no copy
 * held between calls. Load turns the file into a Content, whose index maps folded key paths to
 * positions in its key list; FindKey, FindValue and AddKey work on that copy, and Save writes it
 * back whole. Reads take only the object's mutex. Changes take the mutex, then the file lock, and
 * only then load, edit and save, so that no other writer's change falls between. The mutex also
 * guards m_lastError, which Load, Save and FileLock fill, so it must be held around all three.
 */
#include "Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "safefile/SafeFile.h"

namespace registry {

namespace fs = std::filesystem;

// The switch has no default, so compilers can warn when a new enumerator lacks a text; the last
// return catches numbers outside the enum.
const char* ResultText(RegResult result) {
  switch (result) {
    case RegResult::Ok:
      return "success";
    case RegResult::NoKey:
      return "the key does not exist";
    case RegResult::NoValue:
      return "the value does not exist";
    case RegResult::WrongType:
      return "the value has another type";
    case RegResult::InvalidName:
      return "the name cannot be stored";
    case RegResult::IoError:
      return "the settings file cannot be read or written";
  }
  return "unknown result";
}

namespace {

// Gives the form under which key paths are indexed. It works byte by byte, so in the C locale only
// A to Z change and UTF-8 letters keep their case.
std::string Fold(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 0x7F may be, hence the
  // cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Applies the same folding as Fold to value names, without building two strings for each
// comparison.
bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Refuses names that Load would read back differently: outer spaces are trimmed, a leading ';' or
// '#' makes a comment, '[' starts a header, and the first '=' ends the name.
bool ValidName(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == ' ' || name.back() == ' ' || name.front() == ';' || name.front() == '#' ||
      name.front() == '[')
    return false;
  for (char c : name) {
    if (c == '=' || c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// An empty key passes here; callers test NormalizeKey(key).empty() as well.
bool ValidKey(std::string_view key) {
  for (char c : key) {
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// Makes a text fit on one line and survive the trimming in Load; Unescape reverses it. Bytes from
// 0x80 up pass unchanged, so UTF-8 stays readable.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F || (c == ' ' && i + 1 == text.size())) {
      // Control bytes, and a final blank that hand editors would trim.
      char buf[8];
      // Only the last blank needs this, as the line then ends in a digit: "a" with two blanks
      // after it becomes "a \x20". u is unsigned, so there are always exactly two digits.
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Returns false on an unknown or cut-off escape; out then holds just the part decoded so far, and
// Load marks the value damaged.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // i stands on the 'x'. In "\x20" it is 1 and the size 4, so 3 >= 4 fails and decoding goes
        // on; in "\x2" the size is 3 and the text is refused.
        if (i + 2 >= text.size()) return false;  // needs two hex digits
        unsigned v = 0;
        auto r = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
        // from_chars stops quietly at the first character that is no hex digit, so "\x2g" shows
        // only in r.ptr.
        if (r.ec != std::errc() || r.ptr != text.data() + i + 3) return false;
        out += static_cast<char>(v);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The result points into the caller's buffer. '\r' is cut at the end so that files with CRLF line
// ends parse alike.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// A separator is only remembered, and written when another character follows. Leading and trailing
// ones thus vanish and runs shrink to one: "/a//b/" becomes "a\b".
std::string NormalizeKey(std::string_view key) {
  std::string out;
  bool pendingSep = false;
  for (char c : key) {
    if (c == '\\' || c == '/') {
      pendingSep = !out.empty();
      continue;
    }
    if (pendingSep) {
      out += '\\';
      pendingSep = false;
    }
    out += c;
  }
  return out;
}

CRegistry::CRegistry(fs::path file) : m_file(std::move(file)) {}

// Each change reads, edits and rewrites the whole file; other processes
// (and other CRegistry objects) do the same, so the read and the rewrite
// happen under an advisory lock on a file beside it. The lock file stays:
// deleting it would let two writers lock two different files.
class CRegistry::FileLock {
 public:
  // Waits until the lock is free. The caller must hold owner's mutex, since a failure writes
  // m_lastError, and must check Held() before going on.
  explicit FileLock(const CRegistry& owner) {
    const fs::path lockFile = owner.m_file.string() + ".lock";
    std::error_code ec;
    const fs::path folder = owner.m_file.parent_path();
    // The lock file lies in the same folder, so on a first write the folder must exist before
    // open. An error here shows up as a failed open.
    if (!folder.empty()) fs::create_directories(folder, ec);
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding the
    // lock on.
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int code = errno;
    if (m_fd >= 0) {
      // flock belongs to the open file, not the process, so two CRegistry objects in one process
      // exclude each other too. A signal may interrupt the wait, which then starts again.
      while (::flock(m_fd, LOCK_EX) != 0) {
        code = errno;
        if (code == EINTR) continue;
        ::close(m_fd);
        // Makes Held() false and keeps the destructor from closing the descriptor a second time.
        m_fd = -1;
        break;
      }
    }
    if (m_fd < 0)
      owner.m_lastError = "Cannot lock " + lockFile.string() + ": " + std::strerror(code);
  }
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  // A copy would close the same descriptor and release the lock while the other object still
  // relied on it.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

fs::path CRegistry::DefaultFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // An empty variable counts as unset, here and for HOME; without either the path is relative to
  // the working directory.
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".config";
  }
  return base / "Veltrin" / "registry.ini";
}

// Readers call this without the file lock: Save swaps the file by a rename, so an open stream sees
// the old or the new content whole. A missing file gives an empty Content and Ok, which lets the
// first write start from nothing.
RegResult CRegistry::Load(Content& out) const {
  out = Content{};
  std::ifstream in(m_file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!fs::exists(m_file, ec)) return RegResult::Ok;  // no file: no keys
    m_lastError = "Cannot read " + m_file.string() + ": " + std::strerror(errno);
    return RegResult::IoError;
  }
  std::string line;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    std::string_view l = Trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      // Reset before the header is checked, so entries under a bad header do not land in the key
      // above it.
      current = nullptr;
      if (l.back() != ']') continue;  // damaged header: its values are skipped
      std::string path = NormalizeKey(l.substr(1, l.size() - 2));
      if (path.empty()) continue;
      // A path that occurs twice, such as [A\B] and later [a/b], is merged into one key under its
      // first spelling.
      current = FindKey(out, path);
      if (!current) current = &AddKey(out, path);
      continue;
    }
    if (!current) continue;
    // The first '=' splits the line, so a text may hold more of them.
    auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = Trim(l.substr(0, eq));
    std::string_view rest = l.substr(eq + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (name.empty()) continue;
    Value v;
    v.name = std::string(name);
    if (rest.rfind("dword:", 0) == 0) {
      std::string_view digits = Trim(rest.substr(6));
      std::uint32_t n = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n, 10);
      v.isNumber = true;
      v.number = n;
      // All of the digits must be used and fit 32 bits: "15x" stops before the x and 4294967296 is
      // out of range, so both are damaged.
      v.damaged = digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size();
    } else if (rest.rfind("sz:", 0) == 0) {
      v.damaged = !Unescape(rest.substr(3), v.text);
    } else {
      // Without a known prefix the entry stays listed under its name, but both read methods answer
      // WrongType.
      v.damaged = true;
      v.text = std::string(rest);
    }
    if (Value* existing = FindValue(*current, v.name)) {
      *existing = std::move(v);  // the last entry of a name wins
    } else {
      current->values.push_back(std::move(v));
    }
  }
  // getline ends the loop at the end of the file and on a read error alike; only bad() tells them
  // apart. Taking a partial read as complete would make the next Save drop the rest.
  if (in.bad()) {
    m_lastError = "Cannot read " + m_file.string();
    return RegResult::IoError;
  }
  return RegResult::Ok;
}

// The caller holds the mutex and the file lock, and content must come from a Load under that same
// lock. Content has no place for comments and blank lines, so those added by hand are not carried
// over.
RegResult CRegistry::Save(const Content& content) {
  std::error_code ec;
  fs::path folder = m_file.parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);

  std::ostringstream text;
  text << "; Per-user settings. Values are dword:<number> or sz:<text>.\n";
  for (const Key& k : content.keys) {
    text << '\n' << '[' << k.path << "]\n";
    for (const Value& v : k.values) {
      // A damaged entry has no valid typed form to write, so its line goes unless Write has
      // replaced the value first.
      if (v.damaged) continue;
      text << v.name << '=';
      if (v.isNumber) {
        text << "dword:" << v.number;
      } else {
        text << "sz:" << Escape(v.text);
      }
      text << '\n';
    }
  }
  const std::string data = text.str();

  if (!safefile::ReplaceFileContents(m_file, data, &m_lastError)) return RegResult::IoError;
  return RegResult::Ok;
}

// Accepts any spelling of the path, since it is normalized and folded as in AddKey. The pointer
// goes stale once another key is added and the vector grows.
CRegistry::Key* CRegistry::FindKey(Content& c, std::string_view key) {
  auto it = c.index.find(Fold(NormalizeKey(key)));
  return it == c.index.end() ? nullptr : &c.keys[it->second];
}

const CRegistry::Key* CRegistry::FindKey(const Content& c, std::string_view key) {
  auto it = c.index.find(Fold(NormalizeKey(key)));
  return it == c.index.end() ? nullptr : &c.keys[it->second];
}

// Call only after FindKey has found nothing, or the list would hold the path twice. The reference
// is valid until the next AddKey.
CRegistry::Key& CRegistry::AddKey(Content& c, std::string_view key) {
  std::string path = NormalizeKey(key);
  // Taken before push_back, the size is the position the new key will get: 0 for the first.
  c.index[Fold(path)] = c.keys.size();
  c.keys.push_back(Key{path, {}});
  return c.keys.back();
}

CRegistry::Value* CRegistry::FindValue(Key& k, std::string_view name) {
  for (Value& v : k.values) {
    if (EqualFolded(v.name, name)) return &v;
  }
  return nullptr;
}

// Also false when the file cannot be read; LastError then has the reason.
bool CRegistry::KeyExists(std::string_view key) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  Content c;
  if (Load(c) != RegResult::Ok) return false;
  return FindKey(c, key) != nullptr;
}

RegResult CRegistry::CreateKey(std::string_view key) {
  // Checked before any lock is taken, so a refused name creates neither folder nor lock file.
  if (NormalizeKey(key).empty() || !ValidKey(key)) return RegResult::InvalidName;
  std::lock_guard<std::mutex> lock(m_mutex);
  FileLock fileLock(*this);
  if (!fileLock.Held()) return RegResult::IoError;
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  if (FindKey(c, key)) return RegResult::Ok;
  AddKey(c, key);
  return Save(c);
}

// KeyExists takes the mutex itself and std::mutex is not recursive, so it is locked here only
// around the writes to m_lastError.
RegResult CRegistry::CheckAccess(std::string_view key) const {
  if (!KeyExists(key)) return RegResult::NoKey;
  if (::access(m_file.c_str(), R_OK | W_OK) != 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = "No read and write access to " + m_file.string() + ": " + std::strerror(errno);
    return RegResult::IoError;
  }
  // The folder must be writable too: writes replace the file.
  fs::path folder = m_file.parent_path();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK) != 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = "No write access to " + folder.string() + ": " + std::strerror(errno);
    return RegResult::IoError;
  }
  return RegResult::Ok;
}

RegResult CRegistry::ReadNumber(std::string_view key, std::string_view name,
                                std::uint32_t& out) const {
  // Set first, so that every failure leaves 0 in out.
  out = 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  Key* k = FindKey(c, key);
  if (!k) return RegResult::NoKey;
  Value* v = FindValue(*k, name);
  if (!v) return RegResult::NoValue;
  if (!v->isNumber || v->damaged) return RegResult::WrongType;
  out = v->number;
  return RegResult::Ok;
}

RegResult CRegistry::ReadText(std::string_view key, std::string_view name, std::string& out) const {
  out.clear();
  std::lock_guard<std::mutex> lock(m_mutex);
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  Key* k = FindKey(c, key);
  if (!k) return RegResult::NoKey;
  Value* v = FindValue(*k, name);
  if (!v) return RegResult::NoValue;
  if (v->isNumber || v->damaged) return RegResult::WrongType;
  // Load has already undone the escapes, so this is the text as it was given to the write.
  out = v->text;
  return RegResult::Ok;
}

// Writes every value under key in one rewrite of the file, all or none;
// each value carries its name. A value already there keeps the spelling
// its name has in the file.
RegResult CRegistry::Write(std::string_view key, const std::vector<Value>& values) {
  if (NormalizeKey(key).empty() || !ValidKey(key)) return RegResult::InvalidName;
  for (const Value& value : values)
    if (!ValidName(value.name)) return RegResult::InvalidName;
  std::lock_guard<std::mutex> lock(m_mutex);
  FileLock fileLock(*this);
  if (!fileLock.Held()) return RegResult::IoError;
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  Key* k = FindKey(c, key);
  if (!k) k = &AddKey(c, key);
  // A name given twice in values ends as one entry with the last value: the second finds what the
  // first added.
  for (const Value& value : values) {
    if (Value* v = FindValue(*k, value.name)) {
      // Assigning the whole value also replaces the name, so the stored spelling is set aside
      // first. The assignment clears a damaged mark as well.
      std::string keepName = std::move(v->name);
      *v = value;
      v->name = std::move(keepName);
    } else {
      k->values.push_back(value);
    }
  }
  return Save(c);
}

RegResult CRegistry::WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) {
  Value v;
  v.name = std::string(name);
  v.isNumber = true;
  v.number = value;
  return Write(key, {v});
}

RegResult CRegistry::WriteText(std::string_view key, std::string_view name, std::string_view value) {
  // isNumber stays false, which is what makes Save write the value as sz.
  Value v;
  v.name = std::string(name);
  v.text = std::string(value);
  return Write(key, {v});
}

RegResult CRegistry::WriteTexts(std::string_view key,
                                const std::vector<std::pair<std::string, std::string>>& values) {
  // With no values at all, Write still creates the key when it is missing.
  std::vector<Value> written(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    written[i].name = values[i].first;
    written[i].text = values[i].second;
  }
  return Write(key, written);
}

RegResult CRegistry::DeleteValue(std::string_view key, std::string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::error_code ec;
  // FileLock would create the folder and the lock file just to find nothing. If the check itself
  // fails, the normal path goes on.
  if (!fs::exists(m_file, ec) && !ec) return RegResult::NoKey;  // nothing to lock for
  FileLock fileLock(*this);
  if (!fileLock.Held()) return RegResult::IoError;
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  Key* k = FindKey(c, key);
  if (!k) return RegResult::NoKey;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (EqualFolded(it->name, name)) {
      // erase invalidates the iterator, so the loop must end here. Load and Write keep names
      // unique, so there is no second match; the key stays even when this was its last value.
      k->values.erase(it);
      return Save(c);
    }
  }
  return RegResult::NoValue;
}

// Damaged values are listed too. An empty list can mean no values, no such key or a failed read.
std::vector<std::string> CRegistry::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  std::lock_guard<std::mutex> lock(m_mutex);
  Content c;
  if (Load(c) != RegResult::Ok) return names;
  if (const Key* k = FindKey(c, key)) {
    for (const Value& v : k->values) names.push_back(v.name);
  }
  return names;
}

RegResult CRegistry::CopyMissingFrom(const CRegistry& defaults) {
  Content source;
  {
    // defaults is only read, so no lock file is made beside it. Its mutex is released at the end
    // of this block, before the wait for this store's file lock.
    std::lock_guard<std::mutex> lock(defaults.m_mutex);
    RegResult r = defaults.Load(source);
    if (r != RegResult::Ok) {
      std::lock_guard<std::mutex> mine(m_mutex);
      m_lastError = defaults.m_lastError;
      return r;
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  FileLock fileLock(*this);
  if (!fileLock.Held()) return RegResult::IoError;
  Content c;
  RegResult r = Load(c);
  if (r != RegResult::Ok) return r;
  bool changed = false;
  for (const Key& sk : source.keys) {
    // k is looked up anew for each source key, because AddKey may move the keys.
    Key* k = FindKey(c, sk.path);
    if (!k) {
      k = &AddKey(c, sk.path);
      changed = true;
    }
    for (const Value& sv : sk.values) {
      if (sv.damaged || FindValue(*k, sv.name)) continue;
      k->values.push_back(sv);
      changed = true;
    }
  }
  // A repeated call finds nothing missing and leaves the file untouched.
  return changed ? Save(c) : RegResult::Ok;
}

// Returns a copy, as another thread may replace the text once the mutex is free. Success does not
// clear it, so it is meaningful only right after a failure.
std::string CRegistry::LastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastError;
}

}  // namespace registry
