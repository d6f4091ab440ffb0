// The chain of lists through which every IR code dialog picks from My
// Database: brand, then device type, then model, then functions. Each list
// starts with its "Select ..." entry (index 0: nothing chosen); texts are
// found without regard to case. While the database is still loading the
// lists hold one loading entry; the window asks again later and never waits.
#pragma once

#include <string>
#include <vector>

namespace irdb {
class CEditorDB;
}

namespace ircode {

// What the chain reads; the editor's My Database, or a fake in tests.
class IDbPickerSource {
 public:
  virtual ~IDbPickerSource() = default;
  virtual bool IsReady() = 0;
  virtual std::vector<std::string> Brands() = 0;
  // Device types of a brand (in the query's order) or, with an empty brand,
  // every device type.
  virtual std::vector<std::string> DeviceTypes(const std::string& brand) = 0;
  virtual std::vector<std::string> Models(const std::string& brand, const std::string& type) = 0;
  virtual std::vector<std::string> Functions(const std::string& brand, const std::string& type,
                                             const std::string& model) = 0;
};

// Names in the order a query's order array gives: first element -1 (or no
// array) keeps them as returned, otherwise the listed indices.
std::vector<std::string> ApplyOrder(const std::vector<std::string>* names,
                                    const std::vector<int>& order);

// My Database through CEditorDB (results released after each query).
class CEditorDbPickerSource : public IDbPickerSource {
 public:
  bool IsReady() override;
  std::vector<std::string> Brands() override;
  std::vector<std::string> DeviceTypes(const std::string& brand) override;
  std::vector<std::string> Models(const std::string& brand, const std::string& type) override;
  std::vector<std::string> Functions(const std::string& brand, const std::string& type,
                                     const std::string& model) override;

 private:
  irdb::CEditorDB* Db();
};

// One combo's content: entry 0 is the "Select ..." text.
struct tagPickerList {
  std::vector<std::string> entries;
  int selection = 0;
  // The chosen entry, or empty for index 0.
  std::string Chosen() const;
};

// First entry after index 0 equal to the text without regard to case; -1.
int FindNoCase(const std::vector<std::string>& entries, const std::string& text);
bool EqualNoCase(const std::string& a, const std::string& b);

class CDbPickerChain {
 public:
  explicit CDbPickerChain(IDbPickerSource& source) : m_source(source) {}

  bool IsLoading() const { return m_loading; }

  // Fills and chooses the three lists from the texts in turn, then the
  // functions. A brand, type or model text that no entry matches is emptied.
  void Restore(const std::string& brand, const std::string& type, const std::string& model);
  // Points the chain at a device: only the lists below the first text that
  // differs are refilled; nothing happens when all three are the same.
  void SelectModel(const std::string& brand, const std::string& type, const std::string& model);

  // Selection changes from the combos.
  void OnBrandChanged(int index);
  void OnTypeChanged(int index);
  void OnModelChanged(int index);

  const tagPickerList& Brands() const { return m_brands; }
  const tagPickerList& Types() const { return m_types; }
  const tagPickerList& Models() const { return m_models; }
  const std::vector<std::string>& Functions() const { return m_functions; }
  const std::string& Brand() const { return m_brand; }
  const std::string& Type() const { return m_type; }
  const std::string& Model() const { return m_model; }

  // All device types (the device model dialog's list), not by brand.
  void SetAllTypes(bool all) { m_allTypes = all; }

  void FillBrands();
  void FillTypes();
  void FillModels();
  void FillFunctions();

 private:
  // Chooses the text in a list; false (text emptied, index 0) when absent.
  static bool Choose(tagPickerList& list, std::string& text);

  IDbPickerSource& m_source;
  bool m_loading = false;
  bool m_allTypes = false;
  tagPickerList m_brands;
  tagPickerList m_types;
  tagPickerList m_models;
  std::vector<std::string> m_functions;
  std::string m_brand;
  std::string m_type;
  std::string m_model;
};

}  // namespace ircode
