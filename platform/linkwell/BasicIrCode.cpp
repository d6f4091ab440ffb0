#include "BasicIrCode.h"

#include <mutex>
#include <vector>

#include "raycode/RayCode.h"

namespace {
// The conversion library keeps process-wide state (its last error, its
// scratch record, its toggle counters) and is not safe to enter from two
// threads at once: the fast-learn worker parses codes while the window
// thread shows them. One conversion at a time.
std::mutex g_conversion;
}  // namespace

bool CBasicIrCode::FromString(const std::string& text) {
  m_text.clear();
  m_valid = false;
  m_format = 0;
  if (text.empty()) return false;
  std::vector<uint8_t> record(RAYCODE_OUTPUT_ROOM);
  IrData data{0, 0, record.data()};
  std::lock_guard<std::mutex> lock(g_conversion);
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
