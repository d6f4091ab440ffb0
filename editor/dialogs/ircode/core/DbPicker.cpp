/*
 * Fills four dependent levels, brand, device type, model and functions, from the database and
 * keeps the chosen text of the first three beside their lists. A query goes through Names, which
 * copies its result in the order ApplyOrder gives, and the chain puts the copies behind a prompt
 * entry. Each fill reads the texts chosen above it, so the fills must run from the top down, with
 * each text settled by Choose before the next fill. FillBrands alone sets the loading flag, and
 * the other fills and the combo handlers rely on it.
 */
#include "DbPicker.h"

#include <cctype>

#include "IrCodeTexts.h"
#include "database/core/EditorDB.h"

namespace ircode {

std::vector<std::string> ApplyOrder(const std::vector<std::string>* names,
                                    const std::vector<int>& order) {
  std::vector<std::string> out;
  if (!names) return out;
  if (order.empty() || order.front() == -1) return *names;
  // Names missing from the order are dropped, and an index out of range is skipped: names A, B, C
  // with order 2, 0, 7 give C, A.
  for (int i : order)
    if (i >= 0 && static_cast<std::size_t>(i) < names->size())
      out.push_back((*names)[static_cast<std::size_t>(i)]);
  return out;
}

// ---------------------------------------------------------------- My Database

irdb::CEditorDB* CEditorDbPickerSource::Db() { return irdb::CEditorDB::PeekInstance(); }

bool CEditorDbPickerSource::IsReady() { return Db() != nullptr; }

namespace {

// Runs one query and copies its names before the results are released.
template <class Query>
std::vector<std::string> Names(irdb::CEditorDB* db, Query query) {
  if (!db) return {};
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* names = nullptr;
  bool release = false;
  std::vector<int> order;
  std::vector<std::string> out;
  // A negative result leaves the list empty, yet the release flag is still honoured below, since
  // the query may have set it before failing.
  if (query(db, &ids, &names, &release, order) >= 0) out = ApplyOrder(names, order);
  if (release) db->ReleaseResults();
  return out;
}

}  // namespace

std::vector<std::string> CEditorDbPickerSource::Brands() {
  return Names(Db(), [](irdb::CEditorDB* db, auto ids, auto names, bool* release, auto&) {
    return db->GetBrands(ids, names, release, true);
  });
}

std::vector<std::string> CEditorDbPickerSource::DeviceTypes(const std::string& brand) {
  return Names(Db(), [&](irdb::CEditorDB* db, auto ids, auto names, bool* release, auto& order) {
    // The query for all types gets no order array, so the order stays empty and ApplyOrder keeps
    // the names as returned.
    return brand.empty() ? db->GetDeviceTypes(ids, names, release, true)
                         : db->GetDeviceTypesByBrandName(brand, ids, names, release, order, true);
  });
}

std::vector<std::string> CEditorDbPickerSource::Models(const std::string& brand,
                                                       const std::string& type) {
  return Names(Db(), [&](irdb::CEditorDB* db, auto ids, auto names, bool* release, auto& order) {
    return db->GetModelsByName(brand, type, ids, names, release, order, true);
  });
}

std::vector<std::string> CEditorDbPickerSource::Functions(const std::string& brand,
                                                          const std::string& type,
                                                          const std::string& model) {
  return Names(Db(), [&](irdb::CEditorDB* db, auto ids, auto names, bool* release, auto&) {
    return db->GetFunctions(brand, type, model, ids, names, release, true);
  });
}

// ---------------------------------------------------------------- chain

std::string tagPickerList::Chosen() const {
  // Testing below 1 also covers a negative index, such as a combo reports when nothing is
  // selected.
  if (selection < 1 || static_cast<std::size_t>(selection) >= entries.size()) return {};
  return entries[static_cast<std::size_t>(selection)];
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int FindNoCase(const std::vector<std::string>& entries, const std::string& text) {
  // Starting at 1 keeps a text that happens to equal the prompt from counting as a database name.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (EqualNoCase(entries[i], text)) return static_cast<int>(i);
  return -1;
}

// An empty text counts as success, so callers empty the lower texts only when a text was given and
// not found.
bool CDbPickerChain::Choose(tagPickerList& list, std::string& text) {
  if (text.empty()) {
    list.selection = 0;
    return true;
  }
  const int found = FindNoCase(list.entries, text);
  if (found < 0) {
    list.selection = 0;
    text.clear();
    return false;
  }
  list.selection = found;
  // The database's own spelling is what the next queries look for.
  text = list.entries[static_cast<std::size_t>(found)];
  return true;
}

void CDbPickerChain::FillBrands() {
  // Readiness is asked only here; a chain that is loading stays so until this runs again, through
  // Restore or directly.
  m_loading = !m_source.IsReady();
  m_brands = {{m_loading ? TXT_LOADING : TXT_SELECT_BRAND}, 0};
  if (m_loading) return;
  for (auto& name : m_source.Brands()) m_brands.entries.push_back(std::move(name));
}

void CDbPickerChain::FillTypes() {
  m_types = {{TXT_SELECT_DEVICE}, 0};
  if (m_loading) return;
  // Without a brand the list holds just its prompt, unless all types are wanted; then the empty
  // string asks the source for every type.
  if (m_allTypes || !m_brand.empty())
    for (auto& name : m_source.DeviceTypes(m_allTypes ? std::string() : m_brand))
      m_types.entries.push_back(std::move(name));
}

void CDbPickerChain::FillModels() {
  m_models = {{TXT_SELECT_MODEL}, 0};
  // Models need both texts, even when the type list was filled without a brand.
  if (m_loading || m_brand.empty() || m_type.empty()) return;
  for (auto& name : m_source.Models(m_brand, m_type)) m_models.entries.push_back(std::move(name));
}

void CDbPickerChain::FillFunctions() {
  m_functions.clear();
  if (m_loading || m_brand.empty() || m_type.empty() || m_model.empty()) return;
  m_functions = m_source.Functions(m_brand, m_type, m_model);
}

void CDbPickerChain::Restore(const std::string& brand, const std::string& type,
                             const std::string& model) {
  m_brand = brand;
  m_type = type;
  m_model = model;
  FillBrands();
  if (m_loading) {
    // The texts are kept for the fill once the database is ready.
    m_types = {{TXT_SELECT_DEVICE}, 0};
    m_models = {{TXT_SELECT_MODEL}, 0};
    m_functions.clear();
    return;
  }
  // A type and model are looked up under their brand, so they go with a brand that is not found.
  // An empty brand keeps them for now: the type can still match when all types are listed,
  // otherwise the next Choose empties both.
  if (!Choose(m_brands, m_brand)) m_type.clear(), m_model.clear();
  FillTypes();
  if (!Choose(m_types, m_type)) m_model.clear();
  FillModels();
  Choose(m_models, m_model);
  FillFunctions();
}

void CDbPickerChain::SelectModel(const std::string& brand, const std::string& type,
                                 const std::string& model) {
  // A loading chain has no lists to compare with, so it goes to Restore, which asks for readiness
  // again.
  if (m_loading || !EqualNoCase(brand, m_brand)) {
    Restore(brand, type, model);
    return;
  }
  // The brand is the same, so the type list still fits and only the models and functions are read
  // again. When the type is not found its text is empty, and FillModels leaves just the prompt.
  if (!EqualNoCase(type, m_type)) {
    m_type = type;
    if (Choose(m_types, m_type)) {
      m_model = model;
    } else {
      m_model.clear();
    }
    FillModels();
  } else if (EqualNoCase(model, m_model)) {
    return;
  } else {
    m_model = model;
  }
  Choose(m_models, m_model);
  FillFunctions();
}

void CDbPickerChain::OnBrandChanged(int index) {
  // While loading, a combo event must not wipe the texts that Restore keeps for the later fill.
  if (m_loading) return;
  m_brands.selection = index;
  // Index 0 gives an empty brand, and the fills below then reduce the lower lists to their
  // prompts, or to all types when those are wanted.
  m_brand = m_brands.Chosen();
  m_type.clear();
  m_model.clear();
  FillTypes();
  FillModels();
  FillFunctions();
}

void CDbPickerChain::OnTypeChanged(int index) {
  if (m_loading) return;
  m_types.selection = index;
  m_type = m_types.Chosen();
  m_model.clear();
  FillModels();
  FillFunctions();
}

void CDbPickerChain::OnModelChanged(int index) {
  if (m_loading) return;
  m_models.selection = index;
  m_model = m_models.Chosen();
  FillFunctions();
}

}  // namespace ircode
