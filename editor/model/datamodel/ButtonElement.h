// A button: label, colours and font for its two states, an image per state,
// a system object and an action list.
#pragma once

#include <memory>
#include <vector>

#include "ItemElement.h"

class CActionListProperty;
class CActionProperty;
class CImageSource;


// Serves two sides at once: the XML interface, which works with ids and plain values, and the
// editor, which works with pointers. The ids matter only around loading and saving. The button
// deletes its action list itself, while its images are deleted by it only if it has no manager.
class CButtonElement : public CItemElement, public IXmlButton {
 public:
  // The manager may be null, giving a button outside any configuration that keeps private copies
  // of its images.
  explicit CButtonElement(CDataManager* manager);
  ~CButtonElement() override;

  // IXmlItem
  int GetId() override { return m_id; }
  void SetTextAlignment(const tagTextAlignment& a) override { m_alignment = a; }
  void SetSystemObject(const int& o) override { m_systemObject = o; }
  int GetItemType() override { return ITEM_BUTTON; }
  tagTextAlignment GetTextAlignment() override { return m_alignment; }
  int GetSystemObject() override { return m_systemObject; }
  // IXmlButton
  void SetButtonType(const int&) override {}
  void SetPosition(const tagPosition& p) override { m_position = p; }
  void SetDimension(const tagDimension& d) override { m_dimension = d; }
  void SetTextColor(const tagColor& c) override { m_textColor = c; }
  void SetBackgroundColor(const tagColor& c) override { m_backColor = c; }
  void SetTextColorPressed(const tagColor& c) override { m_textColorPressed = c; }
  void SetBackgroundColorPressed(const tagColor& c) override { m_backColorPressed = c; }
  void SetFont(const tagFont& f) override { m_font = f; }
  // Only notes the id; no image exists for it until ResolveAfterLoad has run.
  void SetImageId(const int& id) override { m_imageXmlId = id; }
  void SetImagePressedId(const int& id) override { m_imagePressedXmlId = id; }
  void SetLabel(const std::string& l) override { m_label = l; }
  void SetFunctionId(const int& id) override { m_functionId = id; }
  void SetActionType(const int& t) override { m_actionType = t; }
  void SetActionList(const int& xmlId) override;
  // Switches the button to GID mode, in which GetActionList returns null. ResolveAfterLoad brings
  // it back to list mode.
  void SetGid(const tagGID& gid) override {
    m_actionType = ACTIONTYPE_GID;
    m_gid = gid;
  }
  void SetTaviroScript(const std::string& s) override { m_script = s; }
  void SetTaviroScriptName(const std::string& s) override { m_scriptName = s; }
  void SetActiveTaviroScript(bool a) override { m_activeScript = a; }
  int GetButtonType() override { return m_buttonType; }
  tagPosition GetPosition() override { return m_position; }
  tagDimension GetDimension() override;
  tagColor GetTextColor() override { return m_textColor; }
  tagColor GetBackgroundColor() override { return m_backColor; }
  tagColor GetTextColorPressed() override { return m_textColorPressed; }
  tagColor GetBackgroundColorPressed() override { return m_backColorPressed; }
  tagFont GetFont() override { return m_font; }
  // Meaningful between PrepareSave and the next ResolveAfterLoad, which resets it to 0.
  int GetImageId() override { return m_imageXmlId; }
  int GetImagePressedId() override { return m_imagePressedXmlId; }
  std::string GetLabel() override { return m_label; }
  int GetFunctionId() override { return m_functionId; }
  // Reports list mode whatever m_actionType holds, and GetGid correspondingly returns an empty
  // GID. Use GetStoredActionType and GetStoredGid for the real state.
  int GetActionType() override { return ACTIONTYPE_LIST; }
  IXmlActionList* GetActionListInterface() override;
  tagGID GetGid() override { return tagGID{}; }
  std::string GetTaviroScript() override { return m_script; }
  std::string GetTaviroScriptName() override { return m_scriptName; }
  bool IsActiveTaviroScript() override { return m_activeScript; }

