/*
 * Turns part names and colours into a block of rows at the right side of a picture and blends it
 * into the pixels. Layout must run first: it finds a font through fontconfig, measures the names
 * with FreeType, and stores the rows, the box, the font size and the text width that Draw then
 * reads. The font is loaded at the first Layout that has entries and kept for later ones.
 * Positions count from the top left corner, and Draw alone turns them over to the picture's
 * bottom-up rows.
 */
#include "tools/picture_legend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace vekgeom {

namespace {

// The code points of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length, 0 for a byte that cannot lead. The
    // bytes C3 A9 have length 2: the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next >> 6) == 0x2;
      code = (code << 6) | (next & 0x3F);
    }
    out.push_back(valid ? code : U'\uFFFD');
    // After a bad sequence only one byte is skipped, so a valid character right behind it is still
    // read.
    i += valid ? static_cast<std::size_t>(length) : 1;
  }
  return out;
}

// The file of the font that fontconfig matches for "sans-serif"; empty when there is none.
std::string SansSerifFile() {
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
    file = reinterpret_cast<const char*>(path);
  // The path belongs to the matched pattern, so it is copied into the string before the pattern is
  // destroyed; fontconfig itself is shut down last.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcFini();
  return file;
}

constexpr unsigned char kTextColour[3] = {40, 40, 40};

}  // namespace

struct PictureLegend::Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  // The face goes before the library that owns it. Either may still be null when Layout gave up
  // halfway through loading.
  ~Font() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // FreeType gives advances in 1/64 pixel, and the shift leaves whole pixels. Draw moves its pen
  // by the same rule, so measured and drawn widths agree. The pixel size must be set on the face
  // beforehand; a glyph that fails to load counts as 0 wide.
  int Advance(char32_t code) const {
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<int>(face->glyph->advance.x >> 6);
  }
  int Width(const std::u32string& text) const {
    int width = 0;
    for (const char32_t code : text) width += Advance(code);
    return width;
  }
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Font type, which the header only declares.
PictureLegend::PictureLegend() = default;
PictureLegend::~PictureLegend() = default;

bool PictureLegend::Layout(const std::vector<LegendEntry>& entries, int width, int height, std::string& error) {
  rows_.clear();
  box_ = LegendBox();
  if (entries.empty()) return true;
  if (!font_) {
    const std::string file = SansSerifFile();
    // The font becomes a member only once it has loaded fully, so after a failure the next Layout
    // tries again and Draw does nothing.
    std::unique_ptr<Font> font(new Font());
    if (file.empty() || FT_Init_FreeType(&font->library) != 0 ||
        FT_New_Face(font->library, file.c_str(), 0, &font->face) != 0) {
      error = "the legend needs a font, and fontconfig finds none that FreeType reads (install fonts-dejavu-core)";
      return false;
    }
    font_ = std::move(font);
  }
  // The text grows with the picture between 10 and 24 pixels: a height of 720 gives 20, 300 gives
  // 10 and 1080 gives 24. The other measures follow from it.
  fontPixels_ = std::max(10, std::min(24, height / 36));
  FT_Set_Pixel_Sizes(font_->face, 0, static_cast<FT_UInt>(fontPixels_));
  const int pad = fontPixels_;
  const int rowHeight = fontPixels_ * 3 / 2;
  const int swatch = fontPixels_;
  const int gap = fontPixels_ / 2;

  std::vector<std::u32string> names;
  int widest = 0;
  for (const LegendEntry& entry : entries) {
    names.push_back(DecodeUtf8(entry.name));
    widest = std::max(widest, font_->Width(names.back()));
  }
  // Columns as wide as the widest name, as many as the half of the picture takes.
  const int maxWidth = width / 2;
  // For a 1280 x 720 picture, font, pad and swatch are 20, the gap 10 and a row 30. Names up to
  // 100 wide make columns of 20 + 10 + 100 + 20 = 150, each of (720 - 40) / 30 = 22 rows, and (640
  // - 20) / 150 = 4 columns fit.
  textWidth_ = std::max(0, std::min(widest, maxWidth - 2 * pad - swatch - gap));
  const int columnWidth = swatch + gap + textWidth_ + pad;
  const int perColumn = std::max(1, (height - 2 * pad) / rowHeight);
  const int maxColumns = std::max(1, (maxWidth - pad) / columnWidth);
  // Rounded up, then held to the columns that fit. With 22 rows and 4 columns, 100 entries need 5
  // columns but get 4, so there is room for 88: 87 are shown and the last place reads "+13 more".
  const int needed = static_cast<int>((entries.size() + static_cast<std::size_t>(perColumn) - 1) /
                                      static_cast<std::size_t>(perColumn));
  const int columns = std::min(needed, maxColumns);
  const std::size_t room = static_cast<std::size_t>(columns) * static_cast<std::size_t>(perColumn);
  // Without room for all, the last place says how many are left out.
  const std::size_t shown = entries.size() <= room ? entries.size() : room - 1;

  box_.width = std::min(width, pad + columns * columnWidth);
  box_.height = std::min(height, 2 * pad + std::min<int>(perColumn, static_cast<int>(entries.size())) * rowHeight);
  box_.x = width - box_.width;
  box_.y = std::max(0, (height - box_.height) / 2);
  // The loop goes one past the shown entries to add the "more" row; when all entries fit, the
  // second condition ends it first.
  for (std::size_t i = 0; i <= shown && i < entries.size(); ++i) {
    Row row;
    if (i < shown) {
      row.text = names[i];
      row.colour = entries[i].colour;
    } else {
      row.text = DecodeUtf8("+" + std::to_string(entries.size() - shown) + " more");
      row.swatch = false;
    }
    // Entries fill a column downwards before the next begins: with 22 rows, entry 30 stands in
    // column 1, row 8.
    const int column = static_cast<int>(i) / perColumn;
    row.x = box_.x + pad + column * columnWidth;
    row.y = box_.y + pad + (static_cast<int>(i) % perColumn) * rowHeight;
    rows_.push_back(row);
  }
  return true;
}

