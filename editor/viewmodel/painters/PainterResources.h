// Release of everything the painters keep for the process: the singletons
// (action-icon overlay, selection pens, grid and border), the prepared
// pictures and the device font cache. The application calls it once at exit,
// after the widget factory and before the toolkit shuts down.
#pragma once

void FreePainterResources();
