// Passive page items: the panel and the status field.
#pragma once

#include <memory>
#include <vector>

#include "ItemElement.h"

// Keeps the editable state of two page items, a panel with at most one image and a status field
// with a row of them, and serves it through two interfaces at once. The XML side reads and writes
// values by id, while the editor side moves, clones and drags the item; both work on the same
// fields, so a change made through one shows in the other. Images are held twice, as XML ids and
// as image objects. The inline setters store a value and do nothing else; work with further
// effects sits in the methods without a body here.
class CImageSource;

// Text, font, colours and position are plain stored values. Size, background and image are the
// ones to handle with care, since their access is not a simple pair of inline getter and setter.
class CPanelElement : public CItemElement, public IXmlPanel {
 public:
  explicit CPanelElement(CDataManager* manager);
  ~CPanelElement() override;

  // The id is the member inherited from the element base; the class keeps no second id for the XML
  // side.
  int GetId() override { return m_id; }
  void SetTextAlignment(const tagTextAlignment& a) override { m_alignment = a; }
  void SetSystemObject(const int& o) override { m_systemObject = o; }
  int GetItemType() override { return ITEM_PANEL; }
  tagTextAlignment GetTextAlignment() override { return m_alignment; }
  int GetSystemObject() override { return m_systemObject; }
  void SetPosition(const tagPosition& p) override { m_position = p; }
  void SetDimension(const tagDimension& d) override { m_dimension = d; }
  void SetTextColor(const tagColor& c) override { m_textColor = c; }
  void SetBackgroundColor(const tagColor& c) override;
  // No fill is not a flag of its own but a background alpha of 0. Turning it off sets alpha to
  // 255, so a partial alpha such as 128 is not restored after switching on and off.
  void SetNoFill(bool noFill) override { m_backColor.alpha = noFill ? 0 : 255; }
  void SetFont(const tagFont& f) override { m_font = f; }
  // Stores the number only; the image object in m_image stays as it was.
  void SetImageId(const int& id) override { m_imageXmlId = id; }
  void SetLabel(const std::string& l) override { m_label = l; }
  void SetGid(const tagGID& g) override { m_gid = g; }
  void SetTaviroScript(const std::string& s) override { m_script = s; }
  tagPosition GetPosition() override { return m_position; }
  // Can differ from the size passed to SetDimension, which is why GetStoredDimension exists beside
  // it.
  tagDimension GetDimension() override;
  // The size the panel keeps for when it shows no image.
  tagDimension GetStoredDimension() const { return m_dimension; }
  tagColor GetTextColor() override { return m_textColor; }
  tagColor GetBackgroundColor() override { return m_backColor; }
  // Reads the same alpha that SetNoFill writes, so a background colour with alpha 0 also counts as
  // no fill.
  bool IsNoFill() override { return m_backColor.alpha == 0; }
  tagFont GetFont() override { return m_font; }
  int GetImageId() override { return m_imageXmlId; }
  std::string GetLabel() override { return m_label; }
  tagGID GetGid() override { return m_gid; }
  std::string GetTaviroScript() override { return m_script; }

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  int GetElementType() const override { return ELEMENT_PANEL; }
  bool CanDrop(const CDragPayload* payload) const override;
  CItemElement* Clone(CDataManager* target, CSubstitutionTable* table) override;
  // The returned interface is this element itself, so it is valid only as long as the element
  // lives and must not be deleted separately.
  IXmlItem* GetXmlItem() override { return this; }
  tagPosition GetItemPosition() override { return m_position; }
  void SetItemPosition(const tagPosition& p) override { m_position = p; }
  // Goes through GetDimension, not m_dimension, so layout and XML see the same size.
  tagDimension GetItemDimension() override { return GetDimension(); }

  // The caller owns the returned payload.
  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  virtual tagTransparency GetTransparency() const { return m_transparency; }
  virtual void SetTransparency(const tagTransparency& t);
  virtual CImageSource* GetImageSource() const { return m_image; }
  virtual void SetImage(CImageSource* source);
  virtual void AttachImage(CImageSource* source);
  virtual void CopyFrom(CPanelElement& other);

 private:
  void DropImage();

