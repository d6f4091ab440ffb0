// Shared fixture of the command tests: a small configuration with a
// scripted prompt, a recording document sink and a whole-model text dump.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/ModelTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/Command.h"

namespace cmdtest {

// Answers the questions from a queue (Yes / OK when it runs dry) and
// counts them.
struct ScriptedPrompt : ICommandPrompt {
  bool aliasWarning = true;
  std::deque<int> answers;
  int jumpAsked = 0;
  std::vector<std::string> jumpDetails;
  int extenderAsked = 0;
  std::vector<int> messages;
  bool IsAliasWarningEnabled() override { return aliasWarning; }
  int AskJumpWarning(const std::string& details) override {
    jumpDetails.push_back(details);
    ++jumpAsked;
    return Next(ANSWER_YES);
  }
  int AskExtenderWarning(int, int, int) override {
    ++extenderAsked;
    return Next(ANSWER_OK);
  }
  void ShowMessage(int id) override { messages.push_back(id); }

 private:
  int Next(int fallback) {
    if (answers.empty()) return fallback;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
};

struct RecordingSink : ICommandSink {
  std::vector<int> hints;
  void UpdateAllViewsAndProperties(void*, int hint, CCommand*) override { hints.push_back(hint); }
};

inline void DumpItem(CItemElement* item, std::string& out) {
  out += item->Dump();
  if (item->GetElementType() == ELEMENT_GROUP) {
    auto* g = static_cast<CGroupElement*>(item);
    for (int i = 0; i < g->GetItemCount(true); ++i) DumpItem(g->GetItem(i, true), out);
  }
}

inline std::string DumpPage(CPageElement* page) {
  std::string out = page->Dump();
  for (int i = 0; i < page->GetItemCount(true); ++i) DumpItem(page->GetItem(i, true), out);
  return out;
}

inline std::string DumpDevice(CDeviceElement* d) {
  std::string out = d->Dump();
  for (int i = 0; i < d->GetPageCount(true); ++i) out += DumpPage(d->GetPage(i, true));
  return out;
}

// Every device (deleted ones included, in list order), page, item and
// extender, and the settings of the root.
inline std::string DumpModel(CDataManager& m) {
  std::string out;
  for (int i = 0; i < m.GetDeviceCountEx(true); ++i) out += DumpDevice(m.GetDeviceAt(i, true));
  out += StrFormat("Extenders\t: %d of %d\r\n", m.GetExtenderCountEx(false),
                   m.GetExtenderCountEx(true));
  for (int i = 0; i < m.GetExtenderCountEx(false); ++i) out += m.GetExtenderAt(i)->Dump();
  if (m.GetSystemDevicePtr()) out += DumpDevice(m.GetSystemDevicePtr());
  if (m.GetHomeDevicePtr()) out += DumpDevice(m.GetHomeDevicePtr());
  return out;
}

// Three normal devices (the first marked deleted) with two pages of three
// buttons each, and a holder device whose keys carry the aliases a test
// adds to make elements referenced.
class CommandFixture : public ::testing::Test {
 public:
  void SetUp() override {
    m.SetDocument(&doc);
    m.SetCommandPrompt(&prompt);
    for (int d = 0; d < 3; ++d) {
      CDeviceElement* device = m.CreateDevice(true);
      device->SetLabel("Device " + std::to_string(d));
      m.AppendDevice(device);
      devices.push_back(device);
      for (int p = 0; p < 2; ++p) {
        CPageElement* page = m.CreatePage();
        page->SetLabel("Page " + std::to_string(p));
        device->AddPage(page);
        for (int b = 0; b < 3; ++b) {
          CButtonElement* button = m.CreateButton();
          button->SetLabel("B" + std::to_string(d) + std::to_string(p) + std::to_string(b));
          button->SetPosition(tagPosition{10 * b, 20 * p});
          page->AddItem(button);
        }
      }
    }
    m.DeleteDevice(devices[0]);
    holder = m.CreateDevice(true);
    holder->SetLabel("Holder");
    m.AppendDevice(holder);
    history = std::make_unique<CCommandList>(&m, 50, &sink);
  }
  void TearDown() override { history.reset(); }

  CPageElement* Page(int d, int p) { return devices[d]->GetPage(p, true); }
  CButtonElement* Button(int d, int p, int b) {
    return static_cast<CButtonElement*>(Page(d, p)->GetItem(b, true));
  }
  // A jump or alias on the holder's keys makes the element referenced.
  CAliasAction* Refer(CDataElement* target) {
    CAliasAction* a = m.CreateAliasAction();
    switch (target->GetElementType()) {
      case ELEMENT_PAGE:
        a->SetAliasType(ALIAS_JUMP);
        a->SetPage(static_cast<CPageElement*>(target));
        break;
      case ELEMENT_BUTTON:
        a->SetAliasType(ALIAS_BUTTON);
        a->SetButton(static_cast<CButtonElement*>(target));
        break;
      default:
        a->SetAliasType(ALIAS_DEVICE);
        a->SetDevice(static_cast<CDeviceElement*>(target));
        break;
    }
    holder->GetKey(aliasKey++)->GetActionList()->AddAction(a);
    return a;
  }
  // The submit protocol of every editing site.
  // Takes the command over; the history keeps it or hands it back to go.
  bool Submit(CCommand* command, bool record = true) {
    return static_cast<bool>(history->ExecuteCommand(std::unique_ptr<CCommand>(command), record));
  }
  std::string Dump() { return DumpModel(m); }

  modeltest::FakeDocument doc;
  ScriptedPrompt prompt;
  RecordingSink sink;
  CDataManager m;
  std::vector<CDeviceElement*> devices;
  CDeviceElement* holder = nullptr;
  int aliasKey = 0;
  std::unique_ptr<CCommandList> history;
};

}  // namespace cmdtest
