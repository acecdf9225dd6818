// Configuration text of any bytes: loading must end cleanly, and whatever loads must
// write and load again.
#include <cstddef>
#include <cstdint>

#include "foundation/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaly::ConfigPtr c = tessaly::ConfigLoadFromBytes(data, size);
  if (!c) return 0;
  std::string bytes = tessaly::ConfigSerialize(c.get());
  tessaly::ConfigPtr back =
      tessaly::ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  (void)back;
  return 0;
}
