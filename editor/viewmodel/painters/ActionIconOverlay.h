// Small icons in the top right corner of every button on the canvas that tell
// what the button does. Which icons show is the "Show Button Icons" mask.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "PainterTypes.h"

class CActionListProperty;
class CButtonElement;

// Icon indexes, the same in the small (9 px) and the large (15 px) list.
enum enumActionIcon : int {
  ACTIONICON_NOACTION = 0,    // no action and no script (bit 0x02)
  ACTIONICON_REFERENCED = 1,  // a jump or alias points at the button (0x04)
  ACTIONICON_ALIAS = 2,       // the list holds a jump (0x08)
  ACTIONICON_SEVERAL = 3,     // more than one action (0x10)
  ACTIONICON_IRCODE = 4,      // an IR or legacy action (0x20)
  ACTIONICON_SCRIPT = 5,      // a script name (0x40)
  ACTIONICON_MORE = 6,        // more icons than room (always)
  ACTIONICON_COUNT = 7,
};

constexpr unsigned SHOWICONS_HIDE_ALL = 0x01;
constexpr int ACTIONICON_SMALL = 9;
constexpr int ACTIONICON_LARGE = 15;
// Mask colour of the icon pictures (COLORREF 0xFFFF00: cyan).
constexpr COLORREF ACTIONICON_MASK_COLORREF = 0xFFFF00;

struct tagActionAnalysis {
  bool empty = true;
  bool hasAlias = false;
  bool several = false;
  bool hasIr = false;
  bool operator==(const tagActionAnalysis&) const = default;
};

// What the overlay needs to know of a button.
struct tagIconFacts {
  bool systemObject = false;  // system-object kind is not SYSTEM_OBJECT_NONE
  bool referenced = false;
  bool hasScript = false;  // script name not empty
  tagActionAnalysis actions;
};

struct tagIconDraw {
  int icon = 0;
  bool large = false;
  int x = 0;
  int y = 0;
  bool operator==(const tagIconDraw&) const = default;
};

// The picture of one icon: ARGB pixels, row by row, the mask colour already
// made transparent.
struct tagIconPixels {
  int size = 0;
  std::vector<ARGB> pixels;
};

class CActionIconOverlay {
 public:
  static CActionIconOverlay* GetInstance();
  static void DestroyInstance();

  CActionIconOverlay() = default;
  virtual ~CActionIconOverlay() = default;

  void SetShowMask(unsigned mask);
  unsigned GetShowMask() const { return m_mask; }
  // The show flag of an icon (icon 6 always shows).
  bool IsShown(int icon) const;

  static tagActionAnalysis AnalyseActionList(const CActionListProperty* list);
  static tagIconFacts GetFacts(CButtonElement* button);

  // Where each icon goes for a button rectangle (x, y, w, h) at a zoom index.
  std::vector<tagIconDraw> PlanIcons(int x, int y, int width, int height, const tagIconFacts& facts,
                                     int zoomIndex) const;

  // The icon pictures (drawn here; mask colour transparent).
  static tagIconPixels GetIconPixels(int icon, bool large);

  // Paints the planned icons; 0 when nothing was drawn or all went well.
  int Draw(wxGraphicsContext* gc, int x, int y, int width, int height, CButtonElement* button,
           int zoomIndex) const;

 private:
  unsigned m_mask = 0;
  std::array<bool, ACTIONICON_COUNT> m_show{};
  // Prepared bitmaps of both lists, made by the wx library on first paint.
  mutable std::shared_ptr<void> m_bitmaps;
};
