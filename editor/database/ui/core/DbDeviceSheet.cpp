/*
 * Edits one device of My Database through a working copy of its details, kept in the CEditorDB
 * cache until the sheet closes. Open builds that copy, empty for a new device or taken from the
 * stored record, and Refill, FindEntry, DeleteEntry and StoreLearntCode then work on it. Deletions
 * are only marked, in the code id for a new device and in m_states for an existing one, so entry
 * positions stay valid. Close checks the properties, writes a merged record to the database and
 * drops the copy. Refill must run before FindEntry or StoreLearntCode, because it writes the ids
 * they match.
 */
#include "DbDeviceSheet.h"

#include <cstdio>
#include <cstdlib>

#include "DbSheetRules.h"
#include "database/core/MMDbTable.h"

namespace irdb {

namespace {
// Brand, type and model of the working copy's cache entry are all this one key, so sheets share a
// single slot.
const char* const K = CDbDeviceSheet::EDIT_KEY;
}

// The id and the three names identify the device as it was opened. They stay unchanged during
// editing, because Stored and Close look up the old record by them.
CDbDeviceSheet::CDbDeviceSheet(bool newDevice, int setOfCodesId, std::string brand, std::string type,
                               std::string model, int row)
    : m_new(newDevice), m_id(setOfCodesId), m_brand(std::move(brand)), m_type(std::move(type)),
      m_model(std::move(model)), m_row(row) {}

// The copy belongs to the cache, not to this object, so it would outlive the sheet without this
// call.
CDbDeviceSheet::~CDbDeviceSheet() { DropCopy(); }

CDbDeviceDetails* CDbDeviceSheet::Copy() const { return CEditorDB::FindDeviceDetails(K, K, K); }

// Null for a new device, and also when the record is not in the cache; callers must check.
const CDbDeviceDetails* CDbDeviceSheet::Stored() const {
  return m_new ? nullptr : CEditorDB::FindDeviceDetails(m_brand, m_type, m_model);
}

// Pointers obtained from Copy() must not be used after this call.
void CDbDeviceSheet::DropCopy() {
  if (CEditorDB* db = CEditorDB::PeekInstance()) {
    db->RemoveDeviceDetails(K, K, K);
  } else {
    // Without a database object the record is freed here. Copy() finds it by its key, so the
    // delete has to come before the key is removed.
    delete Copy();
    CEditorDB::RemoveDeviceDetailsKey(K, K, K);
  }
}

// Does nothing without a database, so Copy() may still be null afterwards. Callers drop the old
// copy first. The states are reset too, one per function.
void CDbDeviceSheet::MakeCopy(const CDbDeviceDetails& from) {
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return;
  CDbDeviceDetails* copy = new CDbDeviceDetails(from);
  db->CacheDeviceDetails(K, K, K, copy);
  m_states.assign(copy->FunctionNames.size(), FUNCSTATE_UNCHANGED);
}

bool CDbDeviceSheet::Open(std::string& error) {
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) {
    error = "My Database is not available.";
    return false;
  }
  // A copy left from earlier editing must not mix with this device.
  DropCopy();
  if (m_new) {
    CDbDeviceDetails empty;
    MakeCopy(empty);
    m_props.owner = CEditorDB::GetUserName();
    m_props.version = "1.0";
    return true;
  }
  bool release = false;
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  // The two lists are not used here; the call matters because it brings the details into the
  // cache, where Stored() finds them.
  const int r = db->LoadDeviceDetails(m_id, m_brand, m_type, m_model, &ids, &names, &release, true);
  if (release) db->ReleaseResults();
  const CDbDeviceDetails* stored = Stored();
  if (r < 0 || !stored) {
    error = "The device \"" + m_model + "\" could not be read from My Database.";
    return false;
  }
  MakeCopy(*stored);
  CStringArray props[8];
  // An empty first column counts as no properties, and the names the sheet was opened with are
  // used instead.
  if (db->GetDeviceProperties(m_id, m_brand, m_type, m_model, props, true) >= 0 && !props[0].empty()) {
    m_props.brand = props[0][0];
    m_props.type = props[1].empty() ? m_type : props[1][0];
    m_props.model = props[2].empty() ? m_model : props[2][0];
    m_props.owner = props[3].empty() ? "" : props[3][0];
    m_props.version = props[4].empty() ? "" : props[4][0];
    // A blank delay leaves the value m_props already has; other text is clamped before it is
    // shown.
    if (!props[5].empty() && !TrimBlanks(props[5][0]).empty()) m_props.genericDelay = ClampDelayText(props[5][0]);
    if (!props[6].empty() && !TrimBlanks(props[6][0]).empty()) m_props.specificDelay = ClampDelayText(props[6][0]);
    // No value at all means approved, while text that is not a number becomes 0.
    m_props.approved = props[7].empty() ? 1 : std::atoi(props[7][0].c_str());
  } else {
    m_props.brand = m_brand;
    m_props.type = m_type;
    m_props.model = m_model;
  }
  m_props.brandId = stored->BrandID;
  m_props.typeId = stored->TypeID;
  if (m_props.owner.empty()) m_props.owner = CEditorDB::GetUserName();
  if (m_props.version.empty()) m_props.version = "1.0";
  return true;
}

