// The body record in arrays and streams, and every malformed record failing cleanly.
#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "object_model/boost_names.h"
#include "tests/bodies/body_fixtures.h"
#include "tests/support/fake_kernel.h"

namespace {

using namespace vek_test;

// The length is passed explicitly because records contain zero bytes, at which a plain C string
// would end.
std::string ToString(const vek_shared_array<char>& data) { return std::string(data.data(), data.size()); }

std::string SavedRecord(const GUID& id) {
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(Box(0, 0, 0, 1, 2, 3), id);
  vek_shared_array<char> data;
  EXPECT_EQ(body->SaveToArray(data), VEK_OK);
  return ToString(data);
}

// memcpy allows any offset, aligned or not, and reads the bytes in the machine's own order. The
// caller must make sure that four bytes exist from the offset on.
std::int32_t Int32At(const std::string& bytes, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void SetInt32At(std::string& bytes, std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); }

vek_shared_array<char> ToArray(const std::string& bytes) {
  vek_shared_array<char> data;
  data.assign(bytes.begin(), bytes.end());
  return data;
}

// The record is a 24-byte header followed by the kernel data: the version in bytes 0 to 3, the
// GUID in 4 to 19 and the size of the kernel data in 20 to 23. The other tests patch records at
// these offsets.
TEST(BodyRecordTest, ArrayRoundTripKeepsTheGuidWithANewKernelBody) {
  const GUID id = TestGuid(0x01020304);
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(Box(0, 0, 0, 1, 2, 3), id);
  vek_shared_array<char> data;
  ASSERT_EQ(body->SaveToArray(data), VEK_OK);
  const std::string bytes = ToString(data);
  // This has to be an assertion that stops the test: the reads below need the full header, and a
  // record of just 24 bytes would carry no kernel data.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x04\x03\x02\x01", 4));  // Data1 little-endian
  EXPECT_EQ(std::memcmp(bytes.data() + 4, &id, 16), 0);
  EXPECT_EQ(Int32At(bytes, 20), static_cast<std::int32_t>(bytes.size() - 24));

  const shared_ptr<IVEKBody> restored = VEK_Geometry::Restore(data);
  ASSERT_TRUE(restored);
  EXPECT_NE(restored, body);
  EXPECT_EQ(GuidOf(restored), id);
  EXPECT_NEAR(Volume(restored), 6.0, 1e-9);
}

TEST(BodyRecordTest, StreamsHoldRecordsBackToBackInBothModes) {
  std::stringstream stream;
  const shared_ptr<IVEKBody> a = VEK_Geometry::Instance(Box(0, 0, 0, 1, 1, 1), TestGuid(1));
  const shared_ptr<IVEKBody> b = VEK_Geometry::Instance(Box(0, 0, 0, 2, 2, 2), TestGuid(2));
  ASSERT_EQ(boost::static_pointer_cast<CBody>(a)->Save(stream), VEK_OK);
  ASSERT_EQ(boost::static_pointer_cast<CBody>(b)->Save(stream), VEK_OK);
  for (bool deferred : {false, true}) {
    // The flags are cleared before seeking because a stream whose fail flag is set does not seek.
    stream.clear();
    stream.seekg(0);
    const shared_ptr<CBody> ra = CBody::Restore(stream, deferred);
    // The second restore works only if the first left the stream at the end of its record, also
    // when loading was deferred.
    const shared_ptr<CBody> rb = CBody::Restore(stream, deferred);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->IsDeferred(), deferred);
    EXPECT_EQ(GuidOf(ra), TestGuid(1));
    EXPECT_EQ(GuidOf(rb), TestGuid(2));
    // The second body is measured first, so in deferred mode the bodies load in another order than
    // they lie in the stream, and each must still find its own bytes.
    EXPECT_NEAR(Volume(rb), 8.0, 1e-9);
    EXPECT_NEAR(Volume(ra), 1.0, 1e-9);
  }
}

TEST(BodyRecordTest, NewerVersionThrows19InBothModesAndVersionZeroIsRead) {
  std::string bytes = SavedRecord(TestGuid(1));
  for (bool deferred : {false, true}) {
    // The version is the first field of the header. The same string is patched to 2 and then to 0
    // in each pass, so both modes see both versions.
    SetInt32At(bytes, 0, 2);
    std::istringstream newer(bytes);
    try {
      CBody::Restore(newer, deferred);
      FAIL() << "no exception";
    } catch (eVEKErrorCode code) {
      EXPECT_EQ(code, eVEKVersionTooNew);
    }
    SetInt32At(bytes, 0, 0);
    std::istringstream older(bytes);
    EXPECT_TRUE(CBody::Restore(older, deferred));
  }
  // The loop left version 0 in the string, so 2 has to be set again before the array form is
  // tried.
  SetInt32At(bytes, 0, 2);
  EXPECT_THROW(VEK_Geometry::Restore(ToArray(bytes)), eVEKErrorCode);
}

