// One LinkScout per user: the first start holds a lock and listens on a
// private socket; a later start asks it to come to the front and ends.
#pragma once

#include <wx/ipc.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class wxSingleInstanceChecker;

class CLinkScoutInstance {
 public:
  // `folder` holds the lock and the socket (the user's home by default).
  explicit CLinkScoutInstance(const wxString& folder = wxString());
  ~CLinkScoutInstance();

  CLinkScoutInstance(const CLinkScoutInstance&) = delete;
  CLinkScoutInstance& operator=(const CLinkScoutInstance&) = delete;

  // False when another instance already runs (or the lock cannot be taken).
  bool IsFirst() const { return m_first; }

  // First instance: serve requests to come to the front.
  bool Serve(std::function<void()> onRaise);

  // Later instance: ask the running one to come to the front.
  bool RaiseRunning() const;

  const wxString& SocketPath() const { return m_socketPath; }

 private:
  std::unique_ptr<wxSingleInstanceChecker> m_checker;
  std::unique_ptr<wxServer> m_server;
  wxString m_socketPath;
  bool m_first = false;
};
