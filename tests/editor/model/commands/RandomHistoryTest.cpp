// The history over random sequences of edits: each sequence runs commands of
// every family on a configuration with jump, alias, relay and RS-232
// actions across pages and devices (and, without record as the actions
// page does, new jumps and aliases on what the sequence made), then undoes
// everything and compares the configuration as the writer saves it with
// the start, then redoes everything and compares it with the end.
//
// Seeded: a failure names the seed of its sequence, the steps it ran and the
// first step whose undo or redo left the configuration other than it was.
// KP_HISTORY_SEED=<n> runs that sequence alone; KP_HISTORY_SEQUENCES=<m>
// runs m sequences from the first seed, or from <n> (a longer search than
// the usual run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/ModelTestUtil.h"
#include "markweave/Markweave.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/XmlParser.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"
#include "model/undoredo/SettingsCommands.h"

namespace randomhistory {

namespace fs = std::filesystem;

// Goes on after every question, as a user who answers Yes and OK.
struct GoOnPrompt : ICommandPrompt {
  // With the warning on, a command that asks about jumps or aliases gets the Yes below, so no
  // sequence waits for a person.
  bool IsAliasWarningEnabled() override { return true; }
  int AskJumpWarning(const std::string&) override { return ANSWER_YES; }
  int AskExtenderWarning(int, int, int) override { return ANSWER_OK; }
  void ShowMessage(int) override {}
};

// ---------------------------------------------------------------- the configuration

class World {
 public:
  // Building the configuration and running the steps draw from this one generator, in order. A
  // draw added or removed anywhere changes what a seed does from there on. The standard library
  // decides how the distributions and the shuffle use the numbers, so a seed repeats its sequence
  // with the same library, not necessarily with another.
  explicit World(unsigned seed) : rng(seed) {
    m.SetDocument(&doc);
    m.SetCommandPrompt(&prompt);
    // The system and home devices, as a read configuration has them.
    m.PostLoad();
    clipboard.Attach(&m);
    Build();
    // Made after Build, so the configuration that Build sets up is no part of the history and
    // undoing everything stops there. A sequence submits at most 39 commands, fewer than the 50
    // passed here.
    history = std::make_unique<CCommandList>(&m, 50);
  }
  // The history goes first, while the configuration its commands work on is alive and the
  // clipboard is still attached.
  ~World() {
    history.reset();
    clipboard.Detach(&m);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- choosing ----
  int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // Below(100) gives 0 to 99, so Chance(25) holds for the 25 values 0 to 24. The percentage does
  // not change how much is drawn from the generator.
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  T Pick(const std::vector<T>& from) {
    // An empty list gives T{}, a null pointer for the element lists, and draws nothing. The
    // families rely on this: they pick first and test for null afterwards.
    return from.empty() ? T{}
                        : from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
  }
  // Seven words with a number from 0 to 99. One of them holds a byte outside ASCII, so labels with
  // such a byte go through the writer too. That literal must end right after the escape, because a
  // hex escape takes in every hex digit that follows it.
  std::string Word() {
    static const char* words[] = {"Volume", "Play", "Menu", "Caf\xE9", "Guide", "Up", "Down"};
    return std::string(words[Below(7)]) + std::to_string(Below(100));
  }
  // The braces fix the order: the first number is drawn before the second, which plain function
  // arguments would not promise.
  tagPosition Position() { return {Below(600), Below(440)}; }

  // ---- what the user sees now ----
  std::vector<CDeviceElement*> Devices(bool normalOnly = true) {
    std::vector<CDeviceElement*> out;
    // The count and the lookup take the same false, so index i means the same device in both.
    // Build passes true where it has to reach the device marked deleted.
    for (int i = 0; i < m.GetDeviceCountEx(false); ++i) {
      CDeviceElement* d = m.GetDeviceAt(i, false);
      if (!normalOnly || d->GetDeviceType() == DEVICETYPE_NORMAL) out.push_back(d);
    }
    return out;
  }
  std::vector<CPageElement*> Pages(CDeviceElement* d) {
    std::vector<CPageElement*> out;
    // A null device gives an empty list, so a caller may pass on what Pick gave without testing
    // it.
    for (int i = 0; d && i < d->GetPageCount(false); ++i) out.push_back(d->GetPage(i, false));
    return out;
  }
  // Pages of every device the user sees, the system and home pages too.
  std::vector<CPageElement*> AllPages() {
    // Serves as the targets of jumps and aliases and as the places a button may move to. Pages to
    // be edited come from EditPages instead.
    std::vector<CPageElement*> out;
    std::vector<CDeviceElement*> devices = Devices(false);
    devices.push_back(m.GetSystemDevicePtr());
    devices.push_back(m.GetHomeDevicePtr());
    for (CDeviceElement* d : devices)
      for (CPageElement* p : Pages(d)) out.push_back(p);
    return out;
  }
  // Pages of normal devices, where the sequence edits.
  std::vector<CPageElement*> EditPages() {
    std::vector<CPageElement*> out;
    for (CDeviceElement* d : Devices())
      for (CPageElement* p : Pages(d)) out.push_back(p);
    return out;
  }
  std::vector<CItemElement*> Items(CPageElement* p, int type = -1) {
    std::vector<CItemElement*> out;
    // Lists what lies directly on the page; members of a group are reached through the group. A
    // null page gives an empty list, which Panels and Groups rely on when no page is left. A type
    // below zero takes every item.
    for (int i = 0; p && i < p->GetItemCount(false); ++i) {
      CItemElement* item = p->GetItem(i, false);
      if (type < 0 || item->GetElementType() == type) out.push_back(item);
    }
    return out;
  }
  // Buttons anywhere on the page, members of groups at any depth too.
  void ButtonsIn(CItemElement* item, std::vector<CButtonElement*>& out) {
    // A deleted item ends the descent, so the buttons inside a deleted group are left out even
    // when they are not marked themselves. The loop below can therefore ask for all members with
    // true: the deleted ones are turned away here.
    if (item->IsDeleted()) return;
    if (item->GetElementType() == ELEMENT_BUTTON) out.push_back(static_cast<CButtonElement*>(item));
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* g = static_cast<CGroupElement*>(item);
      for (int i = 0; i < g->GetItemCount(true); ++i) ButtonsIn(g->GetItem(i, true), out);
    }
  }
  std::vector<CButtonElement*> Buttons(const std::vector<CPageElement*>& pages) {
    std::vector<CButtonElement*> out;
    for (CPageElement* p : pages)
      for (CItemElement* item : Items(p)) ButtonsIn(item, out);
    return out;
  }
  std::vector<CKeyElement*> Keys(const std::vector<CDeviceElement*>& devices) {
    std::vector<CKeyElement*> out;
    // The key count has no choice about deleted keys, so they are sorted out here.
    for (CDeviceElement* d : devices)
      for (int i = 0; i < d->GetKeyCount(); ++i)
        if (!d->GetKey(i)->IsDeleted()) out.push_back(d->GetKey(i));
    return out;
  }
  std::vector<CExtenderElement*> Extenders() {
    std::vector<CExtenderElement*> out;
    for (int i = 0; i < m.GetExtenderCountEx(false); ++i) out.push_back(m.GetExtenderAt(i));
    return out;
  }
  // Made by the sequence, by any step.
  bool Made(const CDataElement* e) const {
    // Compares addresses and does not look into the elements, so an entry may stay in the list
    // whatever later steps do with its element.
    return std::find(made.begin(), made.end(), e) != made.end();
  }
  // Made by the last recorded step: what an edit without record may change.
  // (Such an edit stays when the steps before it are undone and redone; on
  // what the last step made, no other step comes between the edit and the
  // element's making, so redoing gives back exactly what there was.)
  bool MadeLast(const CDataElement* e) const {
    return std::find(madeLast.begin(), madeLast.end(), e) != madeLast.end();
  }
  // A new element and everything in it count as the sequence's own.
  void NoteMade(CDataElement* e) {
    // Call this before Submit: making gathers what belongs to the command about to be submitted,
    // and Submit turns it into madeLast when that command succeeds. An element noted after Submit
    // would count for the next command instead.
    made.push_back(e);
    making.push_back(e);
    switch (e->GetElementType()) {
      case ELEMENT_DEVICE: {
        auto* d = static_cast<CDeviceElement*>(e);
        for (int i = 0; i < d->GetKeyCount(); ++i) {
          made.push_back(d->GetKey(i));
          making.push_back(d->GetKey(i));
        }
        // Goes down through pages to items and through groups to their members. With true it also
        // notes parts that are marked deleted.
        for (int i = 0; i < d->GetPageCount(true); ++i) NoteMade(d->GetPage(i, true));
        break;
      }
      case ELEMENT_PAGE: {
        auto* p = static_cast<CPageElement*>(e);
        for (int i = 0; i < p->GetItemCount(true); ++i) NoteMade(p->GetItem(i, true));
        break;
      }
      case ELEMENT_GROUP: {
        auto* g = static_cast<CGroupElement*>(e);
        for (int i = 0; i < g->GetItemCount(true); ++i) NoteMade(g->GetItem(i, true));
        break;
      }
      default:
        break;
    }
  }