TEST(BodyRecordTest, SizeZeroRecordRestoresToNullAfterExactly24Bytes) {
  std::string bytes = SavedRecord(TestGuid(1)).substr(0, 24);
  SetInt32At(bytes, 20, 0);
  // The extra bytes show that reading stops right after the header: the position must be 24, not
  // 28.
  bytes += "tail";
  for (bool deferred : {false, true}) {
    std::istringstream in(bytes);
    EXPECT_FALSE(CBody::Restore(in, deferred));
    EXPECT_EQ(in.tellg(), 24);
  }
}

TEST(BodyRecordTest, NullGuidStaysNullDeferredAndIsReplacedImmediately) {
  std::string bytes = SavedRecord(TestGuid(1));
  // Bytes 4 to 19 hold the GUID. A deferred body reports it as stored, here null, while an
  // immediate restore gives the body a new one, so the two modes can differ in identity for the
  // same record.
  std::fill(bytes.begin() + 4, bytes.begin() + 20, '\0');
  std::istringstream deferredIn(bytes);
  const shared_ptr<CBody> deferred = CBody::Restore(deferredIn, true);
  EXPECT_TRUE(guid_utils::is_null(GuidOf(deferred)));
  const shared_ptr<IVEKBody> immediate = VEK_Geometry::Restore(ToArray(bytes));
  EXPECT_FALSE(guid_utils::is_null(GuidOf(immediate)));
}

TEST(BodyRecordTest, SavingADeferredBodyCopiesItsBytesWithoutLoading) {
  const std::string bytes = SavedRecord(TestGuid(8));
  std::istringstream in(bytes);
  const shared_ptr<CBody> deferred = CBody::Restore(in, true);
  std::ostringstream out;
  EXPECT_EQ(deferred->Save(out), VEK_OK);
  EXPECT_EQ(out.str(), bytes);
  // This check stands between the two saves, so it shows that saving to a stream did not load the
  // body; the array save must then give the same bytes.
  EXPECT_TRUE(deferred->IsDeferred());
  vek_shared_array<char> data;
  EXPECT_EQ(deferred->SaveToArray(data), VEK_OK);
  EXPECT_EQ(ToString(data), bytes);
}

TEST(BodyRecordTest, BodyWithoutKernelDataWritesAnEmptyRecordAndReports3) {
  const shared_ptr<CBody> empty = CBody::CreateEmpty();
  std::ostringstream out;
  EXPECT_EQ(empty->Save(out), VEK_NOT_AVAILABLE);
  // The stream gets a complete header with size 0 even though the call reports an error, and such
  // a record restores to null.
  ASSERT_EQ(out.str().size(), 24u);
  EXPECT_EQ(Int32At(out.str(), 20), 0);
  vek_shared_array<char> data;
  // Two bytes are put in beforehand so that a cleared or rewritten array would show.
  data.resize(2);
  EXPECT_EQ(empty->SaveToArray(data), VEK_NOT_AVAILABLE);
  EXPECT_EQ(data.size(), 2u);
}

TEST(BodyRecordTest, KernelSaveFailureIsReportedAndTheArrayLeftAlone) {
  ScopedFakeKernel fake;
  auto kernel = MakeFakeBody(1);
  kernel->saveResult = 5;
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernel, TestGuid(1));
  vek_shared_array<char> data;
  EXPECT_EQ(body->SaveToArray(data), 5);
  EXPECT_EQ(data.size(), 0u);
  std::ostringstream out;
  EXPECT_EQ(boost::static_pointer_cast<CBody>(body)->Save(out), 5);
  // The stream is not rolled back on failure: header and kernel bytes are already in it when 5 is
  // returned. Callers must therefore check the result and not rely on the output being empty.
  EXPECT_EQ(out.str().size(), 24u + kernel->bytes.size());
}

TEST(BodyRecordTest, EmptyArrayRestoresToNullWithoutTheKernel) {
  ScopedFakeKernel fake;
  EXPECT_FALSE(VEK_Geometry::Restore(vek_shared_array<char>()));
  vek_shared_array<char> zero;
  // Growing and then shrinking gives an array that was once filled but is now empty, which must be
  // treated like one that was never sized.
  zero.resize(4);
  zero.resize(0);
  EXPECT_FALSE(VEK_Geometry::Restore(zero));
  EXPECT_EQ(fake.services->factoryRequests, 0);
}

TEST(BodyRecordTest, WithoutTheKernelImmediateRestoreStopsAtTheKernelData) {
  // The record has to be made before the fake takes over, since saving it needs a real kernel
  // body.
  const std::string bytes = SavedRecord(TestGuid(1));
  ScopedFakeKernel none(false);
  std::istringstream in(bytes);
  EXPECT_FALSE(CBody::Restore(in, false));
  // The header was read in full, and the missing kernel gives a null body instead of an exception.
  EXPECT_EQ(in.tellg(), 24);
}

