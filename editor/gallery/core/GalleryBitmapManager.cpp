/*
 * Mirrors group 0 of the gallery tables in memory: Initialize reads the categories and bitmap rows
 * through joins, and the lookups then scan those lists without going back to the database. A new
 * image passes through a fixed chain: a new id, a file copy named after that id, a bitmap row, a
 * link row to its category, and last the loaded object in the set. The set owns the images, while
 * lookups and the shared result vector hand out plain pointers to them, which end when the image
 * is deleted or Initialize runs again.
 */
#include "GalleryBitmapManager.h"

#include "GalleryFiles.h"
#include "GalleryHost.h"
#include "logbrook/Logbrook.h"

namespace gallery {

// Both sides of a name comparison must go through this; the button half uses it too.
std::string CaseFold(const std::string& text) { return LowerAscii(text); }

std::unique_ptr<CGalBitmapOleDragObject> CGalleryBitmap::GetDragObject(
    const tagDragModifiers& keys) {
  // The payload points at this image instead of copying it, so the image has to stay in the set
  // until the drag is done.
  auto payload = std::make_unique<CGalBitmapOleDragObject>();
  payload->m_operation = GalleryBitmapDragKind(keys);
  payload->m_bitmap = this;
  return payload;
}

bool CGalleryBitmap::Load() {
  // The check comes before the join because operator/ drops the folder altogether when the right
  // side is an absolute path.
  if (!IsPlainFileName(m_fileName)) return false;
  return LoadFromFile(GalleryBitmapsFolder() / m_fileName);
}

// The file is loaded before the image joins the list, so a failed load leaves the list as it was.
// Ids are not compared: an image linked to two categories is added twice.
int CGalleryBitmapSet::Add(int id, int categoryId, const std::string& fileName) {
  auto bitmap = std::make_unique<CGalleryBitmap>(id, categoryId, fileName);
  if (!bitmap->Load()) {
    KP_LOG(4, "CGalleryBitmapSet::Add", "Could not load bitmap from file.");
    return -1;
  }
  m_items.push_back(std::move(bitmap));
  return static_cast<int>(m_items.size() - 1);
}

// Can be called again to reload. Every pointer handed out before the call is then dead, which is
// why m_result is emptied along with the lists.
void CGalleryBitmapManager::Initialize() {
  m_categories.clear();
  m_bitmaps.Items().clear();
  m_result.clear();
  CRecSetGalJoinCategoriesGrpCat cats(m_db);
  // Group 0 marks the bitmap categories; the button half uses group 1 in the same tables. The
  // second term ties each category to its own group row.
  cats.m_strFilter = "GC_GRP_ID = 0 AND CAT_ID = GC_CAT_ID";
  if (cats.Open()) {
    for (; !cats.IsEOF(); cats.MoveNext())
      m_categories.push_back(std::make_unique<CCategory>(cats.m_CAT_ID, cats.m_CAT_NAME));
  } else {
    KP_LOG(4, "CGalleryBitmapManager::Initialize", "Could not open Categories table.");
  }
  CRecSetGalJoinBitmapsCatBmpGrpCat rows(m_db);
  // This gives one row per link, not per bitmap: bitmap 7 linked to categories 2 and 5 becomes two
  // objects with id 7, one for each category.
  rows.m_strFilter = "(CBM_BMP_ID = BMP_ID) AND (CBM_CAT_ID = GC_CAT_ID) AND (GC_GRP_ID = 0)";
  if (!rows.Open()) {
    KP_LOG(4, "CGalleryBitmapManager::Initialize", "Could not open database table.");
    return;
  }
  // The result of Add is not needed here: an image that does not load is logged and left out, and
  // the others still come in.
  for (; !rows.IsEOF(); rows.MoveNext())
    m_bitmaps.Add(static_cast<int>(rows.m_BMP_ID), static_cast<int>(rows.m_CBM_CAT_ID),
                  rows.m_BMP_FILENAME);
}

// Fills the one shared m_result, so a second call changes what the first caller still holds. Code
// that deletes images while walking the result must copy the ids first.
const std::vector<CGalleryBitmap*>& CGalleryBitmapManager::GetBitmapsOfCategory(long categoryId) {
  m_result.clear();
  for (const auto& b : m_bitmaps.Items())
    if (b->GetCategoryId() == categoryId) m_result.push_back(b.get());
  return m_result;
}

// Looks only at the bitmap categories in memory; a button category of the same name does not
// count.
bool CGalleryBitmapManager::CategoryExists(const std::string& name) const {
  std::string folded = CaseFold(name);
  for (const auto& c : m_categories)
    if (CaseFold(c->GetName()) == folded) return true;
  return false;
}

CGalleryBitmap* CGalleryBitmapManager::GetBitmap(long id) const {
  for (const auto& b : m_bitmaps.Items())
    if (b->GetId() == id) return b.get();
  return nullptr;
}

CGalleryBitmap* CGalleryBitmapManager::FindBitmap(const std::string& fileName) const {
  std::string folded = CaseFold(fileName);
  for (const auto& b : m_bitmaps.Items())
    if (CaseFold(b->GetFileName()) == folded) return b.get();
  return nullptr;
}

// The new name takes its number from the id and its ending from the source: id 12 and "Logo.PNG"
// give "bmp12.png". Source and copy both lie in the bitmaps folder. An empty string means that
// nothing was copied, as for an ending other than the three below.
std::string CGalleryBitmapManager::CopyBitmapFileToGallery(long newId,
                                                           const std::string& sourceName) {
  std::string ext = LowerAscii(ExtensionOf(sourceName));
  std::string newName;
  if (ext == "bmp" || ext == "png" || ext == "jpg")
    newName = "bmp" + std::to_string(newId) + "." + ext;
  if (newName.empty() || !IsPlainFileName(sourceName)) return {};
  // Only a completed copy gives a name: a row must never point at a file
  // that is not there.
  if (!CopyFileAtomic(GalleryBitmapsFolder() / sourceName, GalleryBitmapsFolder() / newName))
    return {};
  return newName;
}

// Fails when a bitmap category already has the name, when the table cannot be opened and when no
// row has the id.
bool CGalleryBitmapManager::RenameCategory(long id, const std::string& name) {
  if (CategoryExists(name)) return false;
  CRecSetGalCategories set(m_db);
  set.m_strFilter = "CAT_ID = " + std::to_string(id);
  if (!set.Open()) {
    KP_LOG(4, "CGalleryBitmapManager::RenameCategory", "Could not open Categories table.");
    return false;
  }
  if (set.IsEOF()) return false;
  set.Edit();
  set.m_CAT_NAME = name;
  set.Update();
  for (auto& c : m_categories)
    if (c->GetId() == id) {
      c->SetName(name);
      break;
    }
  return true;
}

// The id is only read, not reserved: two calls with no row written between them give the same
// number. Both kinds of category share this table and so one sequence.
long CGalleryBitmapManager::GetNewCategoryId() {
  long id = NewIdOf<CRecSetGalCategories>(m_db, "CAT_ID DESC", &CRecSetGalCategories::m_CAT_ID);
  if (id < 0)
    KP_LOG(4, "CGalleryBitmapManager::GetNewCategoryId", "Could not open Categories table.");
  return id;
}

long CGalleryBitmapManager::GetNewGrpCatId() {
  long id = NewIdOf<CRecSetGalGrpCat>(m_db, "GC_ID DESC", &CRecSetGalGrpCat::m_GC_ID);
  if (id < 0) KP_LOG(4, "CGalleryBitmapManager::GetNewGrpCatId", "Could not open GRPCAT table.");
  return id;
}

// The id goes into the file name as well as the row, so the copy and the insert must use the value
// of one call.
long CGalleryBitmapManager::GetNewBitmapId() {
  long id = NewIdOf<CRecSetGalBitmaps>(m_db, "BMP_ID DESC", &CRecSetGalBitmaps::m_BMP_ID);
  if (id < 0) KP_LOG(4, "CGalleryBitmapManager::GetNewBitmapId", "Could not open BITMAPS table.");
  return id;
}

long CGalleryBitmapManager::GetNewCatBmpId() {
  long id = NewIdOf<CRecSetGalCatBmp>(m_db, "CBM_ID DESC", &CRecSetGalCatBmp::m_CBM_ID);
  if (id < 0) KP_LOG(4, "CGalleryBitmapManager::GetNewCatBmpId", "Could not open CATBMP table.");
  return id;
}

// The file must already be in the bitmaps folder under fileName, because the last step loads it
// from there and decides the result.
bool CGalleryBitmapManager::AddBitmap(long id, long categoryId, const std::string& fileName) {
  const char* where = "CGalleryBitmapManager::AddBitmap";
  CRecSetGalBitmaps bitmaps(m_db);
  if (!bitmaps.Open(CRecordset::appendOnly)) {
    KP_LOG(4, where, "Could not open Bitmaps table.");
    return false;
  }
  bitmaps.AddNew();
  bitmaps.m_BMP_ID = id;
  bitmaps.m_BMP_FILENAME = fileName;
  if (!bitmaps.Update()) {
    KP_LOG(4, where, "Could not update Bitmaps table.");
    return false;
  }
  CRecSetGalCatBmp links(m_db);
  if (!links.Open(CRecordset::appendOnly)) {
    KP_LOG(4, where, "Could not open CATBMP table.");
    return false;
  }
  long linkId = GetNewCatBmpId();
  links.AddNew();
  links.m_CBM_CAT_ID = categoryId;
  links.m_CBM_ID = linkId;
  links.m_CBM_BMP_ID = id;
  if (!links.Update()) {
    KP_LOG(4, where, "Could not update CATBMP table.");
    return false;
  }
  // Add returns an index, and 0 is the valid index of the first image, so the test is against -1.
  return m_bitmaps.Add(static_cast<int>(id), static_cast<int>(categoryId), fileName) != -1;
}

// Gives the category a copy with its own id and file, so deleting either image later leaves the
// file of the other in place.
long CGalleryBitmapManager::AddBitmap(long categoryId, const CGalleryBitmap& dragged) {
  long id = GetNewBitmapId();
  if (id == -1) {
    KP_LOG(4, "CGalleryBitmapManager::AddBitmap", "Could not generate new bitmap ID.");
    return -1;
  }
  std::string newName = CopyBitmapFileToGallery(id, dragged.GetFileName());
  if (newName.empty()) {
    // A row with no file behind it would stay in the gallery for ever.
    KP_LOG(4, "CGalleryBitmapManager::AddBitmap", "Could not copy bitmap file.");
    return -1;
  }
  return AddBitmap(id, categoryId, newName) ? id : -1;
}

// A category needs two rows, its name and its group entry, since Initialize finds categories only
// through the group table. The name is not compared with existing ones here; CategoryExists
// answers that.
long CGalleryBitmapManager::AddBitmapCategory(const std::string& name) {
  const char* where = "CGalleryBitmapManager::AddBitmapCategory";
  CRecSetGalCategories cats(m_db);
  if (!cats.Open(CRecordset::appendOnly)) {
    KP_LOG(4, where, "Could not open Categories table.");
    return -1;
  }
  long id = GetNewCategoryId();
  if (id == -1) {
    KP_LOG(4, where, "Could not generate new Category ID.");
    return -1;
  }
  cats.AddNew();
  cats.m_CAT_ID = id;
  cats.m_CAT_NAME = name;
  if (!cats.Update()) {
    KP_LOG(4, where, "Could not update Categories table.");
    return -1;
  }
  long result = id;
  CRecSetGalGrpCat grp(m_db);
  if (!grp.Open(CRecordset::appendOnly)) {
    KP_LOG(4, where, "Could not open GRPCAT table.");
  } else {
    long gcId = GetNewGrpCatId();
    grp.AddNew();
    grp.m_GC_CAT_ID = id;
    grp.m_GC_GRP_ID = 0;
    grp.m_GC_ID = gcId;
    if (!grp.Update()) {
      KP_LOG(4, where, "Could not update GRPCAT table.");
      result = -1;
    }
  }
  if (result != -1) m_categories.push_back(std::make_unique<CCategory>(id, name));
  return result;
}

// Works on the tables and the file only; the object in memory is left to DeleteBitmap. True means
// that a bitmap row was found.
bool CGalleryBitmapManager::RemoveBitmapFromDb(long id) {
  const char* where = "CGalleryBitmapManager::RemoveBitmapFromDb";
  CRecSetGalCatBmp links(m_db);
  links.m_strFilter = "CBM_BMP_ID = " + std::to_string(id);
  if (links.Open()) {
    if (!links.IsEOF()) links.Delete();
  } else {
    KP_LOG(4, where, "Could not open CATBMP table.");
  }
  bool result = false;
  CRecSetGalBitmaps bitmaps(m_db);
  bitmaps.m_strFilter = "BMP_ID = " + std::to_string(id);
  if (bitmaps.Open()) {
    if (!bitmaps.IsEOF()) {
      // A name that is not plain never reaches the removal. Trouble with the file is only logged,
      // so a file already gone does not keep its row alive.
      if (!IsPlainFileName(bitmaps.m_BMP_FILENAME) ||
          !RemoveFileForce(GalleryBitmapsFolder() / bitmaps.m_BMP_FILENAME))
        KP_LOG(4, where, "Error deleting bitmap file.");
      bitmaps.Delete();
      result = true;
    }
  } else {
    KP_LOG(4, where, "Could not open Bitmaps table.");
  }
  return result;
}

bool CGalleryBitmapManager::DeleteBitmap(long id) {
  CGalleryBitmap* bitmap = GetBitmap(id);
  if (!bitmap) return false;
  bool result = false;
  CRecSetGalBitmaps set(m_db);
  // The file name is free text and goes in as a bound parameter, so a quote in it cannot break the
  // filter.
  set.UseFileNameParam();
  set.m_strFilter = "BMP_FILENAME = ?";
  set.m_BMP_FILENAMEParam = bitmap->GetFileName();
  if (set.Open()) {
    if (!set.IsEOF()) result = RemoveBitmapFromDb(set.m_BMP_ID);
  } else {
    KP_LOG(4, "CGalleryBitmapManager::DeleteBitmap", "Could not open BITMAPS table.");
  }
  if (result) {
    auto& items = m_bitmaps.Items();
    for (auto it = items.begin(); it != items.end(); ++it)
      if ((*it)->GetId() == id) {
        // Erasing invalidates the iterator, so the loop has to end here.
        items.erase(it);
        break;
      }
    // The last category result may still hold the erased image.
    m_result.clear();
  }
  return result;
}

bool CGalleryBitmapManager::DeleteBitmapCategory(long categoryId) {
  const char* where = "CGalleryBitmapManager::DeleteBitmapCategory";
  // DeleteBitmap clears the very vector that GetBitmapsOfCategory returns, so the ids are copied
  // before the first delete.
  std::vector<long> ids;
  for (CGalleryBitmap* b : GetBitmapsOfCategory(categoryId)) ids.push_back(b->GetId());
  for (long id : ids) DeleteBitmap(id);
  std::string cat = std::to_string(categoryId);
  {
    // Link and group rows go before the category row, so they do not outlive the category they
    // name.
    CRecSetGalCatBmp set(m_db);
    set.m_strFilter = "CBM_CAT_ID = " + cat;
    if (set.Open()) {
      if (!set.IsEOF()) set.Delete();
    } else {
      KP_LOG(4, where, "Could not open CATBMP table.");
    }
  }
  {
    CRecSetGalGrpCat set(m_db);
    set.m_strFilter = "GC_CAT_ID = " + cat;
    if (set.Open()) {
      if (!set.IsEOF()) set.Delete();
    } else {
      KP_LOG(4, where, "Could not open GRPCAT table.");
    }
  }
  bool result = false;
  CRecSetGalCategories set(m_db);
  set.m_strFilter = "CAT_ID = " + cat;
  if (set.Open()) {
    if (!set.IsEOF()) {
      set.Delete();
      result = true;
    }
  } else {
    KP_LOG(4, where, "Could not open Categories table.");
  }
  if (result) {
    for (auto it = m_categories.begin(); it != m_categories.end(); ++it)
      if ((*it)->GetId() == categoryId) {
        m_categories.erase(it);
        break;
      }
  }
  return result;
}

}  // namespace gallery
