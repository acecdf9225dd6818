// The OpenGL sink of the plan view: draws a frame's primitive list with OpenGL 1.1 in a
// Compatibility context. No window system here; the user interface creates the contexts,
// makes them current and swaps buffers.
//
// Design notes:
// - Contexts share display lists and textures but not state. Each context sets its own state
//   when it is attached; the GL objects this sink creates (the label font's 96 display lists,
//   the thing disc texture) are made once per share group and kept in a table keyed by the
//   group, counted by its attached contexts, and deleted with the last one, while a context
//   of that group is current.
// - Vertices are transformed to pixels on the CPU in double precision (a map point lies at the
//   centre of pixel ((x - left) * zoom, (top - y) * zoom)), so GL sees an orthographic pixel
//   projection only.
#pragma once

#include <cstdint>

#include "render/glyphs.h"
#include "render/mapview.h"
#include "render/palette.h"
#include "render/planview.h"
#include "render/primitives.h"

namespace tessaly {

struct CONFIG;
struct MAP;

// Loads the palette from the editor configuration's "palette" section; 1.
int InitialiseRenderer(PALETTE& palette, const CONFIG* editorConfig);
// Saves the palette into the editor configuration's "palette" section (created when missing)
// and forgets every share group still in the table (their objects went with their contexts).
void ShutdownRenderer(const PALETTE& palette, CONFIG* editorConfig);

// With a context of `shareGroup` current: sets the context's state and, for the group's first
// context, builds the label font from `glyphs` and the thing disc texture. False, and nothing
// attached, when the context cannot draw the plan view (no fixed-function pipeline, as in a
// Core profile).
[[nodiscard]] bool RendererAttachContext(const void* shareGroup, const GLYPHSET& glyphs);
// With a context of the group current: counts it off, deleting the group's objects with its last
// context. Nothing for a group that is not attached.
void RendererDetachContext(const void* shareGroup);
// The number of contexts attached to the group (0 when it has no entry).
int RendererAttachedContexts(const void* shareGroup);

// A new 64 x 64 RGBA texture of the thing disc (white, its opacity the disc), linear filtering,
// in the current context; its name.
uint32_t LoadThingCircleTexture();

// Viewport and scissor to the view's size and the orthographic pixel projection; clears the
// view's resizePending.
void ReSizeGLScene(MAPVIEW& view);

// Draws one plan-view frame of the map into the current context of the attached group; the
// caller flushes and swaps. Nothing is drawn for a group that is not attached.
void RedrawMap(const MAP& map, const REDRAWPARAMS& params, const void* shareGroup);
// Draws a primitive list as the view sees it (RedrawMap without building the list).
void DrawPrimitives(const PRIMITIVELIST& list, const MAPVIEW& view, const void* shareGroup);

}  // namespace tessaly
