// Plays one action list at a time on a worker thread, as the remote's screen
// would show it: delays take their time, aliases jump or run another key's
// or button's list, and the navigation actions move through the pages.
// What would leave the remote (IR codes, sounds, relays, RS-232, power
// sense, legacy actions) is skipped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "SimHandOver.h"

class CActionListProperty;
class CAliasAction;
class CKeyElement;
class CPageElement;
class CPageList;

// What the player asks of the screen. The page queries are read on the
// worker while the screen waits; the three notices run on the
// user-interface thread (Jump and RunEnded through the hand-over).
class ISimPlayerView {
 public:
  virtual ~ISimPlayerView() = default;
  virtual CPageElement* GetCurrentPage() = 0;
  virtual CPageElement* GetHomePage() = 0;
  virtual CPageElement* GetSystemPage() = 0;
  virtual CPageElement* GetPreviousPage(CPageElement* page) = 0;
  virtual CPageElement* GetNextPage(CPageElement* page) = 0;
  virtual void OnJump(CPageElement* page) = 0;
  virtual void OnRunStarted() = 0;
  virtual void OnRunEnded() = 0;
};

// Special action codes that move through the pages.
enum enumSimSpecial : int {
  SIM_SPECIAL_HOME = 1,
  SIM_SPECIAL_BROWSE_BACKWARD = 2,
  SIM_SPECIAL_BROWSE_FORWARD = 3,
  SIM_SPECIAL_PAGE_UP = 4,
  SIM_SPECIAL_PAGE_DOWN = 5,
};

class CSimActionPlayer {
 public:
  static constexpr int JUMP_PAUSE_MS = 50;

  CSimActionPlayer(ISimPlayerView& view, ISimPoster& poster, CPageList& history);
  ~CSimActionPlayer();
  CSimActionPlayer(const CSimActionPlayer&) = delete;
  CSimActionPlayer& operator=(const CSimActionPlayer&) = delete;

  // User-interface thread. Starts playing the list and returns at once; a
  // null or empty list, or one started while another plays, is dropped.
  // Returns whether the list was started.
  bool Run(CActionListProperty* list);
  // User-interface thread. Stops playing: a delay in progress ends at once,
  // waits for the screen are given up, and the worker is joined. Final.
  void Abort();
  bool IsRunning() const { return m_running.load(); }

 private:
  void Play(CActionListProperty* list);
  void PlayAlias(CAliasAction* alias);
  void PlaySpecial(int code);
  // Shows the page (pushed onto the history when asked); nothing for no
  // page or the page already shown.
  void Jump(CPageElement* page, bool push);
  CKeyElement* ResolveKey(CKeyElement* key);
  void Wait(int milliseconds);
  bool Aborted();

  ISimPlayerView& m_view;
  CPageList& m_history;
  CSimHandOver m_handOver;
  std::thread m_worker;
  std::atomic<bool> m_running{false};
  std::mutex m_abortMutex;
  std::condition_variable m_abortChanged;
  bool m_abort = false;
  // The lists being played, outermost first: an alias loop plays each list
  // at most once on the current path.
  std::vector<CActionListProperty*> m_guard;
};
