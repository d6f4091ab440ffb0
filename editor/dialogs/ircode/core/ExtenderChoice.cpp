/*
 * Picks from the configuration the extenders and ports a dialog can offer; a null manager or
 * extender gives an empty list.
 */
#include "ExtenderChoice.h"

#include <algorithm>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ExtenderElement.h"

namespace ircode {

std::vector<CExtenderElement*> AdvancedExtenders(CDataManager* manager) {
  std::vector<CExtenderElement*> out;
  if (!manager) return out;
  // The result holds the manager's own element pointers, not copies; null entries are skipped.
  for (int i = 0; i < manager->GetExtenderCountEx(false); ++i)
    if (CExtenderElement* e = manager->GetExtenderAt(i); e && e->GetExtenderType() == EXTENDER_ADVANCED)
      out.push_back(e);
  std::stable_sort(out.begin(), out.end(), [](CExtenderElement* a, CExtenderElement* b) {
    return a->GetIdentifier() < b->GetIdentifier();
  });
  return out;
}

std::vector<tagExtenderPort> PortsOfKind(CExtenderElement* extender, int kind) {
  std::vector<tagExtenderPort> out;
  if (!extender) return out;
  for (int i = 0; i < extender->GetPortCount(); ++i)
    if (extender->GetPort(i).kind == kind) out.push_back(extender->GetPort(i));
  return out;
}

}  // namespace ircode
