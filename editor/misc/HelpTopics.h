// Which page of the help book belongs to which window: F1 opens the page of
// the window that has the focus, or of the nearest window around it that
// has a page of its own.
#pragma once

#include <string>
#include <vector>

// The page (a file of the help book, with an anchor where one fits) of a
// window class, "" for a class without a page of its own.
std::string HelpPageOfClass(const std::string& className);

// The page for a focus chain: the focused window's class first, then the
// classes of its parents outwards. The book's first page when none has one.
std::string HelpPageForChain(const std::vector<std::string>& classChain);

// Every page the table names (without anchors), for a check that the book
// holds them all.
std::vector<std::string> HelpPagesInTable();

// A menu as the help book names it: its label as shown (no mnemonic, no
// accelerator, no trailing "...") and its items, sub-menus with theirs.
struct tagHelpMenu {
  std::string label;
  std::vector<tagHelpMenu> items;
};

// A menu or item label as the help names it: "&" marks, the accelerator
// after a tab and a trailing "..." taken off.
std::string HelpMenuLabel(const std::string& shownLabel);

// The menu paths a help text names ("File &gt; Save", "View > Zoom In")
// whose first step is one of the menus but whose next step is no item of
// it; each as it stands in the text (at most 48 characters from the
// menu's name on). Prose may follow a path's last step.
std::vector<std::string> FindUnknownMenuPaths(const std::string& text,
                                              const std::vector<tagHelpMenu>& menus);
