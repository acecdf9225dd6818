/*
 * Keeps settings as named entries in a binary search tree per section, reads them from text and
 * writes them back. A section is a sentinel node whose left and right children hold the entries;
 * an entry of kind Subsection owns a further sentinel. Setters go through EntryFor, which finds or
 * creates the entry, and getters through ConfigFindEntry. ConfigIterate gives the one order that
 * writing and comparing share. ConfigWriteChecked ties the parts together: it checks the tree,
 * serialises it, parses the bytes on disk again and commits when both trees agree.
 */
#include "foundation/config.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/safefile.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

// The sentinel takes part in name comparisons like any node: in a section "binary" sorts before it
// and goes left, "wiki" sorts after it and goes right.
constexpr char16_t kSentinelName[] = u"node-root";

// The order that every tree here is built on: ASCII letters compare without case, and a name that
// is the beginning of another sorts first, so "music" comes before "musictype" and "Skin" equals
// "skin". Changing it would make entries of existing trees unreachable.
int CompareNames(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldAsciiLower(a[i]), y = FoldAsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The node with that name (the sentinel included), or null.
CONFIG* FindNode(const CONFIG* section, std::u16string_view name) {
  const CONFIG* node = section;
  while (node) {
    int c = CompareNames(name, node->name);
    if (c == 0) return const_cast<CONFIG*>(node);
    node = c < 0 ? node->left.get() : node->right.get();
  }
  return nullptr;
}

// Resets the value but leaves the name, the kind and the child links, so the entry keeps its place
// in the tree. Dropping the subsection destroys everything in it, so a caller must copy whatever
// it still needs from there first.
void ClearValue(CONFIG& e) {
  e.integer = 0;
  e.real = 0.0f;
  e.string.clear();
  e.subsection.reset();
  e.pointer = nullptr;
}

// The entry of that name, created as an atom when missing. The sentinel is never
// returned: a key spelled like it becomes an ordinary (unreachable) entry instead.
CONFIG& EntryFor(CONFIG* section, std::u16string_view name) {
  // The section must not be null. The tree is not rebalanced, so names added in sorted order form
  // a chain as deep as their number; that is why the walks in this code avoid recursing along left
  // and right.
  CONFIG* node = section;
  while (true) {
    int c = CompareNames(name, node->name);
    // A name equal to the sentinel's falls through to the right-hand side below, which keeps the
    // sentinel from being overwritten as if it were an entry.
    if (c == 0 && node != section) return *node;
    std::unique_ptr<CONFIG>& child = c < 0 ? node->left : node->right;
    if (!child) {
      child = std::make_unique<CONFIG>();
      // The spelling of the first insertion stays: setting "SKIN" later changes the value of
      // "skin" but not its name.
      child->name = std::u16string(name);
      return *child;
    }
    node = child.get();
  }
}

// Converting a double outside the int32_t range is undefined in C++, so the limits are handled
// before the cast: 3e9 gives 2147483647, and -1.9 gives -1.
int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);  // truncates toward zero
}

// Decimal text with a point (an optional "-", digits, ".", digits) as the float the
// reader stores; nothing when it is not such text.
std::optional<float> FloatFromText(std::string text) {
  double v = 0;
  // A lone point has no digit for from_chars to read, so it is taken as zero; "-." loses its sign
  // here.
  if (text == "." || text == "-.") text = "0";
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  const bool negative = !text.empty() && text[0] == '-';
  if (r.ec == std::errc::result_out_of_range) {
    // Out of the double range either way: a nonzero digit before the point makes the
    // number too large (infinity); otherwise it is too small, and that is zero.
    const size_t point = text.find('.');
    // In "1000.5" the first character other than "-" and "0" stands at 0, before the point, so
    // such a number is large. In "0.0001" that character is the point itself, so the number counts
    // as small.
    const bool large = text.find_first_not_of("-0", 0) < point;
    v = large ? HUGE_VAL : 0.0;
    if (negative) v = -v;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  // Beyond the float range the conversion itself would be undefined.
  return std::fabs(v) > std::numeric_limits<float>::max() ? (negative ? -HUGE_VALF : HUGE_VALF)
                                                          : static_cast<float>(v);
}

}  // namespace

