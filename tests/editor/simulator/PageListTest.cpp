// The page history: pushes, Back and Forward, and a full history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/core/PageList.h"

namespace {

// Stand-in pages: the history only keeps and compares the pointers.
CPageElement* P(int n) { return reinterpret_cast<CPageElement*>(static_cast<intptr_t>(0x1000 + n)); }

std::vector<int> Numbers(const CPageList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.GetCount(); ++i)
    out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(list.GetAt(i)) - 0x1000));
  return out;
}

struct Step {
  char op;  // 'p' push page n, 'b' back, 'f' forward
  int n;
};
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> pages;
  int current;
  int lastResult;  // page the last Back/Forward gave, 0 for none
};

TEST(PageListTest, Table) {
  std::vector<Step> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({'p', i});
  auto with = [&](std::vector<Step> tail) {
    std::vector<Step> s = ten;
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
  };
  const Case cases[] = {
      {"empty back", {{'b', 0}}, {}, -1, 0},
      {"empty forward", {{'f', 0}}, {}, -1, 0},
      {"one page back", {{'p', 1}, {'b', 0}}, {1}, 0, 0},
      {"null ignored", {{'p', 1}, {'p', -0x1000}}, {1}, 0, 0},
      {"back gives previous", {{'p', 1}, {'p', 2}, {'b', 0}}, {1, 2}, 0, 1},
      {"forward undoes back", {{'p', 1}, {'p', 2}, {'b', 0}, {'f', 0}}, {1, 2}, 1, 2},
      {"forward at the end", {{'p', 1}, {'p', 2}, {'f', 0}}, {1, 2}, 1, 0},
      {"push drops the pages ahead", {{'p', 1}, {'p', 2}, {'p', 3}, {'b', 0}, {'b', 0}, {'p', 4}},
       {1, 4}, 1, 1},
      {"full: the oldest goes", with({{'p', 11}}), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 9, 0},
      // A full history with pages ahead: those go first, and Back still
      // gives the page shown before.
      {"full with pages ahead", with({{'b', 0}, {'b', 0}, {'p', 11}, {'b', 0}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 11}, 7, 8},
      {"full, back from the start", with({{'b', 0}, {'b', 0}, {'b', 0}, {'b', 0}, {'b', 0},
                                          {'b', 0}, {'b', 0}, {'b', 0}, {'b', 0}, {'b', 0}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    CPageList list;
    CPageElement* last = nullptr;
    for (const Step& s : c.steps) {
      if (s.op == 'p') list.Push(s.n == -0x1000 ? nullptr : P(s.n));
      if (s.op == 'b') last = list.Back();
      if (s.op == 'f') last = list.Forward();
    }
    EXPECT_EQ(Numbers(list), c.pages) << c.name;
    EXPECT_EQ(list.GetCurrentIndex(), c.current) << c.name;
    EXPECT_EQ(last ? static_cast<int>(reinterpret_cast<intptr_t>(last) - 0x1000) : 0, c.lastResult)
        << c.name;
    EXPECT_LE(list.GetCount(), CPageList::MAX_PAGES) << c.name;
  }
}

}  // namespace
