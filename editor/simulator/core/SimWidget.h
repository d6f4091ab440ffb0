// The simulated items of a page: buttons, panels and status fields with the
// canvas's picture and label painters, placed at the remote's own pixel
// size. A widget knows its rectangle in view pixels for hit tests and
// draws at its element's position in remote pixels (SimDraw).
#pragma once

#include <memory>
#include <string>

#include "viewmodel/painters/WidgetImage.h"
#include "viewmodel/painters/WidgetLabel.h"

class CDataElement;
class CItemElement;
class CButtonElement;
class CPanelElement;
class CStatusFieldElement;

// Repaints that the screen asks of its window.
class ISimRepaint {
 public:
  virtual ~ISimRepaint() = default;
  // Repaint this rectangle of the view (view pixels) now.
  virtual void RepaintRect(const tagCanvasRect& rect) = 0;
};

class CSimWidget : public IWidgetLabelOwner {
 public:
  enum Kind : int { SIM_BUTTON = 1, SIM_PANEL = 2, SIM_STATUSFIELD = 3 };

  CSimWidget(CItemElement* element, float scaleX, float scaleY);
  ~CSimWidget() override;

  virtual int GetKind() const = 0;
  // The element's system object; panels report none.
  virtual int GetSystemObject() const { return 0; }
  virtual bool HitTest(int /*x*/, int /*y*/) const { return false; }
  // The element the press hits (view pixels), or null.
  virtual CDataElement* Press(int /*x*/, int /*y*/, ISimRepaint* /*repaint*/) { return nullptr; }
  virtual void Release(ISimRepaint* /*repaint*/) {}
  // Shows a system-object text (firm-key labels, page number, activity).
  virtual void SetText(const std::string& text) = 0;

  bool IsPressed() const { return m_pressed; }
  bool IsFirmKey() const;
  CItemElement* GetElement() const { return m_element; }
  const tagCanvasRect& GetRect() const { return m_rect; }
  // The element's position and size in remote pixels.
  tagPosition GetElementPos() const;
  tagDimension GetElementSize() const;

  // IWidgetLabelOwner: labels are typeset at the element's own size.
  int GetLabelZoomIndex() const override { return 2; }
  tagDimension GetLabelSizeAtZoom(int /*zoomIndex*/) const override { return GetElementSize(); }

  // The released look (picture or fill, then label) or the pressed one.
  CWidgetImage& GetImage() { return *m_image; }
  CWidgetLabel& GetLabel() { return *m_label; }
  const CWidgetLabel& GetLabel() const { return *m_label; }
  virtual CWidgetImage* GetPressedImage() { return nullptr; }
  virtual CWidgetLabel* GetPressedLabel() { return nullptr; }

 protected:
  // Places the widget: origin truncated per axis, size by the canvas rule
  // for scaled pictures, per axis. The picture then draws at factor 1.
  void Layout();
  void Repaint(ISimRepaint* repaint) const;

  CItemElement* m_element;
  float m_scaleX;
  float m_scaleY;
  bool m_pressed = false;
  tagCanvasRect m_rect;
  std::unique_ptr<CWidgetImage> m_image;
  std::unique_ptr<CWidgetLabel> m_label;
};

class CSimButtonWidget : public CSimWidget {
 public:
  CSimButtonWidget(CButtonElement* button, float scaleX, float scaleY);
  int GetKind() const override { return SIM_BUTTON; }
  int GetSystemObject() const override;
  bool HitTest(int x, int y) const override { return m_rect.Contains(x, y); }
  CDataElement* Press(int x, int y, ISimRepaint* repaint) override;
  void Release(ISimRepaint* repaint) override;
  void SetText(const std::string& text) override;
  // Drawn pressed without a click (firm keys under their hard key).
  void SetPressed(bool pressed, ISimRepaint* repaint);
  CWidgetImage* GetPressedImage() override { return m_pressedImage.get(); }
  CWidgetLabel* GetPressedLabel() override { return m_pressedLabel.get(); }

 private:
  std::unique_ptr<CWidgetImage> m_pressedImage;
  std::unique_ptr<CWidgetLabel> m_pressedLabel;
};

class CSimPanelWidget : public CSimWidget {
 public:
  CSimPanelWidget(CPanelElement* panel, float scaleX, float scaleY);
  int GetKind() const override { return SIM_PANEL; }
  void SetText(const std::string& text) override;
};

class CSimStatusFieldWidget : public CSimWidget {
 public:
  CSimStatusFieldWidget(CStatusFieldElement* field, float scaleX, float scaleY);
  int GetKind() const override { return SIM_STATUSFIELD; }
  int GetSystemObject() const override;
  bool HitTest(int x, int y) const override { return m_rect.Contains(x, y); }
  CDataElement* Press(int x, int y, ISimRepaint* repaint) override;
  void Release(ISimRepaint* repaint) override;
  void SetText(const std::string& text) override;
};

// The widget for a button, panel or status field; null for anything else.
std::unique_ptr<CSimWidget> MakeSimWidget(CItemElement* item, float scaleX, float scaleY);
