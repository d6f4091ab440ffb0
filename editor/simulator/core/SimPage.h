// One layer of the simulated screen: the widgets of one page in item order
// (groups give their members), which of them is pressed, and which one's
// action list is playing.
#pragma once

#include <memory>
#include <vector>

#include "SimWidget.h"

class CPageElement;

class CSimPage {
 public:
  // A null page gives an empty layer.
  CSimPage(CPageElement* page, float scaleX, float scaleY, ISimRepaint* repaint);
  ~CSimPage();

  CPageElement* GetPage() const { return m_page; }
  // Walks the widgets from the topmost down; the widget taking the press
  // becomes the pressed one and its element is returned. The widget whose
  // list is playing is passed over (a firm key can be pressed again); when
  // it is hit it becomes the pressed one without giving an element.
  CDataElement* Press(int x, int y);
  // Releases the pressed widget, except the playing one (it keeps its look
  // until its list ends), unless that is a firm key.
  void Release();
  // The firm-key buttons of the hard key (HK_FIRM1 .. HK_FIRM5) drawn
  // pressed or released.
  void PressFirmKeys(int hardKey);
  void ReleaseFirmKeys(int hardKey);
  // The pressed widget's list started or ended.
  void BeginRun();
  void EndRun();

  int GetCount() const { return static_cast<int>(m_widgets.size()); }
  CSimWidget* GetAt(int index) const { return m_widgets.at(index).get(); }
  const std::vector<CSimWidget*>& GetSystemObjectWidgets() const { return m_systemWidgets; }
  CSimWidget* GetPressed() const { return m_pressed; }
  CSimWidget* GetRunning() const { return m_running; }
  // The widget of an element, or null.
  CSimWidget* FindWidget(const CDataElement* element) const;

 private:
  void AddItems(class CGroupElement* group);
  void Add(class CItemElement* item);

  CPageElement* m_page;
  float m_scaleX;
  float m_scaleY;
  ISimRepaint* m_repaint;
  std::vector<std::unique_ptr<CSimWidget>> m_widgets;
  std::vector<CSimWidget*> m_systemWidgets;
  CSimWidget* m_pressed = nullptr;
  CSimWidget* m_running = nullptr;
};

// The system-object button of a firm hard key (HK_FIRM1 .. HK_FIRM5), or 0.
int FirmKeySystemObject(int hardKey);
// The hard key of a firm-key system object, or HK_INVALID.
int FirmKeyHardKey(int systemObject);
