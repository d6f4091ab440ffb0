#include "SingleInstance.h"

#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>

#include "logbrook/Logbrook.h"

namespace {

const char* kTopic = "open";

class CInstanceConnection : public wxConnection {
 public:
  explicit CInstanceConnection(CSingleInstance::Receiver receiver)
      : m_receiver(std::move(receiver)) {}
  bool OnExec(const wxString& /*topic*/, const wxString& data) override {
    if (m_receiver) m_receiver(data.utf8_string());
    return true;
  }

 private:
  CSingleInstance::Receiver m_receiver;
};

class CInstanceServer : public wxServer {
 public:
  explicit CInstanceServer(CSingleInstance::Receiver receiver) : m_receiver(std::move(receiver)) {}
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    return topic == kTopic ? new CInstanceConnection(m_receiver) : nullptr;
  }

 private:
  CSingleInstance::Receiver m_receiver;
};

}  // namespace

CSingleInstance::CSingleInstance(std::string folder) : m_folder(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
}

CSingleInstance::~CSingleInstance() {
  m_server.reset();
  std::error_code ec;
  if (m_checker && !m_checker->IsAnotherRunning()) std::filesystem::remove(GetSocketPath(), ec);
}

std::string CSingleInstance::GetSocketPath() const {
  std::string path = m_folder + "/kelvora-plus.ipc";
  // A Unix socket name holds at most 107 bytes: a deep settings folder uses
  // a name in the temporary folder derived from it instead.
  if (path.size() > 100)
    path = "/tmp/kelvora-plus-" + std::to_string(std::hash<std::string>{}(m_folder)) + ".ipc";
  return path;
}

bool CSingleInstance::IsAnotherRunning() {
  if (!m_checker) {
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (!m_checker->Create("Veltrin.Kelvora.Plus_ZMT_Instance-" + wxGetUserId(), m_folder))
      return false;
  }
  return m_checker->IsAnotherRunning();
}

bool CSingleInstance::Forward(const std::string& text) {
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(
      client.MakeConnection("localhost", wxString::FromUTF8(GetSocketPath().c_str()), kTopic));
  if (!connection) return false;
  bool ok = connection->Execute(wxString::FromUTF8(text.c_str()));
  connection->Disconnect();
  return ok;
}

bool CSingleInstance::Listen(Receiver receiver) {
  // A socket file left by an editor that crashed: this start holds the lock.
  std::error_code ec;
  std::filesystem::remove(GetSocketPath(), ec);
  m_server = std::make_unique<CInstanceServer>(std::move(receiver));
  if (!m_server->Create(wxString::FromUTF8(GetSocketPath().c_str()))) {
    KP_LOG(2, "CEditorApp::InitInstance", "Cannot listen for later starts on " + GetSocketPath());
    m_server.reset();
    return false;
  }
  return true;
}
