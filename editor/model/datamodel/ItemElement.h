// Base of everything that stands on a page.
#pragma once

#include <vector>

#include "model/datamanager/IXml.h"

class CPageElement;


class CItemElement : public CDataElement {
 public:
  explicit CItemElement(CDataManager* manager) : CDataElement(manager) {}

  std::string Dump() override;
  virtual CItemElement* Clone(CDataManager* target, CSubstitutionTable* table) = 0;
  virtual CPageElement* GetParentPage() const { return m_page; }
  virtual void SetParentPage(CPageElement* page) { m_page = page; }
  virtual IXmlItem* GetXmlItem() = 0;
  virtual tagPosition GetItemPosition() = 0;
  virtual void SetItemPosition(const tagPosition& position) = 0;
  virtual tagDimension GetItemDimension() = 0;

  // The group that holds the item, if any (a member is owned by its group).
  class CGroupElement* GetParentGroup() const {
    return m_group;
  }
  void SetParentGroup(CGroupElement* group) { m_group = group; }

 protected:
  // Page type of the parent page, -1 without one.
  int ParentPageType() const;
  CPageElement* m_page = nullptr;
  CGroupElement* m_group = nullptr;
};

// Text dump of a container's items (pages and groups hold them alike): the
// XML ids read from the file, then each contained item's kind and id.
std::string DumpContainedItems(const std::vector<int>& itemXmlIds,
                               CObjectCollection<CItemElement>& items);