// A stream of deferred body records whose kernel bytes are `sizes` bytes long, read back deferred.
std::vector<shared_ptr<CBody>> DeferredBodies(const std::vector<std::size_t>& sizes) {
  // The stream is held by a shared pointer because the deferred bodies still read from it after
  // this function has returned.
  const auto stream = boost::make_shared<std::stringstream>();
  for (const std::size_t size : sizes) {
    const auto kernel = MakeFakeBody(1);
    kernel->bytes.assign(size, 'x');
    // The size also serves as the GUID number, so sizes within one call should differ if the
    // bodies are to have different GUIDs.
    EXPECT_EQ(boost::static_pointer_cast<CBody>(VEK_Geometry::Instance(kernel, TestGuid(size)))->Save(*stream), VEK_OK);
  }
  std::vector<shared_ptr<CBody>> bodies;
  for (std::size_t k = 0; k < sizes.size(); ++k)
    bodies.push_back(CBody::Restore(boost::static_pointer_cast<std::istream>(stream), true));
  return bodies;
}

// Asking for the faces makes a deferred body load. Under the fake kernel a restored body has as
// many faces as it has bytes, so the count tells whose bytes were used: 3 faces mean the 3-byte
// record.
std::size_t FacesOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  EXPECT_EQ(body->GetTopolBody(kernel), VEK_OK);
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (kernel) kernel->GetFaces(faces);
  return faces.size();
}

// Deferred bodies of one stream: the first one needed reads its own bytes and the others' ahead, in
// one batch that starts at its own and goes round the stream; its copies and the bodies after it
// read nothing ahead, and neither does a stream with a single body or a kernel that reads in process.
TEST(BodyRecordTest, TheFirstDeferredBodyNeededReadsTheOthersAheadInOneBatch) {
  ScopedFakeKernel fake;
  FakeFactory& factory = *fake.services->factory;
  const std::vector<shared_ptr<CBody>> bodies = DeferredBodies({1, 2, 3, 4});
  shared_ptr<IVEKBody> copy;
  ASSERT_EQ(bodies[2]->Copy(copy), VEK_OK);
  EXPECT_EQ(FacesOf(copy), 3u);
  EXPECT_EQ(FacesOf(bodies[0]), 1u);
  EXPECT_EQ(FacesOf(bodies[3]), 4u);
  // The copy of the third body is needed first, so the batch begins with its 3 bytes, goes on to 4
  // and wraps round to 1 and 2. There is one batch only, although two more bodies are loaded after
  // it.
  EXPECT_EQ(factory.readAheadSizes, (std::vector<std::vector<std::size_t>>{{3, 4, 1, 2}}));
  // One restore each for the copy, the first body and the last; the bytes read ahead for the
  // second body do not count as a restore until it is needed.
  EXPECT_EQ(factory.restores, 3);

  EXPECT_EQ(FacesOf(DeferredBodies({5}).front()), 5u);
  factory.readsApart = false;
  EXPECT_EQ(FacesOf(DeferredBodies({6, 7}).front()), 6u);
  // The count is still 1, from the stream of four, so neither the single body nor the kernel
  // reading in process added a batch.
  EXPECT_EQ(factory.readAheadSizes.size(), 1u);
}

// Every cut of a valid record, a negative size and sizes beyond the bytes all throw 11 in both
// modes and build no body.
TEST(BodyRecordTest, MalformedRecordsFailCleanly) {
  const std::string valid = SavedRecord(TestGuid(1));
  std::vector<std::string> malformed;
  // The cuts run from an empty input to one that lacks only the last byte, so they end inside each
  // header field as well as inside the kernel data.
  for (std::size_t n = 0; n < valid.size(); ++n) malformed.push_back(valid.substr(0, n));
  // The sizes aim at the arithmetic: -24 added to the 24-byte header gives 0, the largest value
  // overflows a 32-bit sum, and the last one claims a single byte more than is there.
  for (std::int32_t size : {-1, -24, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                            static_cast<std::int32_t>(valid.size() - 24 + 1)}) {
    std::string bytes = valid;
    SetInt32At(bytes, 20, size);
    malformed.push_back(bytes);
  }
  for (const std::string& bytes : malformed) {
    for (bool deferred : {false, true}) {
      std::istringstream in(bytes);
      try {
        const shared_ptr<CBody> body = CBody::Restore(in, deferred);
        // ADD_FAILURE records the accepted record and lets the loop go on, so one run lists every
        // bad case.
        ADD_FAILURE() << "accepted " << bytes.size() << " bytes, deferred " << deferred;
      } catch (eVEKErrorCode code) {
        EXPECT_EQ(code, VEK_INVALID_ARGUMENT) << bytes.size();
      }
    }
    // The empty input is left out here because an empty array restores to null without an
    // exception, unlike an empty stream.
    if (!bytes.empty()) {
      EXPECT_THROW(VEK_Geometry::Restore(ToArray(bytes)), eVEKErrorCode);
    }
  }
}

}  // namespace
