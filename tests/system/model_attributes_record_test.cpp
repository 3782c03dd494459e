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
  attributes.missing = {{"nut", "its solid #63 gave no shape"}, {"", "its instance '1' (#751) gave no shape"}};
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
  ASSERT_EQ(read.missing.size(), 2u);
  EXPECT_EQ(read.missing[0].name, "nut");
  EXPECT_EQ(read.missing[0].what, "its solid #63 gave no shape");
  EXPECT_EQ(read.missing[1].name, "");
  EXPECT_EQ(read.missing[1].what, "its instance '1' (#751) gave no shape");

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

TEST(ModelAttributesRecord, ACountOfMissingPartsBeyondTheBytesIsRefusedAtOnce) {
  ModelAttributes attributes = Sample();
  attributes.missing.clear();
  std::vector<char> bytes;
  EncodeAttributes(attributes, bytes);
  // The count is the record's last four bytes; the entries it claims are not there.
  for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) bytes[i] = '\xff';
  ModelAttributes read;
  EXPECT_FALSE(DecodeAttributes(bytes.data(), bytes.size(), 2, read));
}

}  // namespace
