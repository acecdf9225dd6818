/*
 * Draws primitive lists through OpenGL's fixed-function pipeline. Contexts attach by share group:
 * the first one builds the label display lists and the disc texture, and the last to detach
 * deletes them. RedrawMap builds a map's list with the group's digit width and passes it to
 * DrawPrimitives, which sets the frame's state and sends the batches in list order. Neither draws
 * for a group that is not attached. Attaching, detaching and drawing expect a context of that
 * group to be current.
 */
#include "render/gl/renderer.h"

#include <GL/gl.h>

#include <map>
#include <vector>

#include "foundation/config.h"
#include "render/disc.h"

namespace tessaly {

namespace {

// The GL names here are valid in every context of one share group, and contexts counts those
// attached. A fontBase of 0 means the lists could not be made, and DrawTexts then draws nothing.
struct SHAREDOBJECTS {
  int contexts = 0;
  GLuint fontBase = 0;  // 96 lists, character c at fontBase - 32 + c
  GLuint discTexture = 0;
  float digitAdvance = 5;
};

// Per share group. The user-interface thread is the only one that draws.
std::map<const void*, SHAREDOBJECTS>& SharedTable() {
  static std::map<const void*, SHAREDOBJECTS> table;
  return table;
}

// True when the context has the fixed-function pipeline: a Core profile answers the matrix
// calls with GL_INVALID_OPERATION and would silently draw nothing.
bool HasFixedFunction() {
  // Without a current context the version is null; leaving now keeps the error loop below from
  // running without one.
  if (!glGetString(GL_VERSION)) return false;
  // Old errors are drained first, so that the final check sees only what the two matrix calls
  // raise.
  while (glGetError() != GL_NO_ERROR) {
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return glGetError() == GL_NO_ERROR;
}

// This state belongs to a single context and is not shared, so each one needs it on attaching. It
// must come before BuildFont: glBitmap data is unpacked when a list is compiled, by the settings
// then in force. Alignment 1 fits glyph rows without padding, and LSB_FIRST off makes the high bit
// the leftmost pixel.
void SetContextState() {
  glShadeModel(GL_SMOOTH);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Compiles one display list per glyph; calling it draws the bitmap and moves the raster position
// on by the advance, so a run of calls sets a line of text.
GLuint BuildFont(const GLYPHSET& glyphs) {
  const GLuint base = glGenLists(kGlyphCount);
  if (base == 0) return 0;
  for (int32_t i = 0; i < kGlyphCount; ++i) {
    const GLYPH& g = glyphs.glyphs[i];
    glNewList(base + i, GL_COMPILE);
    // A row takes whole bytes: 9 pixels need (9 + 7) / 8 = 2, so 10 rows need 20. A glyph with no
    // ink or too few bytes is recorded as an empty bitmap that still advances, which keeps the
    // spacing.
    const bool drawable =
        g.width > 0 && g.height > 0 && g.bits.size() >= static_cast<size_t>((g.width + 7) / 8) * g.height;
    glBitmap(drawable ? g.width : 0, drawable ? g.height : 0, g.xorig, g.yorig, g.advance, 0,
             drawable ? g.bits.data() : nullptr);
    glEndList();
  }
  return base;
}

// Buffers kept between frames so that their memory is reused. All views share them, which holds
// only while one thread draws. The GL array pointers refer straight into these vectors, so they
// must not change between setting a pointer and glDrawArrays.
struct Scratch {
  std::vector<float> xy;
  std::vector<float> uv;
  std::vector<uint8_t> rgba;
  PRIMITIVELIST list;
};
Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

struct PixelTransform {
  double left, top, zoom;
  // Map units to pixel centres: pixel (i, j) spans i..i+1, so its centre is at i + 0.5.
  float X(double x) const { return static_cast<float>((x - left) * zoom + 0.5); }
  float Y(double y) const { return static_cast<float>((top - y) * zoom + 0.5); }
};

// Adds one opaque colour per vertex, since the colour array runs in step with the positions. The
// casts keep the low byte: 0x336699 gives 0x33, 0x66, 0x99.
void PushColour(std::vector<uint8_t>& rgba, uint32_t rgb, int times) {
  const uint8_t r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8),
                b = static_cast<uint8_t>(rgb);
  for (int i = 0; i < times; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
}

void DrawLines(const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t, Scratch& s) {
  s.xy.clear();
  s.rgba.clear();
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const LINEPRIM& l = list.lines[i];
    s.xy.insert(s.xy.end(), {t.X(l.x1), t.Y(l.y1), t.X(l.x2), t.Y(l.y2)});
    PushColour(s.rgba, l.style.rgb, 2);
  }
  glVertexPointer(2, GL_FLOAT, 0, s.xy.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.rgba.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batch.count * 2));
}

void DrawQuads(const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t, Scratch& s) {
  s.xy.clear();
  s.rgba.clear();
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const QUADPRIM& q = list.quads[i];
    const float l = t.X(q.left) - 0.5f, r = t.X(q.right) - 0.5f;  // quads cover pixel areas
    const float top = t.Y(q.top) - 0.5f, bottom = t.Y(q.bottom) - 0.5f;
    s.xy.insert(s.xy.end(), {l, top, r, top, r, bottom, l, bottom});
    PushColour(s.rgba, q.style.rgb, 4);
  }
  glVertexPointer(2, GL_FLOAT, 0, s.xy.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.rgba.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.count * 4));
}