  // Of the elements, those the sequence made, when it made any and the
  // chance says so: a user often points a new button at a new page.
  template <class T>
  std::vector<T*> PreferMade(std::vector<T*> all) {
    // With no element of its own the sequence gets the full list and no chance is drawn. Otherwise
    // half the calls get the short list; the other half get the full one, which still contains the
    // made elements.
    std::vector<T*> own;
    for (T* e : all)
      if (Made(e)) own.push_back(e);
    return !own.empty() && Chance(50) ? own : all;
  }

  // ---- new actions, as the action dialogs make them ----
  CActionProperty* NewReferringAction() {
    // Two of the six values give a jump and one each a button alias, a key alias, a relay action
    // and an RS-232 action. Where the element to refer to is missing, the case breaks out to the
    // delay at the end, so the caller gets an action in every case and needs no test for null.
    switch (Below(6)) {
      case 0:
      case 1: {
        CPageElement* page = Pick(PreferMade(AllPages()));
        if (!page) break;
        CAliasAction* a = m.CreateAliasAction();
        a->SetAliasType(ALIAS_JUMP);
        a->SetPage(page);
        return a;
      }
      case 2: {
        CButtonElement* b = Pick(PreferMade(Buttons(AllPages())));
        if (!b) break;
        CAliasAction* a = m.CreateAliasAction();
        a->SetAliasType(ALIAS_BUTTON);
        a->SetButton(b);
        return a;
      }
      case 3: {
        CKeyElement* k = Pick(Keys(Devices(false)));
        if (!k) break;
        CAliasAction* a = m.CreateAliasAction();
        a->SetAliasType(ALIAS_KEY);
        a->SetKey(k);
        return a;
      }
      case 4: {
        CExtenderElement* e = Pick(Extenders());
        // Relay actions are made for advanced extenders alone. Of the two that Build makes, the
        // first is advanced and the second basic, so picking the second gives a delay instead.
        if (!e || e->GetExtenderType() != EXTENDER_ADVANCED) break;
        CRelayAction* r = m.CreateRelayAction();
        r->SetExtender(e);
        r->SetPort({EXTENDERPORT_RELAY, 1 + Below(4)});
        r->SetRelayState(tagRelayState{Below(3)});
        return r;
      }
      default: {
        // Takes any extender, basic or advanced, and passes on the null that Pick gives when the
        // sequence has deleted them all. The action is made in each of these cases.
        CExtenderElement* e = Pick(Extenders());
        CRs232Action* s = m.CreateRs232Action();
        s->SetName("Serial " + Word());
        s->SetCommand("PWR");
        s->SetExtender(e);
        s->SetPort({EXTENDERPORT_RS232, 1 + Below(4)});
        return s;
      }
    }
    // Reached from each case that found nothing to refer to. The delay runs from 100 to 2000 in
    // steps of 100.
    CDelayAction* d = m.CreateDelayAction();
    d->SetDelay(100 * (1 + Below(20)));
    return d;
  }
  // The referring actions plus a delay, in a random order.
  void FillList(CActionListProperty* list, int count) {
    for (int i = 0; i < count; ++i) list->AddAction(NewReferringAction());
    CDelayAction* d = m.CreateDelayAction();
    d->SetDelay(250);
    // The list ends up with one action more than count. The place is drawn from one more value
    // than there are actions so that the end is possible too: with three actions it is 0 to 3, and
    // 3 appends.
    list->InsertAction(Below(list->GetActionCount() + 1), d);
  }

  // ---- the fixture ----
  CImageSource* Picture() { return Pick(pictureSources); }
  tagTransparency Transparency() {
    tagTransparency t;
    // Build registers a use of each picture for exactly these two kinds. A further kind here has
    // to be added there as well, or a save would add a use that undo does not take back.
    t.kind = Chance(50) ? TRANSPARENCY_NONE : TRANSPARENCY_BITMAP;
    return t;
  }
  CButtonElement* NewButton() {
    // The button is on no page yet. The caller puts it on one with AddItem or through an insert
    // command.
    CButtonElement* b = m.CreateButton();
    b->SetLabel(Word());
    b->SetPosition(Position());
    b->SetDimension({40 + Below(40), 20 + Below(40)});
    return b;
  }
  CPanelElement* NewPanel() {
    CPanelElement* p = m.CreatePanel();
    p->SetLabel(Word());
    p->SetPosition(Position());
    p->SetDimension({60, 30});
    return p;
  }
  CStatusFieldElement* NewStatusField() {
    CStatusFieldElement* s = m.CreateStatusField();
    s->SetStatusFieldType(1 + Below(3));
    s->SetPosition(Position());
    s->SetDimension({50, 20});
    return s;
  }
  CPageElement* NewPage() {
    CPageElement* p = m.CreatePage();
    p->SetLabel(Word());
    // Build groups the first two buttons of a page and then adds the third to the group, by index
    // and without a test. Fewer than three here would make it read past the end of its list.
    for (int i = 0; i < 3; ++i) p->AddItem(NewButton());
    p->AddItem(NewPanel());
    p->AddItem(NewStatusField());
    return p;
  }
  CDeviceElement* NewDevice(int type = DEVICETYPE_NORMAL) {
    // The device belongs to no configuration until the caller appends it or submits an insert
    // command. It gets no pages here; callers add them where they want some.
    CDeviceElement* d = m.CreateDevice(true);
    if (type != DEVICETYPE_NORMAL) d->SetDeviceType(type);
    d->SetLabel(Word());
    return d;
  }