// Moves the children of each node into a list before the node dies. Letting the owning pointers
// destroy one another would recurse as deep as the tree, which for a long chain could exhaust the
// stack.
CONFIG::~CONFIG() {
  std::vector<std::unique_ptr<CONFIG>> pending;
  auto detach = [&pending](CONFIG& n) {
    if (n.left) pending.push_back(std::move(n.left));
    if (n.right) pending.push_back(std::move(n.right));
    if (n.subsection) pending.push_back(std::move(n.subsection));
  };
  detach(*this);
  while (!pending.empty()) {
    std::unique_ptr<CONFIG> n = std::move(pending.back());
    pending.pop_back();
    // Once detached, n has no children left, so its own destructor finds nothing to do when it
    // goes out of scope.
    detach(*n);
  }
}

ConfigPtr ConfigCreate() {
  auto c = std::make_unique<CONFIG>();
  c->name = kSentinelName;
  c->kind = ConfigKind::Atom;
  return c;
}

// Copies the nodes link by link, so the copy has the same shape and therefore the same iteration
// order as the original. Subsections are copied in depth, but a Pointer entry copies just the
// address, and both trees then refer to the same object. Null gives null.
ConfigPtr ConfigDuplicate(const CONFIG* section) {
  if (!section) return nullptr;
  auto root = std::make_unique<CONFIG>();
  // The raw target pointers stay valid while they wait here, because each new node is already
  // owned by its parent in the copy.
  std::vector<std::pair<const CONFIG*, CONFIG*>> work{{section, root.get()}};
  while (!work.empty()) {
    auto [src, dst] = work.back();
    work.pop_back();
    dst->name = src->name;
    dst->kind = src->kind;
    dst->integer = src->integer;
    dst->real = src->real;
    dst->string = src->string;
    dst->pointer = src->pointer;
    if (src->subsection) {
      dst->subsection = std::make_unique<CONFIG>();
      work.emplace_back(src->subsection.get(), dst->subsection.get());
    }
    if (src->left) {
      dst->left = std::make_unique<CONFIG>();
      work.emplace_back(src->left.get(), dst->left.get());
    }
    if (src->right) {
      dst->right = std::make_unique<CONFIG>();
      work.emplace_back(src->right.get(), dst->right.get());
    }
  }
  return root;
}

bool ConfigIsEmpty(const CONFIG* section) { return !section || (!section->left && !section->right); }

void ConfigSetInteger(CONFIG* section, std::u16string_view name, int32_t value) {
  CONFIG& e = EntryFor(section, name);
  ClearValue(e);
  e.kind = ConfigKind::Integer;
  e.integer = value;
}

void ConfigSetFloat(CONFIG* section, std::u16string_view name, float value) {
  CONFIG& e = EntryFor(section, name);
  ClearValue(e);
  e.kind = ConfigKind::Float;
  e.real = value;
}

// Replaces a value of whatever kind the entry held; the name is copied too, since it may be a view
// into the entry that ClearValue empties.
void ConfigSetString(CONFIG* section, std::u16string_view name, std::u16string_view value) {
  std::u16string copy(value);  // the value may alias the entry being replaced
  std::u16string key(name);
  CONFIG& e = EntryFor(section, key);
  ClearValue(e);
  e.kind = ConfigKind::String;
  e.string = std::move(copy);
}

void ConfigSetStringA(CONFIG* section, std::u16string_view name, std::string_view ansiValue) {
  ConfigSetString(section, name, AnsiToU16(ansiValue));
}

void ConfigSetPointer(CONFIG* section, std::u16string_view name, void* value) {
  CONFIG& e = EntryFor(section, name);
  ClearValue(e);
  e.kind = ConfigKind::Pointer;
  e.pointer = value;
}

void ConfigSetAtom(CONFIG* section, std::u16string_view name) {
  std::u16string key(name);
  CONFIG& e = EntryFor(section, key);
  ClearValue(e);
  e.kind = ConfigKind::Atom;
}

void ConfigSetAtomA(CONFIG* section, std::string_view ansiName) {
  ConfigSetAtom(section, AnsiToU16(ansiName));
}

