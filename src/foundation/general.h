// Small shared containers and arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

// A growable array of signed 32-bit integers in insertion order.
struct DYNAMICINTARRAY {
  std::vector<int32_t> items;
  int32_t count() const { return static_cast<int32_t>(items.size()); }
};

void InitialiseDynamicIntArray(DYNAMICINTARRAY& array, int32_t initialCapacity);
void AddToDynamicIntArray(DYNAMICINTARRAY& array, int32_t value);
void ClearDynamicIntArray(DYNAMICINTARRAY& array);
void SortDynamicIntArray(DYNAMICINTARRAY& array);

// The selected object indices of one kind. Order matters: operations use the
// first or the last selected object.
struct SELECTION_LIST {
  std::vector<int32_t> items;
  int32_t count() const { return static_cast<int32_t>(items.size()); }
};

void ClearSelectionList(SELECTION_LIST& list);
void AddToSelectionListWithRepetition(SELECTION_LIST& list, int32_t value);
// Removes the value if present, then appends it: each value once, the latest last.
void AddToSelectionList(SELECTION_LIST& list, int32_t value);
bool RemoveFromSelectionList(SELECTION_LIST& list, int32_t value);  // first occurrence
bool ExistsInSelectionList(const SELECTION_LIST& list, int32_t value);
void SortSelectionList(SELECTION_LIST& list);

// Nearest 32-bit integer, halves away from zero; saturates outside the range, NaN gives 0.
int32_t Round(double x);
int Log2Floor(uint32_t n);  // -1 for 0
// Exchange red and blue (lowest and third bytes), keep green, clear the highest byte.
uint32_t RGBQUADToCOLORREF(uint32_t value);
uint32_t COLORREFToRGBQUAD(uint32_t value);
bool BufferSearch(const uint8_t* buffer, const uint8_t* needle, size_t bufferLength, size_t needleLength);

// Three-way comparisons that cannot overflow: -1, 0 or 1.
int CompareInt32(int32_t a, int32_t b);
int CompareUInt16(uint16_t a, uint16_t b);

// Clamps into the signed 16-bit range.
inline int16_t ClampToInt16(long long v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

}  // namespace tessaly
