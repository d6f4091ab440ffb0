// The record sets of the gallery's seven tables and of the joins the
// managers read. Members carry the column names; join sets are read only.
#pragma once

#include "GalleryOdbc.h"

namespace gallery {

#define KP_GAL_BUTTON_MEMBERS                                                                \
  long m_BUT_BMP_ACT_PRESSED = -1, m_BUT_BMP_ACT_RELEASED = -1, m_BUT_BMP_IACT_PRESSED = -1, \
       m_BUT_BMP_IACT_RELEASED = -1, m_BUT_CLR_ACT_BACK_PRESSED = -1,                        \
       m_BUT_CLR_ACT_BACK_RELEASED = -1, m_BUT_CLR_ACT_TEXT_PRESSED = -1,                    \
       m_BUT_CLR_ACT_TEXT_RELEASED = -1, m_BUT_CLR_IACT_BACK_PRESSED = -1,                   \
       m_BUT_CLR_IACT_BACK_RELEASED = -1, m_BUT_CLR_IACT_TEXT_PRESSED = -1,                  \
       m_BUT_CLR_IACT_TEXT_RELEASED = -1, m_BUT_FONTSIZE = -1, m_BUT_FUNCTION_ID = -1,       \
       m_BUT_GID = -1, m_BUT_HEIGHT = -1, m_BUT_ID = -1, m_BUT_WIDTH = -1;                   \
  std::string m_BUT_LABEL;

class CRecSetGalBitmaps : public CRecordset {
 public:
  explicit CRecSetGalBitmaps(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[BITMAPS]"; }
  long m_BMP_ID = -1;
  std::string m_BMP_FILENAME;
  long m_BMP_IDParam = -1;
  // A file name selected through "BMP_FILENAME=?".
  std::string m_BMP_FILENAMEParam;
  // Chooses which parameter a "?" in the filter takes: the id (default) or
  // the file name.
  void UseFileNameParam();
};

class CRecSetGalButtons : public CRecordset {
 public:
  explicit CRecSetGalButtons(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[BUTTONS]"; }
  KP_GAL_BUTTON_MEMBERS
};

class CRecSetGalCatBmp : public CRecordset {
 public:
  explicit CRecSetGalCatBmp(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[CAT_BMP]"; }
  long m_CBM_ID = -1, m_CBM_CAT_ID = -1, m_CBM_BMP_ID = -1;
};

class CRecSetGalCatBut : public CRecordset {
 public:
  explicit CRecSetGalCatBut(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[CAT_BUT]"; }
  long m_CBU_BUT_ID = -1, m_CBU_CAT_ID = -1, m_CBU_ID = -1, m_CBU_ORDERNR = -1;
};

class CRecSetGalCategories : public CRecordset {
 public:
  explicit CRecSetGalCategories(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[CATEGORIES]"; }
  long m_CAT_ID = -1;
  std::string m_CAT_NAME;
};

class CRecSetGalGeneral : public CRecordset {
 public:
  explicit CRecSetGalGeneral(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[GENERAL]"; }
  long m_GEN_ID = -1, m_GEN_DEFAULT_BUTTON_ID = -1, m_GEN_DB_VERSION = -1;
};

class CRecSetGalGrpCat : public CRecordset {
 public:
  explicit CRecSetGalGrpCat(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[GRP_CAT]"; }
  long m_GC_ID = -1, m_GC_GRP_ID = -1, m_GC_CAT_ID = -1;
};

class CRecSetGalJoinBitmapsCatBmpGrpCat : public CRecordset {
 public:
  explicit CRecSetGalJoinBitmapsCatBmpGrpCat(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[BITMAPS],[CAT_BMP],[GRP_CAT]"; }
  long m_BMP_ID = -1;
  std::string m_BMP_FILENAME;
  long m_CBM_ID = -1, m_CBM_CAT_ID = -1, m_CBM_BMP_ID = -1, m_GC_ID = -1, m_GC_GRP_ID = -1,
       m_GC_CAT_ID = -1;
};

class CRecSetGalJoinButtonsCatBut : public CRecordset {
 public:
  explicit CRecSetGalJoinButtonsCatBut(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[BUTTONS],[CAT_BUT]"; }
  KP_GAL_BUTTON_MEMBERS
  long m_CBU_BUT_ID = -1, m_CBU_CAT_ID = -1, m_CBU_ID = -1, m_CBU_ORDERNR = -1;
};

// Categories of a group; "?" in the filter takes the category name.
class CRecSetGalJoinCategoriesGrpCat : public CRecordset {
 public:
  explicit CRecSetGalJoinCategoriesGrpCat(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[CATEGORIES], [GRP_CAT]"; }
  long m_CAT_ID = -1;
  std::string m_CAT_NAME;
  long m_GC_CAT_ID = -1, m_GC_GRP_ID = -1, m_GC_ID = -1;
  std::string m_CAT_NAMEParam;
};

class CRecSetGalJoinDefaultButton : public CRecordset {
 public:
  explicit CRecSetGalJoinDefaultButton(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[BUTTONS],[GENERAL]"; }
  KP_GAL_BUTTON_MEMBERS
  long m_GEN_DEFAULT_BUTTON_ID = -1;
};

class CRecSetImpGalJoinButCategoriesGrp : public CRecordset {
 public:
  explicit CRecSetImpGalJoinButCategoriesGrp(CDatabase* db);
  std::string GetDefaultSQL() const override {
    return "[BUTTONS],[CAT_BUT],[CATEGORIES],[GRP_CAT]";
  }
  KP_GAL_BUTTON_MEMBERS
  long m_CBU_ID = -1, m_CBU_CAT_ID = -1, m_CBU_BUT_ID = -1, m_CBU_ORDERNR = -1, m_CAT_ID = -1;
  std::string m_CAT_NAME;
  long m_GC_ID = -1, m_GC_GRP_ID = -1, m_GC_CAT_ID = -1;
};

class CRecSetImpGalJoinCatGrp : public CRecordset {
 public:
  explicit CRecSetImpGalJoinCatGrp(CDatabase* db);
  std::string GetDefaultSQL() const override { return "[CATEGORIES],[GRP_CAT]"; }
  long m_CAT_ID = -1;
  std::string m_CAT_NAME;
  long m_GC_ID = -1, m_GC_GRP_ID = -1, m_GC_CAT_ID = -1;
  std::string m_CAT_NAMEParam;
};

class CRecSetImpGalJoinGrpCatBmp : public CRecordset {
 public:
  explicit CRecSetImpGalJoinGrpCatBmp(CDatabase* db);
  std::string GetDefaultSQL() const override {
    return "[BITMAPS],[CAT_BMP],[CATEGORIES],[GRP_CAT]";
  }
  long m_BMP_ID = -1;
  std::string m_BMP_FILENAME;
  long m_CBM_ID = -1, m_CBM_CAT_ID = -1, m_CBM_BMP_ID = -1, m_CAT_ID = -1;
  std::string m_CAT_NAME;
  long m_GC_ID = -1, m_GC_GRP_ID = -1, m_GC_CAT_ID = -1;
};

#undef KP_GAL_BUTTON_MEMBERS

// The seven tables as the gallery database file holds them. Texts compare
// without case, as the names of categories and files always have.
extern const char* const GALLERY_SCHEMA[7];

// Creates a gallery database file with the seven empty tables through the
// SQLite driver (no data source needed). False with an error text.
bool CreateGalleryDatabase(const std::string& file, std::string& error);

// True when the connection holds the seven tables with their columns.
bool IsGalleryDatabase(CDatabase& db);

}  // namespace gallery
