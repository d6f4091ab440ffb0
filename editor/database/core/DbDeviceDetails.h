// One device of the component database: its names, its set-of-codes values
// and, as parallel lists, every function with its code.
#pragma once

#include <string>

#include "DbHost.h"

namespace irdb {

class CDbDeviceDetails {
 public:
  std::string TypeID;
  std::string TypeName;
  std::string BrandID;
  std::string BrandName;
  std::string SetOfCodesID;
  std::string IsModel;
  std::string CodeDate;
  std::string Version;
  std::string Author;
  std::string GenericDelay;
  std::string SpecificDelay;
  std::string StartBits;
  std::string StopBits;
  std::string Parity;
  std::string Port;
  std::string BaudRate;
  std::string IsDelete;
  std::string ModelName;
  std::string Approved;

  CStringArray CodeIDs;
  CStringArray FunctionNames;
  CStringArray Ratings;
  CStringArray Durations;
  CStringArray Sources;
  CStringArray IRCodes;
  CStringArray SerialCodes;
  CStringArray EthernetCodes;
  CStringArray IsZMTCodes;
};

// Function edit states of the device sheet.
enum enumFuncState : int {
  FUNCSTATE_UNCHANGED = 0,
  FUNCSTATE_MODIFIED = 1,
  FUNCSTATE_ADDED = 2,
  FUNCSTATE_DELETED = 3,
  FUNCSTATE_DROPPED = 4,
};

}  // namespace irdb
