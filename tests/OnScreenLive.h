// For the on-screen watchers: the ones of a kind alive, oldest first. They
// nest: only the newest takes the windows that show (a test's own answerer
// over the program-wide one), an older one goes on once it has gone.
#pragma once

#include <algorithm>
#include <vector>

namespace onscreen {

template <class T>
class CLiveList {
 public:
  explicit CLiveList(T* self) : m_self(self) { List().push_back(self); }
  ~CLiveList() {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), m_self), list.end());
  }
  CLiveList(const CLiveList&) = delete;
  CLiveList& operator=(const CLiveList&) = delete;
  bool Newest() const { return List().back() == m_self; }

 private:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
  T* m_self;
};

}  // namespace onscreen
