#include "BasicIrCode.h"

#include <vector>

#include "raycode/RayCode.h"

bool CBasicIrCode::FromString(const std::string& text) {
  m_text.clear();
  m_valid = false;
  m_format = 0;
  if (text.empty()) return false;
  std::vector<uint8_t> record(RAYCODE_OUTPUT_ROOM);
  IrData data{0, 0, record.data()};
  if (ConvertFromString(text.c_str(), &data) != RAYCODE_OK) return false;
  if (IsValidIRCode(&data) != 1) return false;
  std::vector<char> out(RAYCODE_TEXT_ROOM);
  IrData copy = data;
  if (ConvertToString(&copy, out.data()) != RAYCODE_OK) return false;
  m_text = out.data();
  m_valid = true;
  m_format = data.format;
  return true;
}
