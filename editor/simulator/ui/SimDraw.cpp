/*
 * Paints the simulated screen back to front in remote pixels, system layer first, so page widgets
 * cover it. The bitmap variant runs the same path on an off-screen image.
 */
#include "SimDraw.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>

#include "simulator/core/SimScreen.h"
#include "viewmodel/painters/DeviceFont.h"

void DrawSimWidget(wxGraphicsContext* gc, CSimWidget& w) {
  const tagPosition pos = w.GetElementPos();
  const tagDimension size = w.GetElementSize();
  const tagCanvasRect rect{pos.x, pos.y, size.width, size.height};
  // A pressed widget without a pressed picture keeps its released look.
  CWidgetImage* pressed = w.IsPressed() ? w.GetPressedImage() : nullptr;
  if (pressed) {
    const tagDimension a = w.GetImage().GetBaseSize(), b = pressed->GetBaseSize();
    gc->PushState();
    // The clip is undone before the label is drawn, so it cuts the picture only. A widget that
    // returns a pressed picture must return a pressed label too.
    gc->Clip(pos.x, pos.y, std::min(a.width, b.width), std::min(a.height, b.height));
    pressed->DrawAt(gc, 1.0f, pos);
    gc->PopState();
    w.GetPressedLabel()->Draw(gc, rect, rect);
    return;
  }
  w.GetImage().DrawAt(gc, 1.0f, pos);
  w.GetLabel().Draw(gc, rect, rect);
}

void DrawSimPage(wxGraphicsContext* gc, CSimPage& layer) {
  for (int i = 0; i < layer.GetCount(); ++i) DrawSimWidget(gc, *layer.GetAt(i));
}

void RenderSimScreen(wxGraphicsContext* gc, CSimScreen& screen) {
  if (!gc) return;
  RegisterDeviceFont();
  gc->PushState();
  gc->Clip(0, 0, SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
  if (CSimPage* system = screen.GetSystemLayer()) DrawSimPage(gc, *system);
  if (CSimPage* page = screen.GetPageLayer()) DrawSimPage(gc, *page);
  gc->PopState();
}

wxBitmap RenderSimScreenBitmap(CSimScreen& screen) {
  wxImage image(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
  image.SetRGB(wxRect(0, 0, SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT), 255, 255, 255);
  {
    // The context must be destroyed before the image is read: only then is its drawing sure to be
    // in the image.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    RenderSimScreen(gc.get(), screen);
  }
  return wxBitmap(image);
}
