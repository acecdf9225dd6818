/*
 * Finds, parses and rewrites the text block that begins with a "LEVEL n" line inside a wad's
 * lumps. Reading goes from lump search to block search to single lines, and each recognised key
 * sets one field and its presence bit in a MAPHEADER. Writing first runs the same search as
 * reading, so the block that gets replaced is the one a reader would find; only when there is none
 * is a block appended to the map's own lump. One key table drives both directions, and the
 * presence bits decide which keys are written. No state is kept between calls.
 */
#include "wad/soc.h"

#include <climits>
#include <cstring>
#include <vector>

#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {

namespace {

// The range that lump names can express: 0-99 as two digits, then 26 letters times 36 characters,
// so 100 + 936 - 1 = 1035. Because searches run only for numbers of 1 or more, the -1 from
// LevelLineNumber can never match a wanted map.
constexpr int32_t kFirstMapNumber = 1, kLastMapNumber = 1035;

// The keys of a header block, read and written through this one table, in the order a
// block is written: the numbers, then the texts. A key has either a number or a text
// field; INTERSCREEN holds a lump name, so only its first 8 characters are read.
struct HeaderKey {
  // Must be upper case: ReadHeaderLine folds the key from the lump to upper case and then compares
  // exactly.
  const char* key;
  uint32_t bit;
  // Exactly one of the two member pointers is set in a row. Both the reader and the writer test
  // `number` and take `text` for granted when it is null.
  int32_t MAPHEADER::*number = nullptr;
  std::string MAPHEADER::*text = nullptr;
  bool name8 = false;
};
const HeaderKey kHeaderKeys[] = {
    {"HIDDEN", MHF_HIDDEN, &MAPHEADER::hidden},
    {"LEVELSELECT", MHF_LEVELSELECT, &MAPHEADER::levelselect},
    {"NORELOAD", MHF_NORELOAD, &MAPHEADER::noreload},
    {"NOSSMUSIC", MHF_NOSSMUSIC, &MAPHEADER::nossmusic},
    {"NOZONE", MHF_NOZONE, &MAPHEADER::nozone},
    {"SCRIPTISLUMP", MHF_SCRIPTISLUMP, &MAPHEADER::scriptislump},
    {"SPEEDMUSIC", MHF_SPEEDMUSIC, &MAPHEADER::speedmusic},
    {"TIMEATTACK", MHF_TIMEATTACK, &MAPHEADER::timeattack},
    {"TIMEOFDAY", MHF_TIMEOFDAY, &MAPHEADER::timeofday},
    {"TYPEOFLEVEL", MHF_TYPEOFLEVEL, &MAPHEADER::typeoflevel},
    {"ACT", MHF_ACT, &MAPHEADER::act},
    {"COUNTDOWN", MHF_COUNTDOWN, &MAPHEADER::countdown},
    {"CUTSCENENUM", MHF_CUTSCENENUM, &MAPHEADER::cutscenenum},
    {"FORCECHARACTER", MHF_FORCECHARACTER, &MAPHEADER::forcecharacter},
    {"MUSICSLOT", MHF_MUSICSLOT, &MAPHEADER::musicslot},
    {"NEXTLEVEL", MHF_NEXTLEVEL, &MAPHEADER::nextlevel},
    {"PRECUTSCENENUM", MHF_PRECUTSCENENUM, &MAPHEADER::precutscenenum},
    {"SKYNUM", MHF_SKYNUM, &MAPHEADER::skynum},
    {"WEATHER", MHF_WEATHER, &MAPHEADER::weather},
    {"INTERSCREEN", MHF_INTERSCREEN, nullptr, &MAPHEADER::interscreen, true},
    {"LEVELNAME", MHF_LEVELNAME, nullptr, &MAPHEADER::levelname},
    {"MAPCREDITS", MHF_MAPCREDITS, nullptr, &MAPHEADER::mapcredits},
    {"RUNSOC", MHF_RUNSOC, nullptr, &MAPHEADER::runsoc},
    {"SCRIPTNAME", MHF_SCRIPTNAME, nullptr, &MAPHEADER::scriptname},
    {"SUBTITLE", MHF_SUBTITLE, nullptr, &MAPHEADER::subtitle},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds only `text`, so `upper` has to be passed in upper case already.
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (ToUpperAscii(text[i]) != upper[i]) return false;
  return true;
}

// Reads a decimal integer from the start of `text` the way the game does: an optional
// sign, then digits up to the first non-digit; no digits give 0. Saturates.
int32_t LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at each digit so the 64-bit value cannot overflow however long the number is. The cap
    // is one above INT32_MAX so that "-2147483648" still comes out exactly; a positive 2147483648
    // is lowered to INT32_MAX below.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Skips leading blanks and returns the next run of non-blanks, empty when there is none. `end` is
// an offset into the `text` passed in, so the caller can cut there and ask for the following
// token.
std::string_view FirstToken(std::string_view text, size_t& end) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !IsBlank(text[i])) ++i;
  end = i;
  return text.substr(start, i - start);
}

