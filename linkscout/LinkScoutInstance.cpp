#include "LinkScoutInstance.h"

#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

const char* const kTopic = "LinkScout";
const char* const kRaise = "raise";

class CRaiseConnection : public wxConnection {
 public:
  explicit CRaiseConnection(std::function<void()> onRaise) : m_onRaise(std::move(onRaise)) {}

  bool OnExec(const wxString& topic, const wxString& data) override {
    // Only the one request is understood; nothing else from the socket is
    // acted on.
    if (topic != kTopic || data != kRaise) return false;
    if (m_onRaise) m_onRaise();
    return true;
  }

 private:
  std::function<void()> m_onRaise;
};

class CRaiseServer : public wxServer {
 public:
  explicit CRaiseServer(std::function<void()> onRaise) : m_onRaise(std::move(onRaise)) {}

  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    if (topic != kTopic) return nullptr;
    return new CRaiseConnection(m_onRaise);
  }

 private:
  std::function<void()> m_onRaise;
};

}  // namespace

CLinkScoutInstance::CLinkScoutInstance(const wxString& folder) {
  const wxString dir = folder.empty() ? wxGetHomeDir() : folder;
  m_socketPath = wxFileName(dir, ".LinkScout.socket").GetFullPath();
  m_checker = std::make_unique<wxSingleInstanceChecker>();
  // Only a running instance that is known stops this one; a lock that cannot
  // be made (an unwritable home) must not keep the program from starting.
  m_first = !m_checker->Create(".LinkScout.lock", dir) || !m_checker->IsAnotherRunning();
}

CLinkScoutInstance::~CLinkScoutInstance() {
  // The server removes its socket file when it goes.
  m_server.reset();
}

bool CLinkScoutInstance::Serve(std::function<void()> onRaise) {
  if (!m_first || m_server) return false;
  auto server = std::make_unique<CRaiseServer>(std::move(onRaise));
  // The socket file is made readable by its owner only.
  if (!server->Create(m_socketPath)) return false;
  m_server = std::move(server);
  return true;
}

bool CLinkScoutInstance::RaiseRunning() const {
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(
      client.MakeConnection("localhost", m_socketPath, kTopic));
  if (!connection) return false;
  const bool done = connection->Execute(kRaise);
  connection->Disconnect();
  return done;
}
