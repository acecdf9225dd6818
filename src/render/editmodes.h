// The numbering of a map window's edit modes, operations and insert kinds. It lives here,
// below the map window logic, because the plan view draws by it; the map window uses the
// same constants.
#pragma once

#include <cstdint>

namespace tessaly {

// Edit modes; the object kinds (2 vertex, 3 linedef, 4 sector, 5 thing; 0 none) share the
// numbers of the modes that show them.
enum : int32_t {
  EM_MOVE = 0,
  EM_ANY = 1,
  EM_VERTICES = 2,
  EM_LINES = 3,
  EM_SECTORS = 4,
  EM_THINGS = 5,
};

// The operation in progress.
enum : int32_t {
  OP_NONE = 0,
  OP_DRAG = 1,
  OP_DRAW = 2,
  OP_SELECTRECT = 3,
  OP_PASTE = 4,
  OP_PAN = 5,
  OP_ROTATETOMOUSE = 6,
  OP_INSERT = 7,
  OP_PREDRAG = 8,
};

// What an armed insertion or a drawing places.
enum : int32_t {
  INS_LINES = 0,
  INS_RECTANGLE = 1,
  INS_VERTEX = 2,
  INS_THING = 3,
};

}  // namespace tessaly
