/*
 * Flattens a device into a database record and hands it to the IR code database. The device's keys
 * are visited first, then the items of its pages, with groups opened recursively. For each key or
 * button the collector takes the first IR action, settles on a function name and appends one row
 * across four parallel lists. A name already used is skipped, so a key takes precedence over a
 * button of the same name.
 */
#include "DeviceDbRecord.h"

#include <string>
#include <unordered_set>

#include "database/core/EditorDB.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

namespace {

// Returns the first action of kind ACTION_IRCODE, which is what makes the cast valid. Further IR
// actions in the same list are not recorded; a null list or one without IR actions gives nullptr,
// and callers then skip the element.
CIrAction* FirstIrAction(CActionListProperty* list) {
  if (!list) return nullptr;
  for (int i = 0; i < list->GetActionCount(); ++i) {
    CActionProperty* a = list->GetAction(i);
    if (a && a->GetKind() == ACTION_IRCODE) return static_cast<CIrAction*>(a);
  }
  return nullptr;
}

// Use one collector per record: the set of used names starts empty and lives as long as the
// collector. The record is held by reference and must outlive it.
class CCollector {
 public:
  explicit CCollector(irdb::CDbDeviceDetails& record) : m_record(record) {}

  void AddKey(CKeyElement* key) {
    CIrAction* action = FirstIrAction(key->GetActionList());
    if (!action) return;
    // A hard key is named by its hard key name, other keys by their label. If that is empty, the
    // action's name, its function and finally the hard key name are tried: an unlabelled key whose
    // action is named "Play" is stored as "Play".
    std::string name = key->GetKeyKind() == KEY_HARDKEY ? key->GetHardKeyName() : key->GetLabel();
    if (name.empty()) name = action->GetName();
    if (name.empty()) name = action->GetFunction();
    if (name.empty()) name = key->GetHardKeyName();
    Add(action, name);
  }

  void AddItem(CItemElement* item) {
    if (!item) return;
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* group = static_cast<CGroupElement*>(item);
      for (int i = 0; i < group->GetItemCount(false); ++i) AddItem(group->GetItem(i, false));
      return;
    }
    if (item->GetElementType() != ELEMENT_BUTTON) return;
    auto* button = static_cast<CButtonElement*>(item);
    CIrAction* action = FirstIrAction(button->GetActionList());
    if (!action) return;
    std::string name = button->GetLabel();
    // The label "New" counts as no label. If action name and function are empty too, the button
    // becomes "Unknown", and since names are unique only the first such button is stored.
    if (name.empty() || name == "New") {
      name = action->GetName();
      if (name.empty()) name = action->GetFunction();
      if (name.empty()) name = "Unknown";
    }
    Add(action, name);
  }

 private:
  // Past the name test, each path pushes exactly one entry to each of the four lists, so index i
  // means the same function in all of them. Keep that when adding a branch.
  void Add(CIrAction* action, const std::string& name) {
    // The first element with a name wins.
    if (!m_names.insert(name).second) return;
    if (action->IsProtected()) {
      m_record.IRCodes.push_back(action->GetProtectedCode());
      m_record.IsZMTCodes.push_back("0");
    } else {
      m_record.IRCodes.push_back(action->GetIrCode().ToString());
      m_record.IsZMTCodes.push_back("1");
    }
    m_record.FunctionNames.push_back(name);
    tagIrDuration d = action->GetDuration();
    // Durations are stored as text: "0" for while pressed, the decimal value for a fixed duration
    // (500 becomes "500"), and an empty string otherwise, which still keeps the lists aligned.
    if (d.kind == IRDURATION_WHILEPRESSED)
      m_record.Durations.push_back("0");
    else if (d.kind == IRDURATION_DURATION)
      m_record.Durations.push_back(std::to_string(d.value));
    else
      m_record.Durations.push_back("");
  }

  irdb::CDbDeviceDetails& m_record;
  std::unordered_set<std::string> m_names;
};

}  // namespace

// Appends to the record's lists without clearing them, so pass a fresh record. A null device
// leaves it untouched.
void BuildDeviceDetails(CDeviceElement* device, irdb::CDbDeviceDetails& record) {
  if (!device) return;
  record.BrandName = device->GetDatabaseBrand();
  record.TypeName = device->GetDatabaseDeviceType();
  record.ModelName = device->GetDatabaseModel();
  CCollector collector(record);
  for (int i = 0; i < device->GetKeyCount(); ++i)
    if (CKeyElement* key = device->GetKey(i)) collector.AddKey(key);
  for (int p = 0; p < device->GetPageCount(false); ++p) {
    CPageElement* page = device->GetPage(p, false);
    if (!page) continue;
    for (int i = 0; i < page->GetItemCount(false); ++i) collector.AddItem(page->GetItem(i, false));
  }
}

// The record is a local, so the pointer given to the database is valid only during the call.
int SaveDeviceToMyDatabase(CDeviceElement* device) {
  if (!device) return -1;
  irdb::CDbDeviceDetails record;
  BuildDeviceDetails(device, record);
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  return db ? db->SaveDeviceToMyDB(&record) : -1;
}
