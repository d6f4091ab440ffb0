/*
 * Builds canvas widgets for model elements through one shared factory object, created on demand
 * and kept until it is explicitly destroyed. Each maker checks the factory's application kind, and
 * its main element where it takes one, then returns a new widget or a null pointer, so callers
 * must test the result. CreateItemWidget picks the maker from the element's own type. The kind is
 * copied into the factory when it is built, so it has to be set before the first GetInstance to
 * have an effect on that instance.
 */
#include "WidgetFactory.h"

#include "LeafWidgets.h"
#include "MulSelWidget.h"
#include "PageWidget.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PanelElement.h"

namespace {
CWidgetFactory* g_factory = nullptr;
int g_applicationKind = CWidgetFactory::PRODUCT_APPLICATION_KIND;
}  // namespace

CWidgetFactory* CWidgetFactory::GetInstance() {
  // A kind set after this point leaves the existing factory as it is; DestroyInstance followed by
  // GetInstance picks it up.
  if (!g_factory) g_factory = new CWidgetFactory(g_applicationKind);
  return g_factory;
}

void CWidgetFactory::DestroyInstance() {
  // Deleting null does nothing, so this may run twice or before any use.
  delete g_factory;
  g_factory = nullptr;
}

void CWidgetFactory::SetApplicationKind(int kind) { g_applicationKind = kind; }
int CWidgetFactory::GetApplicationKind() { return g_applicationKind; }

std::unique_ptr<CPageWidget> CWidgetFactory::CreatePageWidget(CDeviceElement* device,
                                                              CPageElement* page,
                                                              IWidgetView* view) const {
  // Only the page is required; the device and the view are passed on even when null.
  if (!CanCreate() || !page) return nullptr;
  return std::make_unique<CPageWidget>(device, page, view);
}

std::unique_ptr<CButtonWidget> CWidgetFactory::CreateButtonWidget(CButtonElement* button,
                                                                  IWidgetView* view) const {
  if (!CanCreate() || !button) return nullptr;
  return std::make_unique<CButtonWidget>(button, view);
}

std::unique_ptr<CPanelWidget> CWidgetFactory::CreatePanelWidget(CPanelElement* panel,
                                                                IWidgetView* view) const {
  if (!CanCreate() || !panel) return nullptr;
  return std::make_unique<CPanelWidget>(panel, view);
}

std::unique_ptr<CStatusFieldWidget> CWidgetFactory::CreateStatusFieldWidget(
    CStatusFieldElement* field, IWidgetView* view) const {
  if (!CanCreate() || !field) return nullptr;
  return std::make_unique<CStatusFieldWidget>(field, view);
}

std::unique_ptr<CGroupWidget> CWidgetFactory::CreateGroupWidget(CGroupElement* group,
                                                                IWidgetView* view) const {
  if (!CanCreate() || !group) return nullptr;
  return std::make_unique<CGroupWidget>(group, view);
}

std::unique_ptr<CMulSelWidget> CWidgetFactory::CreateMulSelWidget(IWidgetView* view) const {
  if (!CanCreate()) return nullptr;
  return std::make_unique<CMulSelWidget>(view);
}

std::unique_ptr<CWidget> CWidgetFactory::CreateItemWidget(CItemElement* item,
                                                          IWidgetView* view) const {
  if (!item) return nullptr;
  // The casts below are unchecked, so the reported type must match the object's real class. The
  // application kind is tested in the maker called, which makes a refusal and an unknown type look
  // the same: null.
  switch (item->GetElementType()) {
    case ELEMENT_BUTTON:
      return CreateButtonWidget(static_cast<CButtonElement*>(item), view);
    case ELEMENT_PANEL:
      return CreatePanelWidget(static_cast<CPanelElement*>(item), view);
    case ELEMENT_STATUSFIELD:
      return CreateStatusFieldWidget(static_cast<CStatusFieldElement*>(item), view);
    case ELEMENT_GROUP:
      return CreateGroupWidget(static_cast<CGroupElement*>(item), view);
    default:
      return nullptr;
  }
}