// Takes ownership of the child; null stands for a new empty section, so that a Subsection entry
// has a section to point to. An earlier subsection of that name is destroyed on return, and
// pointers into it must not be used afterwards.
void ConfigSetSubsection(CONFIG* section, std::u16string_view name, ConfigPtr child) {
  if (!child) child = ConfigCreate();
  std::u16string key(name);
  CONFIG& e = EntryFor(section, key);
  // The old value may own the child's parent chain; keep it alive until we are done.
  std::unique_ptr<CONFIG> old = std::move(e.subsection);
  ClearValue(e);
  e.kind = ConfigKind::Subsection;
  e.subsection = std::move(child);
}

// Starts with an empty section even when one of that name exists, whose contents are then lost.
// The returned pointer stays good after the move, since moving the owner does not move the node.
CONFIG* ConfigAddSubsection(CONFIG* section, std::u16string_view name) {
  ConfigPtr child = ConfigCreate();
  CONFIG* raw = child.get();
  ConfigSetSubsection(section, name, std::move(child));
  return raw;
}

// Keeps an existing subsection, but an entry of another kind with that name is replaced by a new
// empty section.
CONFIG* ConfigGetOrAddSubsection(CONFIG* section, std::u16string_view name) {
  if (CONFIG* existing = ConfigGetSubsection(section, name)) return existing;
  return ConfigAddSubsection(section, name);
}

// Hides the sentinel, which FindNode does return, so the getters cannot take it for an entry. A
// null section simply has no entries, which lets lookups be chained without checks in between.
CONFIG* ConfigFindEntry(const CONFIG* section, std::u16string_view name) {
  if (!section) return nullptr;
  CONFIG* n = FindNode(section, name);
  return n == section ? nullptr : n;
}

bool ConfigNodeExists(const CONFIG* section, std::u16string_view name) {
  return section && FindNode(section, name) != nullptr;
}

// Missing entries, a null section and kinds other than numbers give 0. A caller that must tell a
// stored 0 from a missing entry has to ask ConfigNodeExists first.
int32_t ConfigGetInteger(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  if (!e) return 0;
  if (e->kind == ConfigKind::Integer) return e->integer;
  if (e->kind == ConfigKind::Float) return SaturateToInt32(e->real);
  return 0;
}

float ConfigGetFloat(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  if (!e) return 0.0f;
  if (e->kind == ConfigKind::Float) return e->real;
  // Whole numbers beyond 2^24 may be rounded here: 16777217 becomes 16777216.
  if (e->kind == ConfigKind::Integer) return static_cast<float>(e->integer);
  return 0.0f;
}

void* ConfigGetPointer(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  return e && e->kind == ConfigKind::Pointer ? e->pointer : nullptr;
}

CONFIG* ConfigGetSubsection(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  return e && e->kind == ConfigKind::Subsection ? e->subsection.get() : nullptr;
}

size_t ConfigGetStringLength(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  return e && e->kind == ConfigKind::String ? e->string.size() : 0;
}

// False means either no entry, with the buffer untouched, or a text that did not fit, with its
// beginning stored: "abcdef" with capacity 4 leaves "abc" and gives false. An entry of another
// kind gives an empty text and true. The capacity counts the closing zero.
bool ConfigGetString(const CONFIG* section, std::u16string_view name, char16_t* buffer, size_t capacity) {
  if (capacity == 0) return false;
  const CONFIG* e = ConfigFindEntry(section, name);
  if (!e) return false;
  if (e->kind != ConfigKind::String) {
    buffer[0] = 0;
    return true;
  }
  size_t n = e->string.size() < capacity - 1 ? e->string.size() : capacity - 1;
  e->string.copy(buffer, n);
  buffer[n] = 0;
  return n == e->string.size();
}

bool ConfigGetStringA(const CONFIG* section, std::u16string_view name, char* buffer, size_t capacity) {
  if (capacity == 0) return false;
  std::u16string tmp(capacity, u'\0');
  // A text that does not fit in `capacity` UTF-16 units returns here with the caller's buffer
  // unchanged, unlike ConfigGetString, which stores the part that fits.
  if (!ConfigGetString(section, name, tmp.data(), capacity)) return false;
  std::string ansi = U16ToAnsi(std::u16string_view(tmp.c_str()));
  size_t n = ansi.size() < capacity - 1 ? ansi.size() : capacity - 1;
  ansi.copy(buffer, n);
  buffer[n] = 0;
  return true;
}

// Returns a copy, so the result stays valid when the entry is changed or deleted; missing entries
// and other kinds give an empty text.
std::u16string ConfigGetStringValue(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  return e && e->kind == ConfigKind::String ? e->string : std::u16string();
}

