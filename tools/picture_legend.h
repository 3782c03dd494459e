// A legend beside a picture: each part's colour in a square and its name, drawn with a font that
// fontconfig finds (sans-serif) through FreeType. Part of the renderer module.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tools/png_file.h"

namespace vekgeom {

struct LegendEntry {
  std::string name;  // UTF-8; bytes that are no UTF-8 show as U+FFFD
  std::array<float, 3> colour;
};

// Where a legend lies in a picture, in pixels from the top left corner.
struct LegendBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class PictureLegend {
 public:
  PictureLegend();
  ~PictureLegend();
  PictureLegend(const PictureLegend&) = delete;
  PictureLegend& operator=(const PictureLegend&) = delete;

  // Lays the entries out in columns along the right side of a picture of this size, taking at most
  // half its width; entries that find no room are counted in a last line ("+N more"). False with
  // a one-line `error` when no font can be had.
  bool Layout(const std::vector<LegendEntry>& entries, int width, int height, std::string& error);
  const LegendBox& Box() const { return box_; }
  // Draws the legend into its box, over what the picture holds there.
  void Draw(Picture& picture) const;

 private:
  struct Font;
  struct Row {
    std::u32string text;
    bool swatch = true;
    std::array<float, 3> colour{};
    int x = 0;
    int y = 0;  // of the row's top
  };

  std::unique_ptr<Font> font_;
  std::vector<Row> rows_;
  LegendBox box_;
  int fontPixels_ = 0;
  int textWidth_ = 0;  // room for each row's text
};

}  // namespace vekgeom
