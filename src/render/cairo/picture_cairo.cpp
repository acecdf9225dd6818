/*
 * Draws a primitive list with Cairo into an image in memory and copies the result out as opaque
 * pixels. RenderPlanView builds the list from a map, using the digit width of Cairo's own glyphs,
 * and passes it to DrawPrimitivesToPicture. That walks the batches in list order, so later ones
 * paint over earlier ones, and gives each to the helper for its kind. WritePicturePng takes the
 * finished pixels back into a Cairo surface to encode them. The glyph set is the one thing kept
 * between calls.
 */
#include "render/cairo/picture_cairo.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "render/disc.h"

namespace tessaly {

namespace {

// Cairo objects are reference counted; these deleters drop the one reference the owning pointer
// holds, on every way out of a function.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Splits 0xRRGGBB into Cairo's 0 to 1 range: 0xFF8000 gives 1, 128/255 and 0.
void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The same placement as the GL sink: map units to pixel coordinates, a map point lying at the
// centre of its pixel.
struct PixelTransform {
  // Map y grows upwards and pixel rows grow downwards, so Y subtracts from top. With left 100, top
  // 200 and zoom 2, map point (110, 190) gives (20, 20). The half pixel to the centre is not
  // included; DrawLines adds it.
  double left, top, zoom;
  double X(double x) const { return (x - left) * zoom; }
  double Y(double y) const { return (top - y) * zoom; }
};

// Paints each character alone into one reused 32 x 32 alpha cell and lets GlyphFromCoverage turn
// the coverage into a record. The pen stands at (8, 20), which leaves 8 columns for ink left of it
// and 12 rows for descenders.
GLYPHSET RasteriseCairoGlyphs() {
  GLYPHSET set;
  constexpr int32_t kCell = 32;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kCell, kCell));
  ContextPtr cr(cairo_create(surface.get()));
  cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr.get(), kLabelFontPixels);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr.get(), options);
  cairo_font_options_destroy(options);
  constexpr int32_t penX = 8, baseline = 20;
  for (int32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const char text[2] = {static_cast<char>(c), 0};
    // Drawing with OVER can only add ink, so the last character is wiped with CLEAR, and OVER must
    // be set again before the next one.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_move_to(cr.get(), penX, baseline);
    cairo_show_text(cr.get(), text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr.get(), text, &extents);
    // Cairo may hold back drawing; the flush must come before the bytes are read directly.
    cairo_surface_flush(surface.get());
    set.glyphs[c - kFirstGlyph] =
        GlyphFromCoverage(cairo_image_surface_get_data(surface.get()), kCell, kCell,
                          cairo_image_surface_get_stride(surface.get()), penX, baseline,
                          static_cast<float>(std::round(extents.x_advance)));
  }
  return set;
}

// The added 0.5 puts the ends at pixel centres. A horizontal line at pixel y 20 is then stroked
// from 20 to 21 and fills one row, where without it two rows would each be half covered. Each line
// is stroked on its own because it carries its own colour.
void DrawLines(cairo_t* cr, const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t) {
  cairo_set_antialias(cr, batch.smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const LINEPRIM& l = list.lines[i];
    SetRgb(cr, l.style.rgb);
    cairo_move_to(cr, t.X(l.x1) + 0.5, t.Y(l.y1) + 0.5);
    cairo_line_to(cr, t.X(l.x2) + 0.5, t.Y(l.y2) + 0.5);
    cairo_stroke(cr);
  }
}

// Quads cover areas, so their edges stay on pixel borders with no half added: with the view's left
// at 0 and zoom 1, a quad from 10 to 12 fills columns 10 and 11.
void DrawQuads(cairo_t* cr, const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const QUADPRIM& q = list.quads[i];
    SetRgb(cr, q.style.rgb);
    const double l = t.X(q.left), r = t.X(q.right), top = t.Y(q.top), bottom = t.Y(q.bottom);
    cairo_rectangle(cr, l, top, r - l, bottom - top);
    cairo_fill(cr);
  }
}

void DrawDiscs(cairo_t* cr, const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t,
               cairo_pattern_t* disc) {
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const DISCPRIM& d = list.discs[i];
    const double side = 2 * d.radius * t.zoom;
    // A disc without size has nothing to draw and would divide by zero in the scale below.
    if (side <= 0) continue;
    cairo_save(cr);
    SetRgb(cr, d.style.rgb);
    cairo_matrix_t m;
    // Pattern space is the 64 x 64 disc image; user space is pixels.
    cairo_matrix_init_scale(&m, kDiscSide / side, kDiscSide / side);
    // The matrix leads from pixels to the disc image, and the translation applies first. At radius
    // 8 and zoom 2 the side is 32 pixels and the scale 2: the disc's top left pixel corner goes to
    // (0, 0) and the corner 32 pixels on goes to (64, 64).
    cairo_matrix_translate(&m, -t.X(d.x - d.radius), -t.Y(d.y + d.radius));
    // All discs share this pattern and cairo_restore does not reset its matrix, so it has to be
    // set anew for each disc.
    cairo_pattern_set_matrix(disc, &m);
    // The mask lets the disc's colour through by the image's alpha; outside the image the pattern
    // is clear.
    cairo_mask(cr, disc);
    cairo_restore(cr);
  }
}