std::string ConfigGetStringValueA(const CONFIG* section, std::u16string_view name) {
  return U16ToAnsi(ConfigGetStringValue(section, name));
}

// The walk visits a node's left child, then its right child, then the right child's
// subtree, then continues from the left child. A stack keeps that order without
// recursing on the tree's depth.
bool ConfigIterate(const CONFIG* section, const std::function<bool(CONFIG& entry)>& callback) {
  // Entries come before those below them: adding "binary", "skin", "sfx" and "windowed" in turn
  // visits them in just that order. Inserting entries in iteration order therefore rebuilds the
  // same tree, which writing and reading back relies on. The callback gets the live nodes and may
  // change their values, but must not delete entries, because the walk still holds pointers to
  // them.
  if (!section) return true;
  std::vector<CONFIG*> pending{const_cast<CONFIG*>(section)};
  while (!pending.empty()) {
    CONFIG* n = pending.back();
    pending.pop_back();
    CONFIG* l = n->left.get();
    CONFIG* r = n->right.get();
    if (l && !callback(*l)) return false;
    if (r && !callback(*r)) return false;
    // The left child is pushed first so that the right one is popped first.
    if (l) pending.push_back(l);
    if (r) pending.push_back(r);
  }
  return true;
}

// The pointers are borrowed from the section and last until their entries are deleted or the
// section goes.
std::vector<CONFIG*> ConfigEntries(const CONFIG* section) {
  std::vector<CONFIG*> out;
  ConfigIterate(section, [&out](CONFIG& e) {
    out.push_back(&e);
    return true;
  });
  return out;
}

// Follows `link`, the owning pointer that leads to the node, so that the node can be replaced in
// its parent without a parent pointer. The remaining nodes are relinked rather than copied, so
// pointers to other entries stay valid. A missing name changes nothing.
void ConfigDeleteNode(CONFIG* section, std::u16string_view name) {
  if (!section) return;
  std::unique_ptr<CONFIG>* link = nullptr;
  CONFIG* node = section;
  while (node) {
    int c = CompareNames(name, node->name);
    if (c == 0 && node != section) break;
    link = c < 0 ? &node->left : &node->right;
    node = link->get();
  }
  if (!node || !link) return;
  std::unique_ptr<CONFIG> doomed = std::move(*link);
  if (!doomed->left) {
    *link = std::move(doomed->right);
  } else if (!doomed->right) {
    *link = std::move(doomed->left);
  } else {
    // Replace by the smallest entry of the right subtree.
    std::unique_ptr<CONFIG>* minLink = &doomed->right;
    while ((*minLink)->left) minLink = &(*minLink)->left;
    // The smallest entry on the right has no left child, so its right child can take its place.
    // When it is the direct right child, minLink is doomed->right itself, and the line that sets
    // successor->right below picks up that same remainder.
    std::unique_ptr<CONFIG> successor = std::move(*minLink);
    *minLink = std::move(successor->right);
    successor->left = std::move(doomed->left);
    successor->right = std::move(doomed->right);
    *link = std::move(successor);
  }
}

// ---- Reading -------------------------------------------------------------------

namespace {

// Reads statements of the forms name; name = value; and name { ... } in one forward pass. It holds
// a view, so the text must outlive it. p_ is the next unread character, and Cur may be called only
// when AtEnd is false.
class Parser {
 public:
  explicit Parser(std::u16string_view text) : t_(text) {}

  // Parses the top level. Null on any error.
  ConfigPtr ParseAll() {
    ConfigPtr root = ConfigCreate();
    if (!ParseSection(root.get(), 0)) return nullptr;
    return root;
  }

 private:
  bool AtEnd() const { return p_ >= t_.size(); }
  char16_t Cur() const { return t_[p_]; }
  static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

  void SkipSpaceAndComments() {
    while (!AtEnd()) {
      char16_t c = Cur();
      if (IsSpace(c)) {
        ++p_;
      } else if (c == u'/' && p_ + 1 < t_.size() && t_[p_ + 1] == u'/') {
        while (!AtEnd() && Cur() != u'\n') ++p_;
      } else if (c == u'/' && p_ + 1 < t_.size() && t_[p_ + 1] == u'*') {
        size_t close = t_.find(u"*/", p_ + 2);
        if (close == std::u16string_view::npos) {
          p_ = t_.size();  // an unclosed comment ends the text
        } else {
          p_ = close + 2;
        }
      } else {
        return;
      }
    }
  }