// Each disc is a textured square. The texture is white with the disc in its alpha, so modulating
// it by the vertex colour gives a soft disc in that colour.
void DrawDiscs(const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t, GLuint texture,
               Scratch& s) {
  s.xy.clear();
  s.uv.clear();
  s.rgba.clear();
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const DISCPRIM& d = list.discs[i];
    const float l = t.X(d.x - d.radius) - 0.5f, r = t.X(d.x + d.radius) - 0.5f;
    const float top = t.Y(d.y + d.radius) - 0.5f, bottom = t.Y(d.y - d.radius) - 0.5f;
    s.xy.insert(s.xy.end(), {r, bottom, r, top, l, top, l, bottom});
    // The image's first row lands on the bottom edge; the disc is symmetric, so this does not
    // show.
    s.uv.insert(s.uv.end(), {1, 0, 1, 1, 0, 1, 0, 0});
    PushColour(s.rgba, d.style.rgb, 4);
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, s.uv.data());
  glVertexPointer(2, GL_FLOAT, 0, s.xy.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.rgba.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.count * 4));
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // Left on, texturing would also affect the lines and quads of later batches.
  glDisable(GL_TEXTURE_2D);
}

// The raster position is set at the view's centre, which is always valid, and moved to the
// label with an empty bitmap: a position set outside the viewport would drop the whole label
// even where it reaches into view.
void DrawTexts(const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t,
               const MAPVIEW& view, GLuint fontBase) {
  if (fontBase == 0) return;
  // Character codes serve directly as list numbers: 'A' is 65 and calls fontBase - 32 + 65, the
  // list at index 33.
  glListBase(fontBase - kFirstGlyph);
  const float cx = view.width / 2.0f, cy = view.height / 2.0f;
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const TEXTPRIM& text = list.texts[i];
    const std::string_view chars = list.TextOf(text);
    const uint32_t rgb = text.style.rgb;
    // The colour has to come before glRasterPos2f, which captures it for the bitmaps that follow.
    glColor3ub(static_cast<GLubyte>(rgb >> 16), static_cast<GLubyte>(rgb >> 8), static_cast<GLubyte>(rgb));
    // In a 200 x 100 view the centre is (100, 50); a label at pixel (20, 30) is then reached by
    // moving -80 across and 20 up.
    glRasterPos2f(cx, cy);
    // Window y grows upwards, pixel y downwards.
    glBitmap(0, 0, 0, 0, t.X(text.x) - 0.5f - cx, cy - (t.Y(text.y) - 0.5f), nullptr);
    // A character without a glyph would call a list outside the font's range, so it is left out
    // and takes no space.
    std::string drawable;
    for (char c : chars)
      if (HasGlyph(c)) drawable.push_back(c);
    glCallLists(static_cast<GLsizei>(drawable.size()), GL_UNSIGNED_BYTE, drawable.data());
  }
}

