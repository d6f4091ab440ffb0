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
