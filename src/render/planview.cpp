/*
 * Turns a map and a per-frame record into an ordered list of drawing primitives. BuildPlanView
 * makes a short-lived Builder, whose constructor works out the culling box and whose Build runs
 * the render steps from background to overlay. Those steps pass through Line, Quad, Disc or Text,
 * which register the primitive with Extend before storing it, so the call order becomes the
 * drawing order. The smoothing state is shared by all steps and must be set before the primitives
 * it applies to. The free functions at the end keep no state and decide linedef colours and the
 * pairs of the Gyre path.
 */
#include "render/planview.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/marks.h"
#include "render/glyphs.h"
#include "wad/map.h"

namespace tessaly {

namespace {

constexpr float kArrowMinZoom = 0.2f;  // below it things are plain discs
// Chords per circle; each one is a line primitive of its own.
constexpr int32_t kCirclePoints = 100;
constexpr size_t kMaxTextLength = 64;
constexpr uint32_t kInsertThingColour = 0x808080;

// The sector a sidedef faces, or -1 when the sidedef or its sector is missing or out of range.
int32_t SideSector(const MAP& map, uint16_t sidedef) {
  // The sidedef must be known to exist before it is used as an index; the sector is then checked
  // against both ends of its range.
  if (!SidedefExists(map, sidedef)) return -1;
  const int32_t sector = map.sidedefs[sidedef].sector;
  return sector >= 0 && sector < map.iSectors ? sector : -1;
}

class Builder {
 public:
  // The view and palette are bound as references into `params`, or to the static default palette,
  // so nothing is copied and `params` must outlive the Builder.
  Builder(const MAP& map, const REDRAWPARAMS& params, PRIMITIVELIST& list)
      : map_(map),
        p_(params),
        v_(params.view),
        palette_(params.palette ? *params.palette : defaultPalette_),
        list_(list) {
    // Objects are listed when their box, grown by what can stick out of it (ticks, labels,
    // thing discs), meets the view.
    const double margin = 64.0 / v_.zoom + std::max(v_.indicatorLength, 0);
    // The 64 pixels are converted to map units, so the margin grows as the view zooms out: at zoom
    // 0.5 it is 128 units plus the tick length. Map y points up, so the margin is added at the top
    // and subtracted at the bottom.
    cullLeft_ = v_.left - margin;
    cullRight_ = ViewRight(v_) + margin;
    cullTop_ = v_.top + margin;
    cullBottom_ = ViewBottom(v_) - margin;
  }

  void Build() {
    list_.Clear();
    list_.background = palette_[CLR_BACKGROUND];

    // Extend reads this flag for each primitive, so it has to change before the calls it is meant
    // for. The lines up to the axes are all horizontal or vertical.
    smooth_ = false;
    if (v_.showGrid) RenderGrid(v_.gridX, v_.gridY, CLR_GRID, PRIMROLE::GRID);
    // The 64 grid is listed when the user grid is 64 or finer in at least one direction: 32 x 128
    // gets it, 128 x 128 does not. A spacing below 1 counts as 1, as in RenderGrid.
    if (v_.showGrid64 && (std::max<int32_t>(v_.gridX, 1) <= 64 || std::max<int32_t>(v_.gridY, 1) <= 64))
      RenderGrid(64, 64, CLR_GRID64, PRIMROLE::GRID64);
    RenderBoundary();
    if (v_.showAxes) RenderAxes();

    smooth_ = true;
    const uint32_t flags = FrameLineColourFlags(v_.lineColourFlags, p_.highlightKind);
    // Things mode skips this pass and draws its things after the linedefs instead, so a frame
    // lists them once.
    if (p_.editMode != EM_THINGS) Render_AllThings(p_.editMode != EM_ANY);
    RenderLinedefs(flags);

    // Remembered for the overlay, which has to add the vertices of the drawing in progress itself
    // when this pass leaves the vertices out.
    bool verticesDrawn = false;
    switch (p_.editMode) {
      case EM_LINES:
        verticesDrawn = p_.options.linemodevertices != 0;
        break;
      case EM_ANY:
      case EM_VERTICES:
        verticesDrawn = true;
        break;
      case EM_THINGS:
        Render_AllThings(false);
        break;
      default:
        verticesDrawn = p_.options.secmodevertices != 0;
        break;
    }
    if (verticesDrawn) Render_AllVertices();

    if (p_.flags & RDF_GYREPATH) RenderGyrePath();
    RenderOverlay(verticesDrawn);
    if (p_.flags & RDF_CONTEXTCROSS) RenderContextCross();
  }

