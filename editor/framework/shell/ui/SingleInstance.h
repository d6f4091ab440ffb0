// One running editor per user: the first start holds a lock and listens on
// a Unix socket in the user's settings folder; a later start hands its
// argument text to the first one and ends.
#pragma once

#include <functional>
#include <string>

#include "oneinstance/OneInstance.h"

class CSingleInstance {
 public:
  using Receiver = std::function<void(const std::string&)>;
  explicit CSingleInstance(std::string folder);

  // True when another instance holds the lock.
  bool IsAnotherRunning() { return m_instance.IsAnotherRunning(); }
  // Second start: hands the text to the first instance; false when no
  // instance listened (nothing was sent).
  bool Forward(const std::string& text) { return m_instance.Send(text); }
  // First start: listens for the texts of later starts.
  bool Listen(Receiver receiver);
  std::string GetSocketPath() const { return m_instance.SocketPath(); }

 private:
  COneInstance m_instance;
};