  // The order matters: extenders come before the devices that use them, pages before groups, and
  // all of them before the actions, which can refer only to what is there.
  void Build() {
    // Pictures the commands take (the configuration copies them) and every
    // use of them the edits can make, so that a save adds none (a save
    // lists every use, and undo does not take back what a save added).
    for (int i = 0; i < 3; ++i) {
      auto source = std::make_unique<CImageSource>();
      // The arguments are 30 and 20, 40 and 25, 50 and 30, so the three pictures differ from one
      // another.
      EXPECT_TRUE(source->LoadFromBytes(modeltest::MakePngHeader(30 + 10 * i, 20 + 5 * i)));
      CImageSource* own = m.AddImageSourceCopy(source.get());
      for (int kind :
           {static_cast<int>(TRANSPARENCY_NONE), static_cast<int>(TRANSPARENCY_BITMAP)}) {
        tagTransparency t;
        t.kind = kind;
        m.AddImageUse(own, t);
      }
      // Steps get the sources from outside, not the configuration's own copies. The plain pointer
      // is taken before the move empties source; it stays good because the move hands over
      // ownership and leaves the picture where it is.
      pictureSources.push_back(source.get());
      pictures.push_back(std::move(source));
    }
    for (int i = 0; i < 2; ++i) {
      CExtenderElement* e = m.CreateExtender(true);
      // Gives 0x10 and 0x11. The extenders made later by the sequence start at 0x20, so they do
      // not share an identifier with these two.
      e->SetIdentifier(0x10 + i);
      e->SetName(i == 0 ? "Rack" : "Den");
      e->SetExtenderType(i == 0 ? EXTENDER_ADVANCED : EXTENDER_BASIC);
      m.AppendExtender(e);
    }
    for (int i = 0; i < 4; ++i) {
      CDeviceElement* d = NewDevice();
      m.AppendDevice(d);
      // The limit is drawn again at each test. Pages 0 and 1 pass whatever is drawn, page 2 passes
      // when Below(2) gives 1, and page 3 fails because 3 is not below 3. Each device thus has two
      // or three pages.
      for (int p = 0; p < 2 + Below(2); ++p) d->AddPage(NewPage());
      // The first device gets the advanced extender and the second the basic one; the other two
      // start without.
      if (i < 2) d->SetExtender(Extenders()[static_cast<std::size_t>(i)]);
    }
    // A device marked deleted: what it refers to still counts.
    m.GetDeviceAt(3, true)->SetDeleted(true, false);
    // These devices get no pages. They take part through their network or scene settings and
    // through their keys, which the families reach with Devices(false).
    for (int type : {static_cast<int>(DEVICETYPE_ESCIENT), static_cast<int>(DEVICETYPE_LUTRON),
                     static_cast<int>(DEVICETYPE_IMERGE)}) {
      CDeviceElement* d = NewDevice(type);
      m.AppendDevice(d);
    }
    // Groups, one of them nested, with images on some buttons and panels.
    for (CPageElement* p : EditPages()) {
      // Taken before any grouping, so the indexes below name the three buttons NewPage made.
      // EditPages leaves out the device marked deleted, so its page stays without groups.
      std::vector<CItemElement*> buttons = Items(p, ELEMENT_BUTTON);
      if (Chance(60)) {
        CGroupElement* g = p->GroupItems({buttons[0], buttons[1]});
        // Puts the new group and the third button into an outer group. Over both chances, about
        // three pages in ten get such a nested group.
        if (g && Chance(50)) p->GroupItems({g, buttons[2]});
      }
      for (CItemElement* b : Items(p, ELEMENT_BUTTON))
        if (Chance(40)) static_cast<CButtonElement*>(b)->SetImage(Picture());
      for (CItemElement* panel : Items(p, ELEMENT_PANEL))
        if (Chance(40)) static_cast<CPanelElement*>(panel)->SetImage(Picture());
    }
    // Jumps, aliases, relay and RS-232 actions across pages and devices,
    // on buttons and on keys.
    for (CButtonElement* b : Buttons(EditPages()))
      if (Chance(60)) FillList(b->GetActionList(), 1 + Below(3));
    // By now all devices, pages, buttons and keys are there, so an action may point at any of
    // them, also on another device. A key chosen here gets two or three actions: one or two from
    // the count, plus the delay FillList adds.
    for (CKeyElement* k : Keys(Devices()))
      if (Chance(20)) FillList(k->GetActionList(), 1 + Below(2));
    // EditPages does not reach this page, hence the lookup with true.
    CPageElement* deleted = m.GetDeviceAt(3, true)->GetPage(0, true);
    for (int i = 0; i < deleted->GetItemCount(true); ++i)
      ButtonsIn(deleted->GetItem(i, true), deletedButtons);
    // No chance here: each of these buttons gets two actions and a delay, so every sequence starts
    // with references held by a deleted device.
    for (CButtonElement* b : deletedButtons) FillList(b->GetActionList(), 2);
    m.SetName("Random history");
  }

  // ---- submitting ----
  bool Submit(CCommand* command, bool record = true) {
    // Written before the command runs, while it is still at hand, so a refused command appears in
    // the trace too. The numbers in the step list can therefore be higher than the history's own
    // step numbers.
    trace.push_back(family + ": " + command->GetDescription() + " (hint " +
                    std::to_string(command->GetHint()) + (record ? ")" : ", not recorded)"));
    // The unique_ptr takes over the command, which is why the families can pass a plain new. They
    // must not use the command afterwards.
    const bool done = history->ExecuteCommand(std::unique_ptr<CCommand>(command), record).executed;
    if (record) {
      // Replaced even when the step made nothing: after inserting a button and then changing a
      // label, madeLast is empty and Actions has nothing to work on. A refused step leaves
      // madeLast as it was, but what had been noted for it is dropped below.
      if (done) madeLast = making;
      making.clear();
    }
    return done;
  }

