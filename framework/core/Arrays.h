// The class library's string and word arrays, and its memory exception.
#pragma once

#include <cstddef>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "platform/Types.h"

class CMemoryException {};

namespace vmx {
// Tests make growth fail after this many more successful adds (negative: never).
extern long g_arrayAddsBeforeFailure;
}  // namespace vmx

// Items in a vector, or in a double-ended queue where the head is taken often.
template <typename T, typename Container = std::vector<T>>
class CArrayOf {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  // Throws CMemoryException when the array cannot grow.
  int Add(const T& item) {
    if (vmx::g_arrayAddsBeforeFailure == 0) throw CMemoryException();
    if (vmx::g_arrayAddsBeforeFailure > 0) --vmx::g_arrayAddsBeforeFailure;
    try {
      m_items.push_back(item);
    } catch (const std::bad_alloc&) {
      throw CMemoryException();
    }
    return GetSize() - 1;
  }
  void RemoveAt(int index, int count = 1) {
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
  }
  void RemoveAll() { m_items.clear(); }
  void FreeExtra() { m_items.shrink_to_fit(); }
  const T& GetAt(int index) const { return m_items[static_cast<std::size_t>(index)]; }
  T& operator[](int index) { return m_items[static_cast<std::size_t>(index)]; }
  const T& operator[](int index) const { return m_items[static_cast<std::size_t>(index)]; }
  const Container& Items() const { return m_items; }

 private:
  Container m_items;
};

using CStringArray = CArrayOf<std::string>;
using CWordArray = CArrayOf<WORD>;
// FreeExtra on these copies every item: a queue gives back its emptied
// blocks by itself.
using CStringQueue = CArrayOf<std::string, std::deque<std::string>>;
using CWordQueue = CArrayOf<WORD, std::deque<WORD>>;
