// Adding devices and codes to My Database, changing and deleting codes.
#include <map>

#include "EditorDB.h"
#include "EditorDBInternal.h"
#include "logbrook/Logbrook.h"

namespace irdb {

namespace {
// Pads a parallel list up to position j with the default.
void Ensure(CStringArray& list, size_t j, const std::string& value) {
  while (list.size() <= j) list.push_back(value);
}

// Returns only the text for inside a literal: the callers write the surrounding single quotes
// themselves, as in "'" + Quoted(name) + "'".
std::string Quoted(const std::string& text) { return CDbAdapter::QuoteText(text, false); }

// Builds the inside of an SQL IN list: ids 4, 7 and 9 give "4,7,9". Each id goes through CheckId
// because it enters the SQL text without quotes. An empty array gives an empty string, so callers
// rule that case out first.
std::string JoinIds(const CStringArray& ids) {
  std::string list;
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + CheckId(ids[i]);
  return list;
}
}  // namespace

// Returns the new SetOfCodesID, or -1 on failure. With a factory id the device's properties are
// read from the factory row and overwrite those in the record; without one the record's own values
// are stored. SetOfCodesID is written to the record only after a successful insert, but the model
// name and the defaults may already have changed when -1 comes back.
int CEditorDB::InsertDevice(int brandId, int typeId, const std::string& model, const std::string& factoryId,
                            CDbDeviceDetails* record) {
  if (!record) return -1;
  try {
    if (!factoryId.empty()) {
      // The order must match the members array below, since column i is copied into member i. A
      // column added here needs its member at the same position and a higher loop bound.
      const CStringArray columns{"IsModel", "GenericDelay", "SpecificDelay", "StartBits", "StopBits", "Parity",
                                 "Port", "CodeDate", "Version", "Author", "BaudRate"};
      const CStringArray conditions{"SetOfCodesID = " + CheckId(factoryId)};
      ResultSet r = RunSelect(Adapter(), columns, {DB_F_SETOFCODES}, &conditions);
      // No row means an unknown factory id. Without this test the copy loop would read element 0
      // of empty columns.
      if (r[0].empty()) throw CDatabaseException(-104, "Factory device not found!");
      record->ModelName = model;
      std::string* members[] = {&record->IsModel, &record->GenericDelay, &record->SpecificDelay,
                                &record->StartBits, &record->StopBits, &record->Parity,
                                &record->Port, &record->CodeDate, &record->Version,
                                &record->Author, &record->BaudRate};
      for (size_t i = 0; i < 11; ++i) *members[i] = r[i][0];
      // This flag is not among the columns read from the factory row, so it is reset here;
      // otherwise a value left in the record would be stored with the new device.
      record->IsDelete = "0";
    }
    // The name is made unique for this brand and type, so the stored name can differ from the one
    // passed in. The record receives the final name, and an empty result counts as failure.
    const std::string unique = MakeUniqueModelName(std::to_string(brandId), std::to_string(typeId), model);
    if (unique.empty()) throw CDatabaseException(-104, "Insert Brand-Device-Model failed!");
    record->ModelName = unique;
    // Defaults fill only what is still empty: a version "2.3" from the factory row or the caller
    // stays, an empty one becomes "1.0".
    if (record->CodeDate.empty()) record->CodeDate = s_currentDate;
    if (record->Version.empty()) record->Version = "1.0";
    if (record->Author.empty()) record->Author = "Default User";
    if (record->IsDelete.empty()) record->IsDelete = "0";
    const CStringArray columns{"SetOfCodesID", "BrandID", "TypeID", "ModelName", "IsModel", "GenericDelay",
                               "SpecificDelay", "StartBits", "StopBits", "Parity", "Port", "CodeDate",
                               "Version", "Author", "BaudRate", "IsDelete"};
    // The id is worked out inside the INSERT itself: with 41 as the highest SetOfCodesID, the new
    // row gets 42. The values stand in the order of the columns above.
    const CStringArray values{"(SELECT MAX(SetOfCodesID) + 1 FROM M_SETOFCODES) ",
                              std::to_string(brandId), std::to_string(typeId), unique, record->IsModel,
                              record->GenericDelay, record->SpecificDelay, record->StartBits, record->StopBits,
                              record->Parity, record->Port, record->CodeDate, record->Version, record->Author,
                              record->BaudRate, record->IsDelete};
    const long long id = Adapter().Insert(DB_M_SETOFCODES, &columns, &values, true);
    if (id < 1) throw CDatabaseException(-104, "Insert Brand-Device-Model failed!");
    record->SetOfCodesID = std::to_string(id);
    return static_cast<int>(id);
  } catch (...) {
    return -1;
  }
}

// Gives device newId its functions and returns 0, or -1 on failure. Factory codes are appended to
// the record's lists when a factory id is given; otherwise the lists are used as they come. Codes
// already in M_CODES are reused, the others inserted, and each function gets a link row. The
// record is filled in before the script runs, so after -1 its lists can hold ids that were not
// stored.
int CEditorDB::CopyCodesFromFactory(const std::string& factoryId, int newId, CDbDeviceDetails* record) {
  if (!record) return -1;
  try {
    if (!factoryId.empty()) {
      const CStringArray columns{"IRCode", "SerialCode", "EthernetCode", "C.CodeID", "Source",
                                 "FunctionName", "Duration", "Ratings", "IsZMTCode"};
      const CStringArray tables{"F_Codes C", "F_CodeLink CL", "F_SETOFCODES S"};
      const CStringArray conditions{"S.SetOfCodesID = '" + CheckId(factoryId) + "'",
                                    " AND C.CodeID = CL.CodeID AND S.SetOfCodesID = CL.SetOfCodesID"};
      const CStringArray sort{"FunctionName"};
      ResultSet r = RunSelect(Adapter(), columns, tables, &conditions, &sort);
      // The null entry skips the factory's CodeID column: those ids belong to F_Codes, and the
      // record needs the M_CODES ids assigned further down.
      CStringArray* lists[] = {&record->IRCodes, &record->SerialCodes, &record->EthernetCodes, nullptr,
                               &record->Sources, &record->FunctionNames, &record->Durations,
                               &record->Ratings, &record->IsZMTCodes};
      for (size_t c = 0; c < 9; ++c)
        if (lists[c]) lists[c]->insert(lists[c]->end(), r[c].begin(), r[c].end());
    }
    // Beyond this point there is at least one code, which the IN list needs and which keeps n - 1
    // from wrapping around.
    if (record->IRCodes.empty()) throw CDatabaseException(-106, "No IR Codes to Insert");

    CStringArray conditions;
    // The pieces join into one condition: codes A and B give IRCode IN ('A', 'B').
    for (size_t j = 0; j < record->IRCodes.size(); ++j)
      conditions.push_back((j == 0 ? "IRCode IN ('" : ", '") + record->IRCodes[j] + "'");
    conditions.push_back(")");
    const CStringArray sort{"IRCode"};
    ResultSet existing = RunSelect(Adapter(), {"CodeID", "IRCode"}, {"M_Codes "}, &conditions, &sort);

    // The script reports no ids back, so they are predicted here for the record. With 120 as the
    // highest CodeID, two new codes are noted as 121 and 122; an empty table starts at 1. This
    // relies on the database numbering the rows inserted with a NULL CodeID in the same way.
    ResultSet next = RunSelect(Adapter(), {"MAX(CodeID)+1"}, {DB_M_CODES}, nullptr);
    long long nextId = (next[0].empty() || next[0][0].empty()) ? 1 : std::atoll(next[0][0].c_str());

    // The spelling the adapter's batch recognises: inside an addition's
    // batch the script runs within the batch's transaction.
    std::string script = "BEGIN TRANSACTION; ";
    const size_t n = record->IRCodes.size();
    Ensure(record->CodeIDs, n - 1, "");
    for (size_t j = 0; j < n; ++j) {
      // Lists shorter than IRCodes are padded one position at a time, so that index j is valid in
      // each of them; values already present stay.
      Ensure(record->Sources, j, s_userName);
      Ensure(record->SerialCodes, j, "");
      Ensure(record->EthernetCodes, j, "");
      Ensure(record->IsZMTCodes, j, "0");
      Ensure(record->Durations, j, "0");
      Ensure(record->Ratings, j, "");
      Ensure(record->FunctionNames, j, "");
      // The existing codes were read once before the loop, so a code that is new and occurs twice
      // in the record gets two M_CODES rows. Among several stored matches the first one wins.
      std::string found;
      for (size_t k = 0; k < existing[1].size(); ++k)
        if (EqualsNoCase(existing[1][k], record->IRCodes[j])) {
          found = existing[0][k];
          break;
        }
      // The literal for newId is left open here and closed by either branch below. For device 57
      // and found code 120 the values begin (NULL, '57', '120'.
      std::string link = "INSERT INTO M_CODELINK (CodeLinkID, SetOfCodesID, CodeID, UniversalNameID, FunctionName, "
                         "Duration, Ratings) VALUES(NULL, '" + std::to_string(newId);
      if (!found.empty()) {
        record->CodeIDs[j] = found;
        link += "', '" + found + "'";
      } else {
        script += "INSERT INTO M_CODES (CodeID, Source, IRCode, SerialCode, EthernetCode, IsZMTCode) VALUES(NULL, '" +
                  Quoted(record->Sources[j]) + "', '" + Quoted(record->IRCodes[j]) + "', '" +
                  Quoted(record->SerialCodes[j]) + "', '" + Quoted(record->EthernetCodes[j]) + "', '" +
                  Quoted(record->IsZMTCodes[j]) + "');";
        record->CodeIDs[j] = std::to_string(nextId++);
        // MAX finds the right row because this link is appended directly after the INSERT of its
        // code. Collecting all codes first and all links afterwards would tie every link to the
        // last code.
        link += "', (SELECT MAX(CodeId) FROM M_CODES)";
      }
      link += ", '', '" + Quoted(record->FunctionNames[j]) + "', '" + Quoted(record->Durations[j]) + "', '" +
              Quoted(record->Ratings[j]) + "');";
      script += link;
    }
    script += "COMMIT TRANSACTION;";
    const int rc = Adapter().ExecuteScript(script);
    if (rc < 0) throw CDatabaseException(rc, "Insertion of Codes Failed!");
    return 0;
  } catch (...) {
    return -1;
  }
}

// Links the codes of My Database device sourceId to device newId and appends them to the record's
// lists. No M_CODES row is copied: both devices then share their codes, the case UpdateDeviceCodes
// checks for before it changes one. Failures are swallowed and not reported to the caller.
void CEditorDB::InsertCodeLinks(int newId, const std::string& sourceId, CDbDeviceDetails* record) {
  if (!record) return;
  try {
    const CStringArray columns{"M_CODELINK.CodeID", "FunctionName", "Ratings", "Duration", "Source",
                               "IRCode", "SerialCode", "EthernetCode", "IsZMTCode"};
    const CStringArray conditions{"M_CODELINK.SetOfCodesID = '" + CheckId(sourceId) + "'",
                                  " AND M_CODELINK.CodeID = M_CODES.CodeID"};
    ResultSet r = RunSelect(Adapter(), columns, {DB_M_CODELINK, DB_M_CODES}, &conditions);
    CStringArray* lists[] = {&record->CodeIDs, &record->FunctionNames, &record->Ratings,
                             &record->Durations, &record->Sources, &record->IRCodes,
                             &record->SerialCodes, &record->EthernetCodes, &record->IsZMTCodes};
    std::string script = " BEGIN TRANSACTION; ";
    for (size_t row = 0; row < r[0].size(); ++row) {
      for (size_t c = 0; c < 9; ++c) lists[c]->push_back(r[c][row]);
      script += " INSERT INTO M_CODELINK  (CodeLinkID, SetOfCodesID, CodeID, UniversalNameID, FunctionName, "
                "Duration, Ratings) VALUES (NULL, " + std::to_string(newId) + " ," + CheckId(r[0][row]) + " , ''";
      // The query delivers Ratings before Duration while the INSERT expects Duration first, hence
      // the order 1, 3, 2.
      for (size_t c : {size_t{1}, size_t{3}, size_t{2}})
        script += r[c][row].empty() ? " , ''" : " , '" + Quoted(r[c][row]) + "'";
      script += " ); ";
    }
    script += " COMMIT TRANSACTION; ";
    if (Adapter().ExecuteScript(script) != 0) throw CDbClientException(-7, "Bulk Query Execution Failed.");
  } catch (...) {
  }
}

// Applies one state per function position: states[m] concerns entry m of both records, the old one
// supplying the keys to find rows and the edited one the new values. Returns 1 or -1, and empties
// the states in both cases. Without a states vector no function is changed.
int CEditorDB::UpdateDeviceCodes(CDbDeviceDetails* oldRec, CDbDeviceDetails* editedRec, std::vector<int>* statesArg) {
  std::vector<int> local;
  std::vector<int>& states = statesArg ? *statesArg : local;
  CDbAdapter& db = Adapter();
  // All writes of one update go in one transaction: one commit instead of
  // several per function, and a failure leaves the device as it was.
  struct Batch {
    CDbAdapter& db;
    bool open;
    // Runs on every way out, so an exception anywhere in the update closes the batch without
    // committing it.
    ~Batch() {
      if (open) db.EndBatch(false);
    }
  } batch{db, false};
  try {
    if (!oldRec || !editedRec) throw CDatabaseException(-6, "No device record");
    // The edited record takes the new code ids only once they are committed.
    CDbDeviceDetails work = *editedRec;
    CDbDeviceDetails* newRec = &work;
    batch.open = db.BeginBatch();
    // Positions below this count were loaded from the database; those from it onwards were added
    // during the edit.
    const size_t oldCount = oldRec->FunctionNames.size();
    const std::string& deviceId = CheckId(oldRec->SetOfCodesID);
    std::string deleteScript;
    bool pending = false;
    // Counts the links to a code across all devices. Deletions still waiting in deleteScript have
    // not run, so their links are included.
    auto linkCount = [&](const std::string& codeId) {
      const CStringArray conditions{"CodeID = '" + codeId + "'"};
      ResultSet r = RunSelect(db, {"COUNT(CodeID)"}, {DB_M_CODELINK}, &conditions);
      return r[0].empty() ? 0 : std::atoi(r[0][0].c_str());
    };
    auto insertCode = [&](size_t m) -> std::string {
      const CStringArray columns{"CodeID", "Source", "IRCode", "SerialCode", "EthernetCode", "IsZMTCode"};
      const CStringArray values{"(SELECT MAX(CodeID) + 1 FROM M_CODES) ", At(newRec->Sources, m),
                                At(newRec->IRCodes, m), At(newRec->SerialCodes, m), At(newRec->EthernetCodes, m),
                                At(newRec->IsZMTCodes, m)};
      const long long id = db.Insert(DB_M_CODES, &columns, &values, true);
      if (id < 1) throw CDatabaseException(static_cast<int>(id), "Insertion of Codes Failed!");
      return std::to_string(id);
    };
    auto check = [](long long rc) {
      if (rc < 0) throw CDatabaseException(static_cast<int>(rc), "Update of Codes failed!");
    };
    // Runs the collected deletions and empties the script, so a second call with nothing new does
    // nothing.
    auto flush = [&] {
      if (!deleteScript.empty() && pending) {
        if (db.ExecuteScript("BEGIN TRANSACTION; " + deleteScript + "COMMIT TRANSACTION; ") != 0)
          throw CDbClientException(-6, "Deletion of Codes/Functions failed.");
      }
      deleteScript.clear();
      pending = false;
    };
    for (size_t m = 0; m < states.size(); ++m) {
      switch (states[m]) {
        case FUNCSTATE_MODIFIED: {
          const std::string& oldCode = CheckId(At(oldRec->CodeIDs, m));
          {
            // The rename comes first and is found by the old name; the relinking of a shared code
            // further down already searches by the new name.
            const CStringArray cols{"FunctionName"}, vals{At(newRec->FunctionNames, m)};
            const CStringArray ccols{"SetOfCodesID", "CodeID", "FunctionName"};
            const CStringArray cvals{deviceId, oldCode, At(oldRec->FunctionNames, m)};
            check(db.Update(DB_M_CODELINK, &cols, &vals, &ccols, &cvals, 0));
          }
          // With a single link the code can be changed in place, and code and device are enough to
          // find the row for the duration. With two or more, an in-place change would also alter
          // the other functions using that code.
          if (linkCount(oldCode) < 2) {
            const CStringArray cols{"IRCode", "IsZMTCode"}, vals{At(newRec->IRCodes, m), At(newRec->IsZMTCodes, m)};
            const CStringArray ccols{"CodeID"}, cvals{oldCode};
            check(db.Update(DB_M_CODES, &cols, &vals, &ccols, &cvals, 0));
            const CStringArray dcols{"Duration"}, dvals{At(newRec->Durations, m)};
            const CStringArray dccols{"CodeID", "SetOfCodesID"}, dcvals{oldCode, deviceId};
            check(db.Update(DB_M_CODELINK, &dcols, &dvals, &dccols, &dcvals, 0));
          } else {
            // The code is shared: this function gets a code of its own.
            const CStringArray conditions{"IRCode = '" + At(newRec->IRCodes, m) + "'"};
            ResultSet r = RunSelect(db, {"COUNT(CodeID)", "CodeID"}, {DB_M_CODES}, &conditions);
            std::string codeId;
            // A COUNT query yields a row even when nothing matches, so the number has to be
            // tested, not just the presence of a row.
            if (!r[0].empty() && std::atoi(r[0][0].c_str()) > 0)
              codeId = r[1][0];
            else
              codeId = insertCode(m);
            Ensure(newRec->CodeIDs, m, "");
            newRec->CodeIDs[m] = codeId;
            const CStringArray cols{"CodeID", "Duration"}, vals{codeId, At(newRec->Durations, m)};
            const CStringArray ccols{"CodeID", "SetOfCodesID", "FunctionName"};
            const CStringArray cvals{oldCode, deviceId, At(newRec->FunctionNames, m)};
            check(db.Update(DB_M_CODELINK, &cols, &vals, &ccols, &cvals, 0));
          }
          break;
        }
        case FUNCSTATE_ADDED: {
          // A stored code with the same IRCode is linked again; a new row is inserted only when
          // there is none.
          const CStringArray conditions{"IRCode = '" + At(newRec->IRCodes, m) + "'"};
          ResultSet r = RunSelect(db, {"CodeID", "IRCode"}, {DB_M_CODES}, &conditions);
          const std::string codeId = r[0].empty() ? insertCode(m) : r[0][0];
          Ensure(newRec->CodeIDs, m, "");
          newRec->CodeIDs[m] = codeId;
          const CStringArray cols{"SetOfCodesID", "CodeID", "FunctionName", "Duration", "Ratings"};
          // The device id is taken from the edited record here, so that record must carry the id
          // of the loaded device.
          const CStringArray vals{CheckId(newRec->SetOfCodesID), codeId, At(newRec->FunctionNames, m),
                                  At(newRec->Durations, m), At(newRec->Ratings, m)};
          check(db.Insert(DB_M_CODELINK, &cols, &vals, false));
          break;
        }
        case FUNCSTATE_DELETED: {
          if (newRec->CodeIDs.empty()) break;
          if (m >= oldCount) {
            // Added in this edit and deleted again: nothing was written for it.
            states[m] = FUNCSTATE_DROPPED;
            break;
          }
          const std::string& oldCode = CheckId(At(oldRec->CodeIDs, m));
          // A count of 1 is this function's own link, so the code goes too. With more links the
          // code stays and only the link is removed.
          if (linkCount(oldCode) == 1) {
            deleteScript += " DELETE FROM M_CODES WHERE  CodeID = '" + oldCode + "' ; ";
            states[m] = FUNCSTATE_DROPPED;
          }
          // The function name is part of the condition because a device can link the same code
          // under several names.
          deleteScript += " DELETE FROM M_CODELINK WHERE SetOfCodesID = " + deviceId + " AND CodeID = " + oldCode +
                          " AND FunctionName = '" + Quoted(At(oldRec->FunctionNames, m)) + "' ; ";
          pending = true;
          break;
        }
        default:
          break;
      }
      // Deletions run after the last loaded function and before the first added one. An added
      // function with the same IRCode therefore looks up M_CODES after the deletion and cannot be
      // linked to a code that is about to disappear.
      if (m + 1 == oldCount) flush();
    }
    // Deletions of loaded functions whose states ended before the last loaded
    // position are applied too.
    flush();
    if (batch.open) {
      // Cleared before the commit, so that a failed commit is not followed by a second EndBatch
      // from the destructor.
      batch.open = false;
      if (!db.EndBatch(true)) throw CDatabaseException(-6, "Update of Codes failed!");
    }
    // Goes from the back so that the remaining positions stay valid: with 1 and 3 marked, erasing
    // 3 first leaves entry 1 where it was. The size test allows for lists shorter than the states.
    for (size_t m = states.size(); m-- > 0;) {
      if (states[m] != FUNCSTATE_DELETED && states[m] != FUNCSTATE_DROPPED) continue;
      for (CStringArray* list : {&newRec->CodeIDs, &newRec->Sources, &newRec->SerialCodes, &newRec->EthernetCodes,
                                 &newRec->IRCodes, &newRec->IsZMTCodes, &newRec->Ratings, &newRec->FunctionNames,
                                 &newRec->Durations})
        if (m < list->size()) list->erase(list->begin() + static_cast<long>(m));
    }
    *editedRec = std::move(work);
    states.clear();
    return 1;
  } catch (...) {
    // The edited record is untouched at this point, but the states are gone: the caller must mark
    // the changes again before another attempt.
    states.clear();
    return -1;
  }
}

// Returns 1 when the devices are gone, or -1 on failure, which includes a null or empty id list.
int CEditorDB::DeleteDevicesPermanently(const CStringArray* ids) {
  try {
    if (!ids || ids->empty()) throw CDbClientException(-9, "No devices to delete");
    // The list is used three times in the script, whose order matters: the candidate codes are
    // noted while the links still exist, and checked for other users once these links are deleted.
    // If device 4 uses codes 10 and 11 and device 9 also uses 10, deleting device 4 removes 11 and
    // keeps 10.
    const std::string list = JoinIds(*ids);
    // Codes that only these devices use go with them; codes still linked by
    // another device stay.
    const std::string script =
        "BEGIN TRANSACTION; "
        "CREATE TEMP TABLE IF NOT EXISTS KP_DeletedCodes (CodeID INTEGER); DELETE FROM KP_DeletedCodes; "
        "INSERT INTO KP_DeletedCodes SELECT DISTINCT CodeID FROM M_CodeLink WHERE SetOfCodesID IN ( " + list + " ); "
        "DELETE FROM M_CODELINK WHERE SetOfCodesID IN ( " + list + " ); "
        "DELETE FROM M_CODES WHERE CodeID IN (SELECT CodeID FROM KP_DeletedCodes) "
        "AND CodeID NOT IN (SELECT CodeID FROM M_CODELINK); "
        "DELETE FROM M_SETOFCODES WHERE SetOfCodesID IN ( " + list + " ); "
        "DROP TABLE KP_DeletedCodes; "
        "COMMIT TRANSACTION;";
    if (Adapter().ExecuteScript(script) != 0) throw CDbClientException(-9, "Permanent deletion failed.");
    return 1;
  } catch (...) {
    return -1;
  }
}

}  // namespace irdb