  // Reads statements into `section` until "}" or the end. At the top level a "}"
  // ends the whole reading.
  bool ParseSection(CONFIG* section, int depth) {
    while (true) {
      SkipSpaceAndComments();
      // The end of the text between statements closes every open section, so missing "}" at the
      // end are accepted at any depth.
      if (AtEnd()) return true;
      char16_t c = Cur();
      if (c == u';') {
        ++p_;
        continue;
      }
      if (c == u'}') {
        ++p_;
        // Skipping to the end makes a stray "}" at the top level end the reading with success, and
        // whatever follows it is ignored.
        if (depth == 0) p_ = t_.size();
        return true;
      }
      if (c == u'=' || c == u'{') return false;
      size_t start = p_;
      while (!AtEnd()) {
        char16_t k = Cur();
        // Only these characters end a name, so "}" or "//" inside one belongs to it: "a}b" is a
        // single name. ConfigNameIsWritable mirrors this rule and must change along with it.
        if (IsSpace(k) || k == u'=' || k == u'{' || k == u';') break;
        ++p_;
      }
      std::u16string name(t_.substr(start, p_ - start));
      SkipSpaceAndComments();
      if (AtEnd()) return false;
      c = Cur();
      if (c == u'{') {
        ++p_;
        // The limit bounds this function's recursion, so deeply nested input fails instead of
        // exhausting the stack.
        if (depth + 1 > kConfigMaxDepth) return false;
        ConfigPtr child = ConfigCreate();
        if (!ParseSection(child.get(), depth + 1)) return false;
        // A name that occurs again replaces the earlier value, and a repeated section replaces the
        // whole earlier one; the two are not merged.
        ConfigSetSubsection(section, name, std::move(child));
      } else if (c == u';') {
        ++p_;
        ConfigSetAtom(section, name);
      } else if (c == u'=') {
        ++p_;
        SkipSpaceAndComments();
        if (AtEnd()) return false;
        if (Cur() == u'"') {
          std::u16string value;
          if (!ParseString(value)) return false;
          ConfigSetString(section, name, value);
        } else if (!ParseNumber(section, name)) {
          return false;
        }
        SkipSpaceAndComments();
        // Whatever follows the value must be the ";", so "x = 12abc;" stops after 12 and fails the
        // whole reading.
        if (AtEnd() || Cur() != u';') return false;
        ++p_;
      } else {
        return false;
      }
    }
  }

  bool ParseString(std::u16string& out) {
    ++p_;  // opening quote
    while (true) {
      if (AtEnd()) return false;
      char16_t c = Cur();
      ++p_;
      if (c == u'"') return true;
      if (c != u'\\') {
        out.push_back(c);
        continue;
      }
      if (AtEnd()) return false;
      char16_t e = Cur();
      ++p_;
      // A digit after the backslash starts a code of exactly three decimal digits: "\065" is
      // character 65, "A". The largest, 999, fits a char16_t.
      if (e >= u'0' && e <= u'9') {
        if (p_ + 2 > t_.size()) return false;
        char16_t d2 = t_[p_], d3 = t_[p_ + 1];
        if (d2 < u'0' || d2 > u'9' || d3 < u'0' || d3 > u'9') return false;
        p_ += 2;
        out.push_back(static_cast<char16_t>((e - u'0') * 100 + (d2 - u'0') * 10 + (d3 - u'0')));
      } else if (e == u't') {
        out.push_back(u'\t');
      } else if (e == u'n') {
        out.push_back(u'\n');
      } else if (e == u'r') {
        out.push_back(u'\r');
      } else {
        // Covers the quote and the backslash that the writer escapes; an unknown letter simply
        // stands for itself.
        out.push_back(e);
      }
    }
  }

