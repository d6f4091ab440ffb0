// One running program per user and folder: the first start holds a lock and
// serves a Unix socket; a later start sends it one text and ends. The editor,
// the downloader and the discovery program each use one, under their own
// names.
//
// The lock is a lock the system holds on the lock file for the running
// program and drops when it ends, however it ends. A lock file left by a
// program that crashed (or from before a reboot) is held by nobody, so it
// never keeps a later start from running, whatever process number it names.
#pragma once

#include <wx/ipc.h>

#include <functional>
#include <memory>
#include <string>

class COneInstance {
 public:
  // What the first instance does with a text a later start sent; false
  // refuses it (the sender's request then reports failure).
  using Handler = std::function<bool(const std::string& text)>;

  // `folder` holds the lock file `lockName` and the socket `socketName`;
  // `topic` names the only conversation the socket accepts.
  COneInstance(std::string folder, std::string lockName, std::string socketName, std::string topic);
  ~COneInstance();

  COneInstance(const COneInstance&) = delete;
  COneInstance& operator=(const COneInstance&) = delete;

  // True when another instance holds the lock; otherwise this one takes it.
  // A lock that cannot be made (an unwritable folder, a file of another
  // user) does not count: it never keeps a program from running.
  bool IsAnotherRunning();
  // First instance: serves the texts of later starts.
  bool Serve(Handler handler);
  // Later instance: hands the text to the running one; false when none took
  // it.
  bool Send(const std::string& text) const;
  bool IsServing() const { return m_server != nullptr; }
  const std::string& SocketPath() const { return m_socketPath; }

 private:
  std::string m_folder;
  std::string m_lockName;
  std::string m_socketPath;
  std::string m_topic;
  // The held lock file, -1 when none; the answer of the first check.
  int m_lockFd = -1;
  bool m_checked = false;
  bool m_another = false;
  std::unique_ptr<wxServer> m_server;
};

// Where the socket `name` of `folder` lives: in the folder itself, or, when
// that path does not fit a Unix socket address, under the user's runtime
// folder (or a private folder in the temporary folder) by a name derived from
// the folder.
std::string OneInstanceSocketPath(const std::string& folder, const std::string& name);

// The form the downloader and the discovery program use: the only text is a
// request to bring the running window to the front. Lock and socket are
// "<baseName>.lock" and "<baseName>.socket" in `folder` (the user's home when
// empty).
class CRaiseInstance {
 public:
  CRaiseInstance(const wxString& folder, const std::string& baseName, const std::string& topic);

  // False when another instance already runs.
  bool IsFirst() const { return m_first; }
  // First instance: serve requests to come to the front.
  bool Serve(std::function<void()> onRaise);
  // Later instance: ask the running one to come to the front.
  bool RaiseRunning() const;
  wxString SocketPath() const { return wxString::FromUTF8(m_instance.SocketPath()); }

 private:
  COneInstance m_instance;
  bool m_first = false;
};