// Returns the visible functions, each with its entry position, since hidden ones make list rows
// and entries differ. Ids written here go into the copy as well, so that FindEntry can match them.
std::vector<tagShownFunction> CDbDeviceSheet::Refill() {
  std::vector<tagShownFunction> shown;
  CDbDeviceDetails* copy = Copy();
  if (!copy) return shown;
  const int n = static_cast<int>(copy->FunctionNames.size());
  for (int i = 0; i < n; ++i) {
    const size_t e = static_cast<size_t>(i);
    std::string& codeId = copy->CodeIDs.at(e);
    int data = std::atoi(codeId.c_str());
    if (m_new) {
      if (codeId == "-2") continue;
      // Temporary number above the entry count: three functions get 4, 5 and 6, or 4 and 6 when
      // the second is deleted. A later fill with four entries starts at 5, so item data from an
      // earlier fill no longer matches.
      data = n + i + 1;
      codeId = std::to_string(data);
    } else {
      if (e < m_states.size() && m_states[e] == FUNCSTATE_DELETED) continue;
      // Functions without a database id get a temporary number; once m_addedByDialog is set, the
      // other shown ones do too.
      if (codeId == "-1" || m_addedByDialog) {
        data = n + i + 1;
        codeId = std::to_string(data);
      }
    }
    shown.push_back({i, data, copy->FunctionNames[e]});
  }
  return shown;
}

// Both id and name must match, and deleted entries are passed over. Returns -1 when nothing fits.
int CDbDeviceSheet::FindEntry(int itemData, const std::string& name) const {
  const CDbDeviceDetails* copy = Copy();
  if (!copy) return -1;
  for (size_t i = 0; i < copy->FunctionNames.size(); ++i) {
    const bool deleted = m_new ? copy->CodeIDs.at(i) == "-2"
                               : (i < m_states.size() && m_states[i] == FUNCSTATE_DELETED);
    if (!deleted && std::atoi(copy->CodeIDs.at(i).c_str()) == itemData && EqualsNoCase(copy->FunctionNames[i], name))
      return static_cast<int>(i);
  }
  return -1;
}

void CDbDeviceSheet::DeleteEntry(int entry) {
  CDbDeviceDetails* copy = Copy();
  if (!copy || entry < 0 || static_cast<size_t>(entry) >= copy->FunctionNames.size()) return;
  if (m_new) {
    copy->CodeIDs[static_cast<size_t>(entry)] = "-2";
    return;
  }
  while (m_states.size() < copy->FunctionNames.size()) m_states.push_back(FUNCSTATE_UNCHANGED);
  // The entry stays in the copy, so UpdateDevice can learn of the deletion from the states.
  m_states[static_cast<size_t>(entry)] = FUNCSTATE_DELETED;
}

// False when no entry matches. For a new device all matching entries get the code; for an existing
// one the search stops at the first that can be marked modified.
bool CDbDeviceSheet::StoreLearntCode(int itemData, const std::string& name, const std::string& code) {
  CDbDeviceDetails* copy = Copy();
  if (!copy) return false;
  bool stored = false;
  for (size_t i = 0; i < copy->FunctionNames.size(); ++i) {
    if (std::atoi(copy->CodeIDs.at(i).c_str()) != itemData || !EqualsNoCase(copy->FunctionNames[i], name)) continue;
    copy->IRCodes.at(i) = code;
    copy->Durations.at(i) = "0";
    copy->IsZMTCodes.at(i) = "1";
    stored = true;
    if (m_new) continue;
    while (m_states.size() < copy->FunctionNames.size()) m_states.push_back(FUNCSTATE_UNCHANGED);
    // An added function must stay added and a deleted one deleted, so neither turns into a
    // modification.
    if (m_states[i] != FUNCSTATE_ADDED && m_states[i] != FUNCSTATE_DELETED && copy->CodeIDs[i] != "-2") {
      m_states[i] = FUNCSTATE_MODIFIED;
      break;
    }
  }
  return stored;
}

