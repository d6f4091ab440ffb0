// The editor's side of the code page: configuration texts to and from
// wxString through the one table of CodePage.h (never through the system's
// conversions, which refuse a whole text for one byte they do not know).
// Header-only so that the code-page library itself needs no wxWidgets.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <string_view>

#include "CodePage.h"

namespace codepage {

// 8-bit text for display (never fails).
inline wxString ToWx(std::string_view bytes) {
  wxString out;
  out.reserve(bytes.size());
  for (char b : bytes) out += wxUniChar(static_cast<wxUint32>(ToUnicode(b)));
  return out;
}

// Entered text to 8-bit text; characters the code page cannot hold become
// `replacement` and are counted.
inline Encoded FromWx(const wxString& text, char replacement = '?') {
  Encoded result{{}, 0, 0, 0};
  result.bytes.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    result.Append(static_cast<char32_t>((*it).GetValue()), replacement);
  }
  return result;
}

// Entered text to 8-bit text, or nothing when a character cannot be held.
inline std::optional<std::string> FromWxExact(const wxString& text) {
  Encoded e = FromWx(text);
  if (!e.ok()) return std::nullopt;
  return std::move(e.bytes);
}

// The message that refuses an entry the code page cannot hold.
inline wxString UnrepresentableMessage(const Encoded& e) {
  return wxString::Format(
      "The character \"%s\" (U+%04X) cannot be used here: texts of the configuration hold "
      "only the characters of the Windows-1252 code page.",
      wxString(wxUniChar(static_cast<wxUint32>(e.firstUnrepresentable))),
      static_cast<unsigned>(e.firstUnrepresentable));
}

}  // namespace codepage
