#include "painters/PainterResources.h"

#include "painters/ActionIconOverlay.h"
#include "painters/DeviceFont.h"
#include "painters/PageChrome.h"
#include "painters/PainterImages.h"
#include "painters/SelectionPens.h"

void FreePainterResources() {
  CActionIconOverlay::DestroyInstance();
  CSelectionPens::DestroyInstance();
  CPageGridBorder::DestroyInstance();
  ClearPainterImageCache();
  FreeFontCache();
}
