/*
 * Tells a first start from a later one by a lock and a socket path in the same folder. The
 * constructor tries the lock and settles m_first; the first instance then calls Serve, while a
 * later one calls RaiseRunning, which connects to the same socket path and sends one execute
 * request. The server passes its callback on to the connections it accepts, and a connection runs
 * it when topic and data both match.
 */
#include "CarryonInstance.h"

#include <wx/filename.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "CarryonTexts.h"

namespace {

const char* const kTopic = "CarryonRaise";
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
    // A null return refuses the client, so a program that speaks another topic gets no connection
    // object.
    if (topic != kTopic) return nullptr;
    return new CRaiseConnection(m_onRaise);
  }

 private:
  std::function<void()> m_onRaise;
};

}  // namespace

CCarryonInstance::CCarryonInstance(const wxString& folder) {
  const wxString dir = folder.empty() ? wxGetHomeDir() : folder;
  const wxString name = wxString(".") + CARRYON_APP_NAME;
  m_socketPath = wxFileName(dir, name + ".socket").GetFullPath();
  m_checker = std::make_unique<wxSingleInstanceChecker>();
  // A lock that cannot be made (an unwritable home) does not keep the
  // downloader from running; only a running one that is known does.
  m_first = !m_checker->Create(name + ".lock", dir) || !m_checker->IsAnotherRunning();
}

CCarryonInstance::~CCarryonInstance() { m_server.reset(); }

bool CCarryonInstance::Serve(std::function<void()> onRaise) {
  if (!m_first || m_server) return false;
  auto server = std::make_unique<CRaiseServer>(std::move(onRaise));
  if (!server->Create(m_socketPath)) return false;
  // Stored after Create has succeeded, so a failed call leaves m_server null and Serve can be
  // tried again.
  m_server = std::move(server);
  return true;
}

bool CCarryonInstance::RaiseRunning() const {
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(
      client.MakeConnection("localhost", m_socketPath, kTopic));
  if (!connection) return false;
  const bool done = connection->Execute(kRaise);
  connection->Disconnect();
  return done;
}
