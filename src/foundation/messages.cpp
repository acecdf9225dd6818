/*
 * Finds numbered texts in a constant table, fills in their placeholders and shows them through the
 * host's message box. An unknown number is no error: its empty text travels on, so the box still
 * appears, without words.
 */
#include "foundation/messages.h"

#include <algorithm>

#include "foundation/host.h"
#include "string_table.h"

namespace tessaly {

std::u16string LoadStringFromTable(int number) {
  const StringTableEntry* begin = kStringTable;
  const StringTableEntry* end = kStringTable + kStringTableSize;
  // The binary search needs kStringTable in ascending order of number; an entry out of order could
  // be missed.
  auto it =
      std::lower_bound(begin, end, number, [](const StringTableEntry& e, int n) { return e.number < n; });
  if (it == end || it->number != number) return {};
  return it->text;
}

std::u16string FormatMessage(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c == u'%' && i + 1 < format.size()) {
      char16_t k = format[i + 1];
      if (k == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      // Inserted text is not scanned again, and a placeholder without an argument stays as
      // written: "%s of %d" with only "3" gives "3 of %d".
      if ((k == u's' || k == u'd' || k == u'u') && arg != args.end()) {
        out.append(*arg++);
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

int MessageBoxFromStringTable(int number, unsigned style) {
  return HostMessageBox(LoadStringFromTable(number), style);
}

void Die(int number) {
  HostMessageBox(LoadStringFromTable(number), MB_OK | MB_ICONERROR);
  const Host& h = CurrentHost();
  if (h.quit) h.quit(1);
}

std::u16string LoadFilterString(int number) { return LoadStringFromTable(number); }

}  // namespace tessaly
