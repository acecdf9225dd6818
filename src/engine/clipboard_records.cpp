/*
 * Turns five kinds of map record into fixed-size byte slots and back. One template per record kind
 * pairs each offset with a field. The Write functions clear the slot and run that template with a
 * SlotWriter; the Read functions run it with a SlotReader over a zeroed record. Nothing here
 * checks lengths, so the caller's buffer must hold the whole slot.
 */
#include "engine/clipboard_records.h"

#include <cstring>
#include <type_traits>

#include "foundation/bytes.h"

namespace tessaly {

namespace {

// The slot layouts below are written once and walked by a SlotWriter or a SlotReader,
// so that reading can never drift from writing. A field's width in the slot is its
// width in the record.
class SlotWriter {
 public:
  explicit SlotWriter(uint8_t* out) : out_(out) {}
  template <typename T>
  void Field(size_t at, const T& v) {
    // Integers only. The final branch takes every width other than 1 and 2 and stores four bytes,
    // so a field must not be wider than 32 bits. An int16_t of -2 becomes 0xFFFE and is stored as
    // FE FF.
    static_assert(std::is_integral_v<T>);
    if constexpr (sizeof(T) == 1)
      out_[at] = static_cast<uint8_t>(v);
    else if constexpr (sizeof(T) == 2)
      WriteLE16(out_ + at, static_cast<uint16_t>(v));
    else
      WriteLE32(out_ + at, static_cast<uint32_t>(v));
  }
  // Chosen over the template for eight-character names, which are copied whole and need no
  // terminator.
  void Field(size_t at, const char (&name)[8]) { std::memcpy(out_ + at, name, 8); }

 private:
  uint8_t* out_;
};

class SlotReader {
 public:
  explicit SlotReader(const uint8_t* in) : in_(in) {}
  template <typename T>
  void Field(size_t at, T& v) {
    // The cast back to T restores the sign: FE FF reads as 65534, which becomes -2 in an int16_t.
    static_assert(std::is_integral_v<T>);
    if constexpr (sizeof(T) == 1)
      v = static_cast<T>(in_[at]);
    else if constexpr (sizeof(T) == 2)
      v = static_cast<T>(ReadLE16(in_ + at));
    else
      v = static_cast<T>(ReadLE32(in_ + at));
  }
  void Field(size_t at, char (&name)[8]) { std::memcpy(name, in_ + at, 8); }

 private:
  const uint8_t* in_;
};

// `Sector` is SECTOR or const SECTOR, and so on for the others.
template <typename Slot, typename Sector>
void SectorSlot(Slot& slot, Sector& s) {
  slot.Field(0, s.hfloor);
  slot.Field(2, s.hceiling);
  slot.Field(4, s.tfloor);
  slot.Field(12, s.tceiling);
  slot.Field(20, s.brightness);
  slot.Field(22, s.special);
  slot.Field(24, s.tag);
  slot.Field(26, s.selected);
}

template <typename Slot, typename Linedef>
void LinedefSlot(Slot& slot, Linedef& l) {
  slot.Field(0, l.v1);
  slot.Field(2, l.v2);
  slot.Field(4, l.flags);
  slot.Field(6, l.effect);
  slot.Field(8, l.tag);
  slot.Field(10, l.s1);
  slot.Field(12, l.s2);
  slot.Field(16, l.editflags);
  slot.Field(20, l.selected);
  slot.Field(21, l.highlighted);
}

template <typename Slot, typename Sidedef>
void SidedefSlot(Slot& slot, Sidedef& s) {
  slot.Field(0, s.tx);
  slot.Field(2, s.ty);
  slot.Field(4, s.upper);
  slot.Field(12, s.lower);
  slot.Field(20, s.middle);
  slot.Field(28, s.sector);
}

template <typename Slot, typename Vertex>
void VertexSlot(Slot& slot, Vertex& v) {
  slot.Field(0, v.x);
  slot.Field(2, v.y);
  // Widths follow the record's types, so widening editflags to two bytes would make it overlap
  // selected at offset 5.
  slot.Field(4, v.editflags);
  slot.Field(5, v.selected);
  slot.Field(6, v.highlighted);
}

template <typename Slot, typename Thing>
void ThingSlot(Slot& slot, Thing& t) {
  slot.Field(0, t.x);
  slot.Field(2, t.y);
  slot.Field(4, t.angle);
  slot.Field(6, t.type);
  slot.Field(8, t.flags);
  slot.Field(10, t.typeparam);
  slot.Field(12, t.colour);
  slot.Field(16, t.selected);
  slot.Field(20, t.circle);
  // A field covers at most eight bytes, so nothing is stored between offsets 28 and 51.
  slot.Field(52, t.highlighted);
  slot.Field(56, t.arrow);
}

}  // namespace

void WriteClipSector(uint8_t* out, const SECTOR& s) {
  // Must come before the fields are written: it clears the gaps between them, which would
  // otherwise keep the buffer's old contents.
  std::memset(out, 0, kClipSectorSize);
  SlotWriter slot(out);
  SectorSlot(slot, s);
}

void WriteClipLinedef(uint8_t* out, const LINEDEF& l) {
  std::memset(out, 0, kClipLinedefSize);
  SlotWriter slot(out);
  LinedefSlot(slot, l);
}

void WriteClipSidedef(uint8_t* out, const SIDEDEF& s) {
  std::memset(out, 0, kClipSidedefSize);
  SlotWriter slot(out);
  SidedefSlot(slot, s);
}

void WriteClipVertex(uint8_t* out, const VERTEX& v) {
  std::memset(out, 0, kClipVertexSize);
  SlotWriter slot(out);
  VertexSlot(slot, v);
}

void WriteClipThing(uint8_t* out, const THING& t) {
  std::memset(out, 0, kClipThingSize);
  SlotWriter slot(out);
  ThingSlot(slot, t);
}

SECTOR ReadClipSector(const uint8_t* in) {
  // Members that SectorSlot does not list stay zero. The result holds copies, so `in` need not
  // outlive the call.
  SECTOR s{};
  SlotReader slot(in);
  SectorSlot(slot, s);
  return s;
}

LINEDEF ReadClipLinedef(const uint8_t* in) {
  LINEDEF l{};
  SlotReader slot(in);
  LinedefSlot(slot, l);
  return l;
}

SIDEDEF ReadClipSidedef(const uint8_t* in) {
  SIDEDEF s{};
  SlotReader slot(in);
  SidedefSlot(slot, s);
  return s;
}

VERTEX ReadClipVertex(const uint8_t* in) {
  VERTEX v{};
  SlotReader slot(in);
  VertexSlot(slot, v);
  return v;
}

THING ReadClipThing(const uint8_t* in) {
  THING t{};
  SlotReader slot(in);
  ThingSlot(slot, t);
  return t;
}

}  // namespace tessaly