 private:
  // The colour is resolved here, and the mask drops anything above the 24 colour bits. The palette
  // index is kept beside it, while Raw stores -1 there.
  PRIMSTYLE Entry(int32_t entry, PRIMROLE role, int32_t object = -1) const {
    return {palette_[entry] & 0xFFFFFFu, static_cast<int16_t>(entry), role, object};
  }
  static PRIMSTYLE Raw(uint32_t rgb, PRIMROLE role, int32_t object) {
    return {rgb & 0xFFFFFFu, -1, role, object};
  }

  // Must run before the primitive is appended, because `index` is the array size at that moment
  // and so the primitive's future position. Only the last batch may grow: line, disc, line gives
  // three batches, which keeps the drawing order. Counting up is enough because no primitive is
  // stored without passing here, so the range stays contiguous.
  void Extend(PRIMKIND kind, size_t index) {
    if (!list_.batches.empty()) {
      PRIMBATCH& last = list_.batches.back();
      if (last.kind == kind && last.smooth == smooth_) {
        ++last.count;
        return;
      }
    }
    list_.batches.push_back({kind, smooth_, static_cast<uint32_t>(index), 1});
  }
  void Line(double x1, double y1, double x2, double y2, const PRIMSTYLE& style) {
    Extend(PRIMKIND::LINES, list_.lines.size());
    list_.lines.push_back({static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                           static_cast<float>(y2), style});
  }
  void Quad(double left, double bottom, double right, double top, const PRIMSTYLE& style) {
    Extend(PRIMKIND::QUADS, list_.quads.size());
    list_.quads.push_back({static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right),
                           static_cast<float>(top), style});
  }
  void Square(double x, double y, double half, const PRIMSTYLE& style) {
    Quad(x - half, y - half, x + half, y + half, style);
  }
  void Disc(double x, double y, double radius, const PRIMSTYLE& style) {
    Extend(PRIMKIND::DISCS, list_.discs.size());
    list_.discs.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius), style});
  }
  // Characters without a glyph are left out; at most kMaxTextLength are kept.
  void Text(double x, double y, std::string_view text, const PRIMSTYLE& style) {
    // All labels share one character buffer and refer to it by offset, which stays valid when the
    // buffer grows.
    const size_t first = list_.chars.size();
    for (char c : text) {
      if (list_.chars.size() - first == kMaxTextLength) break;
      if (HasGlyph(c)) list_.chars.push_back(c);
    }
    const size_t length = list_.chars.size() - first;
    // Returning before Extend keeps a batch from counting a text that is never stored.
    if (length == 0) return;
    Extend(PRIMKIND::TEXT, list_.texts.size());
    list_.texts.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<uint32_t>(first),
                           static_cast<uint32_t>(length), style});
  }

  // Boxes that merely touch count as visible. A diagonal linedef can pass with its box although
  // the line itself misses the view, which only costs a primitive.
  bool Visible(double minX, double minY, double maxX, double maxY) const {
    return maxX >= cullLeft_ && minX <= cullRight_ && maxY >= cullBottom_ && minY <= cullTop_;
  }

  // Lines at offset + k * spacing, exactly where snapping puts points. The offset is reduced
  // to 0..spacing-1 by a true modulo, so a negative offset keeps the lines on the snap points
  // whatever the spacing. A grid finer than 4 pixels is not drawn.
  void RenderGrid(int32_t sx, int32_t sy, int32_t entry, PRIMROLE role) {
    // A spacing of 0 would divide by zero in the modulo below.
    sx = std::max(sx, 1);
    sy = std::max(sy, 1);
    const double right = ViewRight(v_), bottom = ViewBottom(v_);
    const PRIMSTYLE style = Entry(entry, role);
    if (sx * static_cast<double>(v_.zoom) > 4.0) {
      // The remainder of a negative number is negative in C++, hence the second step: spacing 64
      // and offset -10 give -10, then 54.
      const int64_t ox = ((v_.gridOffsetX % sx) + sx) % sx;
      // Rounding outwards puts the first and last line on or just beyond the view's edges. With
      // left -100, spacing 64 and offset 54, k starts at -3 and the first line is at -138.
      const int64_t first = static_cast<int64_t>(std::floor((v_.left - ox) / static_cast<double>(sx)));
      const int64_t last = static_cast<int64_t>(std::ceil((right - ox) / static_cast<double>(sx)));
      for (int64_t k = first; k <= last; ++k) {
        const double x = static_cast<double>(ox + k * sx);
        Line(x, v_.top, x, bottom, style);
      }
    }
    if (sy * static_cast<double>(v_.zoom) > 4.0) {
      // Same scheme as for x, but counted from the bottom, the smaller y. The 4 pixel limit is
      // tested per direction, so one set of lines can vanish while the other stays.
      const int64_t oy = ((v_.gridOffsetY % sy) + sy) % sy;
      const int64_t first = static_cast<int64_t>(std::floor((bottom - oy) / static_cast<double>(sy)));
      const int64_t last = static_cast<int64_t>(std::ceil((v_.top - oy) / static_cast<double>(sy)));
      for (int64_t k = first; k <= last; ++k) {
        const double y = static_cast<double>(oy + k * sy);
        Line(v_.left, y, right, y, style);
      }
    }
  }

  void RenderBoundary() {
    const PRIMSTYLE style = Entry(CLR_MAPBOUNDARY, PRIMROLE::BOUNDARY);
    // The corners are the limits of a signed 16-bit coordinate, so the square is one unit short of
    // symmetric.
    Line(-32768, -32768, 32767, -32768, style);
    Line(32767, -32768, 32767, 32767, style);
    Line(32767, 32767, -32768, 32767, style);
    Line(-32768, 32767, -32768, -32768, style);
  }

  void RenderAxes() {
    const PRIMSTYLE style = Entry(CLR_AXES, PRIMROLE::AXIS);
    Line(0, v_.top, 0, ViewBottom(v_), style);
    Line(v_.left, 0, ViewRight(v_), 0, style);
  }

  // Things from the highest index down, so that lower indices end on top.
  void Render_AllThings(bool dim) {
    const float r = v_.thingRadius;
    for (int32_t i = map_.iThings - 1; i >= 0; --i) {
      const THING& t = map_.things[i];
      if (!Visible(t.x - r, t.y - r, t.x + r, t.y + r)) continue;
      PRIMSTYLE style;
      // Highlighting wins over selection, and both ignore `dim`: only a thing's own colour is
      // darkened.
      if (t.highlighted)
        style = Entry(CLR_THINGHIGHLIGHT, PRIMROLE::THING, i);
      else if (t.selected)
        style = Entry(CLR_THINGSELECTED, PRIMROLE::THING, i);
      else
        style = Raw(dim ? DimmedColour(t.colour) : t.colour, PRIMROLE::THING, i);
      // The -1 asks for a dot instead of an arrow. An angle of 450 is reduced to 90, an arrow
      // pointing up.
      Render_ThingF(t.arrow ? t.angle % 360 : -1, t.x, t.y, r, style);
    }
  }

  // The disc; from kArrowMinZoom on, an arrow turned by `angle` degrees anticlockwise from
  // east, or for a negative angle a dot.
  void Render_ThingF(int32_t angle, double x, double y, double r, const PRIMSTYLE& style) {
    Disc(x, y, r, style);
    if (v_.zoom < kArrowMinZoom) return;
    if (angle < 0) {
      Disc(x, y, r / 3, Entry(CLR_BLACK, PRIMROLE::THING_DOT, style.object));
      return;
    }
    const double a = angle * (3.14159265358979323846 / 180.0);
    const double c = std::cos(a), s = std::sin(a);
    // Maps arrow coordinates to the map: u runs along the arrow, w to its left, both in units of
    // the radius. At 90 degrees (0.5, 0) becomes (x, y + r / 2).
    auto at = [&](double u, double w, double& ox, double& oy) {
      ox = x + (u * c - w * s) * r;
      oy = y + (u * s + w * c) * r;
    };
    const PRIMSTYLE arrow = Entry(CLR_BLACK, PRIMROLE::THING_ARROW, style.object);
    double tx, ty, hx, hy;
    at(-0.5, 0, tx, ty);
    at(0.5, 0, hx, hy);
    Line(tx, ty, hx, hy, arrow);
    double bx, by;
    // The two strokes of the head start at the tip and run back to either side of the shaft.
    at(0.1, 0.4, bx, by);
    Line(hx, hy, bx, by, arrow);
    at(0.1, -0.4, bx, by);
    Line(hx, hy, bx, by, arrow);
  }

  void RenderLinedefs(uint32_t flags) {
    for (int32_t i = 0; i < map_.iLinedefs; ++i) {
      const LINEDEF& ld = map_.linedefs[i];
      // Vertex references are checked before they are used as indices; a linedef with one out of
      // range is left out entirely.
      if (ld.v1 >= map_.iVertices || ld.v2 >= map_.iVertices) continue;
      const VERTEX& a = map_.vertices[ld.v1];
      const VERTEX& b = map_.vertices[ld.v2];
      // A linedef may run in any direction, so its box needs the minimum and maximum of both ends.
      if (!Visible(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) continue;
      int32_t entry;
      // Highlighting comes first, then selection, which a linedef being drawn shares; the colour
      // rules apply only to the rest.
      if (ld.highlighted)
        entry = CLR_LINEHIGHLIGHT;
      else if (ld.selected || (ld.editflags & LEF_DRAWN))
        entry = CLR_LINESELECTED;
      else
        entry = DetermineLinedefColour(map_, i, p_.highlightTag, flags);
      Render_LinedefLineF(a.x, a.y, b.x, b.y, v_.indicatorLength, Entry(entry, PRIMROLE::LINEDEF, i));
      if (ld.editflags & (LEF_DRAWN | LEF_CHANGING))
        Render_LineLengthF(a.x, a.y, b.x, b.y, Entry(CLR_LINEHIGHLIGHT, PRIMROLE::LABEL, i));
    }
  }

  // The segment and, for a tick length above 0, a tick from its midpoint towards the front
  // (right-hand) side. A zero-length segment has no tick.
  void Render_LinedefLineF(double x1, double y1, double x2, double y2, int32_t tick, const PRIMSTYLE& style) {
    Line(x1, y1, x2, y2, style);
    const double length = std::hypot(x2 - x1, y2 - y1);
    // Besides dropping the tick, this keeps the division by the length below from dividing by
    // zero.
    if (tick <= 0 || length == 0) return;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    PRIMSTYLE tickStyle = style;
    // Only a map linedef's tick gets the tick role; the line being drawn keeps its own role for
    // both parts.
    tickStyle.role = style.role == PRIMROLE::LINEDEF ? PRIMROLE::TICK : style.role;
    // The direction turned clockwise by a quarter: for a line from (0, 0) to (100, 0) and tick 8
    // it runs from (50, 0) to (50, -8).
    Line(mx, my, mx + tick * (y2 - y1) / length, my - tick * (x2 - x1) / length, tickStyle);
  }

  // The rounded length in a box of the background colour, from a little left of the midpoint.
  void Render_LineLengthF(double x1, double y1, double x2, double y2, const PRIMSTYLE& style) {
    const double n = std::floor(std::hypot(x2 - x1, y2 - y1) + 0.5);
    // Lengths below one half round to 0 and get no label.
    if (n <= 0) return;
    // Large enough for any 64-bit integer with its sign, so the conversion cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(n));
    const int32_t d = static_cast<int32_t>(result.ptr - digits);
    const double z = v_.zoom, w = p_.labelDigitWidth;
    // Dividing by the zoom keeps the label's size constant in pixels. Three digits of 5 pixels at
    // zoom 1 give a box 15 units wide that starts 3.75 left of the midpoint.
    const double x = (x1 + x2) / 2 - w / 4 * d / z, y = (y1 + y2) / 2;
    // The box is listed before the text, which would otherwise be covered by it.
    Quad(x, y - 1 / z, x + w * d / z, y + 8 / z, Entry(CLR_BACKGROUND, PRIMROLE::LABEL_BOX, style.object));
    Text(x, y, std::string_view(digits, static_cast<size_t>(d)), style);
  }

  // Vertices go from the lowest index up, so higher ones end on top, the reverse of the things.
  void Render_AllVertices() {
    const float h = v_.vertexHalfSize;
    for (int32_t i = 0; i < map_.iVertices; ++i) {
      const VERTEX& vx = map_.vertices[i];
      if (!Visible(vx.x - h, vx.y - h, vx.x + h, vx.y + h)) continue;
      int32_t entry = CLR_VERTEX;
      if (vx.highlighted)
        entry = CLR_VERTEXHIGHLIGHT;
      else if (vx.selected || (vx.editflags & VEF_DRAWN))
        entry = CLR_VERTEXSELECTED;
      Square(vx.x, vx.y, h, Entry(entry, PRIMROLE::VERTEX, i));
    }
  }

  void Render_CircleF(double x, double y, double r, const PRIMSTYLE& style) {
    // The outline starts at the east point, and the last step, a full turn, comes back to it and
    // closes the circle.
    double px = x + r, py = y;
    for (int32_t k = 1; k <= kCirclePoints; ++k) {
      const double a = 2 * 3.14159265358979323846 * k / kCirclePoints;
      const double qx = x + r * std::cos(a), qy = y + r * std::sin(a);
      Line(px, py, qx, qy, style);
      px = qx;
      py = qy;
    }
  }

  void RenderGyrePath() {
    // The indices come from a scan of the same map, so they need no range check here.
    for (const auto& [a, b] : GyrePathPairs(map_, p_.gyreAxisLineType)) {
      const THING& ta = map_.things[a];
      const THING& tb = map_.things[b];
      Line(ta.x, ta.y, tb.x, tb.y, Entry(CLR_GYRE, PRIMROLE::GYRE_PATH, a));
    }
    for (int32_t i = 0; i < map_.iThings; ++i) {
      const THING& t = map_.things[i];
      // The low 14 bits of the angle field serve as the radius: 0x4100 gives 256. A radius of 0
      // draws nothing.
      const int32_t r = static_cast<uint16_t>(t.angle) & 0x3FFF;
      if (!t.circle || r == 0 || !Visible(t.x - r, t.y - r, t.x + r, t.y + r)) continue;
      Render_CircleF(t.x, t.y, r, Entry(CLR_GYRE, PRIMROLE::GYRE_CIRCLE, i));
    }
  }

  void RenderOverlay(bool verticesDrawn) {
    const double cx = p_.cursorX, cy = p_.cursorY;
    // Without an anchor both points coincide, so the line or rectangle shrinks to a point and its
    // tick and labels drop out by the zero-length checks.
    const double ax = p_.hasAnchor ? p_.anchorX : cx, ay = p_.hasAnchor ? p_.anchorY : cy;
    switch (p_.operation) {
      case OP_DRAW: {
        const PRIMSTYLE line = Entry(CLR_LINEHIGHLIGHT, PRIMROLE::DRAW_LINE);
        if (p_.insertMode == INS_LINES) {
          Render_LinedefLineF(ax, ay, cx, cy, v_.indicatorLength, line);
          Render_LineLengthF(ax, ay, cx, cy, line);
        } else if (p_.insertMode == INS_RECTANGLE) {
          // The first corner is repeated at the end, so that joining k to k + 1 closes the
          // rectangle.
          const double corners[5][2] = {{ax, ay}, {cx, ay}, {cx, cy}, {ax, cy}, {ax, ay}};
          for (int k = 0; k < 4; ++k)
            Line(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1], line);
          // Labels follow in a second loop, after all four sides, so no side is drawn across a
          // label.
          for (int k = 0; k < 4; ++k)
            Render_LineLengthF(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1], line);
        }
        // When the vertex pass has run, these vertices are already in the list and would appear
        // twice.
        if (!verticesDrawn)
          for (int32_t i = 0; i < map_.iVertices; ++i)
            if (map_.vertices[i].editflags & VEF_DRAWN)
              Square(map_.vertices[i].x, map_.vertices[i].y, v_.vertexHalfSize,
                     Entry(CLR_VERTEXSELECTED, PRIMROLE::DRAWN_VERTEX, i));
        RenderInsertCursor(ax, ay, cx, cy);
        break;
      }
      case OP_INSERT:
        RenderInsertCursor(ax, ay, cx, cy);
        break;
      case OP_SELECTRECT: {
        const PRIMSTYLE band = Entry(CLR_LASSO, PRIMROLE::RUBBER_BAND);
        Line(ax, ay, cx, ay, band);
        Line(cx, ay, cx, cy, band);
        Line(cx, cy, ax, cy, band);
        Line(ax, cy, ax, ay, band);
        break;
      }
      case OP_ROTATETOMOUSE:
        if (p_.selection)
          for (int32_t i : p_.selection->things.items) {
            // The selection is a separate list of indices, so each is checked against the map's
            // current thing count.
            if (i < 0 || i >= map_.iThings) continue;
            const THING& t = map_.things[i];
            const PRIMSTYLE style = Entry(CLR_THINGSELECTED, PRIMROLE::ROTATE_LINE, i);
            Line(t.x, t.y, cx, cy, style);
            Render_LineLengthF(t.x, t.y, cx, cy, style);
          }
        break;
      default:
        break;
    }
  }

  void RenderInsertCursor(double ax, double ay, double cx, double cy) {
    if (p_.insertMode == INS_THING) {
      Disc(cx, cy, v_.thingRadius, Raw(kInsertThingColour, PRIMROLE::CURSOR, -1));
      return;
    }
    const PRIMSTYLE style = Entry(CLR_VERTEXHIGHLIGHT, PRIMROLE::CURSOR);
    Square(cx, cy, v_.vertexHalfSize, style);
    // The cursor marks one corner and these two its neighbours; the fourth is the anchor itself,
    // which gets no square here.
    if (p_.insertMode == INS_RECTANGLE) {
      Square(ax, cy, v_.vertexHalfSize, style);
      Square(cx, ay, v_.vertexHalfSize, style);
    }
  }

  void RenderContextCross() {
    // Half the cross's width: 6 pixels at any zoom.
    const double d = 6.0 / v_.zoom;
    const PRIMSTYLE style = Entry(CLR_LINE, PRIMROLE::CONTEXT_CROSS);
    Line(p_.crossX - d, p_.crossY - d, p_.crossX + d, p_.crossY + d, style);
    Line(p_.crossX - d, p_.crossY + d, p_.crossX + d, p_.crossY - d, style);
  }

  static inline const PALETTE defaultPalette_ = DefaultPalette();
  // The Builder owns none of what these refer to; they need to stay valid only for the one
  // BuildPlanView call.
  const MAP& map_;
  const REDRAWPARAMS& p_;
  const MAPVIEW& v_;
  const PALETTE& palette_;
  PRIMITIVELIST& list_;
  bool smooth_ = false;
  // The culling box in map units, with top above bottom; set once in the constructor and read by
  // Visible.
  double cullLeft_ = 0, cullRight_ = 0, cullTop_ = 0, cullBottom_ = 0;
};

}  // namespace

