// A drop target of the editor's transport whose data come straight from
// the drag source: a test has no pointer to move through the toolkit's drag
// loop, so it replaces the loop (SetEditorDragLoop) and drives this target.
#pragma once

#include <wx/dataobj.h>

#include "services/dnd/EditorDragDrop.h"

namespace dndtest {

class CDirectDropTarget : public CEditorOleDropTarget {
 public:
  CDirectDropTarget(IEditorDropTarget* target, wxDataObject* source)
      : CEditorOleDropTarget(target), m_source(source) {}

 protected:
  bool FetchData() override {
    auto* mine = dynamic_cast<wxCustomDataObject*>(GetDataObject());
    auto* theirs = dynamic_cast<wxCustomDataObject*>(m_source);
    if (!mine || !theirs) return false;
    mine->SetData(theirs->GetSize(), theirs->GetData());
    return true;
  }

 private:
  wxDataObject* m_source;
};

}  // namespace dndtest
