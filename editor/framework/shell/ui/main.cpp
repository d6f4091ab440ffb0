// The editor program.
#include <wx/app.h>

#include "EditorApp.h"
#ifdef KP_WITH_VIEWS
#include "EditorViews.h"
#endif

int main(int argc, char** argv) {
#ifdef KP_WITH_VIEWS
  RegisterEditorViews();
#endif
  wxApp::SetInstance(new CEditorApp());
  return wxEntry(argc, argv);
}