// The map number of a "LEVEL n" line, or -1 when the line is not one.
int64_t LevelLineNumber(std::string_view pruned) {
  size_t end = 0;
  std::string_view first = FirstToken(pruned, end);
  if (!EqualsUpper(first, "LEVEL")) return -1;
  size_t secondEnd = 0;
  std::string_view second = FirstToken(pruned.substr(end), secondEnd);
  // Without this test "LEVEL abc" would count as map 0, since LeadingInt gives 0 when it finds no
  // digits. Trailing characters are tolerated: "level 12x" is map 12.
  if (second.empty() || !((second[0] >= '0' && second[0] <= '9') || second[0] == '+' || second[0] == '-'))
    return -1;
  return LeadingInt(second);
}

// Texts in memory are C strings in the game: a zero byte ends them.
std::string TextValue(std::string_view value) { return std::string(value.substr(0, value.find('\0'))); }

// Stores one "KEY = value" line into the header. Lines without "=" and unknown keys are ignored;
// when a key is repeated the last value wins. For "act = 3" the key ends at the blank, is folded
// to "ACT", and the value starts at "3".
void ReadHeaderLine(MAPHEADER& h, std::string_view pruned) {
  size_t keyEnd = 0;
  while (keyEnd < pruned.size() && !IsBlank(pruned[keyEnd]) && pruned[keyEnd] != '=') ++keyEnd;
  if (pruned.find('=', keyEnd) == std::string_view::npos) return;
  std::string key(pruned.substr(0, keyEnd));
  for (char& c : key) c = ToUpperAscii(c);
  // Skips blanks and equals signs together, so "ACT=3" and "ACT = 3" give the same value. Blanks
  // at the end of the value are kept.
  size_t v = keyEnd;
  while (v < pruned.size() && (IsBlank(pruned[v]) || pruned[v] == '=')) ++v;
  std::string_view value = pruned.substr(v);

  for (const HeaderKey& k : kHeaderKeys) {
    if (key != k.key) continue;
    if (k.number)
      h.*k.number = LeadingInt(value);
    else
      h.*k.text = TextValue(k.name8 ? value.substr(0, 8) : value);
    h.flags |= k.bit;
    return;
  }
}

// Byte offsets into the lump: `start` is the first byte of the "LEVEL" line, `end` is one past the
// last byte of the block.
struct BlockSpan {
  int64_t start = 0, end = 0;
};

// Looks for the block of `number` in `text`; fills `header` when given.
bool FindBlock(std::string_view text, int32_t number, MAPHEADER* header, BlockSpan& span) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lineStart = pos;
    std::string_view line = TerminateSOCLine(text, pos);
    if (LevelLineNumber(PruneWSAndComments(line)) != number) continue;
    // Filled separately and moved out only after a match, so the caller's header loses all old
    // fields on success and stays untouched on failure.
    MAPHEADER read;
    size_t blockEnd = pos;
    while (pos < text.size()) {
      size_t here = pos;
      std::string_view blockLine = TerminateSOCLine(text, pos);
      // Tests the raw line, not the pruned one: a line holding only spaces or a comment does not
      // end the block. A further "LEVEL" line does not end it either, which is why blocks need an
      // empty line between them.
      if (blockLine.empty()) {
        blockEnd = here;  // the empty line stays with whatever follows
        break;
      }
      ReadHeaderLine(read, PruneWSAndComments(blockLine));
      // Advances past each line read, so a block that runs to the end of the text ends at the
      // text's size.
      blockEnd = pos;
    }
    span.start = static_cast<int64_t>(lineStart);
    span.end = static_cast<int64_t>(blockEnd);
    if (header) *header = std::move(read);
    return true;
  }
  return false;
}

