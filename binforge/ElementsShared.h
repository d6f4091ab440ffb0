// What the element records share: plain strings and scripts made for a
// record, and visits of the records they refer to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Records.h"

namespace binforge {

inline std::unique_ptr<String> PlainString(std::string_view text) {
  auto s = std::make_unique<String>();
  s->setText(text, false, {});
  return s;
}

inline std::unique_ptr<ScriptObject> MakeScript(std::string_view text) {
  auto s = std::make_unique<ScriptObject>();
  if (!text.empty()) s->text = std::string(text);
  return s;
}

template <typename List>
void VisitAll(const List& list, Visitor& v) {
  for (auto* r : list)
    if (r) r->accept(v);
}
inline void VisitOne(CFObject* r, Visitor& v) {
  if (r) r->accept(v);
}

}  // namespace binforge
