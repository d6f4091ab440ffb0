/*
 * Looks up named version strings in a fixed block compiled into the program, with validity settled
 * once in the constructor.
 */
#include "VersionInfoReader.h"

#include <cstring>

#include "kp_version.h"
#include "logbrook/Logbrook.h"

namespace {

struct Entry {
  const char* name;
  const char* value;
};

const Entry kBlock[] = {
    {"ProductName", KP_PRODUCT_NAME},
    {"FileVersion", KP_FILE_VERSION},
    {"ProductVersion", KP_PRODUCT_VERSION},
    {"CompanyName", "Veltrin"},
    {"FileDescription", "Veltrin Kelvora Plus"},
};

}  // namespace

CVersionInfoReader::CVersionInfoReader() {
  m_valid = std::strlen(KP_PRODUCT_VERSION) > 0;
  if (!m_valid) {
    KP_LOG(4, "CVersionInfoReader::CVersionInfoReader", "VersionInfoReader Init failed");
  }
}

std::optional<std::string> CVersionInfoReader::GetValue(const std::string& name) const {
  // An invalid block gives none without a further log line; the constructor has already logged the
  // failure.
  if (!m_valid) return std::nullopt;
  for (const Entry& e : kBlock) {
    // Names must match exactly, case included.
    if (name == e.name) return std::string(e.value);
  }
  KP_LOG(4, "CVersionInfoReader::GetValue", name + ": Unable to get value");
  return std::nullopt;
}
