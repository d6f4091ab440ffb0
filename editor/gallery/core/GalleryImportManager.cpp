/*
 * Copies the image and button categories of an unpacked gallery archive from a source database
 * into the gallery's own. ImportBitmaps and ImportButtons walk joined source rows, find or add the
 * category of each by name, and append rows under new ids while the image files go into the
 * gallery folder. Ids, categories and append sets are kept between rows, and ForgetIds drops the
 * first two whenever categories are deleted. File changes are tied to the caller's commit:
 * FlushFiles goes before it, CommitFiles after it, and RollbackFiles takes the place of
 * CommitFiles when the import is given up.
 */
#include "GalleryImportManager.h"

#include "GalleryBitmapManager.h"
#include "GalleryFiles.h"
#include "GalleryHost.h"
#include "GalleryImportCheck.h"

namespace gallery {

// The batch is bound to the gallery's image folder as it is at this moment, so the host must be
// installed before the manager is made.
CGalleryImportManager::CGalleryImportManager(CDatabase* source, CDatabase* target)
    : m_source(source), m_target(target), m_copies(GalleryBitmapsFolder()) {}

// Removes apostrophes, so "Dad's" becomes "Dads" and lands in the same category as a source name
// "Dads". A lone apostrophe becomes "~" instead of an empty name.
std::string CGalleryImportManager::CleanCategoryName(const std::string& name) {
  std::string out;
  if (name.size() >= 2) {
    for (char c : name)
      if (c != '\'') out += c;
  } else {
    out = name == "'" ? "~" : name;
  }
  return out;
}

// This and the next five functions sort by id downwards, which puts the highest id in use first.
long CGalleryImportManager::GetNewCategoryId() {
  return NewIdOf<CRecSetGalCategories>(m_target, "CAT_ID DESC", &CRecSetGalCategories::m_CAT_ID);
}
long CGalleryImportManager::GetNewGrpCatId() {
  return NewIdOf<CRecSetGalGrpCat>(m_target, "GC_ID DESC", &CRecSetGalGrpCat::m_GC_ID);
}
long CGalleryImportManager::GetNewCatBmpId() {
  return NewIdOf<CRecSetGalCatBmp>(m_target, "CBM_ID DESC", &CRecSetGalCatBmp::m_CBM_ID);
}
long CGalleryImportManager::GetNewBitmapId() {
  return NewIdOf<CRecSetGalBitmaps>(m_target, "BMP_ID DESC", &CRecSetGalBitmaps::m_BMP_ID);
}
long CGalleryImportManager::GetNewCatButId() {
  return NewIdOf<CRecSetGalCatBut>(m_target, "CBU_ID DESC", &CRecSetGalCatBut::m_CBU_ID);
}
long CGalleryImportManager::GetNewButtonId() {
  return NewIdOf<CRecSetGalButtons>(m_target, "BUT_ID DESC", &CRecSetGalButtons::m_BUT_ID);
}

// Asks the database only on the first call for a table and counts on in memory after that: if the
// query gives 41, the calls return 41, 42, 43. This holds only while nothing else adds rows to the
// target. A negative entry means not yet read, so a failed query is tried again on the next call.
// An id taken for a row that then fails is not given out again until ForgetIds.
long CGalleryImportManager::NextId(enumIdTable table) {
  long& next = m_nextId[table];
  if (next < 0) {
    switch (table) {
      case ID_CATEGORY: next = GetNewCategoryId(); break;
      case ID_GRP_CAT: next = GetNewGrpCatId(); break;
      case ID_CAT_BMP: next = GetNewCatBmpId(); break;
      case ID_BITMAP: next = GetNewBitmapId(); break;
      case ID_CAT_BUT: next = GetNewCatButId(); break;
      case ID_BUTTON: next = GetNewButtonId(); break;
      default: return -1;
    }
    if (next < 0) return next;
  }
  return next++;
}

// Needed after every deletion of categories: a remembered category id could belong to a row that
// is gone, and the next free ids may have changed.
void CGalleryImportManager::ForgetIds() {
  for (long& next : m_nextId) next = -1;
  m_categories.clear();
}

// Opens the set on first use and keeps it for all later rows, which saves one open per imported
// row. A failed open leaves the pointer empty, so the next row tries again.
template <class Set>
Set* CGalleryImportManager::Appender(std::unique_ptr<Set>& set) {
  if (!set) {
    set = std::make_unique<Set>(m_target);
    if (!set->Open(CRecordset::appendOnly)) {
      set.reset();
      return nullptr;
    }
  }
  return set.get();
}

// The filter of target already fixes the group, so the group passed here must be the same one: 0
// from ImportBitmaps, 1 from ImportButtons. The name goes in as a parameter and needs no quoting.
void CGalleryImportManager::FindCategory(long group, const std::string& name,
                                         CRecSetImpGalJoinCatGrp& target, long& categoryId) {
  // The import is the only writer while it runs: a category found or added
  // stays the answer for its name.
  const auto key = std::make_pair(group, name);
  const auto known = m_categories.find(key);
  if (known != m_categories.end()) {
    categoryId = known->second;
    return;
  }
  target.m_CAT_NAMEParam = name;
  if (!target.Requery()) return;
  categoryId = target.IsEOF() ? AddCategory(group, name) : target.m_CAT_ID;
  // A failed add is not remembered, so the next row with this name tries again.
  if (categoryId >= 0) m_categories.emplace(key, categoryId);
}

// Looks up the file name of a source image, from a map filled on the first call. Buttons ask for
// up to four images each, which would otherwise cost a query apiece.
bool CGalleryImportManager::SourceImageName(long sourceId, std::string& name) {
  if (!m_sourceImagesRead) {
    // Set before the open, so a table that cannot be read as a whole is not tried again for each
    // image; the lookups then go one by one through the query below.
    m_sourceImagesRead = true;
    // One query for all of them; the first row of an id counts, as a query
    // by id would find it.
    CRecSetGalBitmaps all(m_source);
    if (all.Open()) {
      m_sourceImagesReadable = true;
      for (; !all.IsEOF(); all.MoveNext())
        if (all.m_BMP_ID >= 0) m_sourceImages.emplace(all.m_BMP_ID, all.m_BMP_FILENAME);
    }
  }
  // Ids below zero stand for no image: those go to the query by id.
  if (m_sourceImagesReadable && sourceId >= 0) {
    const auto found = m_sourceImages.find(sourceId);
    if (found == m_sourceImages.end()) return false;
    name = found->second;
    return true;
  }
  CRecSetGalBitmaps set(m_source);
  set.m_strFilter = "BMP_ID=?";
  set.m_BMP_IDParam = sourceId;
  if (!set.Open() || set.IsEOF()) return false;
  name = set.m_BMP_FILENAME;
  return true;
}

// Only notes the path; the file stays until CommitFiles, and RollbackFiles drops the note. A name
// with a separator is ignored, as it could lead to a file outside the image folder.
void CGalleryImportManager::RemoveLater(const std::string& fileName) {
  if (IsPlainFileName(fileName)) m_toRemove.push_back(GalleryBitmapsFolder() / fileName);
}

// Must return true before the target's records are committed; otherwise a record could name a file
// that never reached the disk.
bool CGalleryImportManager::FlushFiles() { return m_copies.Flush(); }

// Call only after the database commit, since removed files cannot be brought back. Clearing the
// batch keeps a later RollbackFiles from deleting images that committed records now use.
void CGalleryImportManager::CommitFiles() {
  for (const auto& p : m_toRemove) RemoveFileForce(p);
  m_toRemove.clear();
  m_copies.Clear();
}

// Removes the files this import brought in, for use when the database changes are rolled back as
// well.
void CGalleryImportManager::RollbackFiles() {
  for (const auto& p : m_copies.Files()) RemoveFileForce(p);
  m_copies.Clear();
  m_toRemove.clear();
}

// Returns false only on a cancel; without a control object the import just runs on. The percentage
// is scaled into the caller's range: row 30 of 120 in the range 50 to 100 gives 30 * 50 / 120 =
// 12, so 62. The product is formed in long long so that many rows do not overflow it, and a total
// of 0 counts as no progress.
bool CGalleryImportManager::Step(std::size_t done, std::size_t total, int from, int to) {
  if (!m_control) return true;
  if (m_control->cancel.load()) {
    m_cancelled = true;
    return false;
  }
  long long share = total ? static_cast<long long>(done) * (to - from) / static_cast<long long>(total)
                          : 0;
  m_control->percent.store(from + static_cast<int>(share));
  return true;
}

// False means a missing database or a cancel. True does not promise that every row went in: a set
// that cannot be opened ends the import early with true, and failed row writes are counted in
// m_failures.
bool CGalleryImportManager::ImportBitmaps(bool replace) {
  if (!m_source || !m_target) return false;
  CRecSetImpGalJoinGrpCatBmp source(m_source);
  PrepareImportBitmapsSource(source);
  if (!source.Open()) return true;
  CRecSetImpGalJoinCatGrp target(m_target);
  target.m_strFilter = "GC_GRP_ID=0 AND GC_CAT_ID=CAT_ID AND CAT_NAME=?";
  if (!target.Open()) return true;
  // Looks for a cancel before anything is cleared. Both sets are open by now, so a source that
  // cannot be read does not cost the gallery its old images.
  if (!Step(0, 1, 0, 50)) return false;
  if (replace) ClearBitmapCategories();
  long categoryId = 0;
  const std::size_t total = source.GetRecordCount();
  for (std::size_t done = 0; !source.IsEOF(); source.MoveNext(), ++done) {
    if (!Step(done, total, 0, 50)) return false;
    FindCategory(0, CleanCategoryName(source.m_CAT_NAME), target, categoryId);
    ImportBitmapFile(categoryId, source.m_BMP_FILENAME);
  }
  return true;
}

// Works like ImportBitmaps, for group 1 and the second half of the progress range.
bool CGalleryImportManager::ImportButtons(bool replace) {
  if (!m_target || !m_source) return false;
  CRecSetImpGalJoinButCategoriesGrp source(m_source);
  PrepareImportButtonsSource(source);
  if (!source.Open()) return true;
  CRecSetImpGalJoinCatGrp target(m_target);
  target.m_strFilter = "GC_GRP_ID=1 AND GC_CAT_ID=CAT_ID AND CAT_NAME=?";
  if (!target.Open()) return true;
  if (!Step(0, 1, 50, 100)) return false;
  if (replace) ClearButtonCategories();
  long categoryId = 0;
  const std::size_t total = source.GetRecordCount();
  for (std::size_t done = 0; !source.IsEOF(); source.MoveNext(), ++done) {
    if (!Step(done, total, 50, 100)) return false;
    FindCategory(1, CleanCategoryName(source.m_CAT_NAME), target, categoryId);
    // The joined row holds the button's own columns.
    ImportButtonRow(categoryId, source);
  }
  return true;
}

// Adds the category and its link to the group as two rows. The same name may exist once in each
// group, as two categories with ids of their own; a name that the group already has gives -1.
long CGalleryImportManager::AddCategory(long group, const std::string& name) {
  if (!m_target) return -1;
  CRecSetGalJoinCategoriesGrpCat check(m_target);
  check.m_strFilter =
      "GC_CAT_ID = CAT_ID AND GC_GRP_ID = " + std::to_string(group) + " AND CAT_NAME = ?";
  check.m_CAT_NAMEParam = name;
  if (!check.Open() || !check.IsEOF()) return -1;
  CRecSetGalCategories cats(m_target);
  if (!cats.Open(CRecordset::appendOnly)) return -1;
  long id = NextId(ID_CATEGORY);
  cats.AddNew();
  cats.m_CAT_ID = id;
  cats.m_CAT_NAME = name;
  if (!cats.Update()) {
    ++m_failures;
    return -1;
  }
  CRecSetGalGrpCat grp(m_target);
  if (!grp.Open(CRecordset::appendOnly)) return -1;
  // The link has an id of its own; GC_CAT_ID carries the id of the category just written.
  long gcId = NextId(ID_GRP_CAT);
  grp.AddNew();
  grp.m_GC_CAT_ID = id;
  grp.m_GC_GRP_ID = group;
  grp.m_GC_ID = gcId;
  if (!grp.Update()) {
    ++m_failures;
    return -1;
  }
  return id;
}

// Entry for the images of buttons, which the source names by id and not by file name. An id
// without an image gives -1, and ImportButtonRow stores that in the button.
long CGalleryImportManager::ImportBitmap(long categoryId, long sourceId) {
  if (!m_source) return -1;
  std::string name;
  if (!SourceImageName(sourceId, name)) return -1;
  return ImportBitmapFile(categoryId, name);
}

// Brings in the file first, then the image row, then its link to the category, so no image row is
// written for a file that could not be copied. Returns the new image id, or -1 as soon as one step
// fails.
long CGalleryImportManager::ImportBitmapFile(long categoryId, const std::string& sourceName) {
  // A name from an outside database must not reach outside the import
  // folder.
  if (!IsPlainFileName(sourceName)) return -1;
  long id = NextId(ID_BITMAP);
  if (!m_target || id < 0) return -1;
  // The new name comes from the new id and keeps only the type of the old one: "Logo.PNG" imported
  // as id 41 becomes "bmp41.png".
  std::string ext = LowerAscii(ExtensionOf(sourceName));
  // A JPEG keeps its type in its name, as the gallery's own import names it.
  const char* kind = ext == "png" ? ".png" : ext == "jpg" ? ".jpg" : ".bmp";
  std::string newName = "bmp" + std::to_string(id) + kind;
  std::filesystem::path to = GalleryBitmapsFolder() / newName;
  // The copies reach the disk together when the import commits. The
  // unpacked archive is removed before that: its files become the gallery's
  // own, each once; an image used again is copied.
  const std::filesystem::path from = ImportBitmapsFolder() / sourceName;
  // insert tells whether this name is new. Adopt leaves the old name in the import folder, so a
  // later Copy of the same image can still read it.
  const bool adopt = m_adopted.insert(sourceName).second;
  if (!(adopt ? m_copies.Adopt(from, to) : m_copies.Copy(from, to))) {
    // Taken back so that the next use of this image tries Adopt again.
    if (adopt) m_adopted.erase(sourceName);
    return -1;
  }
  CRecSetGalBitmaps* bitmaps = Appender(m_bitmapRows);
  if (!bitmaps) return -1;
  bitmaps->AddNew();
  bitmaps->m_BMP_ID = id;
  bitmaps->m_BMP_FILENAME = newName;
  if (!bitmaps->Update()) {
    ++m_failures;
    return -1;
  }
  CRecSetGalCatBmp* link = Appender(m_bitmapLinkRows);
  if (!link) return -1;
  long linkId = NextId(ID_CAT_BMP);
  link->AddNew();
  link->m_CBM_CAT_ID = categoryId;
  link->m_CBM_ID = linkId;
  link->m_CBM_BMP_ID = id;
  if (link->Update()) return id;
  ++m_failures;
  return -1;
}

// Reads one button by its id and hands it to ImportButtonRow, which does the same work for a
// joined row.
void CGalleryImportManager::ImportButton(long categoryId, long sourceButtonId) {
  if (!m_source || !m_target) return;
  CRecSetGalButtons source(m_source);
  source.m_strFilter = "BUT_ID=" + std::to_string(sourceButtonId);
  if (!source.Open() || source.IsEOF()) return;
  ImportButtonRow(categoryId, source);
}

// A template because the button table's set and the joined set are different types with the same
// button fields. Both ids are drawn first, as the link row is written before the button row it
// points to.
template <class SourceButton>
void CGalleryImportManager::ImportButtonRow(long categoryId, const SourceButton& source) {
  if (!m_source || !m_target) return;
  long linkId = NextId(ID_CAT_BUT);
  long buttonId = NextId(ID_BUTTON);
  {
    CRecSetGalCatBut* link = Appender(m_buttonLinkRows);
    if (!link) return;
    link->AddNew();
    link->m_CBU_BUT_ID = buttonId;
    link->m_CBU_CAT_ID = categoryId;
    link->m_CBU_ID = linkId;
    if (!link->Update()) {
      ++m_failures;
      return;
    }
  }
  long images[4];
  long sourceImages[4] = {source.m_BUT_BMP_ACT_PRESSED, source.m_BUT_BMP_ACT_RELEASED,
                          source.m_BUT_BMP_IACT_PRESSED, source.m_BUT_BMP_IACT_RELEASED};
  // Each of the four states gets an image of its own, also when they share one in the source: the
  // first use adopts the file and the others copy it. The images are linked to the button's
  // category too, which ClearButtonCategories has to undo.
  for (int i = 0; i < 4; ++i) images[i] = ImportBitmap(categoryId, sourceImages[i]);
  CRecSetGalButtons* rows = Appender(m_buttonRows);
  if (!rows) return;
  CRecSetGalButtons& target = *rows;
  target.AddNew();
  target.m_BUT_BMP_ACT_PRESSED = images[0];
  target.m_BUT_BMP_ACT_RELEASED = images[1];
  target.m_BUT_BMP_IACT_PRESSED = images[2];
  target.m_BUT_BMP_IACT_RELEASED = images[3];
  target.m_BUT_ID = buttonId;
  target.m_BUT_LABEL = source.m_BUT_LABEL;
  target.m_BUT_FONTSIZE = source.m_BUT_FONTSIZE;
  target.m_BUT_WIDTH = source.m_BUT_WIDTH;
  target.m_BUT_HEIGHT = source.m_BUT_HEIGHT;
  target.m_BUT_CLR_ACT_BACK_PRESSED = source.m_BUT_CLR_ACT_BACK_PRESSED;
  target.m_BUT_CLR_ACT_BACK_RELEASED = source.m_BUT_CLR_ACT_BACK_RELEASED;
  target.m_BUT_CLR_ACT_TEXT_PRESSED = source.m_BUT_CLR_ACT_TEXT_PRESSED;
  target.m_BUT_CLR_ACT_TEXT_RELEASED = source.m_BUT_CLR_ACT_TEXT_RELEASED;
  target.m_BUT_CLR_IACT_BACK_PRESSED = source.m_BUT_CLR_IACT_BACK_PRESSED;
  target.m_BUT_CLR_IACT_BACK_RELEASED = source.m_BUT_CLR_IACT_BACK_RELEASED;
  target.m_BUT_CLR_IACT_TEXT_PRESSED = source.m_BUT_CLR_IACT_TEXT_PRESSED;
  target.m_BUT_CLR_IACT_TEXT_RELEASED = source.m_BUT_CLR_IACT_TEXT_RELEASED;
  if (!target.Update()) ++m_failures;
}

// Empties group 0 for a replacing import. The rows come sorted by category name, and a change of
// GC_CAT_ID marks the end of a category: with rows of categories 3, 3, 7 the links and category
// row of 3 go after the second row, those of 7 after the third.
bool CGalleryImportManager::ClearBitmapCategories() {
  if (!m_target) return false;
  ForgetIds();
  CRecSetImpGalJoinGrpCatBmp set(m_target);
  set.m_strFilter = "GC_GRP_ID=0 AND GC_CAT_ID=CAT_ID AND CBM_CAT_ID=CAT_ID AND CBM_BMP_ID=BMP_ID";
  set.m_strSort = "CAT_NAME ASC, CBM_BMP_ID ASC";
  if (!set.Open()) return false;
  long current = set.IsEOF() ? -1 : set.m_GC_CAT_ID;
  while (!set.IsEOF()) {
    RemoveLater(set.m_BMP_FILENAME);
    try {
      m_target->ExecuteSQL("DELETE FROM BITMAPS WHERE BMP_ID=" + std::to_string(set.m_BMP_ID));
    } catch (const CDBException&) {
      ++m_failures;
    }
    set.MoveNext();
    if (set.IsEOF() || set.m_GC_CAT_ID != current) {
      DeleteBitmapCategoryRows(current);
      if (!set.IsEOF()) current = set.m_GC_CAT_ID;
    }
  }
  try {
    // The join gives only categories that hold images; this removes the group links of the others
    // as well.
    m_target->ExecuteSQL("DELETE FROM GRP_CAT WHERE GC_GRP_ID=0");
  } catch (const CDBException&) {
    ++m_failures;
    return false;
  }
  return true;
}

// Does the same for group 1, where each button also takes its four images along.
bool CGalleryImportManager::ClearButtonCategories() {
  if (!m_target) return false;
  ForgetIds();
  CRecSetImpGalJoinButCategoriesGrp set(m_target);
  set.m_strFilter = "GC_GRP_ID=1 AND GC_CAT_ID=CAT_ID AND CAT_ID=CBU_CAT_ID AND CBU_BUT_ID=BUT_ID";
  set.m_strSort = "CAT_NAME ASC, CBU_BUT_ID ASC";
  if (!set.Open()) return false;
  long current = set.IsEOF() ? -1 : set.m_GC_CAT_ID;
  while (!set.IsEOF()) {
    CRecSetGalBitmaps bitmaps(m_target);
    bitmaps.m_strFilter = "BMP_ID=?";
    if (bitmaps.Open()) {
      for (long id : {set.m_BUT_BMP_ACT_PRESSED, set.m_BUT_BMP_ACT_RELEASED,
                      set.m_BUT_BMP_IACT_PRESSED, set.m_BUT_BMP_IACT_RELEASED}) {
        bitmaps.m_BMP_IDParam = id;
        // An id that finds no row is skipped, for instance when two states share an image and the
        // first has already deleted it.
        if (bitmaps.Requery() && !bitmaps.IsEOF()) {
          RemoveLater(bitmaps.m_BMP_FILENAME);
          bitmaps.Delete();
        }
      }
    }
    try {
      m_target->ExecuteSQL("DELETE FROM BUTTONS WHERE BUT_ID=" + std::to_string(set.m_BUT_ID));
    } catch (const CDBException&) {
      ++m_failures;
    }
    set.MoveNext();
    if (set.IsEOF() || set.m_GC_CAT_ID != current) {
      // Both kinds of links must go, because a button category also holds CAT_BMP links to the
      // images of its buttons.
      DeleteBitmapCategoryRows(current);
      DeleteButtonCategoryRows(current);
      if (!set.IsEOF()) current = set.m_GC_CAT_ID;
    }
  }
  try {
    m_target->ExecuteSQL("DELETE FROM GRP_CAT WHERE GC_GRP_ID=1");
  } catch (const CDBException&) {
  }
  return true;
}

// Removes the links and the category row, but neither image rows nor files; the callers deal with
// those first. One try covers both statements, so a failure of the first skips the second and
// counts once.
bool CGalleryImportManager::DeleteBitmapCategoryRows(long categoryId) {
  if (!m_target) return false;
  ForgetIds();
  try {
    m_target->ExecuteSQL("DELETE FROM CAT_BMP WHERE CBM_CAT_ID=" + std::to_string(categoryId));
    m_target->ExecuteSQL("DELETE FROM CATEGORIES WHERE CAT_ID=" + std::to_string(categoryId));
  } catch (const CDBException&) {
    ++m_failures;
    return false;
  }
  return true;
}

// Counterpart for button links. After DeleteBitmapCategoryRows the category row is already gone,
// and deleting it again matches nothing and is no error.
bool CGalleryImportManager::DeleteButtonCategoryRows(long categoryId) {
  if (!m_target) return false;
  ForgetIds();
  try {
    m_target->ExecuteSQL("DELETE FROM CAT_BUT WHERE CBU_CAT_ID=" + std::to_string(categoryId));
    m_target->ExecuteSQL("DELETE FROM CATEGORIES WHERE CAT_ID=" + std::to_string(categoryId));
  } catch (const CDBException&) {
    ++m_failures;
    return false;
  }
  return true;
}

}  // namespace gallery
