// Save device to My Database: the record of one device of the
// configuration, with one IR code per function found on its keys and
// buttons, for the user's part of the IR code database.
#pragma once

#include "database/core/DbDeviceDetails.h"

class CDeviceElement;

// Fills brand, device type, model and the four parallel function lists
// (IR code, function name, code kind, duration) from the device.
void BuildDeviceDetails(CDeviceElement* device, irdb::CDbDeviceDetails& record);

// Builds the record and stores it through the IR code database; 0 or more
// on success, below 0 on failure (also when no database object exists).
int SaveDeviceToMyDatabase(CDeviceElement* device);
