// Undoable edits of the pages of devices.
#pragma once

#include <string>
#include <tuple>

#include "SwapCommand.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"

// Puts a page that belongs to no device into one. The command owns the page from construction
// until Execute succeeds, and again after Undo has taken it out, so at each moment either the
// command or the device answers for it.
class CPageInsertCommand : public CCommand {
 public:
  CPageInsertCommand(CPageElement* page, CPageElement* after, CDeviceElement* device)
      : CPageInsertCommand(33074, page, after, device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_INSERTED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page.Get();
    facts.element = m_page.Get();
  }
  bool Execute() override;
  bool Undo() override;
  // Inserts after the same neighbour as the first run. This relies on Undo having cleared the
  // page's parent device and taken ownership back.
  bool Redo() override { return Execute(); }
  // The holder knows whether the command owns the page at this moment, so the notice is left to it
  // instead of being handled here.
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_page.PassOn(d, p, i, k);
  }
  bool OwnsElement() const { return m_page.Owns(); }

 protected:
  // Lets a subclass reuse the whole edit under its own description id. The true passed to the
  // holder marks the page as owned from the start.
  CPageInsertCommand(int descriptionId, CPageElement* page, CPageElement* after,
                     CDeviceElement* device)
      : CCommand(descriptionId), m_page(page, true), m_after(after), m_device(device) {}

 private:
  CHeldElement<CPageElement> m_page;
  // The neighbour the page goes behind. It is a plain pointer that the command does not own, and
  // it is used again by Redo.
  CPageElement* m_after;
  CDeviceElement* m_device;
};

// Behaves exactly like an insertion, ownership included. Only the description id and the update
// hint differ, so that a paste can be told from a new page.
class CPagePasteCommand : public CPageInsertCommand {
 public:
  CPagePasteCommand(CPageElement* page, CPageElement* after, CDeviceElement* device)
      : CPageInsertCommand(33077, page, after, device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_PASTED; }
};

// The reverse of an insertion: the page starts out in the device and not owned. A successful
// Execute makes the command its owner, and Undo returns it to the device at the recorded index.
class CPageCutCommand : public CCommand {
 public:
  CPageCutCommand(CPageElement* page, CDeviceElement* device)
      : CCommand(33072), m_page(page), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_CUT; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page.Get();
    facts.element = m_page.Get();
  }
  bool Execute() override;
  bool Undo() override;
  // A full new run: the indexes are looked up again and the jump warning is asked again, so a redo
  // can be refused as well.
  bool Redo() override { return Execute(); }
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_page.PassOn(d, p, i, k);
  }
  bool OwnsElement() const { return m_page.Owns(); }

 private:
  CHeldElement<CPageElement> m_page;
  CDeviceElement* m_device;
  // Where Undo inserts the page. It is -1 until Execute has found the page, and Undo refuses while
  // it is -1.
  int m_absolute = -1;
  // Used only as a check: a page without a counted index is not cut.
  int m_counted = -1;
};

// Unlike a cut, this does not take the page out or own it. DeletePage and UndeletePage work on the
// same pointer, so no index has to be remembered, and the page must stay alive for as long as the
// command may be undone.
class CPageDeleteCommand : public CCommand {
 public:
  CPageDeleteCommand(CPageElement* page, CDeviceElement* device)
      : CCommand(33073), m_page(page), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_DELETED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page;
    facts.element = m_page;
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }

 private:
  CPageElement* m_page;
  CDeviceElement* m_device;
};

// Takes a page from one device to another. If the new device refuses it, Execute puts it back at
// its old index and reports failure, so the page is not left without a device. Ownership plays no
// part, because the page is in a device before and after each run.
class CPageMoveCommand : public CCommand {
 public:
  CPageMoveCommand(CPageElement* page, CPageElement* after, CDeviceElement* oldDevice,
                   CDeviceElement* newDevice)
      : CCommand(33076),
        m_page(page),
        m_after(after),
        m_oldDevice(oldDevice),
        m_newDevice(newDevice) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_MOVED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CPageElement* GetPage() const { return m_page; }
  CDeviceElement* GetOldDevice() const { return m_oldDevice; }
  CDeviceElement* GetNewDevice() const { return m_newDevice; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page;
    facts.element = m_page;
    facts.oldDevice = m_oldDevice;
    facts.newDevice = m_newDevice;
  }

