// The help book: its contents, the page for a window, and the help
// window's place kept between openings.
#include <cxxabi.h>
#include <wx/html/helpctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorApp.h"
#include "MainFrame.h"
#include "logbrook/Logbrook.h"
#include "misc/HelpTopics.h"

namespace fs = std::filesystem;

bool CMainFrame::EnsureHelpBook() {
  if (m_help) return true;
  m_help = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
  fs::path book = wxGetApp().GetFolders().programFolder / "help" / "kelvora-plus.hhp";
  if (!m_help->AddBook(wxFileName(book.string()))) {
    KP_LOG(4, "CMainFrame::OnHelpFinder", "Help book missing: " + book.string());
    delete m_help;
    m_help = nullptr;
    return false;
  }
  return true;
}

void CMainFrame::OnHelp() {
  if (!EnsureHelpBook()) return;
  m_help->DisplayContents();
  KeepHelpWindowPlace();
}

void CMainFrame::KeepHelpWindowPlace() {
  // The toolkit makes a new, small help window each time the help opens.
  wxFrame* frame = m_help ? m_help->GetFrame() : nullptr;
  if (!frame || frame == m_helpFrame) return;
  m_helpFrame = frame;
  if (m_helpRect.IsEmpty()) {
    const wxRect main = GetScreenRect();
    const wxSize size(std::max(760, main.width * 3 / 4), std::max(560, main.height * 3 / 4));
    m_helpRect = wxRect(main.x + (main.width - size.x) / 2, main.y + (main.height - size.y) / 2,
                        size.x, size.y);
  }
  frame->SetSize(m_helpRect);
  frame->Bind(wxEVT_CLOSE_WINDOW, [this, frame](wxCloseEvent& event) {
    if (!frame->IsIconized() && !frame->IsMaximized()) m_helpRect = frame->GetRect();
    event.Skip();
  });
  frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame && m_helpFrame == frame) m_helpFrame = nullptr;
    event.Skip();
  });
}

namespace {
// The class of a window as the help table names it ("CSimulatorDlg").
std::string ClassNameOf(const wxWindow& window) {
  const char* mangled = typeid(window).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}
}  // namespace

void CMainFrame::ShowHelpFor(wxWindow* focus) {
  std::vector<std::string> chain;
  for (wxWindow* w = focus; w; w = w->GetParent()) chain.push_back(ClassNameOf(*w));
  ShowHelpPage(HelpPageForChain(chain));
}

void CMainFrame::ShowHelpPage(const std::string& page) {
  if (!EnsureHelpBook()) return;
  m_help->Display(wxString::FromUTF8(page));
  KeepHelpWindowPlace();
  // A modal dialog keeps the other windows disabled; the help is read
  // beside it.
  if (wxFrame* frame = m_help->GetFrame()) {
    frame->Enable();
    frame->Raise();
  }
}
