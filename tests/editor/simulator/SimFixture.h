// A configuration for the simulator's tests, built through the model's
// builder interface as a project load does: a system page with firm-key
// buttons and two system status fields, a home page, and a television with
// pages A, B, C, a hidden page and D. Page A's buttons carry the lists the
// tests play; the television's keys carry their own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "linkwell/BasicIrCode.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace simtest {

// One action of a list: kind and its value (delay ms, jump page id, alias
// button id, alias key code, special code).
struct Act {
  enum Kind { DELAY, JUMP, ALIAS_BUTTON_TO, ALIAS_KEY_TO, SPECIAL, IR } kind;
  int value = 0;
};

class SimModel {
 public:
  // Button ids on page A, by what their list does.
  enum : int {
    BTN_JUMP_DELAY_JUMP = 200,  // jump B, 2000 ms, jump C
    BTN_IR_ONLY = 201,
    BTN_LOOP_1 = 202,  // alias to 203, jump B
    BTN_LOOP_2 = 203,  // alias to 202, jump C
    BTN_BACK = 204,
    BTN_FORWARD = 205,
    BTN_PAGE_DOWN = 206,
    BTN_PAGE_UP = 207,
    BTN_HOME = 208,
    BTN_LONG_DELAY = 209,  // 30 s, jump B
    BTN_JUMP_B = 210,
    BTN_SCRIPT = 211,      // active script: plays nothing
    BTN_OVER_PANEL = 212,  // lies on the panel 300, jumps to C
    BTN_IN_GROUP = 213,    // member of group 400, jumps to D
    BTN_KEY_ALIAS = 214,   // alias to the television's volume-up key
    BTN_CODES_THEN_B = 215,  // code, 300 ms, code, jump B
    BTN_ALIAS_OTHER = 216,   // alias to page D's button (jump B)
    BTN_ON_D = 600,          // page D: jump B
    BTN_BACK_ON_B = 601,     // page B: Browse Backward
  };
  enum : int { PAGE_SYSTEM = 90, PAGE_HOME = 91, PAGE_A = 100, PAGE_B = 101, PAGE_C = 102,
               PAGE_HIDDEN = 103, PAGE_D = 104 };

