// The floor of the start-up benchmark: a wx program that shows one frame of
// the editor's size and does nothing else.
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class CFloorApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Start-up floor", wxDefaultPosition,
                              wxSize(1024, 720));
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(CFloorApp);
