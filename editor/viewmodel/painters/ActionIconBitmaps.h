// The action icons as bitmaps, for the action-icon settings window's
// pictures.
#pragma once

#include <wx/bitmap.h>

// A copy of an icon of the small (9 px) or large (15 px) list; the mask
// colour is transparent.
wxBitmap GetActionIconBitmap(int icon, bool large = false);
