// Link passes run after a successful parse: keys of user modules inherit from the
// system module's keys, and firm keys learn the button that shows their label.
#pragma once

#include "Elements.h"
#include "ObjectRegistry.h"

namespace binforge {

// Links one key K to its system counterpart S; true when K was linked.
bool LinkKeyToSystemKey(HardKey& s, HardKey& k);
// Key inheritance for the chain of modules that starts at first.
void LinkKeys(Module* systemModule, Module* first);
// Sets the linked buttons of one module's firm keys.
void LinkFirmKeyLabels(Module* systemModule, Module* module);
// Both passes in their order over the registry's root. False (with the registry's
// error text) when a Next chain loops.
bool RunLinkPasses(ObjectRegistry& reg);

}  // namespace binforge
