// One IR code in the device library's text form. The code is judged and
// normalised by the IR code translator, the same exports the compiler uses,
// so the editor and the compiler agree on every code.
#pragma once

#include <string>

class CBasicIrCode {
 public:
  CBasicIrCode() = default;
  CBasicIrCode(const CBasicIrCode&) = default;
  CBasicIrCode& operator=(const CBasicIrCode&) = default;
  ~CBasicIrCode() = default;

  // Takes a text form. False (the code then empty) when the translator does
  // not accept it as a valid code.
  bool FromString(const std::string& text);
  // The text form: the translator's normalised text of a valid code, empty
  // for an empty code.
  std::string ToString() const { return m_text; }
  // Whether the code can be sent.
  bool IsValid() const { return m_valid; }
  // Format code of the translator (ECF 1, HEX 2, SIF 3, protected 4), 0 when empty.
  int GetFormat() const { return m_format; }
  // The same, under the name the dialogs use (enumIRFormat).
  int GetType() const { return m_format; }

  bool operator==(const CBasicIrCode& other) const {
    return m_valid == other.m_valid && m_text == other.m_text;
  }
  bool operator!=(const CBasicIrCode& other) const { return !(*this == other); }

 private:
  std::string m_text;
  bool m_valid = false;
  int m_format = 0;
};