  // CDataObject / CDataElement
  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  void AddRef() override { CountedAddRef(); }
  void Release() override { CountedRelease(); }
  int GetRefCount() const override { return m_refCount; }
  // Decides whether SetDeleted has to broadcast a removal.
  bool IsReferenced() const override { return m_refCount > 0; }
  void ReleaseReferences() override;
  void RemoveForeignReferences() override;
  void Substitute(CSubstitutionTable* table) override;
  void OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                         bool typeChanged) override;
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override;
  void SetDeleted(bool deleted, bool notify) override;
  int GetElementType() const override { return ELEMENT_BUTTON; }
  bool CanDrop(const CDragPayload* payload) const override;
  CItemElement* Clone(CDataManager* target, CSubstitutionTable* table) override;
  IXmlItem* GetXmlItem() override { return this; }
  tagPosition GetItemPosition() override { return m_position; }
  void SetItemPosition(const tagPosition& p) override { m_position = p; }
  // Goes through GetDimension, so a valid image determines the size used for layout too, not the
  // value last given to SetDimension.
  tagDimension GetItemDimension() override { return GetDimension(); }

  // Own operations
  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  virtual CActionListProperty* GetActionList();
  virtual tagTransparency GetTransparency() const { return m_transparency; }
  virtual void SetTransparency(const tagTransparency& t);
  virtual CImageSource* GetImageSource() const { return m_image; }
  virtual CImageSource* GetImagePressedSource() const { return m_imagePressed; }
  virtual void SetImage(CImageSource* source);
  virtual void SetImagePressed(CImageSource* source);
  // Shares the source, in contrast to SetImage, which stores a copy. The size follows the new
  // image at once.
  virtual void AttachImage(CImageSource* source);
  virtual void AttachImagePressed(CImageSource* source);
  virtual void DeleteActionList();
  virtual void UseActionList(CActionListProperty* list);
  // Works in list mode only; otherwise it logs and changes nothing.
  virtual void CopyActionList(const CActionListProperty* list);
  virtual void SetActions(const std::vector<CActionProperty*>* actions);
  // Takes a non-const source because the source is entered in the substitution table. Copying a
  // button onto itself has no effect.
  virtual void CopyFrom(CButtonElement& other);

  int GetStoredActionType() const { return m_actionType; }
  tagGID GetStoredGid() const { return m_gid; }
  // The plain field, without the preference for image sizes that GetDimension applies.
  tagDimension GetStoredDimension() const { return m_dimension; }
  // May be null, and unlike GetActionList it neither logs nor depends on the action type.
  CActionListProperty* PeekActionList() const { return m_actionList; }

 private:
  // The flag released tells which state the slot belongs to; it must match the slot, as it decides
  // whether the image may set the size.
  void SetStateImage(CImageSource*& slot, CImageSource* source, bool released);
  void ReleaseImage(CImageSource*& slot);
  // theirManager is the configuration the other image belongs to, and decides between sharing and
  // copying.
  void TakeImageFrom(CImageSource*& slot, CImageSource* theirs, CDataManager* theirManager);

  std::string m_label;
  std::string m_script;
  std::string m_scriptName;
  bool m_activeScript = false;
  // Zero stands for no image; PrepareSave writes it for an empty slot.
  int m_imageXmlId = 0;
  int m_imagePressedXmlId = 0;
  int m_functionId = -1;
  int m_systemObject = 0;
  int m_buttonType = BUTTON_NORMAL;
  int m_actionType = ACTIONTYPE_LIST;
  // One setting for both images.
  tagTransparency m_transparency;
  tagTextAlignment m_alignment;
  tagPosition m_position;
  // Follows the image when one is set, and keeps its last value once no image is left.
  tagDimension m_dimension;
  // The pressed defaults are the released ones with text and background exchanged, so a new button
  // appears inverted while pressed.
  tagColor m_textColor{255, 255, 255, 255};
  tagColor m_backColor{255, 0, 0, 0};
  tagColor m_textColorPressed{255, 0, 0, 0};
  tagColor m_backColorPressed{255, 255, 255, 255};
  tagFont m_font;
  // Input for the conversion in ResolveAfterLoad, which empties it once the special action exists.
  tagGID m_gid;
  // Each non-null image pointer carries one count taken by this button, to be given back through
  // Release before the slot is reused.
  CImageSource* m_image = nullptr;
  CImageSource* m_imagePressed = nullptr;
  // Owned by this button and deleted in its destructor; null until a list is set or created.
  CActionListProperty* m_actionList = nullptr;
};
