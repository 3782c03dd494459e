// vekgeom render as a user runs it: pictures of the demo's records and of a model the test writes,
// read back with libpng.
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "tools/part_colours.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Judges the PNG files that the render command writes by the colours of their pixels, set against
// the sizes, part colours and legend box given in its JSON summary. ReadPng decodes a file into an
// Image of packed RGB rows; small predicates then class single pixels, and Count or a test's own
// loop tallies them over the picture. Pure white counts as background and near black as an edge or
// text. At checks no bounds, so a test that samples fixed pixels must first assert the picture's
// size.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // top row first

  const unsigned char* At(int x, int y) const { return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x); }
  const unsigned char* Centre() const { return At(width / 2, height / 2); }
};

// Failures are recorded without stopping the test, and the caller gets an image of size 0 x 0.
// Loops over such an image do nothing, while the size assertions in the callers stop them before
// they sample a pixel.
Image ReadPng(const std::string& path) {
  Image image;
  png_image png;
  // libpng's simplified reader needs a zeroed struct with its version set before the first call.
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    ADD_FAILURE() << path << ": " << png.message;
    return image;
  }
  // The format has to be chosen between the two read calls: PNG_IMAGE_SIZE depends on it and gives
  // width * height * 3 bytes here.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 asks libpng for rows without padding, which is the layout that At computes
  // with.
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << path << ": " << png.message;
    // Drops the size and the partly filled buffer, so a broken picture is not measured as if it
    // were whole.
    image = Image();
  }
  return image;
}

// Whether a pixel shows the colour within a few levels (what lighting and smoothing leave of it).
bool Shows(const unsigned char* pixel, const std::array<float, 3>& colour, int levels = 6) {
  // Colour parts run from 0 to 1 and are rounded to bytes: 0.5 becomes 128, so with 6 levels the
  // values 122 to 134 pass. Every channel has to agree.
  for (int k = 0; k < 3; ++k)
    if (std::abs(pixel[k] - static_cast<int>(colour[k] * 255.0f + 0.5f)) > levels) return false;
  return true;
}

bool IsBackground(const unsigned char* pixel) { return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255; }

// Takes a plain function pointer, which suits tests of a pixel alone. Shows also needs a colour,
// so the tests loop themselves where they count with it.
std::size_t Count(const Image& image, bool (*test)(const unsigned char*)) {
  std::size_t count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) count += test(image.At(x, y)) ? 1 : 0;
  return count;
}

// All three channels must be low: (79, 79, 79) counts, a dark red such as (90, 0, 0) does not.
bool IsEdge(const unsigned char* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; }

std::string PixelText(const unsigned char* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(RenderCommandTest, TheDemoRecordsShowInTheirOwnColoursSeenFromAbove) {
  // The demo database is shared by the tests of this process, so this test removes only its own
  // picture.
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::string out = TempPath("render_demo.png");
  const Outcome outcome = RunVekgeom("render " + database + " --view top --size 400x300 --json --out " + out);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const nlohmann::json summary = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(summary["parts"].size(), 2u);
  EXPECT_GT(summary["triangles"].get<int>(), 0);

  const Image image = ReadPng(out);
  ASSERT_EQ(image.width, 400);
  ASSERT_EQ(image.height, 300);
  const std::size_t background = Count(image, IsBackground);
  // rgb.size() / 3 is the number of pixels, here 120000. The background must take more than 12000
  // and fewer than 108000 of them, so neither an empty nor an overfilled picture passes.
  EXPECT_GT(background, image.rgb.size() / 3 / 10);
  EXPECT_LT(background, image.rgb.size() / 3 * 9 / 10);
  // The middle of the records' box lies on the plate's top (record 0); the tops of the boss and of
  // the cone (record 1) face the viewer too.
  EXPECT_TRUE(Shows(image.Centre(), vekgeom::PartColour(0))) << PixelText(image.Centre());
  std::size_t second = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) second += Shows(image.At(x, y), vekgeom::PartColour(1)) ? 1 : 0;
  EXPECT_GT(second, 100u);
  // The records' faces have their edges drawn dark.
  EXPECT_GT(summary["outlineSegments"].get<int>(), 0);
  EXPECT_GT(Count(image, IsEdge), 200u);
  std::remove(out.c_str());
}

