// For GUI tests: waits for a box that a window opens, notes what it shows
// (and whether it runs modally) and closes it with a real click on its OK
// button, as the user would (pointer and button through X input events).
// A box the click did not close is closed all the same, so a test never
// hangs on a modal one; `closedByOk` tells whether the click did it.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>

#include "GuiInput.h"
#include <vector>

struct tagModalBoxSeen {
  bool seen = false;
  bool modal = false;
  wxString title;
  std::vector<wxString> texts;  // the box's static texts, in creation order
  bool picture = false;         // a static picture with a bitmap
  bool okButton = false;
  bool closedByOk = false;  // the click on OK closed the box
};

class CModalBoxWatch : public wxTimer {
 public:
  // Boxes other than `opener` count; `during` runs while the box is open,
  // before it is closed.
  explicit CModalBoxWatch(wxWindow* opener, std::function<void()> during = {})
      : m_opener(opener), m_during(std::move(during)) {
    Start(20);
  }

  tagModalBoxSeen seen;

  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* box = dynamic_cast<wxDialog*>(w);
      if (box == nullptr || box == m_opener || !box->IsShown()) continue;
      Stop();
      seen.seen = true;
      seen.modal = box->IsModal();
      seen.title = box->GetTitle();
      wxButton* ok = nullptr;
      for (wxWindow* child : box->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) seen.texts.push_back(text->GetLabel());
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
          seen.picture = seen.picture || picture->GetBitmap().IsOk();
        if (child->GetId() == wxID_OK) ok = dynamic_cast<wxButton*>(child);
      }
      seen.okButton = ok != nullptr;
      if (m_during) m_during();
      if (ok != nullptr && ok->IsEnabled()) {
        // The box may be gone once its OK has run.
        wxWeakRef<wxDialog> alive(box);
        guiinput::ClickOn(ok);
        guiinput::PumpUntil([&alive] { return !alive || !alive->IsShown(); }, 2000);
        seen.closedByOk = !alive || !alive->IsShown();
        if (!alive) return;
      }
      if (box->IsModal())
        box->EndModal(wxID_CANCEL);
      else if (box->IsShown())
        box->Destroy();
      return;
    }
  }

 private:
  wxWindow* m_opener;
  std::function<void()> m_during;
};
