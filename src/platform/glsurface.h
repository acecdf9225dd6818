// The OpenGL surface every view of the program asks for. Call SetDefaultSurfaceFormat before
// the application object is created: the default format and context sharing are read when the
// first context is made.
#pragma once

#include <QSurfaceFormat>

namespace tessaly {

// A Compatibility profile (immediate mode and display lists; a Core profile would silently draw
// nothing), a depth buffer, and swap interval 0 (views repaint from a timer, never waiting on
// the display's refresh).
QSurfaceFormat ViewSurfaceFormat();

// Makes ViewSurfaceFormat the default and shares display lists and textures between all
// contexts of the program.
void SetDefaultSurfaceFormat();

}  // namespace tessaly
