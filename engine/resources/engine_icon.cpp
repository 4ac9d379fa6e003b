#include "engine/resources/engine_icon.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgba {
  double r, g, b, a;
};

// Coverage of a pixel by a shape given as a signed distance (negative inside), over one pixel's width.
double Cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// Signed distance to a rounded rectangle centred at (cx, cy) with half sizes hw, hh and radius r.
double RoundedBox(double x, double y, double cx, double cy, double hw, double hh, double r) {
  const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

// The bubble's tail: a triangle below its lower left, as a distance to its three edges.
double Tail(double x, double y, double s) {
  const double ax = 0.30 * s, ay = 0.62 * s, bx = 0.50 * s, by = 0.62 * s, cx = 0.24 * s, cy = 0.84 * s;
  auto edge = [&](double x0, double y0, double x1, double y1) {
    const double nx = y1 - y0, ny = x0 - x1, len = std::hypot(nx, ny);
    return ((x - x0) * nx + (y - y0) * ny) / len;
  };
  return std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
}

Rgba Over(Rgba under, Rgba over, double coverage) {
  const double a = over.a * coverage;
  const double outA = a + under.a * (1 - a);
  if (outA <= 0) return {0, 0, 0, 0};
  auto mix = [&](double o, double u) { return (o * a + u * under.a * (1 - a)) / outA; };
  return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), outA};
}

}  // namespace

EngineIcon DrawEngineIcon(int size) {
  EngineIcon icon;
  if (size <= 0) return icon;
  icon.width = icon.height = size;
  icon.rgba.resize(size_t(size) * size_t(size) * 4);
  const double s = size;
  const Rgba night{0.13, 0.18, 0.42, 1.0}, dusk{0.36, 0.30, 0.62, 1.0}, paper{0.98, 0.96, 0.90, 1.0},
      ink{0.20, 0.24, 0.48, 1.0};
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      const double x = px + 0.5, y = py + 0.5;
      // The tile, night blue fading to dusk towards the bottom.
      const double t = y / s;
      const Rgba tile{night.r + (dusk.r - night.r) * t, night.g + (dusk.g - night.g) * t,
                      night.b + (dusk.b - night.b) * t, 1.0};
      Rgba c = Over({0, 0, 0, 0}, tile, Cover(RoundedBox(x, y, s / 2, s / 2, s / 2 - 0.5, s / 2 - 0.5, 0.2 * s)));
      // The speech bubble and its tail.
      const double bubble = std::min(RoundedBox(x, y, 0.5 * s, 0.42 * s, 0.36 * s, 0.24 * s, 0.16 * s), Tail(x, y, s));
      c = Over(c, paper, Cover(bubble));
      // Three dots of text waiting to be read.
      for (double dx : {0.32, 0.50, 0.68}) c = Over(c, ink, Cover(Circle(x, y, dx * s, 0.42 * s, 0.055 * s)));
      uint8_t* p = &icon.rgba[(size_t(py) * size_t(size) + size_t(px)) * 4];
      p[0] = uint8_t(std::lround(c.r * 255));
      p[1] = uint8_t(std::lround(c.g * 255));
      p[2] = uint8_t(std::lround(c.b * 255));
      p[3] = uint8_t(std::lround(c.a * 255));
    }
  return icon;
}
