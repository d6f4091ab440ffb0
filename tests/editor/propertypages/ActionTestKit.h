// A scripted host for the action-list editor: dialogs accept with fixed
// values (or cancel) and count their runs; messages are recorded.
#pragma once

#include <string>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/IrAction.h"
#include "propertypages/core/ActionListEditor.h"

namespace proptest {

// Dialogs that accept with fixed values and count their runs.
class ScriptedHost : public IActionEditorHost {
 public:
  // A cancelled dialog counts too, since the count goes up before accept is looked at. Null tells
  // the editor that the user cancelled. A command without a case of its own gets a sound action,
  // the same as ID_ACTION_INSERT_SOUND.
  CActionProperty* RunInsertDialog(int command, const tagActionContext& c) override {
    ++dialogs;
    if (!accept) return nullptr;
    CDataManager* m = c.manager;
    switch (command) {
      case ID_ACTION_INSERT_IRCODE: return m->CreateIrAction();
      case ID_ACTION_INSERT_DELAY: {
        CDelayAction* d = m->CreateDelayAction();
        // Differs from the 0 of a fresh delay action, so a test can tell that the dialog's value
        // came through.
        d->SetDelay(1250);
        return d;
      }
      case ID_ACTION_INSERT_SOUND: return m->CreateSoundAction();
      case ID_ACTION_INSERT_RELAY: return m->CreateRelayAction();
      case ID_ACTION_INSERT_SPECIAL: {
        CSpecialAction* s = m->CreateSpecialAction();
        s->SetSpecialTypeCode(1);
        return s;
      }
      case ID_ACTION_INSERT_POWERSENSE: return m->CreatePowerSenseAction();
      default: return m->CreateSoundAction();
    }
  }
  // Changes nothing in the action: accepting reports success and leaves its values as they were.
  bool RunEditDialog(CActionProperty*, const tagActionContext&) override {
    ++dialogs;
    return accept;
  }
  // Neither raises dialogs nor looks at accept. The digits are kept for the test to read, and a
  // macroCount of 0 gives an empty result.
  std::vector<CActionProperty*> RunChannelMacro(const tagActionContext& c,
                                                const std::string& d) override {
    digits = d;
    std::vector<CActionProperty*> out;
    for (int i = 0; i < macroCount; ++i) out.push_back(c.manager->CreateIrAction());
    return out;
  }
  bool IsShiftDown() const override { return shift; }
  bool HasMyDatabaseDevices() const override { return myDatabase; }
  void ShowActionMessage(const std::string& text) override { messages.push_back(text); }
  // Shares accept with the dialogs, so a test that cancels dialogs also answers no here.
  bool AskActionQuestion(const std::string&) override { return accept; }

  bool accept = true;
  bool shift = true;
  bool myDatabase = true;
  int macroCount = 0;
  int dialogs = 0;
  std::string digits;
  std::vector<std::string> messages;
};

}  // namespace proptest
