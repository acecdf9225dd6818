// The configuration tree and its text format.
//
// A section is an unbalanced binary search tree of named entries under a sentinel
// entry named "node-root". Names compare case-insensitively (ASCII letters folded
// to lower case, then UTF-16 code units as unsigned numbers); smaller names go left,
// larger or equal ones right. The tree is never rebalanced, so its shape, and the
// iteration order that files and lists depend on, follow the order of insertion.
// Sorted input makes long chains: nothing here recurses on the tree's depth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class ConfigKind : uint8_t { Subsection, String, Integer, Float, Pointer, Atom };

struct CONFIG {
  std::u16string name;
  ConfigKind kind = ConfigKind::Atom;
  int32_t integer = 0;
  float real = 0.0f;
  std::u16string string;
  std::unique_ptr<CONFIG> subsection;
  void* pointer = nullptr;  // never owned
  std::unique_ptr<CONFIG> left, right;

  CONFIG() = default;
  CONFIG(const CONFIG&) = delete;
  CONFIG& operator=(const CONFIG&) = delete;
  ~CONFIG();  // iterative, so long chains cannot exhaust the stack
};

using ConfigPtr = std::unique_ptr<CONFIG>;

// Creation. A section handle is its sentinel.
ConfigPtr ConfigCreate();
ConfigPtr ConfigDuplicate(const CONFIG* section);  // same shape; pointers shared; null for null
bool ConfigIsEmpty(const CONFIG* section);

// Setters replace an existing entry of the same name in place, keeping its first spelling.
void ConfigSetInteger(CONFIG* section, std::u16string_view name, int32_t value);
void ConfigSetFloat(CONFIG* section, std::u16string_view name, float value);
void ConfigSetString(CONFIG* section, std::u16string_view name, std::u16string_view value);
void ConfigSetStringA(CONFIG* section, std::u16string_view name, std::string_view ansiValue);
void ConfigSetPointer(CONFIG* section, std::u16string_view name, void* value);
void ConfigSetAtom(CONFIG* section, std::u16string_view name);
void ConfigSetAtomA(CONFIG* section, std::string_view ansiName);
void ConfigSetSubsection(CONFIG* section, std::u16string_view name, ConfigPtr child);
CONFIG* ConfigAddSubsection(CONFIG* section, std::u16string_view name);
CONFIG* ConfigGetOrAddSubsection(CONFIG* section, std::u16string_view name);

// Lookups never create anything; missing entries give the neutral value.
CONFIG* ConfigFindEntry(const CONFIG* section, std::u16string_view name);  // sentinel excluded
bool ConfigNodeExists(const CONFIG* section, std::u16string_view name);
int32_t ConfigGetInteger(const CONFIG* section, std::u16string_view name);  // floats truncate, saturating
float ConfigGetFloat(const CONFIG* section, std::u16string_view name);
void* ConfigGetPointer(const CONFIG* section, std::u16string_view name);
CONFIG* ConfigGetSubsection(const CONFIG* section, std::u16string_view name);
size_t ConfigGetStringLength(const CONFIG* section, std::u16string_view name);
// Buffer form: false (buffer untouched) for capacity 0 or a missing entry; otherwise
// copies at most capacity-1 units, terminates, and is true only if all fitted. An
// entry of another kind gives an empty buffer and true.
bool ConfigGetString(const CONFIG* section, std::u16string_view name, char16_t* buffer, size_t capacity);
bool ConfigGetStringA(const CONFIG* section, std::u16string_view name, char* buffer, size_t capacity);
// Value forms: the string, or empty when missing or of another kind.
std::u16string ConfigGetStringValue(const CONFIG* section, std::u16string_view name);
std::string ConfigGetStringValueA(const CONFIG* section, std::u16string_view name);  // ANSI

// Visits every entry of the section (not the sentinel, not subsections' entries) in
// the tree's fixed order; the callback returns false to stop. Returns false if stopped.
bool ConfigIterate(const CONFIG* section, const std::function<bool(CONFIG& entry)>& callback);
// The entries in iteration order, for callers that change the tree while walking.
std::vector<CONFIG*> ConfigEntries(const CONFIG* section);

void ConfigDeleteNode(CONFIG* section, std::u16string_view name);

// Files. Loading fails (null) for a missing, unreadable, empty or malformed file.
ConfigPtr ConfigLoad(const std::filesystem::path& path);
ConfigPtr ConfigLoadFromBytes(const uint8_t* bytes, size_t length);
ConfigPtr ConfigParse(std::u16string_view text);

// Nesting deeper than this is treated as malformed input.
constexpr int kConfigMaxDepth = 64;

// Names are written bare, so only some read back: not empty, holding no white space
// (space, tab, CR, LF), "=", "{", ";" or zero character, and not beginning with "}"
// (which would end the section) or a comment mark ("//", "/*"). Quotes, and "}" or
// comment marks further in, read back as they are.
bool ConfigNameIsWritable(std::u16string_view name);
// Text made into a name that reads back: white space, "=", "{", "}", ";" and zero
// characters become "_", and so does the "/" of a comment mark at the start; empty
// text becomes "_". Text that already is such a name and holds no "}" is unchanged.
// Sections named after outside text (a game's id, a lump name) are named through this.
std::u16string ConfigNameFromText(std::u16string_view text);

// ConfigWrite results.
constexpr int CONFIGWRITE_OK = 0;
constexpr int CONFIGWRITE_CANNOT_CREATE = 1;
constexpr int CONFIGWRITE_WRITE_FAILED = 2;
constexpr int CONFIGWRITE_UNWRITABLE = 3;          // a name or value that would not read back
constexpr int CONFIGWRITE_DOES_NOT_READ_BACK = 4;  // the written file loaded differently

struct CONFIGWRITERESULT {
  int code = CONFIGWRITE_OK;
  // For CONFIGWRITE_UNWRITABLE and CONFIGWRITE_DOES_NOT_READ_BACK: the entry at fault,
  // its section names and its own name joined by "/".
  std::u16string offending;
};

// Writes the section to `path` so that a file that loads is never replaced by one that
// does not: a tree holding an entry that cannot be written so that it reads back (a
// name as ConfigNameIsWritable says, a float that is not finite, nesting deeper than
// kConfigMaxDepth) is refused before anything is written; the text goes to a
// temporary file beside the target, which is read back and compared with the tree
// (ConfigEqualsAsWritten) before it is renamed over the target. On any failure the
// target is left as it was and no temporary file stays.
[[nodiscard]] CONFIGWRITERESULT ConfigWriteChecked(const CONFIG* section, const std::filesystem::path& path);
// ConfigWriteChecked's code.
[[nodiscard]] int ConfigWrite(const CONFIG* section, const std::filesystem::path& path);
std::string ConfigSerialize(const CONFIG* section);  // the bytes ConfigWrite writes

// The first entry, in iteration order, that ConfigWriteChecked refuses: its path as in
// CONFIGWRITERESULT; nothing when every entry can be written.
std::optional<std::u16string> ConfigFindUnwritable(const CONFIG* section);
// True when `readBack` is what loading the written text of `written` gives: the same
// names (exactly) in the same iteration order and nesting, atoms and pointers as the
// integer 0, floats as their six-decimal text reads, everything else equal. The path
// of the first difference goes to `difference` when given.
bool ConfigEqualsAsWritten(const CONFIG* written, const CONFIG* readBack,
                           std::u16string* difference = nullptr);

}  // namespace tessaly
