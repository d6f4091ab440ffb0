// The device sheet's working copy: one record of the edited device cached
// under "EDIT_OBJ" with its function edit states; the function list that
// the Functions page shows; and the close that writes the device. No window
// here.
#pragma once

#include <string>
#include <vector>

#include "DbSheetRules.h"
#include "database/core/EditorDB.h"

namespace irdb {

// Values of the Properties page when the sheet closes.
struct tagDeviceProps {
  std::string brand, type;      // combo texts ("" when "Select One")
  std::string brandId, typeId;  // ids of the chosen entries
  std::string model, owner, version;
  std::string genericDelay = "0.10", specificDelay = "0.10";
  int approved = 1;
};

// One shown function: its entry in the working copy and its item data.
struct tagShownFunction {
  int entry = -1;
  int itemData = 0;
  std::string name;
};

class CDbDeviceSheet {
 public:
  static constexpr const char* EDIT_KEY = "EDIT_OBJ";

  // An existing device (newDevice false) by its id and names, or a new one.
  CDbDeviceSheet(bool newDevice, int setOfCodesId, std::string brand, std::string type, std::string model,
                 int row);
  ~CDbDeviceSheet();

  // Loads the device and makes the working copy; false with `error` when the
  // device cannot be read (the sheet then says so).
  bool Open(std::string& error);
  bool IsNew() const { return m_new; }
  CDbDeviceDetails* Copy() const;
  std::vector<int>* States() { return m_new ? nullptr : &m_states; }
  const CDbDeviceDetails* Stored() const;
  const tagDeviceProps& StoredProps() const { return m_props; }

  // The list the Functions page shows, numbering as it refills.
  std::vector<tagShownFunction> Refill();
  void SetAddedByDialog() { m_addedByDialog = true; }
  // The entry of a list item (item data and text), -1 when none.
  int FindEntry(int itemData, const std::string& name) const;
  void DeleteEntry(int entry);
  // A code fast learning learnt for a list item: stored in the entry, which
  // becomes modified (an added or deleted one keeps its state).
  bool StoreLearntCode(int itemData, const std::string& name, const std::string& code);
  void Revert();

  // The Properties page is left: its fields go into the working copy, so
  // that the Functions page and the add-function dialog work on the chosen
  // brand, type and model. A new device whose names change starts again
  // with no functions.
  void ApplyProps(const tagDeviceProps& props);
  // Functions can be added once the working copy names a brand, a device
  // type and a model.
  bool CanAddFunctions() const;

  // The sheet's close. Returns true when the sheet may close; `message` is
  // for the user (a missing field, a failure, a renamed model).
  bool Close(const tagDeviceProps& props, std::string& message);
  // After a close refused for a missing field: the first one missing.
  eDeviceField MissingField() const { return m_missing; }
  // Closing without saving: the working copy goes, the database is not
  // touched.
  void Abandon();
  // Names the device is stored under after a successful close.
  const std::string& SavedModel() const { return m_savedModel; }

 private:
  void MakeCopy(const CDbDeviceDetails& from);
  void DropCopy();

  bool m_new;
  int m_id;
  std::string m_brand, m_type, m_model;
  int m_row;
  std::vector<int> m_states;
  bool m_addedByDialog = false;
  tagDeviceProps m_props;
  std::string m_savedModel;
  eDeviceField m_missing = eDeviceField::NONE;
};

}  // namespace irdb