void PictureLegend::Draw(Picture& picture) const {
  if (!font_ || rows_.empty()) return;
  // Picture rows run from the bottom up.
  auto pixel = [&](int x, int y) -> unsigned char* {
    // Points outside the picture give null, so callers clip by skipping them.
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return nullptr;
    return picture.rgb.data() + 3 * (static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x);
  };
  const FT_Face face = font_->face;
  // The size must be the one Layout measured with, or the text would not fit the stored width.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fontPixels_));
  const int rowHeight = fontPixels_ * 3 / 2;
  const int swatch = fontPixels_;
  for (const Row& row : rows_) {
    const int top = row.y + (rowHeight - swatch) / 2;
    if (row.swatch)
      for (int y = top; y < top + swatch; ++y)
        for (int x = row.x; x < row.x + swatch; ++x)
          if (unsigned char* p = pixel(x, y))
            for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(std::lround(row.colour[k] * 255.0f));
    // Capitals, about 0.72 of the font size high, stand in the middle of the row.
    const int left = row.x + swatch + fontPixels_ / 2;
    // The baseline lies half a capital's height below the middle of the row. At font size 20 that
    // is 15 + 7 = 22 pixels below the row's top, so capitals of about 14 pixels are centred in its
    // 30.
    const int baseline = row.y + rowHeight / 2 + fontPixels_ * 36 / 100;
    int pen = left;
    for (const char32_t code : row.text) {
      if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = face->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      for (unsigned int r = 0; r < bitmap.rows; ++r)
        for (unsigned int c = 0; c < bitmap.width; ++c) {
          // FreeType places a glyph's bitmap relative to the pen: bitmap_left to the right of it,
          // bitmap_top upwards from the baseline, hence the subtraction for y.
          const int x = pen + glyph->bitmap_left + static_cast<int>(c);
          if (x >= left + textWidth_) continue;  // a name too long for its column is cut
          unsigned char* p = pixel(x, baseline - glyph->bitmap_top + static_cast<int>(r));
          if (p == nullptr) continue;
          // Bitmap rows lie pitch bytes apart, which may be more than the width. Each byte is a
          // coverage that mixes the text colour into what is there: 128 over white 255 gives (255
          // * 127 + 40 * 128) / 255 = 147.
          const int coverage = bitmap.buffer[r * static_cast<unsigned int>(std::abs(bitmap.pitch)) + c];
          for (int k = 0; k < 3; ++k)
            p[k] = static_cast<unsigned char>((p[k] * (255 - coverage) + kTextColour[k] * coverage) / 255);
        }
      pen += static_cast<int>(glyph->advance.x >> 6);
      if (pen >= left + textWidth_) break;
    }
  }
}

}  // namespace vekgeom
