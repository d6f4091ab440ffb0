// Drawing of the simulated screen with the canvas's painters, at the
// remote's own pixel size.
#pragma once

#include <wx/bitmap.h>

class wxGraphicsContext;
class CSimPage;
class CSimScreen;
class CSimWidget;

// A widget at its element's position: released picture (or fill) and label,
// or pressed picture, cut to the smaller of the two pictures, and label.
void DrawSimWidget(wxGraphicsContext* gc, CSimWidget& widget);
void DrawSimPage(wxGraphicsContext* gc, CSimPage& layer);
// The system layer, then the page layer, into remote pixels (0, 0, 640, 480).
void RenderSimScreen(wxGraphicsContext* gc, CSimScreen& screen);
// The screen as a 640 x 480 picture on opaque white.
wxBitmap RenderSimScreenBitmap(CSimScreen& screen);
