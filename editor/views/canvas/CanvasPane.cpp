/*
 * Lets callers create the canvas and show pages on it through a plain wxWindow pointer, without
 * knowing the view class.
 */
#include "CanvasPane.h"

#include "PageView.h"
#include "model/datamodel/PageElement.h"

wxWindow* CreateCanvasPane(wxWindow* parent, IViewDocument* document) {
  if (!parent || !document) return nullptr;
  return new CPageView(parent, document);
}

bool ShowPageOnCanvasPane(wxWindow* pane, CPageElement* page) {
  auto* view = dynamic_cast<CPageView*>(pane);
  if (!view || !page) return false;
  return view->ShowPage(page);
}