  explicit SimModel(bool withSystemPage = true) {
    int nextList = 1, nextAction = 1000;
    auto list = [&](const std::vector<Act>& acts) {
      const int id = nextList++;
      IXmlActionList* l = m.AddActionList(id);
      for (const Act& a : acts) {
        const int aid = nextAction++;
        switch (a.kind) {
          case Act::DELAY:
            m.AddDelayAction(aid)->SetDelay(a.value);
            break;
          case Act::JUMP: {
            IXmlAliasAction* j = m.AddAliasAction(aid);
            j->SetAliasType(ALIAS_JUMP);
            j->SetDeviceId(a.value == PAGE_HOME ? 2 : 10);
            j->SetPageId(a.value);
            break;
          }
          case Act::ALIAS_BUTTON_TO: {
            IXmlAliasAction* j = m.AddAliasAction(aid);
            j->SetAliasType(ALIAS_BUTTON);
            j->SetButtonId(a.value);
            break;
          }
          case Act::ALIAS_KEY_TO: {
            IXmlAliasAction* j = m.AddAliasAction(aid);
            j->SetAliasType(ALIAS_KEY);
            j->SetDeviceId(10);
            j->SetKeyId(a.value);
            break;
          }
          case Act::SPECIAL:
            m.AddSpecialAction(aid)->SetSpecialType(SpecialName(a.value));
            break;
          case Act::IR: {
            IXmlIrCodeAction* ir = m.AddIrCodeAction(aid);
            ir->SetIrType(IRCODE_IR);
            CBasicIrCode code;
            code.FromString("5000 0000 0000 0001 0005 000c");
            ir->SetIrCode(code);
            ir->SetName("code");
            break;
          }
        }
        l->AddAction(aid);
      }
      return id;
    };

    // ---- system device: firm-key buttons, page number, activity name
    IXmlPage* sys = addPage(PAGE_SYSTEM);
    sys->SetLabel("System");
    for (int i = 0; i < 5; ++i) {
      IXmlButton* b = addButton(500 + i);
      b->SetPosition(tagPosition(10 + 120 * i, 440));
      b->SetDimension(tagDimension{100, 30});
      b->SetSystemObject(SYSTEM_OBJECT_FIRMKEY1 + i);
      b->SetFont(tagFont("Taviro", 12));
      sys->AddItem(500 + i);
    }
    IXmlStatusField* number = m.AddStatusField(510);
    number->SetPosition(tagPosition(560, 0));
    number->SetDimension(tagDimension{80, 20});
    number->SetSystemObject(SYSTEM_OBJECT_PAGENUMBER);
    sys->AddItem(510);
    IXmlStatusField* activity = m.AddStatusField(511);
    activity->SetPosition(tagPosition(0, 0));
    activity->SetDimension(tagDimension{200, 20});
    activity->SetSystemObject(SYSTEM_OBJECT_ACTIVITYNAME);
    sys->AddItem(511);
    IXmlKey* sysFirm2 = m.AddKey(50);
    sysFirm2->SetKeyKind(KEY_FIRMKEY);
    sysFirm2->SetKeyId(HK_FIRM2);
    sysFirm2->SetLabel("Sys two");
    sysFirm2->SetPunchThrough(false);
    sysFirm2->SetActionList(list({{Act::JUMP, PAGE_D}}));
    IXmlKey* sysVolume = m.AddKey(51);
    sysVolume->SetKeyKind(KEY_HARDKEY);
    sysVolume->SetKeyId(HK_VOLUMEDOWN);
    sysVolume->SetPunchThrough(false);
    sysVolume->SetActionList(list({{Act::JUMP, PAGE_C}}));
    IXmlDevice* system = addDevice(1);
    system->SetLabel("System");
    if (withSystemPage) system->SetFirstPageId(PAGE_SYSTEM);
    system->AddKey(50);
    system->AddKey(51);

    // ---- home device
    addPage(PAGE_HOME)->SetLabel("Home");
    IXmlDevice* home = addDevice(2);
    home->SetLabel("Home");
    home->SetFirstPageId(PAGE_HOME);

    // ---- television: A, B, C, hidden, D
    const int pages[] = {PAGE_A, PAGE_B, PAGE_C, PAGE_HIDDEN, PAGE_D};
    for (size_t i = 0; i < std::size(pages); ++i) {
      IXmlPage* p = addPage(pages[i]);
      p->SetLabel(std::string("Page ") + "ABCHD"[i]);
      if (i + 1 < std::size(pages)) p->SetNextPageId(pages[i + 1]);
      if (pages[i] == PAGE_HIDDEN) p->SetHidden(true);
    }
    IXmlPanel* panel = m.AddPanel(300);
    panel->SetPosition(tagPosition(300, 300));
    panel->SetDimension(tagDimension{200, 100});
    panel->SetLabel("Panel");
    page(PAGE_A)->AddItem(300);
    const std::map<int, std::vector<Act>> lists = {
        {BTN_JUMP_DELAY_JUMP, {{Act::JUMP, PAGE_B}, {Act::DELAY, 2000}, {Act::JUMP, PAGE_C}}},
        {BTN_IR_ONLY, {{Act::IR}, {Act::IR}}},
        {BTN_LOOP_1, {{Act::ALIAS_BUTTON_TO, BTN_LOOP_2}, {Act::JUMP, PAGE_B}}},
        {BTN_LOOP_2, {{Act::ALIAS_BUTTON_TO, BTN_LOOP_1}, {Act::JUMP, PAGE_C}}},
        {BTN_BACK, {{Act::SPECIAL, 2}}},
        {BTN_FORWARD, {{Act::SPECIAL, 3}}},
        {BTN_PAGE_DOWN, {{Act::SPECIAL, 5}}},
        {BTN_PAGE_UP, {{Act::SPECIAL, 4}}},
        {BTN_HOME, {{Act::SPECIAL, 1}}},
        {BTN_LONG_DELAY, {{Act::DELAY, 30000}, {Act::JUMP, PAGE_B}}},
        {BTN_JUMP_B, {{Act::JUMP, PAGE_B}}},
        {BTN_SCRIPT, {{Act::JUMP, PAGE_B}}},
        {BTN_OVER_PANEL, {{Act::JUMP, PAGE_C}}},
        {BTN_KEY_ALIAS, {{Act::ALIAS_KEY_TO, HK_VOLUMEUP}}},
        {BTN_CODES_THEN_B, {{Act::IR}, {Act::DELAY, 300}, {Act::IR}, {Act::JUMP, PAGE_B}}},
        {BTN_ALIAS_OTHER, {{Act::ALIAS_BUTTON_TO, BTN_ON_D}}},
    };
    int column = 0;
    for (const auto& [id, acts] : lists) {
      IXmlButton* b = addButton(id);
      if (id == BTN_OVER_PANEL) {
        b->SetPosition(tagPosition(320, 320));
      } else {
        b->SetPosition(tagPosition(10 + 60 * (column % 10), 40 + 60 * (column / 10)));
        ++column;
      }
      b->SetDimension(tagDimension{50, 50});
      b->SetLabel("B" + std::to_string(id));
      b->SetActionList(list(acts));
      if (id == BTN_SCRIPT) b->SetActiveTaviroScript(true);
      page(PAGE_A)->AddItem(id);
    }
    IXmlButton* member = addButton(BTN_IN_GROUP);
    member->SetPosition(tagPosition(10, 200));
    member->SetDimension(tagDimension{50, 50});
    member->SetActionList(list({{Act::JUMP, PAGE_D}}));
    IXmlGroup* group = m.AddGroup(400);
    group->AddItem(BTN_IN_GROUP);
    page(PAGE_A)->AddItem(400);
    // Page D also has a button that jumps to B (clicked after a jump).
    // Page B: a green panel over most of the screen and a Back button.
    IXmlPanel* green = m.AddPanel(301);
    green->SetPosition(tagPosition(0, 200));
    green->SetDimension(tagDimension{640, 200});
    green->SetBackgroundColor(tagColor(255, 0, 200, 0));
    page(PAGE_B)->AddItem(301);
    IXmlButton* back = addButton(BTN_BACK_ON_B);
    back->SetPosition(tagPosition(10, 40));
    back->SetDimension(tagDimension{50, 50});
    back->SetActionList(list({{Act::SPECIAL, 2}}));
    page(PAGE_B)->AddItem(BTN_BACK_ON_B);
    IXmlButton* onD = addButton(BTN_ON_D);
    onD->SetPosition(tagPosition(10, 40));
    onD->SetDimension(tagDimension{50, 50});
    onD->SetActionList(list({{Act::JUMP, PAGE_B}}));
    page(PAGE_D)->AddItem(BTN_ON_D);

    IXmlKey* volume = m.AddKey(60);
    volume->SetKeyKind(KEY_HARDKEY);
    volume->SetKeyId(HK_VOLUMEUP);
    volume->SetPunchThrough(false);
    volume->SetActionList(list({{Act::JUMP, PAGE_D}}));
    IXmlKey* firm1 = m.AddKey(61);
    firm1->SetKeyKind(KEY_FIRMKEY);
    firm1->SetKeyId(HK_FIRM1);
    firm1->SetLabel("Guide");
    firm1->SetPunchThrough(false);
    firm1->SetActionList(list({{Act::JUMP, PAGE_C}}));
    IXmlKey* firm2 = m.AddKey(62);
    firm2->SetKeyKind(KEY_FIRMKEY);
    firm2->SetKeyId(HK_FIRM2);
    // A labelled firm key never punches through: this one has no label.
    firm2->SetPunchThrough(true);
    IXmlKey* volumeDown = m.AddKey(63);
    volumeDown->SetKeyKind(KEY_HARDKEY);
    volumeDown->SetKeyId(HK_VOLUMEDOWN);
    volumeDown->SetPunchThrough(true);
    IXmlDevice* tv = addDevice(10);
    tv->SetLabel("Television");
    tv->SetFirstPageId(PAGE_A);
    for (int k : {60, 61, 62, 63}) tv->AddKey(k);

    m.SetSystemDevice(1);
    m.SetHomeDevice(2);
    m.SetFirstDeviceId(10);
    m.PostLoad();
    if (withSystemPage) {
      Page(PAGE_SYSTEM)->SetPageType(PAGETYPE_SYSTEM);
    } else if (CPageElement* made = System()->GetSystemPage()) {
      made->SetPageType(PAGETYPE_NORMAL);  // a system device left without one
    }
  }

