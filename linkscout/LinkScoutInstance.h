// One LinkScout per user: the first start holds a lock and listens on a
// private socket; a later start asks it to come to the front and ends.
#pragma once

#include "oneinstance/OneInstance.h"

class CLinkScoutInstance : public CRaiseInstance {
 public:
  // `folder` holds the lock and the socket (the user's home by default).
  explicit CLinkScoutInstance(const wxString& folder = wxString())
      : CRaiseInstance(folder, ".LinkScout", "LinkScout") {}
};
