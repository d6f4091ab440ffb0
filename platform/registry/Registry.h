// Registry: the per-user settings store that stands where the Windows
// registry was.
//
// One INI file (by default $XDG_CONFIG_HOME/Veltrin/registry.ini) whose
// groups are key paths ("Software\Veltrin\CommonDB") and whose entries are
// typed values:
//
//   [Software\Veltrin\Veltrin Kelvora Plus\1.0.9.0\Settings]
//   Log Level=dword:15
//   Last File Save Path=sz:/home/me/projects
//
// Key paths and value names compare ignoring case, as registry names do; "/"
// and "\" both separate key path components. A key exists when its group is
// in the file, even without values. Every operation reads the file as it is
// now (another program may have changed it); every write replaces the file
// through a temporary file, so a failed write never leaves it half written.
// A change reads and rewrites the file holding an advisory lock on
// "<file>.lock" beside it, so changes made at once by several processes or
// objects are all kept.
// The layer never logs: it reports to the caller, which decides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace registry {

enum class RegResult {
  Ok,
  NoKey,        // the key does not exist
  NoValue,      // the key exists, the value does not
  WrongType,    // the value exists with another type (or is damaged)
  InvalidName,  // a key path or value name that the file cannot hold
  IoError,      // the file cannot be read or written
};

const char* ResultText(RegResult result);

class CRegistry {
 public:
  explicit CRegistry(std::filesystem::path file);

  // $XDG_CONFIG_HOME/Veltrin/registry.ini, or ~/.config/Veltrin/registry.ini.
  static std::filesystem::path DefaultFile();

  const std::filesystem::path& File() const { return m_file; }

  bool KeyExists(std::string_view key) const;
  // Creates the key (and the file and its folder when missing).
  RegResult CreateKey(std::string_view key);
  // Ok when the key exists and the file can be both read and written.
  RegResult CheckAccess(std::string_view key) const;

  RegResult ReadNumber(std::string_view key, std::string_view name, std::uint32_t& out) const;
  RegResult ReadText(std::string_view key, std::string_view name, std::string& out) const;
  // Writes create the key when it is missing.
  RegResult WriteNumber(std::string_view key, std::string_view name, std::uint32_t value);
  RegResult WriteText(std::string_view key, std::string_view name, std::string_view value);
  // Several text values of one key in one rewrite of the file: all of them
  // or, on a failure, none. A name the file cannot hold refuses them all.
  RegResult WriteTexts(std::string_view key,
                       const std::vector<std::pair<std::string, std::string>>& values);
  RegResult DeleteValue(std::string_view key, std::string_view name);

  // Names of the values of a key, in file order.
  std::vector<std::string> ValueNames(std::string_view key) const;

  // Copies every key and value of the other store that this one lacks;
  // existing values are kept. Used to seed a new user's settings from the
  // installed defaults.
  RegResult CopyMissingFrom(const CRegistry& defaults);

  // Text of the last I/O failure, for messages.
  std::string LastError() const;

 private:
  struct Value {
    std::string name;
    bool isNumber = false;
    std::uint32_t number = 0;
    std::string text;
    bool damaged = false;
  };
  struct Key {
    std::string path;  // as first written
    std::vector<Value> values;
  };
  struct Content {
    std::vector<Key> keys;
    std::map<std::string, std::size_t> index;  // folded path -> position
  };

  class FileLock;
  RegResult Load(Content& out) const;
  RegResult Save(const Content& content);
  static Key* FindKey(Content& c, std::string_view key);
  static const Key* FindKey(const Content& c, std::string_view key);
  static Key& AddKey(Content& c, std::string_view key);
  static Value* FindValue(Key& k, std::string_view name);
  RegResult Write(std::string_view key, const std::vector<Value>& values);

  std::filesystem::path m_file;
  mutable std::mutex m_mutex;
  mutable std::string m_lastError;
};

// Key path in its canonical form: "\" separators, no leading, trailing or
// doubled separators. Empty when nothing is left.
std::string NormalizeKey(std::string_view key);

}  // namespace registry
