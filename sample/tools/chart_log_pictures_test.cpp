#include "sample/tools/chart_log_pictures.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sample::Rgba;

struct Rect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

bool Same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Where the log draws each page over its picture, slot k = 0 at the bottom to 3 at the top, 146 rows
// apart: the name plate at (1, 442), up to 256 x 34; five text lines of 32 rows whose first ends on row
// 507, cells from x 10, 24 apart, the last one twice as wide; the voice icon at (710, 452), 24 x 22.
std::vector<Rect> PagePlaces() {
  std::vector<Rect> places;
  for (int k = 0; k < 4; ++k) {
    const int up = 146 * k;
    places.push_back({1, 442 - up, 256, 34});
    places.push_back({10, 507 - up - 31, 25 * 24 + 48, 5 * 32});
    places.push_back({710, 452 - up, 24, 22});
  }
  return places;
}

// The picture may mark the pages' places only with its veil (see-through above the message window,
// solid over it) and the bands between the pages: a heading there shows through the name plate of the
// top page and under its text.
TEST(LogPicture, LeavesThePagesPlacesToThePages) {
  const sample::Canvas c = sample::DrawLogPicture();
  const Rgba veil = c.Get(400, 300), cover = c.Get(400, 560), band = c.Get(400, 440);
  ASSERT_FALSE(Same(veil, band));
  ASSERT_FALSE(Same(cover, band));
  int strays = 0;
  for (const Rect& place : PagePlaces())
    for (int y = std::max(place.y, 0); y < std::min(place.y + place.h, c.height()); ++y)
      for (int x = place.x; x < place.x + place.w; ++x) {
        const Rgba p = c.Get(x, y);
        if (!Same(p, y < sample::kLogWindowTop ? veil : cover) && !Same(p, band) && ++strays <= 5)
          ADD_FAILURE() << "a pixel at " << x << ", " << y;
      }
  EXPECT_EQ(strays, 0);
}

// The live page's message window lies under the newest page: over it the picture is opaque, so that
// neither that page's text nor the window's buttons show through the log.
TEST(LogPicture, HidesTheLiveWindowWhole) {
  const sample::Canvas c = sample::DrawLogPicture();
  int strays = 0;
  for (int y = sample::kLogWindowTop; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.Get(x, y).a != 255 && ++strays <= 5) ADD_FAILURE() << "see-through at " << x << ", " << y;
  EXPECT_EQ(strays, 0);
}

}  // namespace