// Glyph pixels where glBitmap puts them: the bitmap's lower-left pixel at the floor of the
// pen position less the glyph's origin, window y upwards.
void DrawTexts(cairo_t* cr, const PRIMITIVELIST& list, const PRIMBATCH& batch, const PixelTransform& t,
               const MAPVIEW& view, const GLYPHSET& glyphs) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
    const TEXTPRIM& text = list.texts[i];
    SetRgb(cr, text.style.rgb);
    // penY counts upwards from the bottom of the view, as GL window coordinates do.
    double penX = t.X(text.x), penY = view.height - t.Y(text.y);
    for (char c : list.TextOf(text)) {
      if (!HasGlyph(c)) continue;
      const GLYPH& g = glyphs.Of(c);
      const double wx = std::floor(penX - g.xorig), wy = std::floor(penY - g.yorig);
      // Row k counts from the glyph's lowest row, so it is flipped back here. In a view 100 high,
      // a label at pixel y 40 has penY 60; with yorig 0 its lowest row lands on picture row 100 -
      // 1 - 60 = 39.
      for (int32_t k = 0; k < g.height; ++k)
        for (int32_t col = 0; col < g.width; ++col)
          if (g.Pixel(col, k)) cairo_rectangle(cr, wx + col, view.height - 1 - (wy + k), 1, 1);
      penX += g.advance;
    }
    // The pixels of one label gather in a single path and are filled together, since they share
    // one colour.
    cairo_fill(cr);
  }
}

}  // namespace

const GLYPHSET& CairoLabelGlyphs() {
  static const GLYPHSET glyphs = RasteriseCairoGlyphs();
  return glyphs;
}

PICTURE DrawPrimitivesToPicture(const PRIMITIVELIST& list, const MAPVIEW& view, const GLYPHSET& glyphs) {
  PICTURE picture;
  if (view.width <= 0 || view.height <= 0) return picture;
  // RGB24 keeps each pixel in 32 bits with the top byte unused, which is why the copy at the end
  // sets that byte to 0xFF.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height));
  ContextPtr cr(cairo_create(surface.get()));
  cairo_set_line_width(cr.get(), 1);
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_BUTT);
  SetRgb(cr.get(), list.background);
  cairo_paint(cr.get());

  // The disc as an alpha mask, filtered like the GL sink's linear texture.
  SurfacePtr discSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, kDiscSide, kDiscSide));
  {
    const auto alpha = ThingDiscAlpha();
    // Writing to a surface's memory needs a flush before and mark_dirty after, or Cairo may go on
    // using older contents.
    cairo_surface_flush(discSurface.get());
    uint8_t* data = cairo_image_surface_get_data(discSurface.get());
    const int stride = cairo_image_surface_get_stride(discSurface.get());
    // Cairo chooses the stride, so the rows are copied one by one instead of as a block.
    for (int32_t y = 0; y < kDiscSide; ++y)
      std::memcpy(data + static_cast<size_t>(y) * stride, alpha.data() + static_cast<size_t>(y) * kDiscSide,
                  kDiscSide);
    cairo_surface_mark_dirty(discSurface.get());
  }
  PatternPtr disc(cairo_pattern_create_for_surface(discSurface.get()));
  cairo_pattern_set_filter(disc.get(), CAIRO_FILTER_BILINEAR);

  const PixelTransform t{view.left, view.top, view.zoom};
  for (const PRIMBATCH& batch : list.batches) {
    switch (batch.kind) {
      case PRIMKIND::LINES:
        DrawLines(cr.get(), list, batch, t);
        break;
      case PRIMKIND::QUADS:
        DrawQuads(cr.get(), list, batch, t);
        break;
      case PRIMKIND::DISCS:
        DrawDiscs(cr.get(), list, batch, t, disc.get());
        break;
      case PRIMKIND::TEXT:
        DrawTexts(cr.get(), list, batch, t, view, glyphs);
        break;
    }
  }

  cairo_surface_flush(surface.get());
  picture.width = view.width;
  picture.height = view.height;
  picture.pixels.resize(static_cast<size_t>(view.width) * view.height);
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int32_t y = 0; y < view.height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < view.width; ++x)
      picture.pixels[static_cast<size_t>(y) * view.width + x] = row[x] | 0xFF000000u;
  }
  return picture;
}

// The digit width goes into the list while it is built, so it must come from the same glyphs that
// draw the labels; 5 stands in when they report none. The caller's parameters stay as they were,
// since the width is set in a copy.
PICTURE RenderPlanView(const MAP& map, const REDRAWPARAMS& params) {
  const GLYPHSET& glyphs = CairoLabelGlyphs();
  REDRAWPARAMS frame = params;
  frame.labelDigitWidth = glyphs.DigitAdvance() > 0 ? glyphs.DigitAdvance() : 5;
  PRIMITIVELIST list;
  BuildPlanView(map, frame, list);
  return DrawPrimitivesToPicture(list, params.view, glyphs);
}

// Expects width times height pixels in the picture. Their top byte is ignored by the RGB24
// surface, so the file carries colour without alpha.
std::string WritePicturePng(const PICTURE& picture, const std::filesystem::path& path) {
  if (picture.width <= 0 || picture.height <= 0) return "the picture is empty";
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
  cairo_surface_flush(surface.get());
  uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int32_t y = 0; y < picture.height; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride,
                picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                static_cast<size_t>(picture.width) * 4);
  cairo_surface_mark_dirty(surface.get());
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  return status == CAIRO_STATUS_SUCCESS ? std::string() : std::string(cairo_status_to_string(status));
}

}  // namespace tessaly