  bool ParseNumber(CONFIG* section, const std::u16string& name) {
    std::string digits;
    if (!AtEnd() && Cur() == u'-') {
      digits.push_back('-');
      ++p_;
    }
    while (!AtEnd() && Cur() >= u'0' && Cur() <= u'9') digits.push_back(static_cast<char>(Cur())), ++p_;
    bool isFloat = false;
    if (!AtEnd() && Cur() == u'.') {
      isFloat = true;
      digits.push_back('.');
      ++p_;
      while (!AtEnd() && Cur() >= u'0' && Cur() <= u'9') digits.push_back(static_cast<char>(Cur())), ++p_;
    }
    if (digits.empty() || digits == "-") {
      if (isFloat) return false;
      // This is how "name = ;" is read, the form in which atoms and pointers are written, so both
      // come back as the integer 0.
      ConfigSetInteger(section, name, 0);
      return true;
    }
    if (isFloat) {
      std::optional<float> f = FloatFromText(digits);
      if (!f) return false;
      ConfigSetFloat(section, name, *f);
      return true;
    }
    // Integer text beyond 32 bits saturates.
    bool negative = digits[0] == '-';
    long long v = 0;
    for (char d : digits) {
      if (d == '-') continue;
      v = v * 10 + (d - '0');
      if (v > 2147483648LL) {
        // Clamping at each digit keeps v * 10 from overflowing however long the text is. The cap
        // is 2147483648, one above the positive maximum, so that "-2147483648" still comes out
        // exactly; the positive case is lowered after the sign is applied.
        v = 2147483648LL;
      }
    }
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    ConfigSetInteger(section, name, static_cast<int32_t>(v));
    return true;
  }

  std::u16string_view t_;
  size_t p_ = 0;
};

}  // namespace

// The text ends at its first zero character, and a leading byte order mark is dropped because it
// would otherwise become part of the first name. An empty text gives an empty section, while a
// syntax error gives null.
ConfigPtr ConfigParse(std::u16string_view text) {
  size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
  return Parser(text).ParseAll();
}

// The bytes FF FE mark UTF-16 with the low byte first; anything else is read as ANSI. No bytes at
// all give null, but the mark alone gives an empty section, which is what ConfigSerialize writes
// for one.
ConfigPtr ConfigLoadFromBytes(const uint8_t* bytes, size_t length) {
  if (length == 0) return nullptr;
  std::u16string text;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text.resize(length / 2);  // an odd final byte is dropped
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  } else {
    text = AnsiToU16(std::string_view(reinterpret_cast<const char*>(bytes), length));
  }
  return ConfigParse(text);
}

// Null covers an unreadable file, an empty one and a syntax error alike.
ConfigPtr ConfigLoad(const std::filesystem::path& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  return ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---- Writing -------------------------------------------------------------------

namespace {

// "%f": fixed notation with six decimals, without the locale.
std::string FloatText(float value) {
  // Large enough for every finite float: the greatest has 39 digits before the point, and sign,
  // point and six decimals bring it to 47 characters.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 6);
  return std::string(buf, r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0);
}

// The float that reading FloatText(value) gives, bit for bit as the parser makes it.
float FloatAsWritten(float value) { return FloatFromText(FloatText(value)).value_or(0.0f); }

// Splits each unit by hand, low byte first, so the output does not depend on the byte order of the
// machine.
void Put(std::string& out, std::u16string_view s) {
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
}

// Takes ASCII only, since a zero high byte is added to each character.
void PutAscii(std::string& out, std::string_view s) {
  for (char c : s) {
    out.push_back(c);
    out.push_back('\0');
  }
}

void PutIndent(std::string& out, int depth) {
  for (int i = 0; i < depth; ++i) PutAscii(out, "\t");
}

// Recurses once per nesting level, not per entry, because ConfigIterate walks the tree with its
// own stack. Names are written as they are, so they must have passed ConfigNameIsWritable for the
// text to read back.
void SerialiseSection(std::string& out, const CONFIG* section, int depth) {
  ConfigIterate(section, [&](CONFIG& e) {
    if (e.kind == ConfigKind::Subsection) {
      PutAscii(out, "\r\n");
      PutIndent(out, depth);
      Put(out, e.name);
      PutAscii(out, "\r\n");
      PutIndent(out, depth);
      PutAscii(out, "{\r\n");
      SerialiseSection(out, e.subsection.get(), depth + 1);
      PutIndent(out, depth);
      PutAscii(out, "}\r\n\r\n");
      return true;
    }
    PutIndent(out, depth);
    Put(out, e.name);
    PutAscii(out, " = ");
    switch (e.kind) {
      case ConfigKind::Integer:
        PutAscii(out, IntToString(e.integer));
        break;
      case ConfigKind::Float:
        PutAscii(out, FloatText(e.real));
        break;
      case ConfigKind::String: {
        PutAscii(out, "\"");
        for (char16_t c : e.string) {
          switch (c) {
            case u'\t':
              PutAscii(out, "\\t");
              break;
            case u'\n':
              PutAscii(out, "\\n");
              break;
            case u'\r':
              PutAscii(out, "\\r");
              break;
            case u'"':
              PutAscii(out, "\\\"");
              break;
            case u'\\':
              PutAscii(out, "\\\\");
              break;
            case 0:
              // All three digits are needed: the reader takes exactly three, so a zero followed by
              // "7" is written "\0007" and splits correctly.
              PutAscii(out, "\\000");
              break;  // a raw zero would end the text
            default:
              Put(out, std::u16string_view(&c, 1));
          }
        }
        PutAscii(out, "\"");
        break;
      }
      default:
        break;  // atoms and pointers write nothing
    }
    PutAscii(out, ";\r\n");
    return true;
  });
}

}  // namespace

std::string ConfigSerialize(const CONFIG* section) {
  std::string out;
  // The mark makes ConfigLoadFromBytes choose UTF-16 instead of ANSI.
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(0xFE));
  if (section) SerialiseSection(out, section, 0);
  return out;
}

