/*
 * Ties each gallery table or join to the members of a record set, and creates or recognises a
 * database file with these tables. The constructors only store column names and member addresses;
 * the base class builds the statements from them and fills the members when a set is opened or
 * moved. Column names therefore have to agree between the bindings and `GALLERY_SCHEMA`.
 * `CreateGalleryDatabase` runs that schema on a new connection, while `IsGalleryDatabase` tests an
 * open one by running the seven one-table sets.
 */
#include "GalleryRecordsets.h"

namespace gallery {

// Binds the 19 button columns for the four sets that include the buttons table. A new column has
// to be added here, in the member list of the header and in the schema. It expands to several
// statements and leaves the last semicolon to the place of use, so it must not be the body of an
// `if` without braces.
#define KP_BIND_BUTTON()                                                 \
  BindLong("BUT_BMP_ACT_PRESSED", &m_BUT_BMP_ACT_PRESSED);               \
  BindLong("BUT_BMP_ACT_RELEASED", &m_BUT_BMP_ACT_RELEASED);             \
  BindLong("BUT_BMP_IACT_PRESSED", &m_BUT_BMP_IACT_PRESSED);             \
  BindLong("BUT_BMP_IACT_RELEASED", &m_BUT_BMP_IACT_RELEASED);           \
  BindLong("BUT_CLR_ACT_BACK_PRESSED", &m_BUT_CLR_ACT_BACK_PRESSED);     \
  BindLong("BUT_CLR_ACT_BACK_RELEASED", &m_BUT_CLR_ACT_BACK_RELEASED);   \
  BindLong("BUT_CLR_ACT_TEXT_PRESSED", &m_BUT_CLR_ACT_TEXT_PRESSED);     \
  BindLong("BUT_CLR_ACT_TEXT_RELEASED", &m_BUT_CLR_ACT_TEXT_RELEASED);   \
  BindLong("BUT_CLR_IACT_BACK_PRESSED", &m_BUT_CLR_IACT_BACK_PRESSED);   \
  BindLong("BUT_CLR_IACT_BACK_RELEASED", &m_BUT_CLR_IACT_BACK_RELEASED); \
  BindLong("BUT_CLR_IACT_TEXT_PRESSED", &m_BUT_CLR_IACT_TEXT_PRESSED);   \
  BindLong("BUT_CLR_IACT_TEXT_RELEASED", &m_BUT_CLR_IACT_TEXT_RELEASED); \
  BindLong("BUT_FONTSIZE", &m_BUT_FONTSIZE);                             \
  BindLong("BUT_FUNCTION_ID", &m_BUT_FUNCTION_ID);                       \
  BindLong("BUT_GID", &m_BUT_GID);                                       \
  BindLong("BUT_HEIGHT", &m_BUT_HEIGHT);                                 \
  BindLong("BUT_ID", &m_BUT_ID);                                         \
  BindText("BUT_LABEL", &m_BUT_LABEL);                                   \
  BindLong("BUT_WIDTH", &m_BUT_WIDTH)

// The id parameter is bound from the start; it is sent only when the filter contains a "?".
CRecSetGalBitmaps::CRecSetGalBitmaps(CDatabase* db) : CRecordset(db) {
  BindLong("BMP_ID", &m_BMP_ID);
  BindText("BMP_FILENAME", &m_BMP_FILENAME);
  BindParamLong(&m_BMP_IDParam);
}

// The old parameter has to be cleared first, since markers are filled in binding order and the
// first "?" would otherwise still take the id. The member is read when the set runs, so the name
// may be assigned after this call but before `Open`.
void CRecSetGalBitmaps::UseFileNameParam() {
  ClearParams();
  BindParamText(&m_BMP_FILENAMEParam);
}

CRecSetGalButtons::CRecSetGalButtons(CDatabase* db) : CRecordset(db) { KP_BIND_BUTTON(); }

CRecSetGalCatBmp::CRecSetGalCatBmp(CDatabase* db) : CRecordset(db) {
  BindLong("CBM_ID", &m_CBM_ID);
  BindLong("CBM_CAT_ID", &m_CBM_CAT_ID);
  BindLong("CBM_BMP_ID", &m_CBM_BMP_ID);
}

CRecSetGalCatBut::CRecSetGalCatBut(CDatabase* db) : CRecordset(db) {
  BindLong("CBU_BUT_ID", &m_CBU_BUT_ID);
  BindLong("CBU_CAT_ID", &m_CBU_CAT_ID);
  BindLong("CBU_ID", &m_CBU_ID);
  BindLong("CBU_ORDERNR", &m_CBU_ORDERNR);
}

CRecSetGalCategories::CRecSetGalCategories(CDatabase* db) : CRecordset(db) {
  BindLong("CAT_ID", &m_CAT_ID);
  BindText("CAT_NAME", &m_CAT_NAME);
}

CRecSetGalGeneral::CRecSetGalGeneral(CDatabase* db) : CRecordset(db) {
  BindLong("GEN_ID", &m_GEN_ID);
  BindLong("GEN_DEFAULT_BUTTON_ID", &m_GEN_DEFAULT_BUTTON_ID);
  BindLong("GEN_DB_VERSION", &m_GEN_DB_VERSION);
}

CRecSetGalGrpCat::CRecSetGalGrpCat(CDatabase* db) : CRecordset(db) {
  BindLong("GC_ID", &m_GC_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
}

// The table list contains commas, so the base class selects no rowid and refuses `Update` and
// `Delete`. Nothing here links the tables: the filter must do it, for instance with
// "CBM_BMP_ID=BMP_ID", or every combination of rows comes back. Columns are selected without a
// table name, which works because each table has its own column prefix.
CRecSetGalJoinBitmapsCatBmpGrpCat::CRecSetGalJoinBitmapsCatBmpGrpCat(CDatabase* db)
    : CRecordset(db) {
  BindLong("BMP_ID", &m_BMP_ID);
  BindText("BMP_FILENAME", &m_BMP_FILENAME);
  BindLong("CBM_ID", &m_CBM_ID);
  BindLong("CBM_CAT_ID", &m_CBM_CAT_ID);
  BindLong("CBM_BMP_ID", &m_CBM_BMP_ID);
  BindLong("GC_ID", &m_GC_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
}

// Yields 23 columns a row, the 19 of the button and 4 of its category link, with no rowid after
// them.
CRecSetGalJoinButtonsCatBut::CRecSetGalJoinButtonsCatBut(CDatabase* db) : CRecordset(db) {
  KP_BIND_BUTTON();
  BindLong("CBU_BUT_ID", &m_CBU_BUT_ID);
  BindLong("CBU_CAT_ID", &m_CBU_CAT_ID);
  BindLong("CBU_ID", &m_CBU_ID);
  BindLong("CBU_ORDERNR", &m_CBU_ORDERNR);
}

// A "?" in the filter takes the category name as a bound value, so quotes in a name need no
// escaping.
CRecSetGalJoinCategoriesGrpCat::CRecSetGalJoinCategoriesGrpCat(CDatabase* db) : CRecordset(db) {
  BindLong("CAT_ID", &m_CAT_ID);
  BindText("CAT_NAME", &m_CAT_NAME);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_ID", &m_GC_ID);
  BindParamText(&m_CAT_NAMEParam);
}

// The general table contributes just the id of the default button; the filter has to compare it
// with `BUT_ID` to pick that one button.
CRecSetGalJoinDefaultButton::CRecSetGalJoinDefaultButton(CDatabase* db) : CRecordset(db) {
  KP_BIND_BUTTON();
  BindLong("GEN_DEFAULT_BUTTON_ID", &m_GEN_DEFAULT_BUTTON_ID);
}

// Four tables are joined here, so the filter needs three links to tie a button to its category and
// group. A button that is in two categories then comes back as two rows.
CRecSetImpGalJoinButCategoriesGrp::CRecSetImpGalJoinButCategoriesGrp(CDatabase* db)
    : CRecordset(db) {
  KP_BIND_BUTTON();
  BindLong("CBU_ID", &m_CBU_ID);
  BindLong("CBU_CAT_ID", &m_CBU_CAT_ID);
  BindLong("CBU_BUT_ID", &m_CBU_BUT_ID);
  BindLong("CBU_ORDERNR", &m_CBU_ORDERNR);
  BindLong("CAT_ID", &m_CAT_ID);
  BindText("CAT_NAME", &m_CAT_NAME);
  BindLong("GC_ID", &m_GC_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
}

// Reads the same tables and takes the same name parameter as `CRecSetGalJoinCategoriesGrpCat`;
// only the order of the bindings differs, and it changes nothing but the select list.
CRecSetImpGalJoinCatGrp::CRecSetImpGalJoinCatGrp(CDatabase* db) : CRecordset(db) {
  BindLong("CAT_ID", &m_CAT_ID);
  BindText("CAT_NAME", &m_CAT_NAME);
  BindLong("GC_ID", &m_GC_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
  BindParamText(&m_CAT_NAMEParam);
}

// Adds the category name to what the bitmap join above reads, so its filter must link the
// categories table too.
CRecSetImpGalJoinGrpCatBmp::CRecSetImpGalJoinGrpCatBmp(CDatabase* db) : CRecordset(db) {
  BindLong("BMP_ID", &m_BMP_ID);
  BindText("BMP_FILENAME", &m_BMP_FILENAME);
  BindLong("CBM_ID", &m_CBM_ID);
  BindLong("CBM_CAT_ID", &m_CBM_CAT_ID);
  BindLong("CBM_BMP_ID", &m_CBM_BMP_ID);
  BindLong("CAT_ID", &m_CAT_ID);
  BindText("CAT_NAME", &m_CAT_NAME);
  BindLong("GC_ID", &m_GC_ID);
  BindLong("GC_GRP_ID", &m_GC_GRP_ID);
  BindLong("GC_CAT_ID", &m_GC_CAT_ID);
}

// The tables declare no keys, so the database does not enforce unique ids, and SQLite's own rowid
// stays separate from columns such as `BMP_ID`. Changing and deleting rows depends on that rowid.
// NOCASE folds only the ASCII letters: "Icons" equals "ICONS", but "é" and "É" differ.
const char* const GALLERY_SCHEMA[7] = {
    "CREATE TABLE BITMAPS (BMP_ID INTEGER, BMP_FILENAME VARCHAR(255) COLLATE NOCASE)",
    ("CREATE TABLE BUTTONS (BUT_BMP_ACT_PRESSED INTEGER, BUT_BMP_ACT_RELEASED INTEGER, "
     "BUT_BMP_IACT_PRESSED INTEGER, BUT_BMP_IACT_RELEASED INTEGER, "
     "BUT_CLR_ACT_BACK_PRESSED INTEGER, BUT_CLR_ACT_BACK_RELEASED INTEGER, "
     "BUT_CLR_ACT_TEXT_PRESSED INTEGER, BUT_CLR_ACT_TEXT_RELEASED INTEGER, "
     "BUT_CLR_IACT_BACK_PRESSED INTEGER, BUT_CLR_IACT_BACK_RELEASED INTEGER, "
     "BUT_CLR_IACT_TEXT_PRESSED INTEGER, BUT_CLR_IACT_TEXT_RELEASED INTEGER, "
     "BUT_FONTSIZE INTEGER, BUT_FUNCTION_ID INTEGER, BUT_GID INTEGER, BUT_HEIGHT INTEGER, "
     "BUT_ID INTEGER, BUT_LABEL VARCHAR(255) COLLATE NOCASE, BUT_WIDTH INTEGER)"),
    "CREATE TABLE CATEGORIES (CAT_ID INTEGER, CAT_NAME VARCHAR(255) COLLATE NOCASE)",
    "CREATE TABLE CAT_BMP (CBM_ID INTEGER, CBM_CAT_ID INTEGER, CBM_BMP_ID INTEGER)",
    ("CREATE TABLE CAT_BUT (CBU_BUT_ID INTEGER, CBU_CAT_ID INTEGER, CBU_ID INTEGER, "
     "CBU_ORDERNR INTEGER)"),
    "CREATE TABLE GENERAL (GEN_ID INTEGER, GEN_DEFAULT_BUTTON_ID INTEGER, GEN_DB_VERSION INTEGER)",
    "CREATE TABLE GRP_CAT (GC_ID INTEGER, GC_GRP_ID INTEGER, GC_CAT_ID INTEGER)",
};

// The connection is local, so its destructor closes the file on every return.
bool CreateGalleryDatabase(const std::string& file, std::string& error) {
  CDatabase db;
  if (!db.OpenEx("DRIVER=SQLite3;Database=" + file)) {
    error = db.GetLastError();
    return false;
  }
  try {
    // Each statement commits on its own, so tables created before a failure remain in the file. A
    // table that already exists counts as a failure.
    for (const char* sql : GALLERY_SCHEMA) db.ExecuteSQL(sql);
  } catch (const CDBException& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Further tables or columns do not matter, since only the bound names are selected.
bool IsGalleryDatabase(CDatabase& db) {
  if (!db.IsOpen()) return false;
  // Each record set selects every column it binds; one that cannot run
  // means the file is not a gallery (or not a database our driver reads).
  CRecSetGalBitmaps a(&db);
  CRecSetGalButtons b(&db);
  CRecSetGalCatBmp c(&db);
  CRecSetGalCatBut d(&db);
  CRecSetGalCategories e(&db);
  CRecSetGalGeneral f(&db);
  CRecSetGalGrpCat g(&db);
  CRecordset* sets[] = {&a, &b, &c, &d, &e, &f, &g};
  for (CRecordset* set : sets) {
    // A condition that is never true makes the driver check the table and column names without
    // returning a row, so the test does not load the contents of a large gallery.
    set->m_strFilter = "1=0";
    if (!set->Open()) return false;
    set->Close();
  }
  return true;
}

}  // namespace gallery
