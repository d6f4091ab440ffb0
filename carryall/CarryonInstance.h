// One downloader at a time per user: the first start holds a lock and
// listens on a private socket; a later start asks it to bring its window to
// the front (restored when minimised) and ends without a message.
#pragma once

#include "CarryonTexts.h"
#include "oneinstance/OneInstance.h"

class CCarryonInstance : public CRaiseInstance {
 public:
  // `folder` holds the lock and the socket (the user's home by default).
  explicit CCarryonInstance(const wxString& folder = wxString())
      : CRaiseInstance(folder, std::string(".") + CARRYON_APP_NAME, "CarryonRaise") {}
};