  CPageElement* Page(int id) { return dynamic_cast<CPageElement*>(page(id)); }
  CButtonElement* Button(int id) { return dynamic_cast<CButtonElement*>(m_buttons.at(id)); }
  CDeviceElement* Television() { return dynamic_cast<CDeviceElement*>(m_devices.at(10)); }
  CDeviceElement* System() { return dynamic_cast<CDeviceElement*>(m_devices.at(1)); }
  CKeyElement* TvKey(int code) { return Television()->FindKey(code); }

  CDataManager m;

 private:
  static std::string SpecialName(int code) {
    static const char* const names[] = {"[None]", "Home", "Browse Backward", "Browse Forward",
                                        "Page Up", "Page Down"};
    return names[code];
  }
  IXmlPage* page(int id) {
    auto it = m_pages.find(id);
    return it == m_pages.end() ? nullptr : it->second;
  }

  IXmlPage* addPage(int id) { return m_pages[id] = m.AddPage(id); }
  IXmlButton* addButton(int id) { return m_buttons[id] = m.AddButton(id); }
  IXmlDevice* addDevice(int id) { return m_devices[id] = m.AddDevice(id); }

  std::map<int, IXmlPage*> m_pages;
  std::map<int, IXmlButton*> m_buttons;
  std::map<int, IXmlDevice*> m_devices;
};

}  // namespace simtest
