#include "LinkScoutApp.h"

#include <wx/socket.h>

#include <csignal>

#include "LinkScoutDlg.h"
#include "oneinstance/OneInstance.h"
#include "ssdp/SsdpProtocol.h"

std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

bool CLinkScoutApp::ms_secondStart = false;

CLinkScoutApp::CLinkScoutApp() = default;
CLinkScoutApp::~CLinkScoutApp() = default;

bool CLinkScoutApp::OnInit() {
  SetAppName("LinkScout");
  SetAppDisplayName("LinkScout");
  wxSocketBase::Initialize();

  // The command line is the maker word alone, so wx's own option parsing
  // is not used.
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].ToStdString());
  std::vector<const char*> raw;
  for (const auto& a : args) raw.push_back(a.c_str());
  m_makerWord = linkscout::ChooseMakerWord(JoinArguments(static_cast<int>(raw.size()), raw.data()));

  // One LinkScout per user, its lock and socket in the home folder: a later
  // start asks the running one to come to the front and ends.
  m_instance = std::make_unique<CRaiseInstance>(wxString(), ".LinkScout", "LinkScout");
  if (!m_instance->IsFirst()) {
    ms_secondStart = true;
    m_instance->RaiseRunning();
    return false;
  }

  m_dialog = new CLinkScoutDlg(nullptr, m_makerWord);
  SetTopWindow(m_dialog);
  m_instance->Serve([this] {
    if (m_dialog != nullptr) m_dialog->BringToFront();
  });
  m_dialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == m_dialog) m_dialog = nullptr;
    e.Skip();
  });
  m_dialog->Show();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) SetSignalHandler(sig, &CLinkScoutApp::OnTerminate);
  return true;
}

void CLinkScoutApp::OnTerminate(int) {
  // Called from the event loop, not in signal context.
  auto* app = dynamic_cast<CLinkScoutApp*>(wxApp::GetInstance());
  if (app != nullptr && app->m_dialog != nullptr) app->m_dialog->Quit();
}

int CLinkScoutApp::OnExit() {
  m_instance.reset();
  return wxApp::OnExit();
}
