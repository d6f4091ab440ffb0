// Small helpers the IR code windows share: the model's 8-bit texts to and
// from the controls, and a picker list into a combo.
#pragma once

#include <wx/choice.h>

#include <string>

#include "codepage/include/codepage/WxCodePage.h"
#include "core/DbPicker.h"

namespace ircode {

inline wxString Wx(const std::string& bytes) { return codepage::ToWx(bytes); }
inline std::string Bytes(const wxString& text) { return codepage::FromWx(text).bytes; }

inline void FillChoice(wxChoice* choice, const tagPickerList& list) {
  choice->Freeze();
  choice->Clear();
  wxArrayString items;
  items.reserve(list.entries.size());
  for (const auto& e : list.entries) items.Add(Wx(e));
  choice->Append(items);
  choice->SetSelection(list.selection);
  choice->Thaw();
}

}  // namespace ircode
