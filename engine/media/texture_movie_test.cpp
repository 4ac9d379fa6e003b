#include "engine/media/texture_movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "engine/core/system_ini.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/media/window_movie.h"
#include "platform/headless_movie.h"

namespace {

using sound_fixtures::SoundTest;

uint32_t PixelAt(const Texture& t, int x, int y) {
  uint32_t p;
  std::memcpy(&p, t.pixels.data() + (size_t(y) * size_t(t.width) + size_t(x)) * 4, 4);
  return p;
}

void MakeTexture(Texture& t, int w, int h, uint8_t fill) {
  t.width = w;
  t.height = h;
  t.pixels.assign(size_t(w) * size_t(h) * 4, fill);
}

class TextureMovieTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(InitAudio(gMainWindow));
    WriteBytes("snd/small.mpg", {1, 2, 3});  // the fake movie reads nothing of it
    CreateMovieTexture(512, 256);
  }
  void TearDown() override {
    ResetTextureMovieState();
    ResetWindowMovieState();
    SoundTest::TearDown();
  }
};

// The frame lands in the top-left corner, as much as fits, row by row at the frame's own pitch.
TEST(CopyMovieFrame, CopiesWhatFitsAtBothPitches) {
  struct Case {
    const char* name;
    int frameW, frameH, framePitch;
    int wantW, wantH;  // the part of the 512 x 256 texture that takes the frame
    bool ok;
  };
  const Case kCases[] = {
      {"a small movie fills its corner only", 320, 240, 320 * 4, 320, 240, true},
      {"a padded source row is read at its pitch", 321, 10, 321 * 4 + 4, 321, 10, true},
      {"a larger frame is clipped to the texture", 640, 480, 640 * 4, 512, 256, true},
      {"a frame whose pitch is short of its width is refused", 100, 10, 99 * 4, 0, 0, false},
      {"an empty frame is refused", 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Texture texture;
    MakeTexture(texture, 512, 256, 0x11);
    // Each source row holds its row number in blue and 0xEE in its padding, which must not show.
    std::vector<uint8_t> frame(size_t(std::max(c.framePitch, 0)) * size_t(c.frameH), 0xEE);
    for (int y = 0; y < c.frameH; ++y)
      for (int x = 0; x < c.frameW && x * 4 + 3 < c.framePitch; ++x) {
        uint8_t* p = &frame[size_t(y) * size_t(c.framePitch) + size_t(x) * 4];
        p[0] = uint8_t(y);
        p[1] = uint8_t(x);
        p[2] = 0x40;
        p[3] = 0xFF;
      }
    const platform::Picture picture{frame.empty() ? nullptr : frame.data(), c.frameW, c.frameH, c.framePitch};
    EXPECT_EQ(CopyMovieFrame(texture, picture), c.ok);
    for (int y : {0, c.wantH - 1, c.wantH, 255})
      for (int x : {0, c.wantW - 1, c.wantW, 511}) {
        if (x < 0 || y < 0 || x > 511 || y > 255) continue;
        const bool inside = x < c.wantW && y < c.wantH;
        const uint32_t want = inside ? 0xFF400000u | uint32_t(uint8_t(x)) << 8 | uint8_t(y) : 0x11111111u;
        EXPECT_EQ(PixelAt(texture, x, y), want) << x << "," << y;
      }
  }
  Texture none;
  const std::vector<uint8_t> pixel(4, 0xFF);
  EXPECT_FALSE(CopyMovieFrame(none, platform::Picture{pixel.data(), 1, 1, 4}));
}

TEST(MovieVolume, FollowsTheMusicLevel) {
  const std::pair<int32_t, int32_t> kCases[] = {{0, -3000}, {10, -1500}, {20, 0}, {-1, -3150}};
  for (auto [level, want] : kCases) EXPECT_EQ(MovieVolumeOf(level), want) << level;
}

// The fake movie's frame fills the small movie's corner; its end comes once, after its length; a stop
// clears the corner and nothing ends until a new movie has run to its end.
TEST_F(TextureMovieTest, PlaysEndsOnceAndStopsClean) {
  platform::SetHeadlessMovie({1000, 320, 240, 0xFF336699, true});
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\SMALL.mpg", 512, 256));
  EXPECT_EQ(gMovieTexture.width, 512);
  EXPECT_FALSE(IsTextureMovieFinished());  // not run yet
  RunTextureMovie();
  EXPECT_EQ(PixelAt(gMovieTexture, 0, 0), 0xFF336699u);
  EXPECT_EQ(PixelAt(gMovieTexture, 319, 239), 0xFF336699u);
  EXPECT_EQ(PixelAt(gMovieTexture, 320, 0), 0u);
  EXPECT_EQ(PixelAt(gMovieTexture, 0, 240), 0u);
  SetTextureMovieVolume(-1);
  const std::vector<platform::SoundBufferPtr> buffers = platform::HeadlessAudioBuffers();
  ASSERT_FALSE(buffers.empty());
  EXPECT_EQ(buffers.back()->Volume(), -3150);  // music off: still heard, lower
  EXPECT_TRUE(buffers.back()->IsPlaying());
  h_->Advance(999);
  EXPECT_FALSE(IsTextureMovieFinished());
  h_->Advance(1);
  EXPECT_TRUE(IsTextureMovieFinished());
  EXPECT_FALSE(IsTextureMovieFinished());
  EXPECT_TRUE(StopTextureMovie());
  EXPECT_EQ(PixelAt(gMovieTexture, 0, 0), 0u);
  EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
  h_->Advance(5000);
  EXPECT_FALSE(IsTextureMovieFinished());
}

// A second load stops the first movie: one movie, one thread writing the texture.
TEST_F(TextureMovieTest, ALoadStopsTheMovieThatPlays) {
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\small.mpg", 512, 256));
  RunTextureMovie();
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\small.mpg", 512, 256));
  EXPECT_EQ(platform::HeadlessMoviesAlive(), 1);
  EXPECT_EQ(PixelAt(gMovieTexture, 0, 0), 0u);  // cleared by the stop, not yet run
}

// The texture follows the size asked for, and the stop's clear never leaves it: an 800 x 600 clear
// of a 512 x 256 texture clears the texture.
TEST_F(TextureMovieTest, TheTextureAndItsClearFollowTheSizeAskedFor) {
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\small.mpg", 800, 600));
  EXPECT_EQ(gMovieTexture.width, 800);
  EXPECT_EQ(gMovieTexture.height, 600);
  StopTextureMovie();
  CreateMovieTexture(512, 256);
  std::fill(gMovieTexture.pixels.begin(), gMovieTexture.pixels.end(), 0x7F);
  gMovieClearSize = {800, 600};
  EXPECT_TRUE(StopTextureMovie());
  for (uint8_t b : gMovieTexture.pixels) ASSERT_EQ(b, 0);
  ReleaseDirect3D();
  EXPECT_FALSE(StopTextureMovie());  // no texture
}

// A picture larger than what the presenter shows of the texture is fitted whole into that part: the
// small movie's 320 x 240 corner of its 512 x 256 texture, the full-screen movie's whole texture.
TEST_F(TextureMovieTest, ALargePictureFillsThePartThatIsShown) {
  struct Case {
    const char* name;
    int movieW, movieH, textureW, textureH;
    int wantW, wantH;
  };
  const Case kCases[] = {
      {"a 640 x 480 small movie", 640, 480, 512, 256, 320, 240},
      {"a 320 x 240 small movie", 320, 240, 512, 256, 320, 240},
      {"a wide small movie keeps its aspect", 640, 240, 512, 256, 320, 120},
      {"a 1600 x 1200 full-screen movie", 1600, 1200, 800, 600, 800, 600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::SetHeadlessMovie({1000, c.movieW, c.movieH, 0xFF336699, true});
    ASSERT_TRUE(BuildTextureMovieGraph("snd\\small.mpg", c.textureW, c.textureH));
    RunTextureMovie();
    EXPECT_EQ(PixelAt(gMovieTexture, 0, 0), 0xFF336699u);
    EXPECT_EQ(PixelAt(gMovieTexture, c.wantW - 1, c.wantH - 1), 0xFF336699u);
    if (c.wantW < c.textureW) {
      EXPECT_EQ(PixelAt(gMovieTexture, c.wantW, 0), 0u);
    }
    if (c.wantH < c.textureH) {
      EXPECT_EQ(PixelAt(gMovieTexture, 0, c.wantH), 0u);
    }
    StopTextureMovie();
  }
}

// A movie that cannot be played is reported and counts as ended once it is run, so a script waiting
// for it goes on; its other calls do nothing.
TEST_F(TextureMovieTest, AMovieThatCannotPlayEndsWhenRun) {
  struct Case {
    const char* name;
    const char* path;
    bool decodable;
  };
  const Case kCases[] = {
      {"a missing file", "snd\\none.mpg", true},
      {"a file with nothing to decode", "snd\\small.mpg", false},
      {"a name that climbs out of the game folder", "snd\\..\\..\\small.mpg", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::SetHeadlessMovie({1000, 320, 240, 0xFF336699, c.decodable});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BuildTextureMovieGraph(c.path, 512, 256));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("movie: "), std::string::npos);
    EXPECT_FALSE(IsTextureMovieFinished());
    EXPECT_TRUE(SetTextureMovieVolume(10));
    EXPECT_TRUE(RunTextureMovie());
    EXPECT_TRUE(IsTextureMovieFinished());
    EXPECT_FALSE(IsTextureMovieFinished());
    EXPECT_TRUE(StopTextureMovie());
  }
}

// The window movie: placed by the layout, ended through the poll (stopped, flags 0), unchanged flags
// without one; a load failure returns false and ends at its run.
TEST_F(TextureMovieTest, WindowMoviesArePlacedAndPolled) {
  platform::SetHeadlessMovie({500, 320, 240, 0xFF102030, true});
  EXPECT_EQ(PollWindowMovieEnd(9), 9);  // no window movie
  EXPECT_FALSE(LoadWindowMovie("snd\\small.mpg"));  // no graph made
  struct Place {
    const char* name;
    int layoutWidth;
    bool fullScreen;
    WindowMovieView want;
  };
  const Place kPlaces[] = {
      {"the 800 layout", 800, false, {27, 48, 320, 240, 320, 240, true}},
      {"the 640 layout", 640, false, {5, 5, 320, 240, 320, 240, true}},
      {"full screen", 800, true, {0, 0, 800, 600, 320, 240, true}},
  };
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.name);
    gScreenWidth = p.layoutWidth;
    ASSERT_TRUE(CreateWindowMovieGraph());
    ASSERT_TRUE(p.fullScreen ? LoadWindowMovieFullScreen("snd\\small.mpg") : LoadWindowMovie("snd\\small.mpg"));
    RunWindowMovie();
    const WindowMovieView v = gWindowMovieView;
    EXPECT_EQ(std::tie(v.x, v.y, v.width, v.height, v.frameWidth, v.frameHeight, v.shown),
              std::tie(p.want.x, p.want.y, p.want.width, p.want.height, p.want.frameWidth, p.want.frameHeight,
                       p.want.shown));
    h_->Advance(499);
    EXPECT_EQ(PollWindowMovieEnd(1), 1);
    h_->Advance(1);
    EXPECT_EQ(PollWindowMovieEnd(1), 0);
    EXPECT_FALSE(gWindowMovieView.shown);
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
  }
  gScreenWidth = 800;
  ASSERT_TRUE(CreateWindowMovieGraph());
  ASSERT_TRUE(LoadWindowMovieAt("snd\\small.mpg", 10, 20, 160, 120));
  EXPECT_EQ(std::tie(gWindowMovieView.x, gWindowMovieView.y, gWindowMovieView.width, gWindowMovieView.height),
            std::make_tuple(10, 20, 160, 120));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadWindowMovie("snd\\none.mpg"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(PollWindowMovieEnd(1), 1);  // not run yet
  RunWindowMovie();
  EXPECT_EQ(PollWindowMovieEnd(1), 0);
  EXPECT_EQ(PollWindowMovieEnd(1), 1);  // stopped: nothing left to end
}

}  // namespace
