// One running editor per user: the first start holds a lock and listens on
// a Unix socket in the user's settings folder; a later start hands its
// argument text to the first one and ends.
#pragma once

#include <wx/ipc.h>
#include <wx/snglinst.h>

#include <functional>
#include <memory>
#include <string>

class CSingleInstance {
 public:
  using Receiver = std::function<void(const std::string&)>;
  explicit CSingleInstance(std::string folder);
  ~CSingleInstance();

  // True when another instance holds the lock.
  bool IsAnotherRunning();
  // Second start: hands the text to the first instance; false when no
  // instance listened (nothing was sent).
  bool Forward(const std::string& text);
  // First start: listens for the texts of later starts.
  bool Listen(Receiver receiver);
  std::string GetSocketPath() const;

 private:
  std::string m_folder;
  std::unique_ptr<wxSingleInstanceChecker> m_checker;
  std::unique_ptr<wxServer> m_server;
};