 private:
  CPageElement* m_page;
  // Passed to the new device, so it names a position there and not in the old device.
  CPageElement* m_after;
  CDeviceElement* m_oldDevice;
  CDeviceElement* m_newDevice;
  int m_newAbsolute = -1;
  // Index in the old device, used both by Undo and by the way back after a refused insertion. -1
  // makes Undo refuse.
  int m_oldAbsolute = -1;
  int m_newCounted = -1;
  int m_oldCounted = -1;
};

// Moves a page within its device. Execute places it relative to a target page, while Undo and Redo
// use the recorded absolute indexes and no longer need the target.
class CPageReorderCommand : public CCommand {
 public:
  CPageReorderCommand(CPageElement* page, CPageElement* target, CDeviceElement* device)
      : CCommand(33078), m_page(page), m_target(target), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_REORDERED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page;
    facts.element = m_page;
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;

 private:
  CPageElement* m_page;
  CPageElement* m_target;
  CDeviceElement* m_device;
  // Set by Execute after the move. Redo depends on it, so Execute must have succeeded before.
  int m_newAbsolute = -1;
  int m_oldAbsolute = -1;
  int m_newCounted = -1;
  int m_oldCounted = -1;
};

// Flips the hidden flag, which is its own inverse: a hidden page is shown by Execute, hidden by
// Undo and shown again by Redo. No old value is stored, so the result depends on the flag at the
// time of each run.
class CPageVisibilityCommand : public CCommand {
 public:
  CPageVisibilityCommand(CPageElement* page, CDeviceElement* device)
      : CCommand(33079), m_page(page), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_VISIBILITY; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.page = m_page;
    facts.element = m_page;
  }
  bool Execute() override {
    m_page->SetHidden(!m_page->IsHidden());
    return true;
  }
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CDeviceElement* GetDevice() const { return m_device; }

 private:
  CPageElement* m_page;
  CDeviceElement* m_device;
};

// Supplies the label access for the swap template; the new label goes to the base, and the page is
// the base's target.
class CPageLabelCommand : public CSwapCommand<CPageElement, std::string> {
 public:
  CPageLabelCommand(CPageElement* page, CDeviceElement* device, const std::string& label)
      : CSwapCommand(33075, page, label), m_device(device) {}
  void Describe(tagCommandFacts& facts) const override {
    CSwapCommand::Describe(facts);
    facts.page = m_target;
  }
  enumUpdateHint GetHint() const override { return HINT_PAGE_LABEL; }
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  std::string Read() override { return m_target->GetLabel(); }
  void Write(const std::string& v) override { m_target->SetLabel(v); }

 private:
  // Plays no part in the edit itself; it is only handed out by GetDevice.
  CDeviceElement* m_device;
};

using tagPageScript = std::tuple<std::string, std::string, int>;

// Treats script, script name and repeat value as one value, so that a single undo brings back all
// three together.
class CPageTaviroScriptCommand : public CSwapCommand<CPageElement, tagPageScript> {
 public:
  CPageTaviroScriptCommand(CPageElement* page, CDeviceElement* device, const std::string& script,
                           const std::string& name, int time)
      : CSwapCommand(33349, page, tagPageScript{script, name, time}), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_PAGE_TAVIRO_SCRIPT; }
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  // The order of the tuple is shared with Write: 0 is the script, 1 its name, 2 the repeat value.
  // The two strings have the same type, so swapping them in only one of the methods would still
  // compile.
  tagPageScript Read() override {
    return {m_target->GetTaviroScript(), m_target->GetTaviroScriptName(),
            m_target->GetRepeatScript()};
  }
  void Write(const tagPageScript& v) override {
    m_target->SetTaviroScript(std::get<0>(v));
    m_target->SetTaviroScriptName(std::get<1>(v));
    m_target->SetRepeatScript(std::get<2>(v));
  }

 private:
  CDeviceElement* m_device;
};