void CDbDeviceSheet::Revert() {
  if (m_new) {
    // The functions go; the properties entered so far stay.
    if (CDbDeviceDetails* copy = Copy())
      for (CStringArray* list : {&copy->FunctionNames, &copy->CodeIDs, &copy->Sources, &copy->IRCodes,
                                 &copy->SerialCodes, &copy->EthernetCodes, &copy->IsZMTCodes, &copy->Durations,
                                 &copy->Ratings})
        list->clear();
    return;
  }
  if (const CDbDeviceDetails* stored = Stored()) {
    // Held by value, so the new copy does not depend on what the cache does while the old one is
    // dropped. MakeCopy also clears the deletion marks.
    const CDbDeviceDetails keep = *stored;
    DropCopy();
    MakeCopy(keep);
  }
}

// For a new device, changing a name already given starts an empty copy and loses its functions:
// model A1 to A2 does, a1 to A1 does not. Naming an unnamed copy keeps them.
void CDbDeviceSheet::ApplyProps(const tagDeviceProps& props) {
  CDbDeviceDetails* copy = Copy();
  const std::string brand = TrimBlanks(props.brand);
  const std::string type = TrimBlanks(props.type);
  const std::string model = TrimBlanks(props.model);
  if (m_new) {
    const bool named = !copy || !copy->BrandName.empty() || !copy->TypeName.empty() || !copy->ModelName.empty();
    if (!copy || (named && !(EqualsNoCase(copy->BrandName, brand) && EqualsNoCase(copy->TypeName, type) &&
                             EqualsNoCase(copy->ModelName, model)))) {
      DropCopy();
      CDbDeviceDetails empty;
      MakeCopy(empty);
      // The old pointer died with DropCopy, and this one is null if no database was there to hold
      // a copy.
      copy = Copy();
    }
  }
  if (!copy) return;
  copy->BrandName = brand;
  copy->TypeName = type;
  copy->ModelName = model;
  copy->Author = props.owner;
  copy->Version = props.version;
  copy->Approved = std::to_string(props.approved);
  copy->GenericDelay = props.genericDelay;
  copy->SpecificDelay = props.specificDelay;
  copy->IsDelete = "0";
  if (m_new) {
    copy->BrandID = props.brandId;
    copy->TypeID = props.typeId;
  }
}

// Looks at the names in the copy, so ApplyProps must have run for a new device.
bool CDbDeviceSheet::CanAddFunctions() const {
  const CDbDeviceDetails* copy = Copy();
  return copy && !TrimBlanks(copy->BrandName).empty() && !TrimBlanks(copy->TypeName).empty() &&
         !TrimBlanks(copy->ModelName).empty();
}

void CDbDeviceSheet::Abandon() { DropCopy(); }