  std::string m_label;
  std::string m_script;
  int m_imageXmlId = 0;
  int m_systemObject = 0;
  tagTransparency m_transparency;
  tagTextAlignment m_alignment;
  tagPosition m_position;
  tagDimension m_dimension;
  tagColor m_textColor{255, 0, 0, 0};
  // Alpha starts at 255, so a new panel reports that it has a fill.
  tagColor m_backColor{255, 255, 255, 255};
  tagFont m_font;
  tagGID m_gid;
  // Null while the panel has no image object; GetImageSource hands out this pointer as it is, so
  // callers must test it.
  CImageSource* m_image = nullptr;
};

// Unlike the panel, it takes its background colour by plain assignment and has no fill switch. Its
// image ids and image objects are separate lists, each with its own count.
class CStatusFieldElement : public CItemElement, public IXmlStatusField {
 public:
  explicit CStatusFieldElement(CDataManager* manager);
  ~CStatusFieldElement() override;

  int GetId() override { return m_id; }
  void SetTextAlignment(const tagTextAlignment& a) override { m_alignment = a; }
  void SetSystemObject(const int& o) override { m_systemObject = o; }
  int GetItemType() override { return ITEM_STATUSFIELD; }
  tagTextAlignment GetTextAlignment() override { return m_alignment; }
  int GetSystemObject() override { return m_systemObject; }
  void SetStatusFieldType(const int& t) override { m_type = t; }
  void SetFormatString(const std::string& f) override { m_format = f; }
  void SetPosition(const tagPosition& p) override { m_position = p; }
  void SetDimension(const tagDimension& d) override { m_dimension = d; }
  void SetTextColor(const tagColor& c) override { m_textColor = c; }
  void SetBackgroundColor(const tagColor& c) override { m_backColor = c; }
  void SetFont(const tagFont& f) override { m_font = f; }
  // Adds to the id list only, keeping order and duplicates; GetImageSourceCount does not change.
  void AddImage(const int& xmlId) override { m_imageXmlIds.push_back(xmlId); }
  void SetGid(const tagGID& g) override { m_gid = g; }
  int GetStatusFieldType() override { return m_type; }
  std::string GetFormatString() override { return m_format; }
  tagPosition GetPosition() override { return m_position; }
  tagDimension GetDimension() override;
  tagColor GetTextColor() override { return m_textColor; }
  tagColor GetBackgroundColor() override { return m_backColor; }
  tagFont GetFont() override { return m_font; }
  // Counts the same list GetImage indexes: the ids PrepareSave filled.
  int GetImageCount() override { return static_cast<int>(m_imageXmlIds.size()); }
  int GetImage(int index) override;
  tagGID GetGid() override { return m_gid; }

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  int GetElementType() const override { return ELEMENT_STATUSFIELD; }
  // Refuses every payload without looking at it.
  bool CanDrop(const CDragPayload*) const override { return false; }
  CItemElement* Clone(CDataManager* target, CSubstitutionTable* table) override;
  IXmlItem* GetXmlItem() override { return this; }
  tagPosition GetItemPosition() override { return m_position; }
  void SetItemPosition(const tagPosition& p) override { m_position = p; }
  tagDimension GetItemDimension() override { return GetDimension(); }

  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  virtual tagTransparency GetTransparency() const { return m_transparency; }
  virtual void SetTransparency(const tagTransparency& t);
  virtual CImageSource* GetImageSourceAt(int index) const { return m_images.GetAt(index); }
  // Counts the image objects. It is the bound for GetImageSourceAt, whereas GetImageCount is the
  // bound for GetImage.
  int GetImageSourceCount() const { return m_images.GetSize(); }
  virtual std::string GetDefaultFormatText() const;
  virtual void CopyFrom(CStatusFieldElement& other);
  // Appends an image (copied into the configuration) to the row.
  void AppendImage(CImageSource* source);

 private:
  void DropImages();

  std::string m_format;
  int m_type = 0;
  int m_systemObject = 0;
  tagTransparency m_transparency;
  tagTextAlignment m_alignment;
  tagPosition m_position;
  tagDimension m_dimension;
  tagColor m_textColor{255, 255, 255, 255};
  tagColor m_backColor{255, 0, 0, 0};
  tagFont m_font;
  tagGID m_gid;
  // The position in this list is the index used by GetImage, so reordering it reorders the images
  // seen by the XML side.
  std::vector<int> m_imageXmlIds;
  CObjectCollection<CImageSource> m_images{257};
};