TEST(RenderCommandTest, TheLegendShowsEachRecordsColourAndNameBesideTheRecords) {
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::string out = TempPath("render_legend.png");
  const Outcome outcome = RunVekgeom("render " + database + " --legend --size 600x400 --json --out " + out);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const nlohmann::json summary = nlohmann::json::parse(outcome.out);
  const nlohmann::json& box = summary["legend"];
  ASSERT_TRUE(box.is_object()) << summary;
  const int left = box["x"], top = box["y"], right = left + box["width"].get<int>(),
            bottom = top + box["height"].get<int>();
  const Image image = ReadPng(out);
  ASSERT_EQ(image.width, 600);
  // The legend's right edge must be the picture's, so the columns from its left edge onward belong
  // to the legend alone and the loop below can scan them to the end.
  ASSERT_EQ(right, 600);
  auto inBox = [&](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
  // A square of each record's colour, and dark text, inside the box; nothing of the records beside it.
  std::size_t text = 0, outside = 0;
  std::vector<std::size_t> swatches(summary["parts"].size(), 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = left; x < image.width; ++x) {
      const unsigned char* p = image.At(x, y);
      // Above or below the legend but in its columns: anything not white there means that the
      // records were drawn into its strip.
      if (!inBox(x, y)) {
        outside += IsBackground(p) ? 0 : 1;
        continue;
      }
      text += IsEdge(p) ? 1 : 0;
      for (std::size_t r = 0; r < swatches.size(); ++r) {
        const std::array<int, 3> c = summary["parts"][r]["colour"];
        // An exact match, without the tolerance of Shows: the squares must carry the reported
        // colour unchanged by lighting.
        swatches[r] += p[0] == c[0] && p[1] == c[1] && p[2] == c[2] ? 1 : 0;
      }
    }
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(text, 30u);
  // As many pixels as a square of 8 x 8 holds.
  for (std::size_t r = 0; r < swatches.size(); ++r) EXPECT_GE(swatches[r], 64u) << "record " << r;
  std::remove(out.c_str());
}

TEST(RenderCommandTest, EveryBodyOfAModelHasAColourOfItsOwn) {
  // Eighteen plates in three rows, seen from above.
  std::vector<shared_ptr<IVEKTopolBody>> plates;
  // Plates of 10 x 10 stand 15 apart, leaving gaps of 5. The integer division gives the row: plate
  // 7 is in column 1, row 1, from (15, 15, 0) to (25, 25, 2).
  for (int i = 0; i < 18; ++i)
    plates.push_back(RealBox({15.0 * (i % 6), 15.0 * (i / 6), 0}, {15.0 * (i % 6) + 10, 15.0 * (i / 6) + 10, 2}));
  const std::string model = TempPath("render_plates.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, plates, error), VEK_OK) << error;
  const std::string out = TempPath("render_plates.png");
  const Outcome outcome = RunVekgeom("render " + model + " --view top --size 600x300 --json --out " + out);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const nlohmann::json parts = nlohmann::json::parse(outcome.out)["parts"];
  ASSERT_EQ(parts.size(), 18u);
  std::vector<std::array<int, 3>> colours;
  for (const nlohmann::json& part : parts) colours.push_back(part["colour"].get<std::array<int, 3>>());
  for (std::size_t a = 0; a < colours.size(); ++a)
    for (std::size_t b = a + 1; b < colours.size(); ++b) {
      int distance = 0;
      // The squared distance is compared with 40 * 40 = 1600, which saves the root. Colours that
      // differ by 24 in each channel pass with 1728; by 20 they fail with 1200.
      for (int k = 0; k < 3; ++k) distance += (colours[a][k] - colours[b][k]) * (colours[a][k] - colours[b][k]);
      EXPECT_GE(distance, 40 * 40) << "bodies " << a << " and " << b << " look alike";
    }
  // Each plate's top shows its colour.
  const Image image = ReadPng(out);
  for (std::size_t b = 0; b < colours.size(); ++b) {
    const std::array<float, 3> colour = {colours[b][0] / 255.0f, colours[b][1] / 255.0f, colours[b][2] / 255.0f};
    std::size_t shown = 0;
    // One pixel cannot count for two bodies. To be within 6 levels of both, their colours could
    // differ by at most 12 per channel, a squared distance of 432, and the check above demands
    // 1600.
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) shown += Shows(image.At(x, y), colour) ? 1 : 0;
    EXPECT_GT(shown, 500u) << "body " << b;
  }
  std::remove(model.c_str());
  std::remove(out.c_str());
}

// Gives each test a freshly saved box with three different side lengths and removes the model and
// the picture afterwards, so no test finds the picture of an earlier one.
class RenderModelTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(VEK_System::SaveModel(model_, {RealBox({0, 0, 0}, {100, 60, 40})}, error), VEK_OK) << error;
  }
  void TearDown() override {
    std::remove(model_.c_str());
    std::remove(out_.c_str());
  }

  const std::string model_ = TempPath("render_box.brep");
  const std::string out_ = TempPath("render_box.png");
};

