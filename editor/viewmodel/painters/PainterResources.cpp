/*
 * Tears down the painters' process-wide state: three singletons first, then the picture and label
 * caches, then the fonts.
 */
#include "PainterResources.h"

#include "ActionIconOverlay.h"
#include "DeviceFont.h"
#include "PageChrome.h"
#include "PainterImages.h"
#include "SelectionPens.h"

void FreePainterResources() {
  CActionIconOverlay::DestroyInstance();
  CSelectionPens::DestroyInstance();
  CPageGridBorder::DestroyInstance();
  ClearPainterImageCache();
  FreeFontCache();
}
