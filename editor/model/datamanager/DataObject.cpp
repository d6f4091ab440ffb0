/*
 * Builds the text dumps of model objects, each level appending its lines to those of its base, and
 * reports an element's destruction to the data manager.
 */
#include "DataObject.h"

#include "DataManager.h"

#include <cstdarg>
#include <cstdio>

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and leaves the original for writing.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // The extra byte holds the terminator and is cut off afterwards; a failed or empty format
    // gives an empty string.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

const char* BoolText(bool value) { return value ? "true\r\n" : "false\r\n"; }

std::string CDataObject::Dump() {
  std::string s = StrFormat("Object Id\t\t\t: %d\r\n", m_id);
  s += StrFormat("Xml defined Id\t\t: %d\r\n", m_xmlId);
  s += "Used\t\t\t: ";
  s += BoolText(m_used);
  return s;
}

std::string CDataElement::Dump() {
  std::string s = CDataObject::Dump();
  s += "Deleted\t\t\t: ";
  s += BoolText(m_deleted);
  s += StrFormat("Reference Count\t\t: %d\r\n", m_refCount);
  return s;
}

CDataElement::~CDataElement() { CDataManager::ForgetFreedElement(m_manager, this); }