// True means the sheet may close, even with a message set, as after a failed update. False keeps
// it open, with m_missing naming the first empty field or NONE if the insert failed.
bool CDbDeviceSheet::Close(const tagDeviceProps& props, std::string& message) {
  message.clear();
  m_missing = eDeviceField::NONE;
  CEditorDB* db = CEditorDB::PeekInstance();
  CDbDeviceDetails* copy = Copy();
  if (!db || !copy) return true;
  const std::string model = TrimBlanks(props.model);
  const std::string owner = TrimBlanks(props.owner);
  const std::string version = TrimBlanks(props.version);
  const bool brandMissing = TrimBlanks(props.brand).empty();
  const bool typeMissing = TrimBlanks(props.type).empty();
  if (brandMissing || typeMissing || model.empty() || owner.empty() || version.empty()) {
    // Nothing entered for a new device: it closes without a word.
    const bool untouched = m_new && brandMissing && typeMissing && model.empty() && copy->FunctionNames.empty();
    if (untouched) {
      DropCopy();
      return true;
    }
    m_missing = brandMissing    ? eDeviceField::BRAND
                : typeMissing   ? eDeviceField::TYPE
                : model.empty() ? eDeviceField::MODEL
                : owner.empty() ? eDeviceField::OWNER
                                : eDeviceField::VERSION;
    std::string names;
    for (auto [missing, name] : {std::pair{brandMissing, "Brand"}, std::pair{typeMissing, "Device Type"}}) {
      if (!missing) continue;
      if (!names.empty()) names += ", ";
      names += name;
    }
    const std::string rest = MandatoryDataText(model.empty(), owner.empty(), version.empty());
    if (names.empty()) {
      message = rest;
    } else if (rest.empty()) {
      message = "Please fill in the mandatory data - " + names + "!";
    } else {
      // 36 is the length of "Please fill in the mandatory data - ", so MandatoryDataText must
      // begin with that lead; substr would throw on a shorter text.
      message = "Please fill in the mandatory data - " + names + ", " + rest.substr(36);
    }
    return false;
  }

  // An update ends with 1 when brand, type and model all match the opened names, otherwise with 2.
  // The insert does not use it.
  int nameMode = 0;
  const std::string brand = TrimBlanks(props.brand);
  const std::string type = TrimBlanks(props.type);
  if (!m_new && (!EqualsNoCase(brand, m_brand) || !EqualsNoCase(type, m_type))) {
    nameMode = 2;
    CEditorDB::MyDbChangeLevel = 4;
  }
  // Changes go into a separate record, so a failed insert leaves the copy as it was for another
  // try.
  CDbDeviceDetails edited = *copy;
  edited.BrandName = brand;
  edited.TypeName = type;
  edited.BrandID = props.brandId;
  edited.TypeID = props.typeId;
  std::string stored = model;
  if (m_new) edited.IsModel = "1";
  if (!m_new && nameMode == 0 && EqualsNoCase(m_model, model)) {
    nameMode = 1;
    // A change of case alone keeps the old spelling: Box1 retyped as BOX1 is stored as Box1.
    stored = TrimBlanks(m_model);
  } else {
    nameMode = 2;
  }
  edited.ModelName = stored;
  edited.Author = owner;
  if (!EqualsNoCase(owner, CEditorDB::GetUserName())) CEditorDB::SetUserName(owner);
  edited.Version = version;
  edited.Approved = std::to_string(props.approved);
  edited.GenericDelay = ClampDelayText(props.genericDelay);
  edited.SpecificDelay = ClampDelayText(props.specificDelay);
  edited.IsDelete = "0";
  edited.CodeDate = TrimBlanks(CEditorDB::GetCurrentDate());

  if (!m_new) {
    edited.SetOfCodesID = std::to_string(m_id);
    CDbDeviceDetails* before = CEditorDB::FindDeviceDetails(m_brand, m_type, m_model);
    // UpdateDevice is not given the states as an argument, so they have to be set before it.
    db->SetFunctionStates(&m_states);
    const int result = db->UpdateDevice(&edited, before, nameMode, m_row, true);
    if (result <= 0) {
      // The stored record stays cached as it is; the edits are not saved.
      message = "The device could not be saved to My Database.";
      DropCopy();
      return true;
    }
    // Handed over to the device list, which takes it in TakeChangedDevice; the order of the values
    // is part of that agreement.
    CEditorDB::PutCachedData("DBPROP", {edited.BrandName, edited.TypeName, edited.BrandID, edited.TypeID,
                                        edited.ModelName, edited.Author, edited.Version, edited.Approved,
                                        edited.GenericDelay, edited.SpecificDelay, edited.SetOfCodesID});
    DropCopy();
    db->RemoveDeviceDetails(m_brand, m_type, m_model);
    // The next opening reads the device again (new code ids included).
    db->RemoveDeviceDetails(edited.BrandName, edited.TypeName, edited.ModelName);
  } else {
    // Hidden deleted functions of a new device are not stored.
    for (size_t i = edited.CodeIDs.size(); i-- > 0;)
      if (edited.CodeIDs[i] == "-2") RemoveFunction(edited, i);
    // Temporary numbers from Refill are not database ids, so they go back to "-1". This has to
    // follow the removal above, which still needs the "-2" marks.
    for (std::string& id : edited.CodeIDs) id = "-1";
    const int result = db->InsertDeviceFromProperties(&edited);
    // Here 0 counts as success, unlike in the update.
    if (result < 0) {
      message = "The device could not be added to My Database.";
      return false;
    }
    DropCopy();
    db->RemoveDeviceDetails(edited.BrandName, edited.TypeName, edited.ModelName);
  }
  // Read only after the database call, which may have changed the model name in the record it was
  // given.
  m_savedModel = edited.ModelName;
  // The database made the name unique: tell the user both names.
  if (!EqualsNoCase(edited.ModelName, model)) {
    char head[600];
    // A name too long for the buffer is cut off in the message; the stored name is not affected.
    std::snprintf(head, sizeof head, "Model \"%s\" ", model.c_str());
    char tail[600];
    std::snprintf(tail, sizeof tail, "\nThe system has auto-generated the name \"%s\"  for you.\n",
                  edited.ModelName.c_str());
    message = std::string(head) +
              "already exists in My Database or the Trash Bin for the selected brand and device type.\n"
              "If you want to use the same model name then first delete the existing device from My Database "
              "or the Trash Bin and try the operation again.\n" +
              tail;
  }
  return true;
}

}  // namespace irdb
