// For GUI tests: drives the modal dialogs a window opens, the way a user
// would. Each dialog that shows takes the next queued action (run once the
// dialog is up, so it can click, type and close it); a dialog without an
// action is left to the test's own timers. Message boxes are answered at
// once (OK, or Yes/No as set) and their texts kept.
#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <vector>

class CModalDriver : public wxModalDialogHook {
 public:
  CModalDriver() { Register(); }
  ~CModalDriver() override { Unregister(); }

  // Runs for every dialog when the queue is empty.
  std::function<void(wxDialog*)> action;
  // Run for the next dialogs, one each, before `action`.
  std::deque<std::function<void(wxDialog*)>> queue;
  std::vector<wxString> messages;
  std::vector<long> styles;  // of the message boxes, in order
  int answer = wxID_YES;  // for Yes/No boxes
  int shown = 0;
  // A dialog its action left open (a failed check) is cancelled, so a test
  // never hangs.
  bool cancelLeftOpen = true;

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      messages.push_back(box->GetMessage());
      styles.push_back(box->GetMessageDialogStyle());
      return (box->GetMessageDialogStyle() & wxYES_NO) ? answer : wxID_OK;
    }
    ++shown;
    std::function<void(wxDialog*)> run = action;
    if (!queue.empty()) {
      run = queue.front();
      queue.pop_front();
    }
    if (run) {
      bool cancel = cancelLeftOpen;
      dialog->CallAfter([run, dialog, cancel] {
        run(dialog);
        if (cancel && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
      });
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};
