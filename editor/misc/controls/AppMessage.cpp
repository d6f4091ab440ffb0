/*
 * Queues editor messages as heap-allocated wx events, which wxWidgets deletes after delivery.
 */
#include "AppMessage.h"

wxDEFINE_EVENT(kpEVT_APP_MESSAGE, CAppMessageEvent);

void PostAppMessage(wxEvtHandler* to, int message, long wParam, long lParam) {
  if (to) wxQueueEvent(to, new CAppMessageEvent(kpEVT_APP_MESSAGE, message, wParam, lParam));
}
