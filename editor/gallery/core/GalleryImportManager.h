// Moves the content of an imported gallery database into the gallery
// database: bitmap categories with their images, button categories with
// their buttons, merged (categories reused by name) or replacing the
// gallery's categories of that half. Every row gets a new id; every image
// file is copied under a name made from its new id.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "GalleryFiles.h"
#include "GalleryRecordsets.h"

namespace gallery {

// Shared between an import on its worker thread and the window that shows
// it: the share done (0-100) and the user's request to stop.
struct tagGalleryImportControl {
  std::atomic<int> percent{0};
  std::atomic<bool> cancel{false};
};

class CGalleryImportManager {
 public:
  CGalleryImportManager(CDatabase* source, CDatabase* target);
  virtual ~CGalleryImportManager() = default;

  bool ImportBitmaps(bool replace);
  bool ImportButtons(bool replace);
  bool ClearBitmapCategories();
  bool ClearButtonCategories();
  bool DeleteBitmapCategoryRows(long categoryId);
  bool DeleteButtonCategoryRows(long categoryId);
  long GetNewCategoryId();
  long GetNewGrpCatId();
  long GetNewCatBmpId();
  long GetNewBitmapId();
  long GetNewCatButId();
  long GetNewButtonId();
  long AddCategory(long group, const std::string& name);
  long ImportBitmapFile(long categoryId, const std::string& sourceName);
  long ImportBitmap(long categoryId, long sourceId);
  void ImportButton(long categoryId, long sourceButtonId);

  // Category names lose their apostrophes ("O'Neil" -> "ONeil"); a name of
  // one character has it replaced by "~".
  static std::string CleanCategoryName(const std::string& name);

  // File work is staged so that the caller can undo it with the rows: image
  // files of deleted rows are only removed by CommitFiles, and files copied
  // in are removed again by RollbackFiles. The copies are written unflushed:
  // FlushFiles forces them to disk, and must succeed before the rows that
  // name them are committed.
  bool FlushFiles();
  void CommitFiles();
  void RollbackFiles();
  const std::vector<std::filesystem::path>& GetCopiedFiles() const { return m_copies.Files(); }
  // Writes into the gallery database that the driver refused.
  int GetWriteFailures() const { return m_failures; }

  // Progress goes to the control and its cancel request stops the import
  // between two rows; ImportBitmaps and ImportButtons then give false and
  // WasCancelled true.
  void SetControl(tagGalleryImportControl* control) { m_control = control; }
  bool WasCancelled() const { return m_cancelled; }

 private:
  void RemoveLater(const std::string& fileName);
  // The next id of a table: read once (highest id plus one), then counted
  // on, as the import is the only writer while it runs. Rows deleted by a
  // replace make every table read again.
  enum enumIdTable { ID_CATEGORY, ID_GRP_CAT, ID_CAT_BMP, ID_BITMAP, ID_CAT_BUT, ID_BUTTON, ID_TABLES };
  long NextId(enumIdTable table);
  // Forgets the counted ids and the categories found: rows were deleted.
  void ForgetIds();
  // The category of a source row's name in a group: found or added once,
  // then remembered for the rows after it. `categoryId` stays as it is when
  // the gallery cannot be asked.
  void FindCategory(long group, const std::string& name, CRecSetImpGalJoinCatGrp& target,
                    long& categoryId);
  // The name of a source image by its id; false when there is none.
  bool SourceImageName(long sourceId, std::string& name);
  template <class SourceButton>
  void ImportButtonRow(long categoryId, const SourceButton& source);
  // The rows go in through one record set per table, opened when first used.
  template <class Set>
  Set* Appender(std::unique_ptr<Set>& set);
  // False (and cancelled) when the user asked to stop; else reports the
  // share of rows done within [from, to] percent.
  bool Step(std::size_t done, std::size_t total, int from, int to);
  CDatabase* m_source;
  CDatabase* m_target;
  CFileBatch m_copies;
  long m_nextId[ID_TABLES] = {-1, -1, -1, -1, -1, -1};
  std::vector<std::filesystem::path> m_toRemove;
  std::unique_ptr<CRecSetGalBitmaps> m_bitmapRows;
  std::unique_ptr<CRecSetGalCatBmp> m_bitmapLinkRows;
  std::unique_ptr<CRecSetGalButtons> m_buttonRows;
  std::unique_ptr<CRecSetGalCatBut> m_buttonLinkRows;
  std::map<std::pair<long, std::string>, long> m_categories;
  // The source's image names by id, read in one query when first needed.
  bool m_sourceImagesRead = false;
  bool m_sourceImagesReadable = false;
  std::unordered_map<long, std::string> m_sourceImages;
  // Unpacked images already taken into the gallery: a second use copies.
  std::unordered_set<std::string> m_adopted;
  int m_failures = 0;
  tagGalleryImportControl* m_control = nullptr;
  bool m_cancelled = false;
};

}  // namespace gallery
