// The bytes in which a reading child sends the attributes of a model's bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/model_attributes_record.h"

namespace {

using VEK_System::DecodeAttributes;
using VEK_System::EncodeAttributes;
using VEK_System::ModelAttributes;
using VEK_System::ModelBodyAttributes;

ModelAttributes Sample() {
  ModelAttributes attributes;
  ModelBodyAttributes bolt;
  bolt.name = "bolt \xc3\xa9";
  bolt.hasColour = true;
  bolt.colour = {{0.2, 0.4, 0.8}};
  attributes.bodies = {bolt, ModelBodyAttributes()};
  attributes.lengthUnit = "mm";
  attributes.metresPerUnit = 0.001;
  attributes.fileLengthUnit = "inch";
  return attributes;
}

TEST(ModelAttributesRecord, ComesBackWholeAndAnythingElseIsRefused) {
  std::vector<char> bytes;
  EncodeAttributes(Sample(), bytes);
  ModelAttributes read;
  ASSERT_TRUE(DecodeAttributes(bytes.data(), bytes.size(), 2, read));
  ASSERT_EQ(read.bodies.size(), 2u);
  EXPECT_EQ(read.bodies[0].name, "bolt \xc3\xa9");
  EXPECT_TRUE(read.bodies[0].hasColour);
  EXPECT_EQ(read.bodies[0].colour, Sample().bodies[0].colour);
  EXPECT_FALSE(read.bodies[1].hasColour);
  EXPECT_EQ(read.lengthUnit, "mm");
  EXPECT_EQ(read.metresPerUnit, 0.001);
  EXPECT_EQ(read.fileLengthUnit, "inch");

  // Every cut, a byte more, another number of bodies and a name longer than the bytes are refused.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(DecodeAttributes(bytes.data(), size, 2, read)) << size;
  std::vector<char> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeAttributes(longer.data(), longer.size(), 2, read));
  EXPECT_FALSE(DecodeAttributes(bytes.data(), bytes.size(), 3, read));
  std::vector<char> overlong = bytes;
  overlong[12] = '\xff';  // the first name's length
  EXPECT_FALSE(DecodeAttributes(overlong.data(), overlong.size(), 2, read));
}

}  // namespace