  // ---- the configuration as the writer saves it ----
  std::string Saved() {
    // One folder for the run: each save writes the same files over again.
    static const fs::path folder = [] {
      // Runs once for the process, so files left by an earlier run are gone before the first save.
      fs::path f = modeltest::TestHome() / "random_history";
      fs::remove_all(f);
      fs::create_directories(f);
      return f;
    }();
    std::unique_ptr<CXmlParser> parser = CXmlParserFactory().CreateXmlParser(4, 1);
    // A usual run saves four times in each of its 300 sequences, 1200 times in all. The text is
    // read back at once by the same process, so the test does not need it to reach the disk
    // itself.
    parser->SetFlushToDisk(false);
    m.PrepareSave();
    // The error stands in for the saved text, so a comparison with a good save shows it in the
    // report.
    if (!m.WritePrepared(folder.string(), "PanelCraft.xml", parser.get(), nullptr))
      return "not written: " + m.GetLastFileError();
    // Binary mode gives the bytes as they were written, with no change to line ends, so the
    // comparison sees the writer's exact output.
    std::ifstream in(folder / "PanelCraft.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are destroyed in reverse order. The document and the prompt stand before the
  // configuration because it was given their addresses and must go before them.
  modeltest::FakeDocument doc;
  GoOnPrompt prompt;
  CDataManager m;
  CClipboard clipboard;
  std::unique_ptr<CCommandList> history;
  std::mt19937 rng;
  std::vector<CDataElement*> made;
  std::vector<CDataElement*> madeLast;
  // What has been noted since the last recorded command; empty again after each recorded Submit.
  std::vector<CDataElement*> making;
  // Owns the pictures; pictureSources holds plain pointers to the same objects so that Pick can
  // choose among them.
  std::vector<std::unique_ptr<CImageSource>> pictures;
  std::vector<CImageSource*> pictureSources;
  std::vector<CButtonElement*> deletedButtons;
  std::vector<std::string> trace;
  // Set by RunSequence before each step and put in front of each line of the trace.
  std::string family;
};

// ---------------------------------------------------------------- the families

// Each family submits one command of its kind, on what the user sees now,
// as the views, the properties window and the dialogs build them; false
// when there is nothing to submit it on.
using Family = bool (*)(World&);

bool Items(World& w) {
  CPageElement* page = w.Pick(w.EditPages());
  if (!page) return false;
  std::vector<CItemElement*> panels = w.Items(page, ELEMENT_PANEL);
  std::vector<CItemElement*> fields = w.Items(page, ELEMENT_STATUSFIELD);
  // The default takes the two values left over, 6 and 7, so a reorder comes up twice as often as
  // any other case here.
  switch (w.Below(8)) {
    case 0: {
      CPanelElement* p = w.NewPanel();
      // Noted before Submit, which hands the panel to the command and closes the list of what this
      // step made.
      w.NoteMade(p);
      return w.Submit(new CPanelInsertCommand(p, page));
    }
    case 1: {
      CStatusFieldElement* s = w.NewStatusField();
      w.NoteMade(s);
      return w.Submit(new CStatusFieldInsertCommand(s, page));
    }
    case 2:
      if (panels.empty()) return false;
      return w.Chance(50) ? w.Submit(new CPanelCutCommand(w.Pick(panels), page))
                          : w.Submit(new CPanelDeleteCommand(w.Pick(panels), page));
    case 3:
      if (fields.empty()) return false;
      return w.Chance(50) ? w.Submit(new CStatusFieldCutCommand(w.Pick(fields), page))
                          : w.Submit(new CStatusFieldDeleteCommand(w.Pick(fields), page));
    case 4: {
      CPageElement* target = w.Pick(w.EditPages());
      // A move needs two different pages. When the same page is drawn twice, the step is given up
      // and does not count as submitted.
      if (panels.empty() || target == page) return false;
      return w.Submit(new CPanelMoveCommand(w.Pick(panels), page, target, w.Position()));
    }
    case 5:
      if (fields.empty()) return false;
      return w.Submit(new CStatusFieldPositionCommand(
          static_cast<CStatusFieldElement*>(w.Pick(fields)), page, w.Position()));
    default: {
      CItemElement* item = w.Pick(w.Items(page));
      if (!item) return false;
      return w.Submit(new CItemReorderCommand(item, page, w.Below(4)));
    }
  }
}

bool Buttons(World& w) {
  CPageElement* page = w.Pick(w.EditPages());
  if (!page) return false;
  // Cutting, deleting and moving take the buttons directly on the page. The changes of look and
  // text below take those inside groups as well.
  std::vector<CItemElement*> top = w.Items(page, ELEMENT_BUTTON);
  std::vector<CButtonElement*> all = w.Buttons({page});
  CButtonElement* b = w.Pick(all);
  switch (w.Below(12)) {
    case 0: {
      CButtonElement* fresh = w.NewButton();
      w.NoteMade(fresh);
      return w.Submit(new CButtonInsertCommand(fresh, page));
    }
    case 1:
      if (top.empty()) return false;
      return w.Submit(new CButtonCutCommand(w.Pick(top), page));
    case 2:
      if (top.empty()) return false;
      return w.Submit(new CButtonDeleteCommand(w.Pick(top), page));
    case 3: {
      // Buttons may also go to the system and home pages, unlike panels and groups, whose targets
      // come from EditPages.
      CPageElement* target = w.Pick(w.AllPages());
      if (top.empty() || target == page) return false;
      return w.Submit(new CButtonMoveCommand(w.Pick(top), page, target, w.Position()));
    }
    case 4:
      if (!b) return false;
      // One time in five the command gets no picture at all, so images are taken off as well as
      // put on.
      return w.Submit(new CButtonImageCommand(b, nullptr, w.Chance(80) ? w.Picture() : nullptr,
                                              w.Chance(30), false));
    case 5: {
      // The source may be on another page or device, or inside a group.
      CButtonElement* source = w.Pick(w.Buttons(w.EditPages()));
      if (!b || !source || source == b) return false;
      return w.Submit(new CButtonAppearanceCopyCommand(source, b, nullptr));
    }
    case 6:
      if (!b) return false;
      return w.Submit(new CButtonLabelCommand(b, nullptr, w.Word()));
    case 7:
      if (!b) return false;
      return w.Chance(50) ? w.Submit(new CButtonPositionCommand(b, nullptr, w.Position()))
                          : w.Submit(new CButtonSizeCommand(
                                b, nullptr, tagDimension{20 + w.Below(90), 20 + w.Below(90)}));
    case 8:
      if (!b) return false;
      return w.Submit(new CButtonTextColorCommand(
          b, nullptr, tagColor(255, w.Below(256), w.Below(256), w.Below(256)), w.Chance(50),
          w.Chance(50)));
    case 9:
      if (!b) return false;
      return w.Chance(50) ? w.Submit(new CButtonTextFontCommand(b, nullptr,
                                                                tagFont{"Taviro", 8 + w.Below(12)}))
                          : w.Submit(new CButtonTextAlignmentCommand(
                                b, nullptr, tagTextAlignment{w.Below(3), w.Below(3)}));
    case 10:
      if (!b) return false;
      return w.Submit(new CButtonTransparencyCommand(b, nullptr, w.Transparency()));
    default:
      if (!b) return false;
      return w.Submit(
          new CButtonTaviroScriptCommand(b, nullptr, w.Chance(50), "go " + w.Word(), w.Word()));
  }
}

bool Pages(World& w) {
  CDeviceElement* device = w.Pick(w.Devices());
  if (!device) return false;
  std::vector<CPageElement*> pages = w.Pages(device);
  CPageElement* page = w.Pick(pages);
  switch (w.Below(8)) {
    case 0: {
      CPageElement* fresh = w.NewPage();
      w.NoteMade(fresh);
      // The page is null three times in ten by chance, and also when the device has no page left.
      // An insert is thus the one case here that works on a device without pages.
      return w.Submit(new CPageInsertCommand(fresh, w.Chance(70) ? page : nullptr, device));
    }
    case 1:
      if (!page) return false;
      return w.Submit(new CPageCutCommand(page, device));
    case 2:
      if (!page) return false;
      return w.Submit(new CPageDeleteCommand(page, device));
    case 3: {
      CDeviceElement* other = w.Pick(w.Devices());
      if (!page || !other || other == device) return false;
      // The other device may have no pages; Pick then passes null as the page to go by.
      return w.Submit(new CPageMoveCommand(page, w.Pick(w.Pages(other)), device, other));
    }
    case 4:
      if (!page) return false;
      // The second page may be the first one again. Unlike the moves, a reorder onto itself is
      // submitted.
      return w.Submit(new CPageReorderCommand(page, w.Pick(pages), device));
    case 5:
      if (!page) return false;
      return w.Submit(new CPageVisibilityCommand(page, device));
    case 6:
      if (!page) return false;
      return w.Submit(new CPageLabelCommand(page, device, w.Word()));
    default:
      if (!page) return false;
      return w.Submit(
          new CPageTaviroScriptCommand(page, device, "show " + w.Word(), w.Word(), w.Below(10)));
  }
}

bool Devices(World& w) {
  std::vector<CDeviceElement*> devices = w.Devices();
  CDeviceElement* device = w.Pick(devices);
  switch (w.Below(10)) {
    case 0: {
      CDeviceElement* fresh = w.NewDevice();
      // The page goes in before NoteMade, which walks the device as it is at that moment. Added
      // later, the page and its buttons would not count as made, and Actions would pass them over.
      fresh->AddPage(w.NewPage());
      w.NoteMade(fresh);
      return w.Submit(new CDeviceInsertCommand(fresh, w.Chance(70) ? device : nullptr, &w.m));
    }
    case 1:
      if (!device) return false;
      return w.Submit(new CDeviceCutCommand(device, &w.m));
    case 2:
      if (!device) return false;
      return w.Submit(new CDeviceDeleteCommand(device, &w.m));
    case 3:
      if (!device) return false;
      return w.Submit(new CDeviceReorderCommand(device, w.Pick(devices), &w.m));
    case 4:
      if (!device) return false;
      return w.Submit(new CDeviceVisibilityCommand(device));
    case 5:
      if (!device) return false;
      return w.Submit(new CDeviceLabelCommand(device, w.Word()));
    case 6:
      if (!device) return false;
      return w.Chance(50)
                 ? w.Submit(new CDeviceTaviroScriptCommand(device, "on " + w.Word(), w.Word()))
                 : w.Submit(new CDeviceDatabaseSettingsCommand(device, w.Word(), "TV", w.Word()));
    case 7:
      if (!device) return false;
      // Null one time in four, and whenever no extender is left, so devices also lose their
      // extender.
      return w.Submit(
          new CDeviceExtenderCommand(device, w.Chance(75) ? w.Pick(w.Extenders()) : nullptr));
    case 8:
      // A port goes with an extender, so a device without one is passed over.
      if (!device || !device->GetExtender()) return false;
      return w.Submit(
          new CDeviceExtenderPortCommand(device, tagExtenderPort{EXTENDERPORT_IR, 1 + w.Below(4)}));
    default: {
      // The network settings of the devices that have them.
      std::vector<CDeviceElement*> typed;
      // The device picked at the top is a normal one, so this case makes its own choice among the
      // others.
      for (CDeviceElement* d : w.Devices(false))
        if (d->GetDeviceType() != DEVICETYPE_NORMAL) typed.push_back(d);
      CDeviceElement* d = w.Pick(typed);
      if (!d) return false;
      tagNetworkAddress address;
      address.kind = w.Chance(50) ? NETWORKADDRESS_IP : NETWORKADDRESS_HOSTNAME;
      address.address = tagIpAddress(192, 168, 1, w.Below(255));
      address.hostName = "host" + std::to_string(w.Below(10));
      switch (d->GetDeviceType()) {
        case DEVICETYPE_ESCIENT:
          return w.Submit(new CEscientDeviceSettingsCommand(d, address, w.Below(9000)));
        case DEVICETYPE_IMERGE:
          return w.Submit(new CImergeDeviceSettingsCommand(d, address, w.Below(9000), w.Below(9)));
        // What remains is the third type made in Build, since the devices a sequence inserts or
        // copies are normal ones. This command does not use the address built above.
        default:
          return w.Submit(new CLutronSceneDataCommand(
              d, tagLutronSceneData{"Scene " + w.Word(), 1 + w.Below(30)}));
      }
    }
  }
}

bool Extenders(World& w) {
  std::vector<CExtenderElement*> extenders = w.Extenders();
  CExtenderElement* e = w.Pick(extenders);
  switch (w.Below(3)) {
    case 0: {
      CExtenderElement* fresh = w.m.CreateExtender(true);
      // Runs from 0x20 to 0xE7, clear of the two that Build gives out.
      fresh->SetIdentifier(0x20 + w.Below(200));
      fresh->SetName("Extender " + w.Word());
      fresh->SetExtenderType(w.Chance(50) ? EXTENDER_ADVANCED : EXTENDER_BASIC);
      w.NoteMade(fresh);
      return w.Submit(new CExtenderInsertCommand(fresh, &w.m));
    }
    case 1:
      if (!e) return false;
      // Devices, relay actions and RS-232 actions may refer to this extender, and the saved text
      // that is compared covers them as well. After the last one is deleted, Extenders() is empty
      // and Pick gives null.
      return w.Submit(new CExtenderDeleteCommand(e, &w.m));
    default: {
      if (!e) return false;
      tagNetworkAddress address;
      address.address = tagIpAddress(10, 0, 0, w.Below(255));
      return w.Submit(new CExtenderPropertyCommand(
          e, w.Chance(50) ? EXTENDER_ADVANCED : EXTENDER_BASIC, w.Chance(50), address));
    }
  }
}

bool Panels(World& w) {
  CPageElement* page = w.Pick(w.EditPages());
  // No test for a null page is needed: Items gives an empty list for it, Pick gives null for that,
  // and the test for p ends the step.
  std::vector<CItemElement*> panels = w.Items(page, ELEMENT_PANEL);
  auto* p = static_cast<CPanelElement*>(w.Pick(panels));
  if (!p) return false;
  switch (w.Below(9)) {
    case 0:
      return w.Submit(new CPanelPositionCommand(p, page, w.Position()));
    case 1:
      return w.Submit(new CPanelSizeCommand(p, page, {20 + w.Below(200), 20 + w.Below(100)}));
    case 2:
      return w.Submit(new CPanelLabelCommand(p, page, w.Word()));
    case 3:
      return w.Submit(
          new CPanelTextAlignmentCommand(p, page, tagTextAlignment{w.Below(3), w.Below(3)}));
    case 4:
      return w.Submit(new CPanelTextFontCommand(p, page, tagFont{"Taviro", 8 + w.Below(12)}));
    case 5:
      return w.Submit(new CPanelTransparencyCommand(p, page, w.Transparency()));
    case 6:
      return w.Submit(new CPanelTextColorCommand(
          p, page, tagColor(255, w.Below(256), w.Below(256), w.Below(256)), w.Chance(50),
          w.Chance(30)));
    case 7:
      return w.Submit(new CPanelImageCommand(p, page, w.Chance(80) ? w.Picture() : nullptr));
    default: {
      // Draws a page first and then one of its panels; a page without panels gives null and ends
      // the step.
      auto* source =
          static_cast<CPanelElement*>(w.Pick(w.Items(w.Pick(w.EditPages()), ELEMENT_PANEL)));
      if (!source || source == p) return false;
      return w.Submit(new CPanelAppearanceCopyCommand(source, p, page));
    }
  }
}

bool Groups(World& w) {
  CPageElement* page = w.Pick(w.EditPages());
  std::vector<CItemElement*> groups = w.Items(page, ELEMENT_GROUP);
  auto* g = static_cast<CGroupElement*>(w.Pick(groups));
  switch (w.Below(6)) {
    // The one case that needs no group. The items drawn may be groups themselves, so a sequence
    // can nest them deeper than Build did.
    case 0: {
      std::vector<CItemElement*> items = w.Items(page);
      std::shuffle(items.begin(), items.end(), w.rng);
      if (items.size() < 2) return false;
      // The shuffle makes the first few a random choice. With five items this keeps 2 to 5 of
      // them. With fewer than two, resize would lengthen the list with null items, which the test
      // before it prevents.
      items.resize(static_cast<std::size_t>(2 + w.Below(static_cast<int>(items.size()) - 1)));
      return w.Submit(new CGroupCommand(items, page));
    }
    case 1:
      if (!g) return false;
      return w.Submit(new CUngroupCommand(g, page));
    case 2:
      if (!g) return false;
      return w.Chance(50) ? w.Submit(new CGroupCutCommand(g, page))
                          : w.Submit(new CGroupDeleteCommand(g, page));
    case 3:
      if (!g) return false;
      return w.Submit(new CGroupPositionCommand(g, page, w.Position()));
    default: {
      CPageElement* target = w.Pick(w.EditPages());
      if (!g || target == page) return false;
      return w.Submit(new CGroupMoveCommand(g, page, target, w.Position()));
    }
  }
}

bool Keys(World& w) {
  // Keys are edited on the devices without pages too, not just on normal ones.
  std::vector<CDeviceElement*> devices = w.Devices(false);
  CDeviceElement* d = w.Pick(devices);
  if (!d) return false;
  CKeyElement* k = w.Pick(w.Keys({d}));
  if (!k) return false;
  switch (w.Below(3)) {
    case 0:
      return w.Submit(new CKeyLabelCommand(k, d, w.Word()));
    case 1:
      // Passes the opposite of the present value, so the command has something to change.
      return w.Submit(new CKeyPunchThroughCommand(k, d, !k->IsPunchThrough()));
    default:
      return w.Submit(new CKeyTaviroScriptCommand(k, d, w.Chance(50), "key " + w.Word()));
  }
}

bool Settings(World& w) {
  switch (w.Below(3)) {
    case 0: {
      // A separate object that holds the new values for the command. The configuration's own
      // settings are left alone until the command runs.
      CControlPanelSettings values(nullptr);
      values.SetLanguage(w.Below(5));
      values.SetOnOffOption(w.Chance(50));
      values.SetAnimationMode(w.Below(3));
      values.SetLevelPair({w.Below(5), w.Below(5)});
      values.SetDisplayBacklight({w.Below(5), w.Below(60)});
      values.SetKeysBacklight({w.Below(5), w.Below(60)});
      values.SetKeysBehaviour1(w.Below(3));
      values.SetKeysBehaviour2(w.Below(3));
      tagTimeSettings time;
      time.timeZone = w.Below(72);
      values.SetTimeSettings(time);
      tagWifiSettings wifi;
      wifi.networkName = "Net " + w.Word();
      wifi.channel = 1 + w.Below(11);
      values.SetWifiSettings(wifi);
      return w.Submit(new CControlPanelSettingsCommand(values, &w.m, w.Below(11)));
    }
    case 1:
      return w.Submit(
          new CProjectSettingsCommand(&w.m, "Notes " + w.Word(), "Project " + w.Word()));
    default:
      // The first pair stays within 0 to 19 and 40 to 69, the second within 600 to 638 and 420 to
      // 478, so the first is below the second in both numbers.
      return w.Submit(new CLayoutSettingsCommand(w.m.GetControlPanelSettingsObject(), nullptr,
                                                 {w.Below(20), 40 + w.Below(30)},
                                                 {600 + w.Below(39), 420 + w.Below(59)}));
  }
}

bool Selections(World& w) {
  CPageElement* page = w.Pick(w.EditPages());
  std::vector<CItemElement*> items = w.Items(page);
  if (items.size() < 2) return false;
  std::shuffle(items.begin(), items.end(), w.rng);
  // The count is drawn as for a new group: two items at least, all of them at most.
  items.resize(static_cast<std::size_t>(2 + w.Below(static_cast<int>(items.size()) - 1)));
  switch (w.Below(4)) {
    case 0:
      return w.Submit(new CMulSelCutCommand(items, page));
    case 1:
      return w.Submit(new CMulSelDeleteCommand(items, page));
    case 2: {
      CPageElement* target = w.Pick(w.EditPages());
      if (target == page) return false;
      // Each offset runs from -20 to 19, so items move both ways.
      return w.Submit(
          new CMulSelMoveCommand(items, page, target, w.Below(40) - 20, w.Below(40) - 20));
    }
    default: {
      std::vector<tagPosition> positions;
      // One position for each item, made after the list was cut to its final length so that the
      // two lists match.
      for (std::size_t i = 0; i < items.size(); ++i) positions.push_back(w.Position());
      return w.Submit(new CMulSelPositionCommand(items, w.Below(6), positions));
    }
  }
}

bool Paste(World& w) {
  // Copy something the user sees, then paste it where it may go.
  std::vector<CPageElement*> pages = w.EditPages();
  CPageElement* from = w.Pick(pages);
  CPageElement* to = w.Pick(pages);
  if (!from || !to) return false;
  std::vector<CItemElement*> items = w.Items(from);
  // Each step copies afresh, so a paste does not depend on what an earlier step left on the
  // clipboard. A kind whose items are missing goes on to the next test: kind 2 on an empty page
  // ends at the return below.
  const int kind = w.Below(4);
  if (kind == 0) {
    w.m.CopyToClipboard(w.Pick(w.Devices()));
  } else if (kind == 1) {
    w.m.CopyToClipboard(from);
  } else if (kind == 2 && !items.empty()) {
    w.m.CopyToClipboard(w.Pick(items));
  } else if (items.size() >= 2) {
    std::shuffle(items.begin(), items.end(), w.rng);
    // A selection of exactly two, which makes the paste below take the path for several items.
    std::vector<CDataElement*> selection(items.begin(), items.begin() + 2);
    w.m.CopySelectionToClipboard(&selection);
  } else {
    return false;
  }
  std::unique_ptr<CObjectCollection<CDataElement>> replicas = w.m.PasteFromClipboard();
  if (!replicas || replicas->GetSize() == 0) return false;
  // All replicas are noted before the command is built, with everything inside them, so Actions
  // may work on a pasted button next.
  for (CDataElement* e : *replicas) w.NoteMade(e);
  CDataElement* first = replicas->GetAt(0);
  if (replicas->GetSize() > 1) {
    CItemArray copies;
    // The cast holds because several replicas come from the selection copy, which is filled from
    // the items of a page.
    for (CDataElement* e : *replicas) copies.push_back(static_cast<CItemElement*>(e));
    return w.Submit(new CMulSelPasteCommand(copies, to));
  }
  switch (first->GetElementType()) {
    case ELEMENT_DEVICE:
      return w.Submit(
          new CDevicePasteCommand(static_cast<CDeviceElement*>(first), w.Pick(w.Devices()), &w.m));
    case ELEMENT_PAGE: {
      CDeviceElement* d = w.Pick(w.Devices());
      // A device without pages gives null as the page to go by.
      return w.Submit(
          new CPagePasteCommand(static_cast<CPageElement*>(first), w.Pick(w.Pages(d)), d));
    }
    case ELEMENT_BUTTON:
      return w.Submit(new CButtonPasteCommand(static_cast<CItemElement*>(first), to));
    case ELEMENT_PANEL:
      return w.Chance(50) ? w.Submit(new CPanelPasteCommand(static_cast<CItemElement*>(first), to))
                          : w.Submit(new CPanelPasteAndReorderCommand(
                                static_cast<CPanelElement*>(first), to));
    case ELEMENT_STATUSFIELD:
      return w.Submit(new CStatusFieldPasteCommand(static_cast<CItemElement*>(first), to));
    case ELEMENT_GROUP:
      return w.Submit(new CGroupPasteCommand(static_cast<CItemElement*>(first), to));
    default:
      // No command has taken over this replica, so it is freed here.
      delete first;
      return false;
  }
}

// The actions page and the drops onto a button: applied without record, so
// only on what the last recorded step made (undoing that step takes the
// edit away with the element; see MadeLast).
bool Actions(World& w) {
  std::vector<CButtonElement*> buttons;
  for (CButtonElement* b : w.Buttons(w.AllPages()))
    if (w.MadeLast(b)) buttons.push_back(b);
  std::vector<CKeyElement*> keys;
  // Made keys come with a whole new device, inserted or pasted; no family makes a key alone.
  for (CKeyElement* k : w.Keys(w.Devices()))
    if (w.MadeLast(k)) keys.push_back(k);
  if (!keys.empty() && w.Chance(25)) {
    CKeyElement* k = w.Pick(keys);
    // The command gets the complete new list, so the actions the key already holds are put in
    // first. A key may have no list yet, in which case the new action is the only one.
    auto actions = std::make_unique<std::vector<CActionProperty*>>();
    if (CActionListProperty* list = k->PeekActionList())
      for (int i = 0; i < list->GetActionCount(); ++i) actions->push_back(list->GetAction(i));
    actions->push_back(w.NewReferringAction());
    return w.Submit(
        new CKeyActionListCommand(k, k->GetParentDevice(), CKeyActionListCommand::ASSIGN_ACTIONLIST,
                                  std::move(actions), tagGID{}),
        false);
  }
  CButtonElement* b = w.Pick(buttons);
  if (!b) return false;
  switch (w.Below(4)) {
    case 0: {
      // Only the target has to be made by the last step. The source may be any button the user
      // sees, on the system and home pages too.
      CButtonElement* source = w.Pick(w.Buttons(w.AllPages()));
      if (!source || source == b) return false;
      return w.Submit(new CButtonLinkActionCommand(source, b, nullptr), false);
    }
    case 1: {
      CButtonElement* source = w.Pick(w.Buttons(w.AllPages()));
      if (!source || source == b) return false;
      return w.Submit(new CButtonActionListCopyCommand(source, b, nullptr), false);
    }
    default: {
      // The list as the editor hands it over: what it held, one action
      // fewer now and then, and a new jump or alias at the end.
      std::vector<CActionProperty*> actions;
      // A button whose stored action is not a list starts from nothing and ends up with the new
      // action alone.
      if (b->GetStoredActionType() == ACTIONTYPE_LIST)
        if (CActionListProperty* list = b->PeekActionList())
          for (int i = 0; i < list->GetActionCount(); ++i) actions.push_back(list->GetAction(i));
      // One time in four an action is dropped. A button with three actions then hands over three
      // again: two old ones and the new one.
      if (!actions.empty() && w.Chance(25))
        actions.erase(actions.begin() + w.Below(static_cast<int>(actions.size())));
      actions.push_back(w.NewReferringAction());
      return w.Submit(new CButtonActionListCommand(b, nullptr, actions, false, ""), false);
    }
  }
}

struct tagFamilyRow {
  const char* name;
  Family step;
};

// The step is chosen by its place in this table. A new row or another order therefore changes what
// each seed runs, and seeds noted earlier no longer lead to the same sequence.
const tagFamilyRow kFamilies[] = {
    {"items", Items},         {"buttons", Buttons},
    {"pages", Pages},         {"devices", Devices},
    {"extenders", Extenders}, {"panels", Panels},
    {"groups", Groups},       {"keys", Keys},
    {"settings", Settings},   {"multiple selection", Selections},
    {"paste", Paste},         {"actions", Actions},
};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

// ---------------------------------------------------------------- running

// Where two saved configurations part: the line and its neighbours.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  std::vector<std::string> before;
  for (int line = 1;; ++line) {
    // Both texts are read in each round before anything is tested, so they stay on the same line
    // even when one ends early. The missing line is then shown as the end.
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "no difference";
    if (!ha || !hb || la != lb) {
      std::string out = "line " + std::to_string(line) + ":\n";
      for (const std::string& s : before) out += "    " + s + "\n";
      out += "  - " + (ha ? la : "(end)") + "\n  + " + (hb ? lb : "(end)") + "\n";
      return out;
    }
    before.push_back(la);
    if (before.size() > 3) before.erase(before.begin());
  }
}

struct tagOutcome {
  bool ok = true;
  std::string report;
};

// Runs one sequence. With `stepwise`, each step's undo and redo is compared
// with the configuration saved when the sequence passed there, so that the
// report names the first step that does not give back what it took.
tagOutcome RunSequence(unsigned seed, bool stepwise, std::vector<int>* families = nullptr) {
  // Each call starts from a fresh configuration. Saving draws nothing from the generator, so a
  // stepwise run makes the same choices as the plain run of that seed.
  World w(seed);
  tagOutcome out;
  auto fail = [&](const std::string& why) {
    out.ok = false;
    out.report = "seed " + std::to_string(seed) + ": " + why + "\nsteps:\n";
    for (std::size_t i = 0; i < w.trace.size(); ++i)
      out.report += "  " + std::to_string(i + 1) + ". " + w.trace[i] + "\n";
  };
  // The states the sequence passed, after each recorded step (and the
  // edits without record that followed it).
  std::vector<std::string> states{w.Saved()};
  // Gives 4 to 39 steps. Those that found nothing to work on count as well, so the history may be
  // shorter.
  const int length = 4 + w.Below(36);
  for (int i = 0; i < length; ++i) {
    const tagFamilyRow& row = kFamilies[w.Below(kFamilyCount)];
    w.family = row.name;
    // Taken before the step: growth afterwards tells a recorded command from an edit without
    // record.
    const int done = w.history->GetDoneCount();
    const bool submitted = row.step(w);
    // The distance from the start of the table is the family's index. This works because row
    // refers to the table entry itself and is not a copy.
    if (submitted && families) ++(*families)[static_cast<std::size_t>(&row - kFamilies)];
    if (!stepwise || !submitted) continue;
    // Keeps one state more than there are steps in the history, so states[i] is the configuration
    // after i steps. Insert, label and insert followed by an edit without record give four states,
    // the last including the edit. The start is not overwritten by such an edit, since madeLast is
    // empty until a recorded step has run.
    if (w.history->GetDoneCount() > done)
      states.push_back(w.Saved());
    else
      states.back() = w.Saved();
  }
  const std::string end = stepwise ? states.back() : w.Saved();
  const int count = w.history->GetDoneCount();
  for (int i = count; i > 0; --i) {
    w.history->Undo();
    // The count shows whether the undo took place. Here i is the number of steps done before it,
    // so i - 1 must remain and states[i - 1] is what must come back.
    if (w.history->GetDoneCount() != i - 1) {
      fail("the undo of step " + std::to_string(i) + " of the history refused");
      return out;
    }
    if (stepwise) {
      const std::string now = w.Saved();
      if (now != states[static_cast<std::size_t>(i - 1)]) {
        // After the undo, the command just undone is the next to redo, so the redo description
        // names it.
        fail("the undo of history step " + std::to_string(i) + " (" +
             w.history->GetRedoDescription() + ") did not give back the state before it; " +
             FirstDifference(states[static_cast<std::size_t>(i - 1)], now));
        return out;
      }
    }
  }
  // The check of the plain run, which has compared nothing on the way. It shows that something
  // went wrong, not where.
  const std::string undone = w.Saved();
  if (undone != states.front()) {
    fail("after undoing everything the saved configuration differs from the start at " +
         FirstDifference(states.front(), undone));
    return out;
  }
  for (int i = 0; i < count; ++i) {
    w.history->Redo();
    if (w.history->GetDoneCount() != i + 1) {
      fail("the redo of history step " + std::to_string(i + 1) + " refused");
      return out;
    }
    if (stepwise) {
      const std::string now = w.Saved();
      // Here i steps were done before the redo, so the state to match is the one after step i + 1.
      // The undo description now names the command just redone.
      if (now != states[static_cast<std::size_t>(i + 1)]) {
        fail("the redo of history step " + std::to_string(i + 1) + " (" +
             w.history->GetUndoDescription() + ") did not give back the state after it; " +
             FirstDifference(states[static_cast<std::size_t>(i + 1)], now));
        return out;
      }
    }
  }
  const std::string redone = w.Saved();
  // The end includes edits made without record after the last step. They must still be on the
  // element when the redo brings it back.
  if (redone != end) {
    fail("after redoing everything the saved configuration differs from the end at " +
         FirstDifference(end, redone));
    return out;
  }
  return out;
}

TEST(RandomHistory, UndoAllGivesTheStartAndRedoAllTheEnd) {
  unsigned first = 48000;
  int sequences = 300;
  if (const char* seed = std::getenv("KP_HISTORY_SEED")) {
    first = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    // A seed alone runs one sequence; the number of sequences is read afterwards and can raise
    // this again. Text that is no number reads as seed 0.
    sequences = 1;
  }
  if (const char* many = std::getenv("KP_HISTORY_SEQUENCES"))
    sequences = std::max(1, std::atoi(many));
  // Counts the submitted steps of each family over the whole run. One sequence of at most 39 steps
  // cannot be expected to reach every family, so the check at the end is left out for a single
  // sequence.
  std::vector<int> families(kFamilyCount, 0);
  int failures = 0;
  // Stops at the third failing seed, which keeps the report short when one fault breaks many
  // sequences.
  for (int s = 0; s < sequences && failures < 3; ++s) {
    const unsigned seed = first + static_cast<unsigned>(s);
    tagOutcome outcome = RunSequence(seed, false, &families);
    if (outcome.ok) continue;
    ++failures;
    // Again, step by step, for the first step that goes wrong.
    tagOutcome detail = RunSequence(seed, true);
    // The failure does not end the test, so the next seeds still run. If the stepwise run finds
    // nothing, the first report stands alone.
    ADD_FAILURE() << outcome.report << (detail.ok ? std::string() : "\n" + detail.report);
  }
  // Every family took part.
  for (int f = 0; f < kFamilyCount && sequences > 1; ++f)
    EXPECT_GT(families[static_cast<std::size_t>(f)], 0) << kFamilies[f].name;
}

}  // namespace randomhistory
