#include "GalleryImportCheck.h"

#include <algorithm>
#include <vector>

namespace gallery {

namespace {

struct tagTableShape {
  const char* name;
  std::vector<const char*> columns;
};

const std::vector<tagTableShape>& GalleryTables() {
  static const std::vector<tagTableShape> tables = {
      {"BITMAPS", {"BMP_ID", "BMP_FILENAME"}},
      {"BUTTONS",
       {"BUT_BMP_ACT_PRESSED", "BUT_BMP_ACT_RELEASED", "BUT_BMP_IACT_PRESSED",
        "BUT_BMP_IACT_RELEASED", "BUT_CLR_ACT_BACK_PRESSED", "BUT_CLR_ACT_BACK_RELEASED",
        "BUT_CLR_ACT_TEXT_PRESSED", "BUT_CLR_ACT_TEXT_RELEASED", "BUT_CLR_IACT_BACK_PRESSED",
        "BUT_CLR_IACT_BACK_RELEASED", "BUT_CLR_IACT_TEXT_PRESSED", "BUT_CLR_IACT_TEXT_RELEASED",
        "BUT_FONTSIZE", "BUT_FUNCTION_ID", "BUT_GID", "BUT_HEIGHT", "BUT_ID", "BUT_LABEL",
        "BUT_WIDTH"}},
      {"CATEGORIES", {"CAT_ID", "CAT_NAME"}},
      {"CAT_BMP", {"CBM_ID", "CBM_CAT_ID", "CBM_BMP_ID"}},
      {"CAT_BUT", {"CBU_BUT_ID", "CBU_CAT_ID", "CBU_ID", "CBU_ORDERNR"}},
      {"GENERAL", {"GEN_ID", "GEN_DEFAULT_BUTTON_ID", "GEN_DB_VERSION"}},
      {"GRP_CAT", {"GC_ID", "GC_GRP_ID", "GC_CAT_ID"}},
  };
  return tables;
}

// Texts of the gallery and what the user would call them.
struct tagTextColumn {
  const char* table;
  const char* column;
  const char* what;
};
constexpr tagTextColumn kTextColumns[] = {
    {"CATEGORIES", "CAT_NAME", "a category name"},
    {"BUTTONS", "BUT_LABEL", "a button label"},
    {"BITMAPS", "BMP_FILENAME", "an image file name"},
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Text(const CDbValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* l = std::get_if<long>(&v)) return std::to_string(*l);
  return {};
}

bool CheckTable(CDatabase& db, const tagTableShape& table, std::string& reason) {
  auto kinds = db.Query("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE",
                        {std::string(table.name)}, 2);
  if (kinds.empty()) {
    reason = std::string("the table ") + table.name + " is missing";
    return false;
  }
  const std::string kind = Text(kinds.front()[0]);
  if (kind != "table") {
    reason = std::string("the table ") + table.name + " is a " + kind + ", not a table";
    return false;
  }
  // A virtual table runs its module's code on every read.
  if (Upper(Text(kinds.front()[1])).rfind("CREATE VIRTUAL", 0) == 0) {
    reason = std::string("the table ") + table.name + " is a virtual table";
    return false;
  }
  // Only now is the name known to be a table, whose column list the schema
  // gives without running anything. Columns 2 and 7: name and hidden
  // (computed columns are hidden 2 or 3).
  auto columns = db.Query(std::string("PRAGMA table_xinfo(\"") + table.name + "\")", {}, 7);
  std::vector<std::string> names;
  for (const auto& row : columns) {
    const std::string hidden = Text(row[6]);
    if (!hidden.empty() && hidden != "0") {
      reason = std::string("the table ") + table.name + " has a computed column " + Text(row[1]);
      return false;
    }
    names.push_back(Upper(Text(row[1])));
  }
  for (const char* column : table.columns) {
    if (std::find(names.begin(), names.end(), column) == names.end()) {
      reason = std::string("the table ") + table.name + " has no column " + column;
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckImportDatabase(CDatabase& db, std::string& reason) {
  reason.clear();
  if (!db.IsOpen()) {
    reason = "the gallery database cannot be opened";
    return false;
  }
  try {
    for (const tagTableShape& table : GalleryTables())
      if (!CheckTable(db, table, reason)) return false;
    // Lengths in bytes: the gallery's texts are 8-bit, one byte a character.
    for (const tagTextColumn& text : kTextColumns) {
      auto rows = db.Query(std::string("SELECT COUNT(*) FROM ") + text.table + " WHERE length(CAST(" +
                               text.column + " AS BLOB)) > " +
                               std::to_string(GALLERY_TEXT_MAX),
                           {}, 1);
      if (!rows.empty() && Text(rows.front()[0]) != "0") {
        reason = std::string(text.what) + " is longer than " + std::to_string(GALLERY_TEXT_MAX) +
                 " characters";
        return false;
      }
    }
  } catch (const CDBException& e) {
    reason = std::string("the gallery database cannot be read (") + e.what() + ")";
    return false;
  }
  return true;
}

}  // namespace gallery