// One unit becomes one pixel, with y downwards because the bottom is h and the top 0. A size of at
// least 1 keeps glOrtho from getting equal bounds, which it rejects as an error.
void SetPixelProjection(const MAPVIEW& view) {
  const GLsizei w = view.width > 0 ? view.width : 1, h = view.height > 0 ? view.height : 1;
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -10000, 10000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

int InitialiseRenderer(PALETTE& palette, const CONFIG* editorConfig) {
  LoadUserPalette(palette, editorConfig ? ConfigGetSubsection(editorConfig, u"palette") : nullptr);
  return 1;
}

// Given a configuration, saves the palette in its section, which is added when absent. Clearing
// the table makes no GL calls, and a detach that comes afterwards finds no entry and returns.
void ShutdownRenderer(const PALETTE& palette, CONFIG* editorConfig) {
  if (editorConfig) {
    CONFIG* section = ConfigGetSubsection(editorConfig, u"palette");
    if (!section) section = ConfigAddSubsection(editorConfig, u"palette");
    SaveUserPalette(palette, section);
  }
  SharedTable().clear();
}

bool RendererAttachContext(const void* shareGroup, const GLYPHSET& glyphs) {
  if (!HasFixedFunction()) return false;
  SetContextState();
  SHAREDOBJECTS& shared = SharedTable()[shareGroup];
  // With two contexts in a group, the first builds the objects and the second only raises the
  // count to 2. The glyphs passed by later contexts are not used.
  if (shared.contexts++ == 0) {
    shared.fontBase = BuildFont(glyphs);
    shared.discTexture = LoadThingCircleTexture();
    shared.digitAdvance = glyphs.DigitAdvance() > 0 ? glyphs.DigitAdvance() : 5;
  }
  return true;
}

// The deletions need a context of the group to be current. With two attached, the first detach
// only lowers the count; the second deletes the objects and the entry.
void RendererDetachContext(const void* shareGroup) {
  auto& table = SharedTable();
  auto it = table.find(shareGroup);
  if (it == table.end()) return;
  if (--it->second.contexts > 0) return;
  if (it->second.fontBase) glDeleteLists(it->second.fontBase, kGlyphCount);
  if (it->second.discTexture) glDeleteTextures(1, &it->second.discTexture);
  table.erase(it);
}

// Looks up with find because indexing would add an entry for an unknown group.
int RendererAttachedContexts(const void* shareGroup) {
  auto it = SharedTable().find(shareGroup);
  return it == SharedTable().end() ? 0 : it->second.contexts;
}

// Returns a texture name that the caller must delete; for a share group RendererDetachContext does
// so.
uint32_t LoadThingCircleTexture() {
  const auto alpha = ThingDiscAlpha();
  std::vector<uint8_t> rgba;
  rgba.reserve(alpha.size() * 4);
  for (uint8_t a : alpha) rgba.insert(rgba.end(), {255, 255, 255, a});
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The texture has no mipmaps, and the default minifying filter would need them to sample it at
  // all.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kDiscSide, kDiscSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

void ReSizeGLScene(MAPVIEW& view) {
  SetPixelProjection(view);
  view.resizePending = false;
}

void DrawPrimitives(const PRIMITIVELIST& list, const MAPVIEW& view, const void* shareGroup) {
  auto it = SharedTable().find(shareGroup);
  if (it == SharedTable().end()) return;
  const SHAREDOBJECTS& shared = it->second;

  // The state this frame relies on, whatever another view left in a shared widget.
  SetPixelProjection(view);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // glClear ignores the viewport but obeys the scissor box, so this confines the clear to the
  // view's area.
  glEnable(GL_SCISSOR_TEST);

  const uint32_t bg = list.background;
  glClearColor(((bg >> 16) & 0xFF) / 255.0f, ((bg >> 8) & 0xFF) / 255.0f, (bg & 0xFF) / 255.0f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const PixelTransform t{view.left, view.top, view.zoom};
  Scratch& s = TheScratch();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (const PRIMBATCH& batch : list.batches) {
    if (batch.smooth)
      glEnable(GL_LINE_SMOOTH);
    else
      glDisable(GL_LINE_SMOOTH);
    switch (batch.kind) {
      case PRIMKIND::LINES:
        DrawLines(list, batch, t, s);
        break;
      case PRIMKIND::QUADS:
        DrawQuads(list, batch, t, s);
        break;
      case PRIMKIND::DISCS:
        DrawDiscs(list, batch, t, shared.discTexture, s);
        break;
      case PRIMKIND::TEXT:
        // Labels take their colour from glColor3ub, so the colour array is off while they are
        // drawn and on again for the next batch.
        glDisableClientState(GL_COLOR_ARRAY);
        DrawTexts(list, batch, t, view, shared.fontBase);
        glEnableClientState(GL_COLOR_ARRAY);
        break;
    }
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_SCISSOR_TEST);
}

void RedrawMap(const MAP& map, const REDRAWPARAMS& params, const void* shareGroup) {
  auto it = SharedTable().find(shareGroup);
  if (it == SharedTable().end()) return;
  REDRAWPARAMS frame = params;
  // The list must be laid out with the digit width of the glyphs this group draws with; it is set
  // in a copy, so the caller's parameters stay unchanged.
  frame.labelDigitWidth = it->second.digitAdvance;
  Scratch& s = TheScratch();
  BuildPlanView(map, frame, s.list);
  DrawPrimitives(s.list, params.view, shareGroup);
}

}  // namespace tessaly
