/*
 * Implements list helpers over plain vectors, and stateless arithmetic, colour and byte-search
 * functions. Adding to a selection goes through removal first, so reselecting a value moves it to
 * the end.
 */
#include "foundation/general.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly {

void InitialiseDynamicIntArray(DYNAMICINTARRAY& array, int32_t initialCapacity) {
  array.items.clear();
  // The floor of 1 also keeps a negative capacity from becoming a huge size_t.
  array.items.reserve(static_cast<size_t>(std::max(initialCapacity, 1)));
}

void AddToDynamicIntArray(DYNAMICINTARRAY& array, int32_t value) { array.items.push_back(value); }
void ClearDynamicIntArray(DYNAMICINTARRAY& array) { array.items.clear(); }
void SortDynamicIntArray(DYNAMICINTARRAY& array) { std::sort(array.items.begin(), array.items.end()); }

void ClearSelectionList(SELECTION_LIST& list) { list.items.clear(); }
void AddToSelectionListWithRepetition(SELECTION_LIST& list, int32_t value) { list.items.push_back(value); }

void AddToSelectionList(SELECTION_LIST& list, int32_t value) {
  RemoveFromSelectionList(list, value);
  list.items.push_back(value);
}

bool RemoveFromSelectionList(SELECTION_LIST& list, int32_t value) {
  auto it = std::find(list.items.begin(), list.items.end(), value);
  if (it == list.items.end()) return false;
  // Erasing shifts later items down, so the rest keep their selection order.
  list.items.erase(it);
  return true;
}

bool ExistsInSelectionList(const SELECTION_LIST& list, int32_t value) {
  return std::find(list.items.begin(), list.items.end(), value) != list.items.end();
}

void SortSelectionList(SELECTION_LIST& list) { std::sort(list.items.begin(), list.items.end()); }

int32_t Round(double x) {
  if (std::isnan(x)) return 0;
  // 2.5 gives floor(3.0) = 3, and -2.5 gives ceil(-3.0) = -3.
  double r = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  // Saturate before the cast: converting an out-of-range double is undefined.
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

int Log2Floor(uint32_t n) {
  int r = -1;
  while (n) {
    // For 8, four shifts reach zero, taking r from -1 to 3.
    n >>= 1;
    ++r;
  }
  return r;
}

// 0x11223344 becomes 0x00443322.
uint32_t RGBQUADToCOLORREF(uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }
// The swap is its own inverse, apart from the cleared highest byte.
uint32_t COLORREFToRGBQUAD(uint32_t v) { return RGBQUADToCOLORREF(v); }

bool BufferSearch(const uint8_t* buffer, const uint8_t* needle, size_t bufferLength, size_t needleLength) {
  if (needleLength > bufferLength) return false;
  // An empty needle matches even an empty buffer.
  if (needleLength == 0) return true;
  for (size_t i = 0; i + needleLength <= bufferLength; ++i)
    if (std::memcmp(buffer + i, needle, needleLength) == 0) return true;
  return false;
}

int CompareInt32(int32_t a, int32_t b) { return (a > b) - (a < b); }
int CompareUInt16(uint16_t a, uint16_t b) { return (a > b) - (a < b); }

}  // namespace tessaly
