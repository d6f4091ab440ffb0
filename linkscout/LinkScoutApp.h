// The discovery program: one instance, the maker word from the command line,
// the extender list dialog as its only window.
#pragma once

#include <wx/app.h>

#include <memory>
#include <string>

class CRaiseInstance;
class CLinkScoutDlg;

class CLinkScoutApp : public wxApp {
 public:
  CLinkScoutApp();
  ~CLinkScoutApp() override;

  bool OnInit() override;
  int OnExit() override;

  const std::string& MakerWord() const { return m_makerWord; }
  // True when this start found another instance and asked it to the front.
  // Kept beyond the application object, which is gone when wxEntry returns.
  static bool WasSecondStart() { return ms_secondStart; }

 private:
  std::string m_makerWord;
  std::unique_ptr<CRaiseInstance> m_instance;
  CLinkScoutDlg* m_dialog = nullptr;
  // SIGTERM, SIGINT, SIGHUP: close as the Quit button does, so that the
  // worker stops and the lock and socket are removed.
  static void OnTerminate(int signal);

  static bool ms_secondStart;
};

// The whole argument text after the program name, words joined by one space.
std::string JoinArguments(int argc, const char* const* argv);