// Tries each lump of that name in turn until one holds the block. `foundIndex`, `span` and
// `header` are written only on success.
bool SearchLumps(const WAD* wad, std::string_view lumpName, int32_t number, MAPHEADER* header,
                 BlockSpan& span, int32_t& foundIndex) {
  int32_t count = GetLumpCount(wad);
  for (int32_t i = GetLumpIndex(wad, 0, -1, lumpName); i >= 0 && i < count;
       i = GetLumpIndex(wad, i + 1, -1, lumpName)) {
    auto data = ReadLump(wad, i);
    // An unreadable lump is passed over and the search goes on with the next of the same name.
    if (!data) continue;
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    if (FindBlock(text, number, header, span)) {
      foundIndex = i;
      return true;
    }
  }
  return false;
}

// True when `text`, which ends with a line terminator, ends with an empty line.
bool EndsWithEmptyLine(const std::vector<uint8_t>& text) {
  size_t n = text.size();
  if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n')
    n -= 2;
  else
    n -= 1;
  return n == 0 || text[n - 1] == '\n' || text[n - 1] == '\r';
}

// A value on one line: line breaks inside it would end the block or start a new key.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r' && c != '\0') out.push_back(c);
  return out;
}

// Writes only keys whose presence bit is set, e.g. "LEVEL 1\nACT = 2\n" when just MHF_ACT is set.
// No empty line is added at the end: on replacement the one that followed the old block is still
// there.
std::string BuildBlock(int32_t number, const MAPHEADER& h) {
  std::string out = "LEVEL " + std::to_string(number) + "\n";
  for (const HeaderKey& k : kHeaderKeys) {
    if (!(h.flags & k.bit)) continue;
    out += std::string(k.key) + " = " + (k.number ? std::to_string(h.*k.number) : OneLine(h.*k.text)) + "\n";
  }
  return out;
}

}  // namespace

// Advances `pos` by at least one byte when it starts inside the text, which is what lets the loops
// in FindBlock finish. For "AB\r\nC" from 0 it returns "AB" and leaves `pos` at 4; treating CR and
// LF separately would produce a false empty line and end a block early.
std::string_view TerminateSOCLine(std::string_view text, size_t& pos, bool zeroEndsLine) {
  size_t start = pos, i = pos;
  while (i < text.size() && text[i] != '\n' && text[i] != '\r' && !(zeroEndsLine && text[i] == '\0')) ++i;
  std::string_view line = text.substr(start, i - start);
  if (i < text.size()) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      i += 2;
    else
      ++i;
  }
  pos = i;
  return line;
}

// The result is a view into `line`, so it lives only as long as the text behind it.
std::string_view PruneWSAndComments(std::string_view line) {
  size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return line.substr(i);
}

bool MakeHeaderLumpname(std::string& buffer, int32_t mapNumber) {
  buffer.clear();
  if (mapNumber < kFirstMapNumber || mapNumber > kLastMapNumber) return false;
  char name[6] = {};
  if (MapLumpnameFromNumber(mapNumber, name) != 0) return false;
  buffer.assign(name, strnlen(name, sizeof name));
  buffer += 'D';
  return true;
}

int GetMapHeader(const WAD* wad, int32_t mapNumber, MAPHEADER* header, int64_t* blockStart, int64_t* blockEnd,
                 int32_t* lumpIndex) {
  std::string own;
  if (!wad || !MakeHeaderLumpname(own, mapNumber)) return MAPHEADER_NOT_FOUND;
  BlockSpan span;
  int32_t index = -1;
  int result = MAPHEADER_NOT_FOUND;
  // The own lump is searched to the end before MAINCFG, so a block there hides one for the same
  // map in MAINCFG.
  if (SearchLumps(wad, own, mapNumber, header, span, index))
    result = MAPHEADER_FROM_OWN_LUMP;
  else if (SearchLumps(wad, "MAINCFG", mapNumber, header, span, index))
    result = MAPHEADER_FROM_MAINCFG;
  else
    return MAPHEADER_NOT_FOUND;
  if (blockStart) *blockStart = span.start;
  if (blockEnd) *blockEnd = span.end;
  if (lumpIndex) *lumpIndex = index;
  return result;
}

