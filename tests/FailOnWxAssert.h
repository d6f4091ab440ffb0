// A failed toolkit check fails the running test instead of opening a dialog
// that waits for a user (for test programs with a main of their own).
#pragma once

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace wxtest {

inline void FailOnToolkitAssertions() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                        const wxString& cond, const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file
                  << ":" << line;
  });
}

}  // namespace wxtest
