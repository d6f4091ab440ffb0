// The simulated touch screen without its window: the page shown over the
// system page, presses of its buttons and of the hard keys, the action
// player that plays their lists, the page jumps it asks for, and the texts
// of the system objects. The window (CSimView) draws it and feeds it clicks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PageList.h"
#include "SimActionPlayer.h"
#include "SimPage.h"

class CActionListProperty;
class CDataManager;
class CDeviceElement;
class CKeyElement;

// What the screen asks of its window.
class ISimScreenHost : public ISimRepaint {
 public:
  // Repaint the whole view now.
  virtual void RepaintAll() = 0;
};

// The remote's screen in remote pixels.
inline constexpr int SIM_SCREEN_WIDTH = 640;
inline constexpr int SIM_SCREEN_HEIGHT = 480;

class CSimScreen : public ISimPlayerView {
 public:
  // Without a start page: the first visible page of the home device, or its
  // first page when all are hidden. The start page opens the history.
  CSimScreen(CDataManager* model, CPageElement* start, ISimScreenHost& host, ISimPoster& poster);
  ~CSimScreen() override;

  // Builds the layers for a view of this client size and starts the player.
  void Setup(int clientWidth, int clientHeight);
  // Stops the player (waits for its thread); the screen stays readable.
  void Abort();

  // ---- clicks and keys (user-interface thread, view pixels) ----
  // The element a click hits: the page layer first, then the system layer.
  CDataElement* Press(int x, int y);
  void Release();
  // Plays what a pressed element stands for (see ListForElement).
  bool Dispatch(CDataElement* element);
  // Draws the firm-key buttons of the key pressed and plays the key's list.
  bool PressHardKey(int hardKey);
  void ReleaseHardKey(int hardKey);
  // The list a press plays, or null: a button's own list, a firm-key
  // button's key's list; nothing for an active script or other items.
  CActionListProperty* ListForElement(CDataElement* element);
  // The current page's device's key of that code (the system device's when
  // it punches through), or null.
  CKeyElement* KeyFor(int hardKey);

  // ---- ISimPlayerView ----
  CPageElement* GetCurrentPage() override { return m_current; }
  CPageElement* GetHomePage() override;
  CPageElement* GetSystemPage() override;
  CPageElement* GetPreviousPage(CPageElement* page) override;
  CPageElement* GetNextPage(CPageElement* page) override;
  void OnJump(CPageElement* page) override;
  void OnRunStarted() override;
  void OnRunEnded() override;

  // ---- for the window and tests ----
  CSimPage* GetSystemLayer() const { return m_systemLayer.get(); }
  CSimPage* GetPageLayer() const { return m_pageLayer.get(); }
  CSimPage* GetRunningLayer() const { return m_runningLayer.get(); }
  CSimActionPlayer* GetPlayer() const { return m_player.get(); }
  CPageList& GetHistory() { return m_history; }
  float GetScaleX() const { return m_scaleX; }
  float GetScaleY() const { return m_scaleY; }
  CDataManager* GetModel() const { return m_model; }
  // Writes the firm-key labels, the page number and the activity name into
  // the system layer for the current page.
  void UpdateSystemObjectTexts();
  // "n/m" for the current page among its device's visible pages; empty on a
  // hidden page.
  std::string PageNumberText() const;

 private:
  CDeviceElement* GetSystemDevice() const;
  std::shared_ptr<CSimPage> MakeLayer(CPageElement* page);

  CDataManager* m_model;
  CPageElement* m_current;
  ISimScreenHost& m_host;
  ISimPoster& m_poster;
  CPageList m_history;
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;
  std::unique_ptr<CSimPage> m_systemLayer;
  // The page layer and the layer whose list plays are often the same one;
  // after a jump away the playing layer lives on until its list ends.
  std::shared_ptr<CSimPage> m_pageLayer;
  std::shared_ptr<CSimPage> m_runningLayer;
  // The layers of the pages shown last, the newest at the back.
  static constexpr size_t RECENT_LAYERS = 8;
  std::vector<std::shared_ptr<CSimPage>> m_recentLayers;
  std::unique_ptr<CSimActionPlayer> m_player;
};

// The document's start page: the home device's first visible page, or its
// first page when all are hidden; null without one.
CPageElement* SimStartPage(CDataManager* model);
