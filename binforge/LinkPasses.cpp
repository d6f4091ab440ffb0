/*
 * Fills in keys from the system module's key of the same id, then points firm keys at the system
 * page item that stands for them. RunLinkPasses checks the Next chains first and stops early when
 * there is no system module. Scripts, labels and action lists are copied into the inheriting key,
 * while a linked item is only pointed to.
 */
#include "LinkPasses.h"

namespace binforge {

namespace {

std::unique_ptr<ScriptObject> CopyScript(const ScriptObject& s) {
  auto c = std::make_unique<ScriptObject>();
  c->text = s.text;
  c->isCopy = 1;
  return c;
}

// When s has no script, k keeps its own, but activeScript is overwritten either way.
void TakeScript(const HardKey& s, HardKey& k) {
  k.activeScript = s.activeScript;
  if (s.script) k.script = CopyScript(*s.script);
}

bool FirstLabelHasText(const HardKey& k) {
  return !k.labels.empty() && k.labels.front() && !k.labels.front()->text().empty();
}

}  // namespace

bool LinkKeyToSystemKey(HardKey& s, HardKey& k) {
  // Only the first action list counts, and only if it holds actions. A gid copied further down
  // sets gidSet, which blocks linking here, so a key should be linked only once.
  const bool ownActions =
      !k.actionLists.empty() && k.actionLists.front() && !k.actionLists.front()->actions.empty();
  if (ownActions || k.gidSet || k.noPunchThrough) {
    k.linked = false;
    return false;
  }
  k.linked = true;
  TakeScript(s, k);
  if (s.gidSet) {
    k.gid = s.gid;
    k.gidSet = true;
  } else if (!s.actionLists.empty() && s.actionLists.front()) {
    k.ownedList = s.actionLists.front()->clone();
    k.actionLists.assign(1, k.ownedList.get());
  }
  return true;
}

void LinkKeys(Module* systemModule, Module* first) {
  if (!systemModule) return;
  for (Module* m : ModuleChain(first)) {
    for (CFObject* rec : m->keys) {
      auto* k = dynamic_cast<HardKey*>(rec);
      if (!k) continue;
      auto* s = dynamic_cast<HardKey*>(systemModule->findKey(k->keyId));
      if (!s || s == k) continue;
      if (k->isFirm() && !k->noPunchThrough) {
        // A firm key with its own label text takes no gid, actions or label, only the script, and
        // counts as unlinked.
        if (FirstLabelHasText(*k)) {
          k->linked = false;
          if (s->isFirm()) TakeScript(*s, *k);
        } else {
          const bool linked = LinkKeyToSystemKey(*s, *k);
          if (linked && s->isFirm()) {
            if (!s->labels.empty() && s->labels.front()) {
              k->ownedLabels.push_back(s->labels.front()->copy());
              k->labels.assign(1, k->ownedLabels.back().get());
            }
            TakeScript(*s, *k);
          }
        }
      } else {
        LinkKeyToSystemKey(*s, *k);
      }
    }
  }
}

void LinkFirmKeyLabels(Module* systemModule, Module* module) {
  if (!systemModule || !module || !systemModule->firstPage) return;
  for (CFObject* rec : systemModule->firstPage->items) {
    auto* item = dynamic_cast<RealItem*>(rec);
    if (!item) continue;
    int32_t keyId;
    // Gids 4 to 7 serve directly as key ids and gid 16 stands for key 30; other items are skipped.
    switch (item->gid) {
      case 4:
      case 5:
      case 6:
      case 7:
        keyId = item->gid;
        break;
      case 16:
        keyId = 30;
        break;
      default:
        continue;
    }
    auto* key = dynamic_cast<HardKey*>(module->findKey(keyId));
    if (key && key->isFirm()) key->linkedItem = item;
  }
}

bool RunLinkPasses(ObjectRegistry& reg) {
  // The passes follow Next chains; a chain that loops would never end.
  if (!reg.CheckChains()) return false;
  Root& root = reg.GetRoot();
  Module* sys = root.systemModule;
  if (!sys) return true;
  LinkKeys(sys, root.device);
  LinkKeys(sys, root.home);
  for (Module* m : ModuleChain(root.device)) LinkFirmKeyLabels(sys, m);
  LinkFirmKeyLabels(sys, root.home);
  LinkFirmKeyLabels(sys, sys);
  return true;
}

}  // namespace binforge
