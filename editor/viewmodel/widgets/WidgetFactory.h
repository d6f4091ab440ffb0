// The one maker of canvas widgets. Every widget it returns is owned by the
// caller; it makes none when the application is not the product editor.
#pragma once

#include <memory>

class CButtonElement;
class CButtonWidget;
class CDeviceElement;
class CGroupElement;
class CGroupWidget;
class CItemElement;
class CMulSelWidget;
class CPageElement;
class CPageWidget;
class CPanelElement;
class CPanelWidget;
class CStatusFieldElement;
class CStatusFieldWidget;
class CWidget;
class IWidgetView;

class CWidgetFactory {
 public:
  // The kind the product editor reports.
  static constexpr int PRODUCT_APPLICATION_KIND = 4;

  // Created on first use with the application kind of that moment.
  static CWidgetFactory* GetInstance();
  static void DestroyInstance();
  // The application kind a new instance reads (the editor's is 4).
  static void SetApplicationKind(int kind);
  static int GetApplicationKind();

  explicit CWidgetFactory(int applicationKind) : m_applicationKind(applicationKind) {}
  virtual ~CWidgetFactory() = default;

  std::unique_ptr<CPageWidget> CreatePageWidget(CDeviceElement* device, CPageElement* page,
                                                IWidgetView* view) const;
  std::unique_ptr<CButtonWidget> CreateButtonWidget(CButtonElement* button,
                                                    IWidgetView* view) const;
  std::unique_ptr<CPanelWidget> CreatePanelWidget(CPanelElement* panel, IWidgetView* view) const;
  std::unique_ptr<CStatusFieldWidget> CreateStatusFieldWidget(CStatusFieldElement* field,
                                                              IWidgetView* view) const;
  std::unique_ptr<CGroupWidget> CreateGroupWidget(CGroupElement* group, IWidgetView* view) const;
  std::unique_ptr<CMulSelWidget> CreateMulSelWidget(IWidgetView* view) const;
  // The widget of an item by its element type (button, panel, status
  // field, group); none for any other.
  std::unique_ptr<CWidget> CreateItemWidget(CItemElement* item, IWidgetView* view) const;

 private:
  bool CanCreate() const { return m_applicationKind == PRODUCT_APPLICATION_KIND; }
  int m_applicationKind;
};