void SetMissingRequiredMapHeaderFields(MAPHEADER& h, int32_t mapNumber) {
  struct Default {
    uint32_t bit;
    int32_t MAPHEADER::*field;
    int32_t value;
  };
  // The bits in this table must add up to kMapHeaderRequiredFields. A bit in the constant without
  // a row here would be marked present below without having received a default.
  const Default defaults[] = {
      {MHF_ACT, &MAPHEADER::act, 1},
      {MHF_MUSICSLOT, &MAPHEADER::musicslot, 1},
      {MHF_SKYNUM, &MAPHEADER::skynum, 1},
      {MHF_TIMEOFDAY, &MAPHEADER::timeofday, 0},
      {MHF_WEATHER, &MAPHEADER::weather, 0},
      {MHF_TYPEOFLEVEL, &MAPHEADER::typeoflevel, 4099},
      {MHF_NEXTLEVEL, &MAPHEADER::nextlevel, mapNumber == INT32_MAX ? INT32_MAX : mapNumber + 1},
      {MHF_HIDDEN, &MAPHEADER::hidden, 0},
      {MHF_LEVELSELECT, &MAPHEADER::levelselect, 1},
      {MHF_TIMEATTACK, &MAPHEADER::timeattack, 0},
      {MHF_NOZONE, &MAPHEADER::nozone, 0},
      {MHF_NORELOAD, &MAPHEADER::noreload, 0},
      {MHF_NOSSMUSIC, &MAPHEADER::nossmusic, 0},
      {MHF_SPEEDMUSIC, &MAPHEADER::speedmusic, 0},
  };
  for (const Default& d : defaults)
    if (!(h.flags & d.bit)) h.*d.field = d.value;
  h.flags |= kMapHeaderRequiredFields;
}

bool SetMapHeader(WAD* wad, int32_t mapNumber, const MAPHEADER& header) {
  std::string own;
  if (!wad || !MakeHeaderLumpname(own, mapNumber)) return false;
  std::string block = BuildBlock(mapNumber, header);

  int64_t start = 0, end = 0;
  int32_t index = -1;
  if (GetMapHeader(wad, mapNumber, nullptr, &start, &end, &index) != MAPHEADER_NOT_FOUND) {
    auto data = ReadLump(wad, index);
    // The offsets come from an earlier read of the lump, so they are checked against this copy
    // before being used to slice it.
    if (!data || start < 0 || end < start || end > static_cast<int64_t>(data->size())) return false;
    // Joins the bytes before the old block, the new block, and the bytes after it, so text outside
    // the span is carried over byte for byte.
    std::vector<uint8_t> out(data->begin(), data->begin() + start);
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), data->begin() + end, data->end());
    return SetLump(wad, index, out.data(), out.size());
  }

  // No block anywhere: add it to the map's own lump, making that lump only when missing.
  index = GetLumpIndex(wad, 0, -1, own);
  std::vector<uint8_t> out;
  if (index >= 0) {
    auto data = ReadLump(wad, index);
    if (!data) return false;
    out = std::move(*data);
    if (!out.empty()) {
      // End the last line, then leave one empty line so the previous block ends.
      if (out.back() != '\n' && out.back() != '\r') out.push_back('\n');
      // Adding LF after a lone CR would merge into one CR LF terminator and leave no empty line,
      // so the new block would be read as part of the previous one.
      if (!EndsWithEmptyLine(out)) out.push_back(out.back() == '\r' ? '\r' : '\n');  // a lone CR stays CR
    }
  } else {
    index = CreateLump(wad, own, -1);
    if (index < 0) return false;
  }
  out.insert(out.end(), block.begin(), block.end());
  return SetLump(wad, index, out.data(), out.size());
}

void FreeMapHeaderStrings(MAPHEADER& h) {
  h.levelname.clear();
  h.mapcredits.clear();
  h.scriptname.clear();
  h.runsoc.clear();
  h.subtitle.clear();
  // The bits must go together with the texts, as BuildBlock would otherwise write these keys with
  // empty values.
  h.flags &= ~(MHF_LEVELNAME | MHF_MAPCREDITS | MHF_SCRIPTNAME | MHF_RUNSOC | MHF_SUBTITLE);
}

}  // namespace tessaly
