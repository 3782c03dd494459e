// The colour of each record (or body) in pictures and mesh files: a palette of well-separated
// hues, then as many further colours as there are parts, each as far from all before it as the
// colours allow, so that many parts stay apart at a glance.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace vekgeom {

namespace colours {

using Rgb = std::array<float, 3>;  // 0..1
using Lab = std::array<double, 3>;

// CIE L*a*b* of an sRGB colour (D65 white): distances there follow what the eye tells apart.
inline Lab LabOf(const Rgb& rgb) {
  double linear[3];
  for (int k = 0; k < 3; ++k) {
    const double c = rgb[k];
    linear[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  const double xyz[3] = {(0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047,
                         0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2],
                         (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883};
  double f[3];
  for (int k = 0; k < 3; ++k)
    f[k] = xyz[k] > 216.0 / 24389.0 ? std::cbrt(xyz[k]) : (24389.0 / 27.0 * xyz[k] + 16.0) / 116.0;
  return {{116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])}};
}

inline double Distance(const Lab& a, const Lab& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The colours handed out so far: the palette, then, one at a time, the candidate farthest from all
// chosen ones. Candidates are an sRGB grid without the lightest colours (the white background) and
// the darkest (the edges). The sequence never depends on how many parts there are.
class Sequence {
 public:
  Sequence() {
    static const unsigned char kPalette[][3] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                                {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
                                                {23, 190, 207},  {127, 127, 127}};
    constexpr int kLevels = 16;
    for (int r = 0; r < kLevels; ++r)
      for (int g = 0; g < kLevels; ++g)
        for (int b = 0; b < kLevels; ++b) {
          const Rgb rgb = {{r / (kLevels - 1.0f), g / (kLevels - 1.0f), b / (kLevels - 1.0f)}};
          const Lab lab = LabOf(rgb);
          if (lab[0] < 30.0 || lab[0] > 90.0) continue;
          candidates_.push_back(rgb);
          candidateLabs_.push_back(lab);
        }
    nearest_.assign(candidates_.size(), std::numeric_limits<double>::max());
    for (const auto& c : kPalette) Choose({{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}});
  }

  const Rgb& At(std::size_t index) {
    // Past the candidates the colours repeat.
    index %= std::max<std::size_t>(candidates_.size(), 1);
    while (chosen_.size() <= index) {
      const std::size_t farthest =
          static_cast<std::size_t>(std::max_element(nearest_.begin(), nearest_.end()) - nearest_.begin());
      Choose(candidates_[farthest]);
    }
    return chosen_[index];
  }

 private:
  void Choose(const Rgb& rgb) {
    chosen_.push_back(rgb);
    const Lab lab = LabOf(rgb);
    for (std::size_t i = 0; i < candidates_.size(); ++i)
      nearest_[i] = std::min(nearest_[i], Distance(lab, candidateLabs_[i]));
  }

  std::vector<Rgb> candidates_;
  std::vector<Lab> candidateLabs_;
  std::vector<double> nearest_;  // of each candidate, its distance to the nearest chosen colour
  std::vector<Rgb> chosen_;
};

}  // namespace colours

inline std::array<float, 3> PartColour(std::size_t index) {
  static colours::Sequence sequence;
  return sequence.At(index);
}

// A lighter shade of a colour, for the overlap pieces shown beside a record.
inline std::array<float, 3> LighterColour(const std::array<float, 3>& colour) {
  return {{0.5f + 0.5f * colour[0], 0.5f + 0.5f * colour[1], 0.5f + 0.5f * colour[2]}};
}

}  // namespace vekgeom