void BuildPlanView(const MAP& map, const REDRAWPARAMS& params, PRIMITIVELIST& list) {
  Builder(map, params, list).Build();
}

uint32_t FrameLineColourFlags(uint32_t lineColourFlags, int32_t highlightKind) {
  // Only the low three bits of the caller's flags are carried over; the tag bits are decided anew
  // for the frame.
  if (lineColourFlags & LCF_TAGBOTH) return (lineColourFlags & 7) | LCF_TAGSECTORS | LCF_TAGLINES;
  return (lineColourFlags & 7) | (highlightKind == 4 ? LCF_TAGLINES : LCF_TAGSECTORS);
}

bool TagHighlightsLine(const MAP& map, int32_t linedef, uint16_t tag, uint32_t flags) {
  if (linedef < 0 || linedef >= map.iLinedefs) return false;
  const LINEDEF& ld = map.linedefs[linedef];
  // Both tags are compared as unsigned 16-bit values, so a stored -1 matches 65535. A tag of 0 is
  // not special here; the caller has to rule it out.
  if ((flags & LCF_TAGLINES) && static_cast<uint16_t>(ld.tag) == tag) return true;
  if (flags & LCF_TAGSECTORS)
    for (uint16_t side : {ld.s1, ld.s2}) {
      const int32_t sector = SideSector(map, side);
      if (sector >= 0 && static_cast<uint16_t>(map.sectors[sector].tag) == tag) return true;
    }
  return false;
}