TEST_F(RenderModelTest, ABoxFillsTheMiddleWithItsColourInsideDarkEdges) {
  for (const char* view : {"top", "front", "side", "iso"}) {
    const Outcome outcome = RunVekgeom("render " + model_ + " --size 300x200 --view " + view + " --out " + out_);
    ASSERT_EQ(outcome.exitCode, 0) << view << ": " << outcome.err;
    const Image image = ReadPng(out_);
    ASSERT_EQ(image.width, 300) << view;
    ASSERT_EQ(image.height, 200) << view;
    // A face that looks at the viewer shows the body's colour; in the iso view none does.
    if (std::string(view) != "iso") {
      EXPECT_TRUE(Shows(image.Centre(), vekgeom::PartColour(0))) << view << ": " << PixelText(image.Centre());
    }
    // This holds for the iso view as well, where the centre may show a shaded face or an edge but
    // not empty space.
    EXPECT_FALSE(IsBackground(image.Centre())) << view;
    // The view is fitted with a margin: the corners are background.
    EXPECT_TRUE(IsBackground(image.At(0, 0)) && IsBackground(image.At(299, 199))) << view;
    const std::size_t edges = Count(image, IsEdge);
    EXPECT_GT(edges, 200u) << view;
  }
}

TEST_F(RenderModelTest, BadInputGivesOneLineAndWritesNothing) {
  const std::string garbage = WriteFile("render_garbage.vekdb", "garbage");
  // After each run the helper looks for a file at out_, so no picture may exist there beforehand.
  // The last case names another output path; for it the exit code and the message are the real
  // test.
  ExpectFailuresWriteNothing(
      "render",
      {"/nonexistent/model.stp --out " + out_, garbage + " --out " + out_,
       "/nonexistent/x.vekdb --out " + out_ + " --records 0", model_ + " --out /nonexistent/dir/x.png"},
      out_);
  // Bad option values are wrong uses of the command line.
  ExpectFailuresWriteNothing("render",
                             {model_ + " --out " + TempPath("render.jpg"), model_ + " --out " + out_ + " --records 1",
                              model_ + " --out " + out_ + " --size 0x10", model_ + " --out " + out_ + " --size 640",
                              model_ + " --out " + out_ + " --size 9000x100",
                              model_ + " --out " + out_ + " --size wide", model_ + " --out " + out_ + " --view under"},
                             out_, 2);
  std::remove(garbage.c_str());
}

}  // namespace
