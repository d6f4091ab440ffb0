// Stands for another program on the same display: a window of its own whose
// drag offers the editor's private format, as another running editor's drag
// would. What the drag carries:
//   token  the token of a drag of this process (names nothing elsewhere)
//   junk   other bytes
//   empty  no bytes at all
// Usage: dnd_foreign_drag token|junk|empty X Y. Prints "ready" once its
// window is shown and "done" when its drag has ended; ends by itself after
// half a minute.
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/dnd/EditorDragDrop.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s token|junk|empty X Y\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const wxPoint at(std::atoi(argv[2]), std::atoi(argv[3]));
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;

  auto* frame = new wxFrame(nullptr, wxID_ANY, "foreign drag", at, wxSize(120, 120));
  auto* panel = new wxPanel(frame);
  bool dragging = false;
  panel->Bind(wxEVT_MOTION, [&](wxMouseEvent& event) {
    if (!event.LeftIsDown() || dragging) return;
    dragging = true;
    COleDragObject payload;
    payload.m_operation = 13;
    const CDragPayloadRegistry::Token token = CDragPayloadRegistry::Instance().Begin(&payload);
    wxCustomDataObject data(GetEditorDragFormat());
    const char junk[] = "not a token";
    if (kind == "token")
      data.SetData(token.size(), token.data());
    else if (kind == "junk")
      data.SetData(sizeof junk, junk);
    wxDropSource source(data, panel);
    source.DoDragDrop(wxDrag_AllowMove);
    CDragPayloadRegistry::Instance().End(token);
    std::printf("done\n");
    std::fflush(stdout);
    frame->Close(true);
  });
  wxTimer limit;
  limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { frame->Close(true); });
  limit.StartOnce(30000);
  frame->Show();
  wxTheApp->CallAfter([] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  wxTheApp->OnRun();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
