// One downloader at a time per user: the first start holds a lock and
// listens on a private socket; a later start asks it to bring its window to
// the front (restored when minimised) and ends without a message.
#pragma once

#include <wx/ipc.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class wxSingleInstanceChecker;

class CCarryonInstance {
 public:
  // `folder` holds the lock and the socket (the user's home by default).
  explicit CCarryonInstance(const wxString& folder = wxString());
  ~CCarryonInstance();

  CCarryonInstance(const CCarryonInstance&) = delete;
  CCarryonInstance& operator=(const CCarryonInstance&) = delete;

  // False when another downloader already runs.
  bool IsFirst() const { return m_first; }
  // First instance: serve requests to come to the front.
  bool Serve(std::function<void()> onRaise);
  // Later instance: ask the running one to come to the front.
  bool RaiseRunning() const;

 private:
  std::unique_ptr<wxSingleInstanceChecker> m_checker;
  std::unique_ptr<wxServer> m_server;
  wxString m_socketPath;
  bool m_first = false;
};
