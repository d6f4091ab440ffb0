/*
 * Turns fixed rows of per-model data into product records and answers queries about them. A build
 * pass appends the records to m_records, and the queries scan that vector in the order of adding,
 * so this order also decides the 1-based positions, the order of the regions and that of the
 * joined filter texts. Lookup by code ignores the enabled flag. The joined filters are a snapshot:
 * build them once the records are in place, and again after a flag changes.
 */
#include "ProductTable.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct Row {
  enumDCT code;
  const char* model;
  const char* vendorNumber;
  const char* vendorName;
  const char* family;
  const char* extension;
  int xmlMajor;
  // Models may share a folder: VLN4800 has VLN4500 here, so its default path becomes
  // \VLN4500\Default.bin.
  const char* binaryFolder;
  const char* region;
};

const Row kRows[] = {
    {1400, "TX1400", "45323", "VELTRIN", "Veltrin Kelvora Plus", "jvf", 4, "TX1400", "US"},
    {6200, "VLN6200", "35243", "NORVELL", "TaviroEdit Rizavarezazo", "jvf", 4, "VLN6200", "US"},
    {7, "VLN4500", "35243", "NORVELL", "Taviro Pro Qent", "mvf", 3, "VLN4500", "US"},
    {13, "VLN4800", "35243", "NORVELL", "Taviro Pro Qent", "mvf", 3, "VLN4500", "US"},
    {8, "PD640", "35243", "NORVELL", "Taviro Pro Qent", "mvf", 3, "PD640", "European"},
    {14, "PD650", "35243", "NORVELL", "Taviro Pro Qent", "mvf", 3, "PD640", "European"},
    {3, "VLN2400", "35243", "NORVELL", "Taviro Qent", "mvf", 3, "VLN2400", "US"},
    {5, "PD610", "35243", "NORVELL", "Taviro Qent", "mvf", 3, "PD610", "European"},
    {11, "VLN2700", "35243", "NORVELL", "Taviro Qent", "mvf", 3, "VLN2400", "US"},
    {12, "PD620", "35243", "NORVELL", "Taviro Qent", "mvf", 3, "PD610", "European"},
    {10, "TX1700", "45323", "VELTRIN", "Veltrin Kelvora 9", "mvf", 3, "TX1700", "US"},
    // Known to the builder but never added to the table.
    {9, "TX0600", "45323", "VELTRIN", "Veltrin Kelvora", "mvf", 3, "TX0600", "US"},
};

}  // namespace

// Copies the row of the code and composes the dialog texts from it; for 1400 the save filter is
// "Veltrin Kelvora Plus (TX1400) Configuration Files (*.jvf)|*.jvf|".
tagProductInfo MakeProductInfo(enumDCT code) {
  tagProductInfo info;
  info.productCode = code;
  auto row = std::find_if(std::begin(kRows), std::end(kRows),
                          [code](const Row& r) { return r.code == code; });
  // Without a row the texts stay empty and both XML numbers stay 0.
  if (row == std::end(kRows)) return info;

  const std::string family = row->family;
  const std::string model = row->model;
  const std::string ext = row->extension;
  info.modelName = model;
  info.vendorNumber = row->vendorNumber;
  info.vendorName = row->vendorName;
  info.extension = ext;
  info.openFilter = family + " Configuration Files (*." + ext + ")|*." + ext + "|";
  info.saveFilter = family + " (" + model + ") Configuration Files (*." + ext + ")|*." + ext + "|";
  info.legacyImportFilter = family + " (" + model + ") Configuration File(*." + ext + ")|*.qvf|";
  // Rows with XML 3 already have mvf as their own extension; their mvfImportFilter stays empty.
  if (row->xmlMajor >= 4) {
    info.mvfImportFilter = family + " (" + model + ") Configuration File(*." + ext + ")|*.mvf|";
  }
  info.xmlMajor = row->xmlMajor;
  info.xmlMinor = 1;
  info.saveFolderValue = "Last File Save Path";
  info.packageFolderValue = "Last EXE Save Path";
  info.defaultBinaryPath = std::string("\\") + row->binaryFolder + "\\Default.bin";
  info.region = row->region;
  return info;
}

void CProductTable::BuildProductTable() {
  AddProduct(1400, true);
  for (enumDCT code : {6200, 7, 13, 8, 14, 3, 5, 11, 12, 10}) AddProduct(code, false);
}

bool CProductTable::AddProduct(enumDCT code, bool enabled) {
  // A repeated code keeps its record and its place, so building the table twice adds no records
  // but resets the flags of the codes it lists.
  for (auto& r : m_records) {
    if (r->productCode == code) {
      r->enabled = enabled;
      return false;
    }
  }
  auto info = std::make_unique<tagProductInfo>(MakeProductInfo(code));
  info->enabled = enabled;
  // Each record has its own allocation, so pointers from FindProduct stay valid when the vector
  // grows.
  m_records.push_back(std::move(info));
  return true;
}

const tagProductInfo* CProductTable::FindProduct(enumDCT code) const {
  for (const auto& r : m_records) {
    if (r->productCode == code) return r.get();
  }
  return nullptr;
}

std::string CProductTable::GetProductExtension(enumDCT code) const {
  const tagProductInfo* info = FindProduct(code);
  return info ? info->extension : std::string();
}

std::vector<enumDCT> CProductTable::GetEnabledProducts() const {
  std::vector<enumDCT> codes;
  for (const auto& r : m_records) {
    if (r->enabled) codes.push_back(r->productCode);
  }
  return codes;
}

std::vector<std::string> CProductTable::GetRegions() const {
  std::vector<std::string> regions;
  for (const auto& r : m_records) {
    // A region enters at its first enabled record: with 1400, 8 and 14 enabled the result is US,
    // European.
    if (r->enabled && std::find(regions.begin(), regions.end(), r->region) == regions.end()) {
      regions.push_back(r->region);
    }
  }
  return regions;
}

bool CProductTable::HasSeveralProducts() const { return GetEnabledProducts().size() > 1; }

enumDCT CProductTable::GetEnabledProductAt(int position) const {
  std::vector<enumDCT> codes = GetEnabledProducts();
  // The lower bound is tested first, so the cast never sees a negative number. With only 1400
  // enabled, position 1 gives 1400, while 0 and 2 throw.
  if (position < 1 || static_cast<std::size_t>(position) > codes.size()) {
    throw std::out_of_range("no enabled product at position " + std::to_string(position));
  }
  return codes[static_cast<std::size_t>(position - 1)];
}

int CProductTable::GetEnabledProductIndex(enumDCT code) const {
  std::vector<enumDCT> codes = GetEnabledProducts();
  auto it = std::find(codes.begin(), codes.end(), code);
  return it == codes.end() ? -1 : static_cast<int>(it - codes.begin()) + 1;
}

void CProductTable::BuildFileFilters() {
  // Clearing first lets a rebuild replace the texts instead of appending to them; with nothing
  // enabled all four end empty.
  m_openFilter.clear();
  m_saveFilter.clear();
  m_legacyImportFilter.clear();
  m_mvfImportFilter.clear();
  bool first = true;
  for (const auto& r : m_records) {
    if (!r->enabled) continue;
    if (first) m_openFilter = r->openFilter;
    first = false;
    m_saveFilter += r->saveFilter + "|";
    m_legacyImportFilter += r->legacyImportFilter + "|";
    m_mvfImportFilter += r->mvfImportFilter + "|";
  }
}
