/*
 * Decides in two stages whether the import may read an archive's database. CheckImportDatabase
 * works on an open connection: it compares each table's kind and columns with a fixed list, then
 * looks for overlong texts. CheckImportJoins comes after it, because it counts the rows of tables
 * it takes to be plain. It opens the file again by itself, derives a work limit and row caps from
 * the table sizes, and runs the two import joins under them.
 */
#include "GalleryImportCheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace gallery {

namespace {

struct tagTableShape {
  const char* name;
  std::vector<const char*> columns;
};

// The names are in upper case because CheckTable compares them with upper-cased names from the
// file. A table may have further columns; only a missing one is refused.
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

// A null or any other kind of value gives an empty text, so callers can compare a count with "0"
// whether it arrives as a number or as text.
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

// All tables pass before the first text is read, since the length queries below do read rows. An
// exception from any query becomes a refusal with its message, so the caller has only the result
// to look at.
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
      // The cast to BLOB makes length() count bytes; on a text it would count characters and stop
      // at a zero byte. A text of 255 bytes passes and one of 256 is refused. A null has no length
      // and is not counted.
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

// Group 0 holds the image categories, group 1 the button categories. Changing a filter here
// changes both the import and the check, which must stay the same statement for the check to mean
// anything.
void PrepareImportBitmapsSource(CRecSetImpGalJoinGrpCatBmp& set) {
  set.m_strFilter = "GC_GRP_ID=0 AND GC_CAT_ID=CAT_ID AND CBM_CAT_ID=CAT_ID AND CBM_BMP_ID=BMP_ID";
  set.m_strSort = "CAT_NAME ASC, CBM_BMP_ID ASC";
}

void PrepareImportButtonsSource(CRecSetImpGalJoinButCategoriesGrp& set) {
  set.m_strFilter = "BUT_ID=CBU_BUT_ID AND CBU_CAT_ID=CAT_ID AND CAT_ID=GC_CAT_ID AND GC_GRP_ID=1";
}

namespace {

// The engine calls back every this many of its steps.
constexpr int kStepsPerCall = 1000;
// Calls allowed per row of the file, and for the file's fixed costs: far
// more than the joins of a sound gallery need, also without indexes.
constexpr long long kCallsPerRow = 4;
constexpr long long kCallsBase = 1000;

// State that OnProgress shares with the check through a plain pointer, so it must outlive every
// statement run on the connection. The two flags tell afterwards why the engine stopped.
struct tagWorkBound {
  const std::atomic<bool>* cancel = nullptr;
  long long calls = 0;
  long long limit = 0;  // 0: no limit yet
  bool cancelled = false;
  bool exhausted = false;
};

// A result other than 0 makes SQLite interrupt the running statement. While the limit is 0 the
// calls are not even counted, so counting starts with the joins, but a cancel is noticed from the
// start.
int OnProgress(void* data) {
  auto* bound = static_cast<tagWorkBound*>(data);
  if (bound->cancel && bound->cancel->load()) {
    bound->cancelled = true;
    return 1;
  }
  if (bound->limit && ++bound->calls > bound->limit) {
    bound->exhausted = true;
    return 1;
  }
  return 0;
}

// SQLite can hand out a connection even when opening fails, so the destructor closes it on every
// way out, the refusal after a failed open included.
struct tagSqliteHandle {
  sqlite3* db = nullptr;
  ~tagSqliteHandle() {
    if (db) sqlite3_close_v2(db);
  }
};

// Rows that `sql` gives, counted up to `cap` + 1; -1 when the engine stopped
// (error, work bound or cancel).
long long CountRows(sqlite3* db, const std::string& sql, long long cap, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return -1;
  }
  long long rows = 0;
  int rc = SQLITE_ROW;
  while (rows <= cap && (rc = sqlite3_step(stmt)) == SQLITE_ROW) ++rows;
  // Reaching the cap leaves rc at SQLITE_ROW, which is no error. With a cap of 3 the loop stops at
  // the fourth row and returns 4, enough for the caller to see that the cap was passed without
  // reading the rest.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    rows = -1;
  }
  sqlite3_finalize(stmt);
  return rows;
}

}  // namespace

enumJoinCheck CheckImportJoins(const std::filesystem::path& file, const std::atomic<bool>* cancel,
                               std::string& reason) {
  reason.clear();
  tagSqliteHandle handle;
  if (sqlite3_open_v2(file.string().c_str(), &handle.db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    reason = "the gallery database cannot be opened";
    return JOIN_CHECK_REFUSED;
  }
  tagWorkBound bound;
  bound.cancel = cancel;
  sqlite3_progress_handler(handle.db, kStepsPerCall, &OnProgress, &bound);
  // Turns a stopped statement into the result. A cancel comes first and leaves the reason empty; a
  // used-up limit is told apart from a real read error, because SQLite reports both as a failed
  // step.
  auto stopped = [&](const std::string& error) {
    if (bound.cancelled) return JOIN_CHECK_CANCELLED;
    reason = bound.exhausted
                 ? "reading its tables takes far more work than the rows it holds need"
                 : "the gallery database cannot be read (" + error + ")";
    return JOIN_CHECK_REFUSED;
  };
  // Counting a plain table only reads the file: its cost is the file's size.
  long long rows = 0, imageLinks = 0, buttonLinks = 0;
  std::string error;
  for (const tagTableShape& table : GalleryTables()) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT COUNT(*) FROM \"") + table.name + "\"";
    long long n = -1;
    if (sqlite3_prepare_v2(handle.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int64(stmt, 0);
    else
      error = sqlite3_errmsg(handle.db);
    sqlite3_finalize(stmt);
    if (n < 0) return stopped(error);
    rows += n;
    // The link counts become the row caps of the joins. With unique ids a link meets one category
    // and one image, so it gives at most one row. If 3 links point to an image whose id occurs
    // twice, the join gives 6 rows and is refused.
    if (std::string(table.name) == "CAT_BMP") imageLinks = n;
    if (std::string(table.name) == "CAT_BUT") buttonLinks = n;
  }
  // One budget for both joins together. A file of 500 rows gets 1000 + 4 * 500 = 3000 calls, or
  // about 3 million engine steps.
  bound.limit = kCallsBase + kCallsPerRow * rows;

  // These sets get no database because they are never opened; they only build the SELECT text.
  CRecSetImpGalJoinGrpCatBmp images(nullptr);
  PrepareImportBitmapsSource(images);
  CRecSetImpGalJoinButCategoriesGrp buttons(nullptr);
  PrepareImportButtonsSource(buttons);
  struct {
    std::string sql;
    long long cap;
    const char* what;
  } const joins[] = {{images.GetSelectSQL(), imageLinks, "image links"},
                     {buttons.GetSelectSQL(), buttonLinks, "button links"}};
  for (const auto& join : joins) {
    const long long got = CountRows(handle.db, join.sql, join.cap, error);
    if (got < 0) return stopped(error);
    if (got > join.cap) {
      reason = "its tables join into more rows than the " + std::to_string(join.cap) + " " +
               join.what + " it holds";
      return JOIN_CHECK_REFUSED;
    }
  }
  return JOIN_CHECK_OK;
}

}  // namespace gallery
