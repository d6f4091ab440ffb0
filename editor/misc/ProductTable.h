// The remote models that the editor knows, keyed by product code.
//
// Only the target remote (1400) is enabled; the other rows exist so that
// files of the other models are recognised, and refused or imported. The
// application owns one table; documents, file commands, the model chooser
// and the stand-alone package read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

using enumDCT = int;

constexpr enumDCT DCT_TX1400 = 1400;
constexpr enumDCT DCT_VLN6200 = 6200;

struct tagProductInfo {
  enumDCT productCode = 0;
  std::string modelName;
  std::string vendorNumber;
  std::string vendorName;
  std::string extension;           // without the dot
  std::string openFilter;          // "label|pattern|"
  std::string saveFilter;
  std::string legacyImportFilter;  // pattern *.qvf
  std::string mvfImportFilter;     // pattern *.mvf, XML-4 rows only
  int xmlMajor = 0;
  int xmlMinor = 0;
  std::string saveFolderValue;     // registry text value of the last save folder
  std::string packageFolderValue;  // registry text value of the last package folder
  std::string defaultBinaryPath;   // "\<folder>\Default.bin", relative to the program folder
  std::string region;
  bool enabled = false;
};

class CProductTable {
 public:
  // 1400 enabled, then 6200, 7, 13, 8, 14, 3, 5, 11, 12, 10 disabled.
  void BuildProductTable();

  // A code already in the table only has its enabled flag changed (false);
  // otherwise a record is appended (true). A code the builder does not know
  // gets a record with only the code and the flag.
  bool AddProduct(enumDCT code, bool enabled);

  const tagProductInfo* FindProduct(enumDCT code) const;
  std::string GetProductExtension(enumDCT code) const;
  std::vector<enumDCT> GetEnabledProducts() const;
  std::vector<std::string> GetRegions() const;
  bool HasSeveralProducts() const;

  // 1-based positions among the enabled products, as file dialogs use them
  // for their filter index. A position outside throws std::out_of_range.
  enumDCT GetEnabledProductAt(int position) const;
  int GetEnabledProductIndex(enumDCT code) const;  // -1 when not enabled

  // Open filter: the first enabled product's; the other three: the enabled
  // products' texts in table order, each followed by one more "|".
  void BuildFileFilters();
  const std::string& GetOpenFilter() const { return m_openFilter; }
  const std::string& GetSaveFilter() const { return m_saveFilter; }
  const std::string& GetLegacyImportFilter() const { return m_legacyImportFilter; }
  const std::string& GetMvfImportFilter() const { return m_mvfImportFilter; }

  std::size_t GetCount() const { return m_records.size(); }
  const tagProductInfo& GetAt(std::size_t index) const { return *m_records.at(index); }

 private:
  std::vector<std::unique_ptr<tagProductInfo>> m_records;
  std::string m_openFilter;
  std::string m_saveFilter;
  std::string m_legacyImportFilter;
  std::string m_mvfImportFilter;
};

// The record the builder makes for a code (code 9 included, though the table
// never adds it); a code it does not know gets only the code.
tagProductInfo MakeProductInfo(enumDCT code);
