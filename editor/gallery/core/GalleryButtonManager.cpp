/*
 * Turns button rows into appearance-only elements and back again, for the categories of group 1.
 * Initialize dresses a temporary element from a row, adds its state images and copies it into a
 * gallery button. AddButton takes the opposite path, from an element to image files, bitmap rows,
 * a link row and a button row. The button row holds the ids of its bitmap rows, so images are
 * written before it and looked up through it on loading and deleting. The default button is only
 * an id in a general row, resolved against the button table each time it is asked for.
 */
#include "GalleryButtonManager.h"

#include <algorithm>

#include "GalleryFiles.h"
#include "GalleryHost.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"

namespace gallery {
namespace {

// Keeps the low 24 bits, the three colour bytes of a COLORREF. A stored -1 would therefore come
// out as 0xFFFFFF.
tagColor ColorOf(long stored) { return tagColor(static_cast<COLORREF>(stored) & 0xFFFFFFu); }
// The mask keeps the result between 0 and 0xFFFFFF, so a real colour can never equal the -1 that
// AddButton writes for the inactive colours.
long Stored(const tagColor& c) { return static_cast<long>(c.ToColorRef() & 0xFFFFFFu); }

// Covers what Initialize and MakeDefaultButtonElement have in common; text colours and state
// images are set by each of them afterwards.
template <class Set>
void SetLooks(CButtonElement& e, const Set& s) {
  e.SetBackgroundColor(ColorOf(s.m_BUT_CLR_ACT_BACK_RELEASED));
  e.SetBackgroundColorPressed(ColorOf(s.m_BUT_CLR_ACT_BACK_PRESSED));
  e.SetDimension(tagDimension{static_cast<int>(s.m_BUT_WIDTH), static_cast<int>(s.m_BUT_HEIGHT)});
  e.SetDeleted(false, true);
  e.SetLabel(s.m_BUT_LABEL);
}

}  // namespace

CGalleryButton::CGalleryButton(int id, int categoryId, CButtonElement& source)
    : CButtonElement(nullptr), m_buttonId(id), m_categoryId(categoryId) {
  // Within a constructor this call resolves to the override of this class, so the actions are
  // dropped here as well. Transparency and position are set after it, so that values from the
  // source cannot replace them.
  CopyFrom(source);
  tagTransparency t;
  t.kind = TRANSPARENCY_BITMAP;
  SetTransparency(t);
  SetPosition(tagPosition{0, 0});
}

std::unique_ptr<CGalButtonOleDragObject> CGalleryButton::GetDragObject(
    const tagDragModifiers& keys) {
  auto payload = std::make_unique<CGalButtonOleDragObject>();
  payload->m_operation = GalleryButtonDragKind(keys);
  // The payload keeps a pointer to this button, which must therefore outlive the drag.
  payload->m_button = this;
  return payload;
}

void CGalleryButton::CopyFrom(CButtonElement& other) {
  CButtonElement::CopyFrom(other);
  if (PeekActionList()) DeleteActionList();
}

// Each way out before the end leaves the element's image untouched: a negative id, which stands
// for no image, a missing row, a name that is not plain, or a file that gives no valid image.
void CGalleryButtonManager::LoadStateImage(CButtonElement& element, long bitmapId, bool pressed) {
  if (bitmapId < 0) return;
  CRecSetGalBitmaps set(m_db);
  set.m_strFilter = "(BMP_ID = " + std::to_string(bitmapId) + ")";
  if (!set.Open() || set.IsEOF()) return;
  if (!IsPlainFileName(set.m_BMP_FILENAME)) return;
  CImageSource source;
  if (!source.LoadFromFile(GalleryBitmapsFolder() / set.m_BMP_FILENAME) || !source.IsValid())
    return;
  if (pressed)
    element.SetImagePressed(&source);
  else
    element.SetImage(&source);
}

// Reloads both lists from the database; pointers from earlier lookups are dead afterwards, those
// in m_result included.
void CGalleryButtonManager::Initialize() {
  m_categories.clear();
  m_buttons.clear();
  m_result.clear();
  CRecSetGalJoinCategoriesGrpCat cats(m_db);
  cats.m_strFilter = "GC_GRP_ID = 1 AND CAT_ID = GC_CAT_ID";
  if (cats.Open())
    for (; !cats.IsEOF(); cats.MoveNext())
      m_categories.push_back(std::make_unique<CCategory>(cats.m_CAT_ID, cats.m_CAT_NAME));
  CRecSetGalJoinButtonsCatBut rows(m_db);
  // One row comes back per link, so a button linked to two categories gives two objects with the
  // same button id.
  rows.m_strFilter = "(BUT_ID = CBU_BUT_ID)";
  if (!rows.Open()) return;
  for (; !rows.IsEOF(); rows.MoveNext()) {
    // This element only carries the values of one row; the gallery button copies from it, and it
    // is freed at the end of the turn. Everything to be shown must be set on it before that copy.
    std::unique_ptr<CButtonElement> e(CDataFactory::GetInstance()->CreateButton(nullptr));
    SetLooks(*e, rows);
    // The table holds a font size but no font name, so a button saved with another font comes back
    // as "STANDARD" in its saved size.
    e->SetFont(tagFont{"STANDARD", static_cast<int>(rows.m_BUT_FONTSIZE)});
    e->SetTextColor(ColorOf(rows.m_BUT_CLR_ACT_TEXT_RELEASED));
    e->SetTextColorPressed(ColorOf(rows.m_BUT_CLR_ACT_TEXT_PRESSED));
    LoadStateImage(*e, rows.m_BUT_BMP_ACT_PRESSED, true);
    LoadStateImage(*e, rows.m_BUT_BMP_ACT_RELEASED, false);
    m_buttons.push_back(std::make_unique<CGalleryButton>(static_cast<int>(rows.m_BUT_ID),
                                                         static_cast<int>(rows.m_CBU_CAT_ID), *e));
  }
}

// Returns the shared m_result, refilled by each call and emptied by DeleteButton.
const std::vector<CGalleryButton*>& CGalleryButtonManager::GetButtonsOfCategory(long categoryId) {
  m_result.clear();
  for (const auto& b : m_buttons)
    if (b->GetCategoryId() == categoryId) m_result.push_back(b.get());
  return m_result;
}

bool CGalleryButtonManager::CategoryExists(const std::string& name) const {
  std::string folded = CaseFold(name);
  for (const auto& c : m_categories)
    if (CaseFold(c->GetName()) == folded) return true;
  return false;
}

CGalleryButton* CGalleryButtonManager::FindButton(long id) const {
  for (const auto& b : m_buttons)
    if (b->GetButtonId() == id) return b.get();
  return nullptr;
}

// The name is checked in the database, not in the list in memory, so the database decides whether
// case matters. A check that cannot run counts as a refusal.
bool CGalleryButtonManager::RenameCategory(long id, const std::string& name) {
  CRecSetGalJoinCategoriesGrpCat check(m_db);
  check.m_strFilter = "CAT_ID = GC_CAT_ID AND GC_GRP_ID = 1 AND CAT_NAME = ?";
  check.m_CAT_NAMEParam = name;
  if (!check.Open() || !check.IsEOF()) return false;
  CRecSetGalCategories set(m_db);
  set.m_strFilter = "CAT_ID = " + std::to_string(id);
  if (!set.Open() || set.IsEOF()) return false;
  set.Edit();
  set.m_CAT_NAME = name;
  if (!set.Update()) return false;
  for (auto& c : m_categories)
    if (c->GetId() == id) {
      c->SetName(name);
      break;
    }
  return true;
}

// The setting lives in one row with GEN_ID 0, which is added on first use and edited from then on.
// The id is not checked against the buttons here; the join in GetDefaultButtonId does that on
// reading.
bool CGalleryButtonManager::SetDefaultButton(long id) {
  CRecSetGalGeneral set(m_db);
  set.m_strFilter = "(GEN_ID = 0)";
  if (!set.Open()) return false;
  if (set.IsEOF()) {
    set.AddNew();
    set.m_GEN_ID = 0;
  } else {
    set.Edit();
  }
  set.m_GEN_DEFAULT_BUTTON_ID = id;
  set.Update();
  return true;
}

// The join requires the button row to exist, so a default whose button has been deleted gives -1,
// just as if none had been set.
long CGalleryButtonManager::GetDefaultButtonId() {
  CRecSetGalJoinDefaultButton set(m_db);
  set.m_strFilter = "BUT_ID=GEN_DEFAULT_BUTTON_ID";
  if (!set.Open() || set.IsEOF()) return -1;
  return set.m_BUT_ID;
}

long CGalleryButtonManager::GetDefaultButtonCategoryId() {
  long id = GetDefaultButtonId();
  if (id == -1) return -1;
  CRecSetGalJoinButtonsCatBut set(m_db);
  set.m_strFilter = "(BUT_ID = CBU_BUT_ID) AND (CBU_BUT_ID = " + std::to_string(id) + ")";
  if (!set.Open() || set.IsEOF()) return -1;
  return set.m_CBU_CAT_ID;
}

// Null when no default is set or when it is not among the loaded buttons.
CGalleryButton* CGalleryButtonManager::GetDefaultButton() {
  return FindButton(GetDefaultButtonId());
}

// Builds a fresh element from the row and not from the gallery button, and so also gets the
// function id, which Initialize does not read. A query that cannot be opened gives the factory's
// plain button; no matching row gives null, so callers must check.
std::unique_ptr<CButtonElement> CGalleryButtonManager::MakeDefaultButtonElement() {
  std::unique_ptr<CButtonElement> e(CDataFactory::GetInstance()->CreateButton(nullptr));
  CRecSetGalJoinButtonsCatBut set(m_db);
  set.m_strFilter =
      "(BUT_ID = CBU_BUT_ID) AND (CBU_BUT_ID = " + std::to_string(GetDefaultButtonId()) + ")";
  if (!set.Open()) return e;
  if (set.IsEOF()) return nullptr;
  SetLooks(*e, set);
  e->SetFunctionId(static_cast<int>(set.m_BUT_FUNCTION_ID));
  e->SetTextColor(ColorOf(set.m_BUT_CLR_ACT_TEXT_RELEASED));
  e->SetTextColorPressed(ColorOf(set.m_BUT_CLR_ACT_TEXT_PRESSED));
  // The same transparency that the CGalleryButton constructor sets, needed here because this path
  // does not go through it.
  tagTransparency t;
  t.kind = TRANSPARENCY_BITMAP;
  e->SetTransparency(t);
  LoadStateImage(*e, set.m_BUT_BMP_ACT_PRESSED, true);
  LoadStateImage(*e, set.m_BUT_BMP_ACT_RELEASED, false);
  return e;
}

long CGalleryButtonManager::GetNewButtonId() {
  return NewIdOf<CRecSetGalButtons>(m_db, "BUT_ID DESC", &CRecSetGalButtons::m_BUT_ID);
}
long CGalleryButtonManager::GetNewCatButId() {
  return NewIdOf<CRecSetGalCatBut>(m_db, "CBU_ID DESC", &CRecSetGalCatBut::m_CBU_ID);
}
long CGalleryButtonManager::GetNewCategoryId() {
  return NewIdOf<CRecSetGalCategories>(m_db, "CAT_ID DESC", &CRecSetGalCategories::m_CAT_ID);
}
long CGalleryButtonManager::GetNewGrpCatId() {
  return NewIdOf<CRecSetGalGrpCat>(m_db, "GC_ID DESC", &CRecSetGalGrpCat::m_GC_ID);
}
// Reads the table that the bitmap half uses too, so the images of both draw on one id sequence and
// their "bmp" file names stay apart.
long CGalleryButtonManager::GetNewBitmapId() {
  return NewIdOf<CRecSetGalBitmaps>(m_db, "BMP_ID DESC", &CRecSetGalBitmaps::m_BMP_ID);
}

// A state without a usable image still gets a row, with an empty file name, so the button row has
// an id to refer to.
long CGalleryButtonManager::WriteStateImage(CImageSource* image) {
  long id = GetNewBitmapId();
  CRecSetGalBitmaps set(m_db);
  if (!set.Open(CRecordset::appendOnly)) return id;
  std::string name;
  if (image && image->IsValid()) {
    // The ending comes from the image itself: id 31 with the ending "png" gives "bmp31.png".
    std::string ext = image->GetTypeExtension();
    name = "bmp" + std::to_string(id) + "." + ext;
    // The bytes go unchanged; a file that cannot be written leaves the
    // state without an image rather than a row pointing at nothing.
    if (ext.empty() || !WriteFileAtomic(GalleryBitmapsFolder() / name, image->GetBytes()))
      name.clear();
  }
  set.AddNew();
  set.m_BMP_ID = id;
  set.m_BMP_FILENAME = name;
  if (!set.Update())
    KP_LOG(4, "CGalleryButtonManager::AddButton", "Could not update BITMAPS table.");
  return id;
}

// The button row comes last because it needs the ids of both image rows. The list in memory gains
// the button only after that row is written.
bool CGalleryButtonManager::AddButton(long categoryId, CButtonElement& source) {
  const char* where = "CGalleryButtonManager::AddButton";
  long buttonId = GetNewButtonId();
  long linkId = GetNewCatButId();
  // The rows below are filled from this copy and not from the source, so what is stored agrees
  // with what is kept in memory.
  auto button = std::make_unique<CGalleryButton>(static_cast<int>(buttonId),
                                                 static_cast<int>(categoryId), source);
  {
    CRecSetGalCatBut link(m_db);
    if (link.Open(CRecordset::appendOnly)) {
      link.AddNew();
      link.m_CBU_CAT_ID = categoryId;
      link.m_CBU_ID = linkId;
      link.m_CBU_BUT_ID = buttonId;
      link.m_CBU_ORDERNR = 0;
      if (!link.Update()) KP_LOG(4, where, "Error adding record to CATBUT table");
    }
  }
  // The two calls must not be merged into one id lookup: each takes the highest id plus one, so
  // the pressed row has to exist before the released id is read. With 30 as the highest, they get
  // 31 and 32.
  long pressedId = WriteStateImage(button->GetImagePressedSource());
  long releasedId = WriteStateImage(button->GetImageSource());
  CRecSetGalButtons set(m_db);
  if (!set.Open(CRecordset::appendOnly)) return false;
  set.AddNew();
  set.m_BUT_ID = buttonId;
  set.m_BUT_LABEL = button->GetLabel();
  set.m_BUT_FONTSIZE = button->GetFont().size;
  set.m_BUT_BMP_ACT_PRESSED = pressedId;
  set.m_BUT_BMP_ACT_RELEASED = releasedId;
  // -1 means no bitmap for the inactive states; DeleteButton skips that value.
  set.m_BUT_BMP_IACT_PRESSED = -1;
  set.m_BUT_BMP_IACT_RELEASED = -1;
  set.m_BUT_CLR_ACT_BACK_PRESSED = Stored(button->GetBackgroundColorPressed());
  set.m_BUT_CLR_ACT_BACK_RELEASED = Stored(button->GetBackgroundColor());
  set.m_BUT_CLR_ACT_TEXT_PRESSED = Stored(button->GetTextColorPressed());
  set.m_BUT_CLR_ACT_TEXT_RELEASED = Stored(button->GetTextColor());
  set.m_BUT_CLR_IACT_BACK_PRESSED = set.m_BUT_CLR_IACT_BACK_RELEASED = -1;
  set.m_BUT_CLR_IACT_TEXT_PRESSED = set.m_BUT_CLR_IACT_TEXT_RELEASED = -1;
  tagDimension d = button->GetDimension();
  set.m_BUT_HEIGHT = d.height;
  set.m_BUT_WIDTH = d.width;
  if (!set.Update()) {
    KP_LOG(4, where, "Could not update BUTTONS table.");
    return false;
  }
  m_buttons.push_back(std::move(button));
  return true;
}

// Removes the links, the file and the row of one state image. The result tells whether a bitmap
// row was deleted; the outcome of the file removal does not affect it.
bool CGalleryButtonManager::RemoveButtonBitmap(long bitmapId) {
  std::string id = std::to_string(bitmapId);
  CRecSetGalCatBmp links(m_db);
  links.m_strFilter = "CBM_BMP_ID = " + id;
  if (links.Open())
    for (; !links.IsEOF(); links.MoveNext()) links.Delete();
  bool result = false;
  CRecSetGalBitmaps set(m_db);
  set.m_strFilter = "BMP_ID = " + id;
  if (set.Open()) {
    for (; !set.IsEOF(); set.MoveNext()) {
      if (IsPlainFileName(set.m_BMP_FILENAME))
        RemoveFileForce(GalleryBitmapsFolder() / set.m_BMP_FILENAME);
      if (set.Delete()) result = true;
    }
  }
  return result;
}

// A button with no row is not an error: its links and its object in memory are still cleared and
// the result is true. Only a button table that cannot be opened gives false.
bool CGalleryButtonManager::DeleteButton(long id) {
  std::string sid = std::to_string(id);
  CRecSetGalButtons set(m_db);
  set.m_strFilter = "(BUT_ID = " + sid + ")";
  if (!set.Open()) return false;
  if (!set.IsEOF()) {
    // The image ids are known only from this row, so the images are removed before the row is.
    for (long b : {set.m_BUT_BMP_ACT_PRESSED, set.m_BUT_BMP_ACT_RELEASED,
                   set.m_BUT_BMP_IACT_PRESSED, set.m_BUT_BMP_IACT_RELEASED})
      if (b != -1) RemoveButtonBitmap(b);
    set.Delete();
  }
  CRecSetGalCatBut links(m_db);
  links.m_strFilter = "(CBU_BUT_ID = " + sid + ")";
  if (links.Open())
    for (; !links.IsEOF(); links.MoveNext()) links.Delete();
  for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
    if ((*it)->GetButtonId() == id) {
      m_buttons.erase(it);
      break;
    }
  // It may still point at the button just destroyed.
  m_result.clear();
  return true;
}

long CGalleryButtonManager::AddButtonCategory(const std::string& name) {
  CRecSetGalCategories cats(m_db);
  if (!cats.Open(CRecordset::appendOnly)) return -1;
  long id = GetNewCategoryId();
  if (id == -1) return -1;
  cats.AddNew();
  cats.m_CAT_ID = id;
  cats.m_CAT_NAME = name;
  if (!cats.Update()) return -1;
  long result = id;
  CRecSetGalGrpCat grp(m_db);
  if (grp.Open(CRecordset::appendOnly)) {
    long gcId = GetNewGrpCatId();
    grp.AddNew();
    grp.m_GC_CAT_ID = id;
    // Group 1 makes this a button category; Initialize would not find it without this row.
    grp.m_GC_GRP_ID = 1;
    grp.m_GC_ID = gcId;
    if (!grp.Update()) result = -1;
  }
  if (result != -1) m_categories.push_back(std::make_unique<CCategory>(id, name));
  return result;
}

// A category table that cannot be opened ends the call before any button is deleted.
bool CGalleryButtonManager::DeleteButtonCategory(long categoryId) {
  std::string cat = std::to_string(categoryId);
  {
    CRecSetGalGrpCat set(m_db);
    set.m_strFilter = "GC_CAT_ID = " + cat;
    if (set.Open())
      for (; !set.IsEOF(); set.MoveNext()) set.Delete();
  }
  {
    CRecSetGalCategories set(m_db);
    set.m_strFilter = "CAT_ID = " + cat;
    if (!set.Open()) return false;
    for (; !set.IsEOF(); set.MoveNext()) set.Delete();
  }
  // The ids are copied because DeleteButton empties the vector being read. Repeats are dropped, as
  // two links to the same category list a button twice: 4, 4, 9 becomes 4, 9.
  std::vector<long> ids;
  for (CGalleryButton* b : GetButtonsOfCategory(categoryId))
    if (std::find(ids.begin(), ids.end(), b->GetButtonId()) == ids.end())
      ids.push_back(b->GetButtonId());
  for (long id : ids) DeleteButton(id);
  for (auto it = m_categories.begin(); it != m_categories.end(); ++it)
    if ((*it)->GetId() == categoryId) {
      m_categories.erase(it);
      break;
    }
  return true;
}

}  // namespace gallery
