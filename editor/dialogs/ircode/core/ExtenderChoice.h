// The extenders the relay and RS-232 dialogs offer, and their ports.
#pragma once

#include <vector>

#include "model/datamodel/ValueTypes.h"

class CDataManager;
class CExtenderElement;

namespace ircode {

// The advanced extenders of the configuration, by extender number (equal
// numbers keep their order).
std::vector<CExtenderElement*> AdvancedExtenders(CDataManager* manager);
// The ports of one kind of an extender, in its port order.
std::vector<tagExtenderPort> PortsOfKind(CExtenderElement* extender, int kind);

}  // namespace ircode