// Accepts the names that ParseSection reads back whole. A "}" or a comment opener matters only at
// the start, where the parser looks for a statement: "a//b" passes, "//b" does not.
bool ConfigNameIsWritable(std::u16string_view name) {
  if (name.empty() || name[0] == u'}') return false;
  if (name.size() >= 2 && name[0] == u'/' && (name[1] == u'/' || name[1] == u'*')) return false;
  for (char16_t c : name)
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'=' || c == u'{' || c == u';' || c == 0)
      return false;
  return true;
}

// Makes a writable name by putting "_" in place of each unsuitable character: "a b=c" becomes
// "a_b_c", and "//x" becomes "_/x". Different texts can give the same name ("a b" and "a=b"), so a
// caller that needs distinct names must check for that.
std::u16string ConfigNameFromText(std::u16string_view text) {
  if (text.empty()) return u"_";
  std::u16string name(text);
  for (char16_t& c : name)
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'=' || c == u'{' || c == u'}' ||
        c == u';' || c == 0)
      c = u'_';
  if (name.size() >= 2 && name[0] == u'/' && (name[1] == u'/' || name[1] == u'*')) name[0] = u'_';
  return name;
}

namespace {

std::u16string JoinPath(const std::u16string& parent, const std::u16string& name) {
  return parent.empty() ? name : parent + u"/" + name;
}

// Walks two sections side by side, in iteration order, without recursing on depth
// beyond the nesting (which the reader bounds).
struct SectionPair {
  const CONFIG* a;
  const CONFIG* b;
  std::u16string path;
};

// Compares an entry in memory, w, with the one read back, r, allowing for what the text form
// cannot carry: atoms and pointers are expected as the integer 0.
bool EntryValuesEqualAsWritten(const CONFIG& w, const CONFIG& r) {
  switch (w.kind) {
    case ConfigKind::Atom:
    case ConfigKind::Pointer:
      return r.kind == ConfigKind::Integer && r.integer == 0;
    case ConfigKind::Integer:
      return r.kind == ConfigKind::Integer && r.integer == w.integer;
    case ConfigKind::Float: {
      if (r.kind != ConfigKind::Float) return false;
      const float expected = FloatAsWritten(w.real);
      // A comparison of bits also tells -0.0 from 0.0, which "==" would not.
      return std::memcmp(&expected, &r.real, sizeof expected) == 0;
    }
    case ConfigKind::String:
      return r.kind == ConfigKind::String && r.string == w.string;
    case ConfigKind::Subsection:
      // The contents are compared later, when ConfigEqualsAsWritten takes the pair from its list.
      return r.kind == ConfigKind::Subsection;
  }
  return false;
}

}  // namespace

