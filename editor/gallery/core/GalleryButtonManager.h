// The button half of the gallery: button categories and gallery buttons
// (appearance only) in memory, every change to them, and the default button
// that new buttons of a configuration start from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GalleryBitmapManager.h"
#include "model/datamodel/ButtonElement.h"

namespace gallery {

class CGalleryButton : public CButtonElement {
 public:
  CGalleryButton(int id, int categoryId, CButtonElement& source);
  // The button's id in the gallery database (not the model object id).
  int GetButtonId() const { return m_buttonId; }
  int GetCategoryId() const { return m_categoryId; }
  // A gallery button carries appearance only: the copy drops the actions.
  void CopyFrom(CButtonElement& other) override;
  // The payload of a drag of this button (kind by the modifier keys). The
  // element's own drag object stays reachable beside it.
  using CButtonElement::GetDragObject;
  std::unique_ptr<CGalButtonOleDragObject> GetDragObject(const tagDragModifiers& keys);

 private:
  int m_buttonId;
  int m_categoryId;
};

class CGalleryButtonManager {
 public:
  explicit CGalleryButtonManager(CDatabase* db) : m_db(db) {}
  void SetDatabase(CDatabase* db) { m_db = db; }
  void SetOwner(CGalleryManager* owner) { m_owner = owner; }

  void Initialize();
  const CCategoryArray& GetCategories() const { return m_categories; }
  const std::vector<std::unique_ptr<CGalleryButton>>& GetButtons() const { return m_buttons; }
  const std::vector<CGalleryButton*>& GetButtonsOfCategory(long categoryId);
  bool CategoryExists(const std::string& name) const;
  CGalleryButton* FindButton(long id) const;
  bool RenameCategory(long id, const std::string& name);
  bool SetDefaultButton(long id);
  long GetDefaultButtonId();
  long GetDefaultButtonCategoryId();
  CGalleryButton* GetDefaultButton();
  // The caller owns the element.
  std::unique_ptr<CButtonElement> MakeDefaultButtonElement();
  long GetNewButtonId();
  long GetNewCatButId();
  long GetNewCategoryId();
  long GetNewGrpCatId();
  long GetNewBitmapId();
  bool AddButton(long categoryId, CButtonElement& source);
  bool RemoveButtonBitmap(long bitmapId);
  bool DeleteButton(long id);
  long AddButtonCategory(const std::string& name);
  bool DeleteButtonCategory(long categoryId);

 private:
  // Sets the state images of the element from the bitmap rows.
  void LoadStateImage(CButtonElement& element, long bitmapId, bool pressed);
  long WriteStateImage(CImageSource* image);

  CDatabase* m_db;
  std::vector<std::unique_ptr<CGalleryButton>> m_buttons;
  std::vector<CGalleryButton*> m_result;
  CCategoryArray m_categories;
  CGalleryManager* m_owner = nullptr;
};

}  // namespace gallery
