#include "OneInstance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <wx/utils.h>

namespace {

class CTextConnection : public wxConnection {
 public:
  CTextConnection(std::string topic, COneInstance::Handler handler)
      : m_topic(std::move(topic)), m_handler(std::move(handler)) {}

  bool OnExec(const wxString& topic, const wxString& data) override {
    // Only the one conversation is understood; nothing else from the socket
    // is acted on.
    if (topic.utf8_string() != m_topic) return false;
    return m_handler ? m_handler(data.utf8_string()) : false;
  }

 private:
  std::string m_topic;
  COneInstance::Handler m_handler;
};

class CTextServer : public wxServer {
 public:
  CTextServer(std::string topic, COneInstance::Handler handler)
      : m_topic(std::move(topic)), m_handler(std::move(handler)) {}

  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    if (topic.utf8_string() != m_topic) return nullptr;
    return new CTextConnection(m_topic, m_handler);
  }

 private:
  std::string m_topic;
  COneInstance::Handler m_handler;
};

constexpr size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

// Stable across processes and builds, unlike std::hash.
std::string FolderKey(const std::string& folder) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : folder) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  static const char* const digits = "0123456789abcdef";
  for (int i = 15; i >= 0; --i, h >>= 4) text[i] = digits[h & 15];
  text[16] = '\0';
  return text;
}

// A folder only this user can enter: the runtime folder the session gives,
// or one of our own in the temporary folder, refused when someone else made
// it first.
std::string PrivateFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') return run;
  const std::string dir = "/tmp/kelvora-plus-" + std::to_string(getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

// A socket another user made is never talked to: the text sent may name the
// user's files.
bool IsOwnSocket(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

enum class enumLock { TAKEN, HELD, NONE };

// Takes the write lock of the file at `path` (made when missing) without
// waiting. The lock belongs to the open file, not to the process, so two
// checks in one process see each other too, and the system drops it when
// the program ends. TAKEN leaves the open file in `fd`.
enumLock TakeLock(const std::string& path, int& fd) {
  fd = -1;
  // A start racing an ending instance may open the file just before that
  // instance removes it: the lock is then taken on a name that is gone,
  // and the file is opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return enumLock::NONE;
    struct stat held {};
    // A file another user made at the name is not ours to go by.
    if (::fstat(file, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::getuid()) {
      ::close(file);
      return enumLock::NONE;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file, F_OFD_SETLK, &lock) != 0) {
      const int error = errno;
      ::close(file);
      return error == EAGAIN || error == EACCES ? enumLock::HELD : enumLock::NONE;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      // The number of the holder, for whoever looks at the file.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(file, 0) == 0) (void)!::pwrite(file, pid.data(), pid.size(), 0);
      fd = file;
      return enumLock::TAKEN;
    }
    ::close(file);
  }
  return enumLock::NONE;
}

}  // namespace

std::string OneInstanceSocketPath(const std::string& folder, const std::string& name) {
  std::string path = (std::filesystem::path(folder) / name).string();
  if (path.size() <= kMaxSocketPath) return path;
  const std::string dir = PrivateFolder();
  path = dir + "/" + name + "-" + FolderKey(folder);
  if (dir.empty() || path.size() > kMaxSocketPath) return {};
  return path;
}

COneInstance::COneInstance(std::string folder, std::string lockName, std::string socketName,
                           std::string topic)
    : m_folder(std::move(folder)),
      m_lockName(std::move(lockName)),
      m_socketPath(OneInstanceSocketPath(m_folder, socketName)),
      m_topic(std::move(topic)) {}

COneInstance::~COneInstance() {
  // The server removes its socket file when it goes.
  m_server.reset();
  if (m_lockFd >= 0) {
    // The name goes while the lock is still held, so a later start never
    // takes a lock on a file that is about to vanish.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(m_folder) / m_lockName, ec);
    ::close(m_lockFd);
  }
}

bool COneInstance::IsAnotherRunning() {
  if (!m_checked) {
    m_checked = true;
    const std::string path = (std::filesystem::path(m_folder) / m_lockName).string();
    m_another = TakeLock(path, m_lockFd) == enumLock::HELD;
  }
  return m_another;
}

bool COneInstance::Serve(Handler handler) {
  if (m_server || m_socketPath.empty()) return false;
  // A socket file left by an instance that crashed: this start holds the
  // lock, so the name is free.
  std::error_code ec;
  if (IsOwnSocket(m_socketPath)) std::filesystem::remove(m_socketPath, ec);
  auto server = std::make_unique<CTextServer>(m_topic, std::move(handler));
  // The toolkit makes the socket file readable by its owner only.
  if (!server->Create(wxString::FromUTF8(m_socketPath))) return false;
  m_server = std::move(server);
  return true;
}

bool COneInstance::Send(const std::string& text) const {
  if (m_socketPath.empty() || !IsOwnSocket(m_socketPath)) return false;
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(client.MakeConnection(
      "localhost", wxString::FromUTF8(m_socketPath), wxString::FromUTF8(m_topic)));
  if (!connection) return false;
  const bool done = connection->Execute(wxString::FromUTF8(text));
  connection->Disconnect();
  return done;
}

namespace {

const char* const kRaise = "raise";

std::string FolderOrHome(const wxString& folder) {
  return (folder.empty() ? wxGetHomeDir() : folder).utf8_string();
}

}  // namespace

CRaiseInstance::CRaiseInstance(const wxString& folder, const std::string& baseName,
                               const std::string& topic)
    : m_instance(FolderOrHome(folder), baseName + ".lock", baseName + ".socket", topic),
      m_first(!m_instance.IsAnotherRunning()) {}

bool CRaiseInstance::Serve(std::function<void()> onRaise) {
  if (!m_first) return false;
  return m_instance.Serve([onRaise = std::move(onRaise)](const std::string& text) {
    if (text != kRaise) return false;
    if (onRaise) onRaise();
    return true;
  });
}

bool CRaiseInstance::RaiseRunning() const { return m_instance.Send(kRaise); }
