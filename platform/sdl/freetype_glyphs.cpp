#include "freetype_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

// Heights past this are no message text; refusing them keeps a bad request from a huge allocation.
constexpr int kMaxFontHeight = 1024;
constexpr const char* kDefaultFamily = "IPAGothic";

struct FaceFile {
  std::string path;
  int index = 0;
  std::string family;
};

std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// fontconfig has no alias for the Windows face names and a plain match for one returns a Latin face,
// so the match asks for Japanese: the named face and IPAGothic bind strongly, and when neither is
// installed the language decides, with monospace and then sans faces preferred among the Japanese ones.
// Without `japanese` it is fontconfig's best match of any face for the families asked for.
std::optional<FaceFile> MatchFace(const std::string& face, int weight, bool japanese) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  for (const char* family : {kDefaultFamily, "monospace", "sans-serif"})
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (japanese) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;

  std::optional<FaceFile> found;
  FcLangSet* langs = nullptr;
  bool hasJapanese = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                     FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  std::string path = PatternString(match, FC_FILE);
  if ((hasJapanese || !japanese) && !path.empty()) found = FaceFile{path, index, PatternString(match, FC_FAMILY)};
  FcPatternDestroy(match);
  return found;
}

// A named face without Japanese could show none of the game's text: the Japanese default then. With
// no Japanese face at all (or `japanese` false), fontconfig's best match of any face.
std::optional<FaceFile> MatchRequestedFace(const FontRequest& request, bool japanese) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (!FcInit()) return std::nullopt;
  // fontconfig keeps part of its set-up unreachable until FcFini; faces opened from its answers do
  // not need it, so it is released at exit.
  static struct FontconfigSession {
    ~FontconfigSession() { FcFini(); }
  } session;
  std::string face = SjisToUtf8(request.faceSjis);
  if (!japanese) return MatchFace("", request.weight, false);
  std::optional<FaceFile> found = MatchFace(face, request.weight, true);
  if (!found && !face.empty()) found = MatchFace("", request.weight, true);
  return found;
}

class FreeTypeFont final : public GlyphFont {
 public:
  ~FreeTypeFont() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  bool Open(const FaceFile& file, int height) {
    family_ = file.family;
    if (FT_Init_FreeType(&library_) != 0) return false;
    // The classic TrueType interpreter runs a face's hints in both directions, as GDI does for the
    // game's face: stems of kanji and digits land on whole pixels. FreeType's default one hints only
    // vertically and leaves thin vertical strokes grey at 20 and 24 pixels.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(library_, "truetype", "interpreter-version", &interpreter);
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0) return false;
    face_ = face;
    if (!FT_IS_SCALABLE(face_) || FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) return false;

    // The cell is the face's ascender + descender (hhea). The Windows metrics of IPAGothic add a
    // deep descent that would shrink its glyphs by a tenth against the face the game was made for,
    // whose cell is its em.
    const double em = face_->units_per_EM;
    double cellUnits = double(face_->ascender) - double(face_->descender);
    if (em <= 0) return false;
    if (cellUnits <= 0) cellUnits = em;
    int ppem = height > 0 ? int(std::lround(height * em / cellUnits)) : -height;
    if (ppem < 1) ppem = 1;
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(ppem)) != 0) return false;
    height_ = height > 0 ? height : int(std::lround(cellUnits * ppem / em));
    ascent_ = int(std::lround(face_->ascender * ppem / em));
    if (ascent_ > height_) ascent_ = height_;
    if (ascent_ < 0) ascent_ = 0;
    return true;
  }

  int Ascent() const override { return ascent_; }
  int Height() const override { return height_; }
  std::string FamilyName() const override { return family_; }

  bool RenderGlyph(uint16_t sjisCode, GlyphBitmap& out) override {
    out = GlyphBitmap{};
    char32_t unicode = SjisCodeToUnicode(sjisCode);
    if (unicode == 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(unicode));
    if (index == 0) return false;
    // The face's own hints (a face without them is auto-hinted); embedded bitmaps would give two levels.
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

    out.metrics.cellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    out.metrics.cellIncY = static_cast<int16_t>((slot->advance.y + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return true;  // no ink: a space
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return false;

    out.metrics.blackBoxX = bitmap.width;
    out.metrics.blackBoxY = bitmap.rows;
    out.metrics.originX = slot->bitmap_left;
    out.metrics.originY = slot->bitmap_top;
    out.pitch = GlyphPitch(bitmap.width);
    out.levels.assign(size_t(out.pitch) * bitmap.rows, 0);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      // A negative FreeType pitch means rows bottom-up.
      const unsigned char* src = bitmap.pitch >= 0
                                     ? bitmap.buffer + ptrdiff_t(y) * bitmap.pitch
                                     : bitmap.buffer + ptrdiff_t(bitmap.rows - 1 - y) * -bitmap.pitch;
      uint8_t* dst = out.levels.data() + size_t(y) * size_t(out.pitch);
      for (unsigned x = 0; x < bitmap.width; ++x) dst[x] = CoverageToLevel(src[x]);
    }
    return true;
  }

 private:
  std::mutex mutex_;  // an FT_Face is not to be used from two threads at once
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string family_;
  int height_ = 0;
  int ascent_ = 0;
};

}  // namespace

std::unique_ptr<GlyphFont> CreateFreeTypeFont(const FontRequest& request) {
  if (request.height == 0 || request.height > kMaxFontHeight || request.height < -kMaxFontHeight) return nullptr;
  auto open = [&](const FaceFile& file) -> std::unique_ptr<GlyphFont> {
    auto font = std::make_unique<FreeTypeFont>();
    if (font->Open(file, request.height)) return font;
    std::fprintf(stderr, "glyphs: cannot open %s\n", file.path.c_str());
    return nullptr;
  };
  std::optional<FaceFile> file = MatchRequestedFace(request, true);
  if (file) {
    if (std::unique_ptr<GlyphFont> font = open(*file)) return font;
  } else {
    std::fputs("glyphs: no Japanese font found (install fonts-ipafont-gothic)\n", stderr);
  }
  // Text in a face without Japanese still shows its Latin letters and digits; no face shows nothing.
  std::optional<FaceFile> any = MatchRequestedFace(request, false);
  if (!any || (file && any->path == file->path && any->index == file->index)) return nullptr;
  std::unique_ptr<GlyphFont> font = open(*any);
  if (font) std::fprintf(stderr, "glyphs: using %s instead\n", any->family.c_str());
  return font;
}

}  // namespace platform
