// The program's own version block: product name, file and product version.
// On this platform the block is compiled in from the build's version
// numbers instead of being read from a resource.
#pragma once

#include <optional>
#include <string>

class CVersionInfoReader {
 public:
  CVersionInfoReader();

  bool IsValid() const { return m_valid; }

  // A string value of the block ("ProductName", "FileVersion",
  // "ProductVersion", "CompanyName", ...); none, and a log line, when the
  // block has no such value.
  std::optional<std::string> GetValue(const std::string& name) const;

  std::optional<std::string> GetFileVersion() const { return GetValue("FileVersion"); }
  std::optional<std::string> GetProductName() const { return GetValue("ProductName"); }
  std::optional<std::string> GetProductVersion() const { return GetValue("ProductVersion"); }

  // Language and code page of the block's strings (0x0409, 0x04E4).
  static constexpr unsigned LANGUAGE = 0x0409;
  static constexpr unsigned CODE_PAGE = 0x04E4;

 private:
  bool m_valid = false;
};