int32_t DetermineLinedefColour(const MAP& map, int32_t linedef, uint16_t tag, uint32_t flags) {
  if (linedef < 0 || linedef >= map.iLinedefs) return CLR_LINE;
  const LINEDEF& ld = map.linedefs[linedef];
  // Tag 0 means no highlighting; without this test, linedefs and sectors with tag 0 would light
  // up.
  if (tag != 0 && TagHighlightsLine(map, linedef, tag, flags)) return CLR_SECTORTAG;
  // True unless the two-sided flag is set and the impassable flag is clear, so a linedef with both
  // flags is coloured as a solid one.
  if ((ld.flags & (LDF_IMPASSABLE | LDF_TWOSIDED)) != LDF_TWOSIDED)
    return ld.effect ? CLR_LINESPECIAL : CLR_LINE;
  if (ld.effect) return CLR_LINESPECIALDOUBLE;
  if (ld.flags & 0x40) return CLR_LINEBLOCKSOUND;
  const int32_t front = SideSector(map, ld.s1), back = SideSector(map, ld.s2);
  // Has to come before the sectors are looked up, since -1 is no valid index.
  if (front < 0 || back < 0) return CLR_LINEDOUBLE;
  const SECTOR& f = map.sectors[front];
  const SECTOR& b = map.sectors[back];
  // Tested before the equal-height rule: two closed sectors with floor and ceiling at 0 satisfy
  // both, and with both flags set the line gets CLR_LINE.
  if ((flags & LCF_CLOSEDASSOLID) && (f.hfloor == f.hceiling || b.hfloor == b.hceiling)) return CLR_LINE;
  if ((flags & LCF_ZEROHEIGHTCOLOUR) && f.hfloor == b.hfloor && f.hceiling == b.hceiling)
    return CLR_ZEROHEIGHTLINE;
  return CLR_LINEDOUBLE;
}