// Gives the path of the first entry that would not survive writing, such as "wiki/mainpage". All
// entries of a section are checked before the contents of its subsections. Test the optional and
// not the text, since an entry with an empty name at the top level has an empty path.
std::optional<std::u16string> ConfigFindUnwritable(const CONFIG* section) {
  if (!section) return std::nullopt;
  struct Item {
    const CONFIG* section;
    int depth;
    std::u16string path;
  };
  std::vector<Item> work{{section, 0, {}}};
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    std::vector<Item> children;
    for (CONFIG* e : ConfigEntries(item.section)) {
      std::u16string path = JoinPath(item.path, e->name);
      if (!ConfigNameIsWritable(e->name)) return path;
      // Infinities and NaN would be written as words, which ParseNumber cannot read, and the whole
      // file would then fail to load.
      if (e->kind == ConfigKind::Float && !std::isfinite(e->real)) return path;
      if (e->kind == ConfigKind::Subsection) {
        // The reader refuses a subsection opened beyond the depth limit.
        if (item.depth + 1 > kConfigMaxDepth) return path;
        children.push_back({e->subsection.get(), item.depth + 1, std::move(path)});
      }
    }
    // Keep the report in iteration order: the first child is looked at next.
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back(std::move(*it));
  }
  return std::nullopt;
}

// Walks both trees in iteration order and matches entries by position, with names compared
// exactly, including case. `difference` may be null and is set only when the result is false.
bool ConfigEqualsAsWritten(const CONFIG* written, const CONFIG* readBack, std::u16string* difference) {
  auto differ = [difference](std::u16string path) {
    if (difference) *difference = std::move(path);
    return false;
  };
  std::vector<SectionPair> work{{written, readBack, {}}};
  while (!work.empty()) {
    SectionPair pair = std::move(work.back());
    work.pop_back();
    const std::vector<CONFIG*> a = ConfigEntries(pair.a);
    const std::vector<CONFIG*> b = ConfigEntries(pair.b);
    for (size_t i = 0; i < a.size(); ++i) {
      std::u16string path = JoinPath(pair.path, a[i]->name);
      if (i >= b.size() || b[i]->name != a[i]->name || !EntryValuesEqualAsWritten(*a[i], *b[i]))
        return differ(std::move(path));
      if (a[i]->kind == ConfigKind::Subsection)
        work.push_back({a[i]->subsection.get(), b[i]->subsection.get(), std::move(path)});
    }
    // The entries before this one all matched, so the first surplus entry read back is the
    // difference.
    if (b.size() > a.size()) return differ(JoinPath(pair.path, b[a.size()]->name));
  }
  return true;
}

CONFIGWRITERESULT ConfigWriteChecked(const CONFIG* section, const std::filesystem::path& path) {
  CONFIGWRITERESULT result;
  // Checked before the file is opened, so a section that cannot be written never gets as far as
  // creating one.
  if (std::optional<std::u16string> bad = ConfigFindUnwritable(section)) {
    result.code = CONFIGWRITE_UNWRITABLE;
    result.offending = std::move(*bad);
    return result;
  }
  const std::string bytes = ConfigSerialize(section);
  AtomicFileWriter out;
  if (!out.Open(path).ok()) {
    result.code = CONFIGWRITE_CANNOT_CREATE;
    return result;
  }
  if (!out.Write(bytes.data(), bytes.size())) {
    result.code = CONFIGWRITE_WRITE_FAILED;
    return result;
  }
  // What is on disk, read back the way the next start will read it.
  std::string onDisk;
  if (!out.ReadBack(onDisk)) {
    result.code = CONFIGWRITE_WRITE_FAILED;
    return result;
  }
  ConfigPtr reread = ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(onDisk.data()), onDisk.size());
  // A null section is written as the mark alone and reads back as an empty section, so it is
  // compared with one.
  ConfigPtr empty = section ? nullptr : ConfigCreate();
  std::u16string difference;
  // When the text does not parse at all, there is no entry to name and `offending` stays empty.
  if (!reread || !ConfigEqualsAsWritten(section ? section : empty.get(), reread.get(), &difference)) {
    result.code = CONFIGWRITE_DOES_NOT_READ_BACK;
    result.offending = std::move(difference);
    return result;
  }
  // Committing comes last, after the bytes on disk have proved to read back as the same settings;
  // each earlier failure returns without it.
  if (!out.Commit().ok()) result.code = CONFIGWRITE_WRITE_FAILED;
  return result;
}

// For callers that need just the code; the path of the offending entry is dropped.
int ConfigWrite(const CONFIG* section, const std::filesystem::path& path) {
  return ConfigWriteChecked(section, path).code;
}

}  // namespace tessaly
