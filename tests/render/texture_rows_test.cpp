// The model's texture coordinates read the core's pictures the way they are stored (rows
// top-down): a picture whose top-left pixel is marked comes out upright on floors (its
// top facing north) and on walls (its top at the top, its left at the wall's start).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "render/model3d.h"
#include "render/texture.h"
#include "support/map_builder.h"

namespace tessaly {
namespace {

constexpr uint32_t kMarked = 0xFFFF0000, kPlain = 0xFF0000FF;

// A 4 x 4 picture, rows top-down as the core stores them, marked at row 0, column 0.
void MarkPicture(TEXTURE& t) {
  t.width = t.height = 4;
  t.pixels.assign(16, kPlain);
  t.pixels[0] = kMarked;
}

double Fraction(double a) { return a - std::floor(a); }

// The texture coordinates at P, a point on the surface, interpolated over its fan.
std::optional<std::pair<double, double>> CoordinatesAt(const SURFACE3D& s, double px, double py, double pz) {
  for (int k = 1; k + 1 < 4; ++k) {
    const SURFACEVERTEX &a = s.vertices[0], &b = s.vertices[size_t(k)], &c = s.vertices[size_t(k + 1)];
    const double e0[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e1[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double e2[3] = {px - a.x, py - a.y, pz - a.z};
    auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const double d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1), d20 = dot(e2, e0),
                 d21 = dot(e2, e1);
    const double den = d00 * d11 - d01 * d01;
    if (den == 0) continue;
    const double wb = (d11 * d20 - d01 * d21) / den, wc = (d00 * d21 - d01 * d20) / den, wa = 1 - wb - wc;
    if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9) continue;
    return std::pair{wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v};
  }
  return std::nullopt;
}

uint32_t Sample(const TEXTURE& t, std::pair<double, double> uv) {
  const int column = int(Fraction(uv.first) * t.width), row = int(Fraction(uv.second) * t.height);
  return t.pixels[size_t(row) * t.width + size_t(column)];
}

class TextureRows : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkPicture(picture_);
    room_ = test::AddPolygon(*map_, test::Square(0, 0, 64));
    MODELSETTINGS settings;
    settings.textureSize = [](std::string_view, int) -> std::optional<TEXTURESIZE> {
      return TEXTURESIZE{4, 4};
    };
    std::memcpy(map_->sidedefs[map_->linedefs[0].s1].middle, "STARTAN", 7);
    model_ = GenerateMapSurfaces(*map_, settings);
  }

  // The flat surface holding the map point.
  uint32_t FloorAt(double x, double y) {
    for (const FLAT3D& f : model_.flats)
      if (auto uv = CoordinatesAt(f.floor, x, y, 0)) return Sample(picture_, *uv);
    ADD_FAILURE() << "no floor at " << x << ", " << y;
    return 0;
  }
  uint32_t CeilingAt(double x, double y) {
    for (const FLAT3D& f : model_.flats)
      if (auto uv = CoordinatesAt(f.ceiling, x, y, 128)) return Sample(picture_, *uv);
    ADD_FAILURE() << "no ceiling at " << x << ", " << y;
    return 0;
  }

  MapPtr map_ = test::NewMap();
  test::Polygon room_;
  MAPSURFACES model_;
  TEXTURE picture_;
};

TEST_F(TextureRows, FlatsFaceNorthWithTheirTopRow) {
  // Every 4 x 4 tile shows the mark at its north-west corner, nowhere else.
  for (double x : {0.5, 20.5, 60.5})
    for (double y : {3.5, 35.5, 63.5}) {
      EXPECT_EQ(FloorAt(x, y), kMarked) << x << ", " << y;
      EXPECT_EQ(CeilingAt(x, y), kMarked) << x << ", " << y;
      EXPECT_EQ(FloorAt(x + 1, y), kPlain);
      EXPECT_EQ(FloorAt(x, y - 1), kPlain);
      EXPECT_EQ(FloorAt(x + 3, y - 3), kPlain);
    }
}

TEST_F(TextureRows, WallsShowTheirTopRowAtTheTopAndFirstColumnAtTheStart) {
  // Linedef 0 runs from (0, 0) to (0, 64), the room on its front (east); seen from there
  // its start is on the left.
  const SURFACE3D& wall = model_.walls[0].surfaces[WALL_MIDDLE];
  ASSERT_TRUE(wall.flags & SURFACE_DRAW);
  auto at = [&](double along, double z) {
    auto uv = CoordinatesAt(wall, 0, along, z);
    EXPECT_TRUE(uv.has_value());
    return uv ? Sample(picture_, *uv) : 0;
  };
  EXPECT_EQ(at(0.5, 127.5), kMarked);
  EXPECT_EQ(at(4.5, 123.5), kMarked);
  EXPECT_EQ(at(1.5, 127.5), kPlain);
  EXPECT_EQ(at(0.5, 126.5), kPlain);
  EXPECT_EQ(at(0.5, 0.5), kPlain);
}

}  // namespace
}  // namespace tessaly
