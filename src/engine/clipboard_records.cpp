#include "engine/clipboard_records.h"

#include <cstring>

#include "foundation/bytes.h"

namespace tessaly {

namespace {

void Put16(uint8_t* out, size_t at, int32_t v) { WriteLE16(out + at, static_cast<uint16_t>(v)); }
void Put32(uint8_t* out, size_t at, uint32_t v) { WriteLE32(out + at, v); }
void PutName(uint8_t* out, size_t at, const char (&name)[8]) { std::memcpy(out + at, name, 8); }

int16_t GetS16(const uint8_t* in, size_t at) { return static_cast<int16_t>(ReadLE16(in + at)); }
uint16_t GetU16(const uint8_t* in, size_t at) { return ReadLE16(in + at); }
uint32_t Get32(const uint8_t* in, size_t at) { return ReadLE32(in + at); }
void GetName(const uint8_t* in, size_t at, char (&name)[8]) { std::memcpy(name, in + at, 8); }

}  // namespace

void WriteClipSector(uint8_t* out, const SECTOR& s) {
  std::memset(out, 0, kClipSectorSize);
  Put16(out, 0, s.hfloor);
  Put16(out, 2, s.hceiling);
  PutName(out, 4, s.tfloor);
  PutName(out, 12, s.tceiling);
  Put16(out, 20, s.brightness);
  Put16(out, 22, s.special);
  Put16(out, 24, s.tag);
  out[26] = s.selected;
}

void WriteClipLinedef(uint8_t* out, const LINEDEF& l) {
  std::memset(out, 0, kClipLinedefSize);
  Put16(out, 0, l.v1);
  Put16(out, 2, l.v2);
  Put16(out, 4, l.flags);
  Put16(out, 6, l.effect);
  Put16(out, 8, l.tag);
  Put16(out, 10, l.s1);
  Put16(out, 12, l.s2);
  Put32(out, 16, l.editflags);
  out[20] = l.selected;
  out[21] = l.highlighted;
}

void WriteClipSidedef(uint8_t* out, const SIDEDEF& s) {
  std::memset(out, 0, kClipSidedefSize);
  Put16(out, 0, s.tx);
  Put16(out, 2, s.ty);
  PutName(out, 4, s.upper);
  PutName(out, 12, s.lower);
  PutName(out, 20, s.middle);
  Put16(out, 28, s.sector);
}

void WriteClipVertex(uint8_t* out, const VERTEX& v) {
  std::memset(out, 0, kClipVertexSize);
  Put16(out, 0, v.x);
  Put16(out, 2, v.y);
  out[4] = v.editflags;
  out[5] = v.selected;
  out[6] = v.highlighted;
}

void WriteClipThing(uint8_t* out, const THING& t) {
  std::memset(out, 0, kClipThingSize);
  Put16(out, 0, t.x);
  Put16(out, 2, t.y);
  Put16(out, 4, t.angle);
  Put16(out, 6, t.type);
  Put16(out, 8, t.flags);
  Put16(out, 10, t.typeparam);
  Put32(out, 12, t.colour);
  out[16] = t.selected;
  Put32(out, 20, t.circle);
  out[52] = t.highlighted;
  Put32(out, 56, t.arrow);
}

SECTOR ReadClipSector(const uint8_t* in) {
  SECTOR s{};
  s.hfloor = GetS16(in, 0);
  s.hceiling = GetS16(in, 2);
  GetName(in, 4, s.tfloor);
  GetName(in, 12, s.tceiling);
  s.brightness = GetS16(in, 20);
  s.special = GetS16(in, 22);
  s.tag = GetS16(in, 24);
  s.selected = in[26];
  return s;
}

LINEDEF ReadClipLinedef(const uint8_t* in) {
  LINEDEF l{};
  l.v1 = GetU16(in, 0);
  l.v2 = GetU16(in, 2);
  l.flags = GetU16(in, 4);
  l.effect = GetU16(in, 6);
  l.tag = GetS16(in, 8);
  l.s1 = GetU16(in, 10);
  l.s2 = GetU16(in, 12);
  l.editflags = Get32(in, 16);
  l.selected = in[20];
  l.highlighted = in[21];
  return l;
}

SIDEDEF ReadClipSidedef(const uint8_t* in) {
  SIDEDEF s{};
  s.tx = GetS16(in, 0);
  s.ty = GetS16(in, 2);
  GetName(in, 4, s.upper);
  GetName(in, 12, s.lower);
  GetName(in, 20, s.middle);
  s.sector = GetS16(in, 28);
  return s;
}

VERTEX ReadClipVertex(const uint8_t* in) {
  VERTEX v{};
  v.x = GetS16(in, 0);
  v.y = GetS16(in, 2);
  v.editflags = in[4];
  v.selected = in[5];
  v.highlighted = in[6];
  return v;
}

THING ReadClipThing(const uint8_t* in) {
  THING t{};
  t.x = GetS16(in, 0);
  t.y = GetS16(in, 2);
  t.angle = GetS16(in, 4);
  t.type = GetU16(in, 6);
  t.flags = GetU16(in, 8);
  t.typeparam = GetU16(in, 10);
  t.colour = Get32(in, 12);
  t.selected = in[16];
  t.circle = Get32(in, 20);
  t.highlighted = in[52];
  t.arrow = Get32(in, 56);
  return t;
}

}  // namespace tessaly
