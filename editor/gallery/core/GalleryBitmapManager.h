// The bitmap half of the gallery: bitmap categories and gallery images in
// memory, and every change to them in the database and the bitmaps folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GalleryDrag.h"
#include "GalleryRecordsets.h"
#include "model/datamodel/ImageSource.h"
#include "services/dnd/DragObject.h"

namespace gallery {

class CGalleryManager;

class CCategory {
 public:
  CCategory(long id, std::string name) : m_id(id), m_name(std::move(name)) {}
  long GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }

 private:
  long m_id;
  std::string m_name;
};

using CCategoryArray = std::vector<std::unique_ptr<CCategory>>;

class CGalleryBitmap : public CImageSource {
 public:
  CGalleryBitmap(int id, int categoryId, std::string fileName)
      : m_id(id), m_categoryId(categoryId), m_fileName(std::move(fileName)) {}
  int GetId() const { return m_id; }
  const std::string& GetFileName() const { return m_fileName; }
  int GetCategoryId() const { return m_categoryId; }
  // Loads the file of that name from the bitmaps folder; a name that is not
  // a plain file name never loads.
  bool Load();
  // The payload of a drag of this image (kind by the modifier keys).
  std::unique_ptr<CGalBitmapOleDragObject> GetDragObject(const tagDragModifiers& keys);

 private:
  int m_id;
  int m_categoryId;
  std::string m_fileName;
};

class CGalleryBitmapSet {
 public:
  // Creates and loads the image; its index, or -1 when it cannot be loaded.
  int Add(int id, int categoryId, const std::string& fileName);
  std::vector<std::unique_ptr<CGalleryBitmap>>& Items() { return m_items; }
  const std::vector<std::unique_ptr<CGalleryBitmap>>& Items() const { return m_items; }
  std::size_t GetSize() const { return m_items.size(); }
  CGalleryBitmap* GetAt(std::size_t i) const { return m_items[i].get(); }

 private:
  std::vector<std::unique_ptr<CGalleryBitmap>> m_items;
};

class CGalleryBitmapManager {
 public:
  explicit CGalleryBitmapManager(CDatabase* db) : m_db(db) {}
  void SetDatabase(CDatabase* db) { m_db = db; }
  void SetOwner(CGalleryManager* owner) { m_owner = owner; }

  void Initialize();
  const CCategoryArray& GetCategories() const { return m_categories; }
  const CGalleryBitmapSet& GetBitmaps() const { return m_bitmaps; }
  // Valid until the next call.
  const std::vector<CGalleryBitmap*>& GetBitmapsOfCategory(long categoryId);
  bool CategoryExists(const std::string& name) const;
  CGalleryBitmap* GetBitmap(long id) const;
  CGalleryBitmap* FindBitmap(const std::string& fileName) const;
  std::string CopyBitmapFileToGallery(long newId, const std::string& sourceName);
  bool RenameCategory(long id, const std::string& name);
  long GetNewCategoryId();
  long GetNewGrpCatId();
  long GetNewBitmapId();
  long GetNewCatBmpId();
  bool AddBitmap(long id, long categoryId, const std::string& fileName);
  long AddBitmap(long categoryId, const CGalleryBitmap& dragged);
  long AddBitmapCategory(const std::string& name);
  bool RemoveBitmapFromDb(long id);
  bool DeleteBitmap(long id);
  bool DeleteBitmapCategory(long categoryId);

 private:
  CDatabase* m_db;
  CGalleryBitmapSet m_bitmaps;
  std::vector<CGalleryBitmap*> m_result;
  CCategoryArray m_categories;
  CGalleryManager* m_owner = nullptr;
};

// Highest id of a column plus one; 0 for an empty table, -1 when the table
// cannot be read.
template <class Set>
long NewIdOf(CDatabase* db, const char* sort, long Set::*member) {
  if (!db) return -1;
  Set set(db);
  set.m_strSort = sort;
  set.SetRowLimit(1);
  if (!set.Open()) return -1;
  return set.IsEOF() ? 0 : set.*member + 1;
}

std::string CaseFold(const std::string& text);

}  // namespace gallery