std::vector<std::pair<int32_t, int32_t>> GyrePathPairs(const MAP& map, int32_t axisLineType) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (axisLineType < 0) return pairs;
  std::vector<std::pair<uint16_t, int32_t>> keyed;  // flags word, thing index
  for (int32_t i = 0; i < map.iThings; ++i)
    if (map.things[i].type == axisLineType) keyed.emplace_back(map.things[i].flags, i);
  // A stable sort keeps things with equal flags words in map order, so the same map gives the same
  // pairs.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Signed on purpose: for an empty list count - 1 is -1 and the loop does not start, where an
  // unsigned value would wrap around.
  const int64_t count = static_cast<int64_t>(keyed.size());
  int64_t i = 0;
  while (i < count - 1) {
    // j moves past entries with the same flags word to the next higher one, stopping at the last
    // entry. Flags 1, 1, 2, 3, 4 join the first 1 with 2 and then 3 with 4; the second 1 is passed
    // over.
    int64_t j = i + 1;
    while (keyed[j].first <= keyed[i].first && j < count - 1) ++j;
    // The sum is computed as int, so 65535 + 1 is 65536 and does not wrap round to match 0.
    if (keyed[j].first == keyed[i].first + 1) {
      pairs.emplace_back(keyed[i].second, keyed[j].second);
      // Both ends are used up, so a thing belongs to at most one pair: flags 1, 2, 3 give only 1
      // with 2.
      i = j + 1;
    } else {
      // After a gap the search restarts at the higher entry: with 1, 5, 6 the 1 stays alone and 5
      // joins 6.
      i = j;
    }
  }
  return pairs;
}

}  // namespace tessaly
