// The tessellation containers: modes, buffers, face records, sharing and growth.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <boost/smart_ptr/bad_weak_ptr.hpp>

#include "tessellation/face_tess_data.h"
#include "tests/support/fake_kernel.h"
#include "tests/tessellation/tess_test_support.h"

namespace {

using tess_test::Floats;
using tess_test::Impl;
using testing::ElementsAre;

// Runs the driver over a body of two faces and three triangles into the data, as its modes say.
void Fill(const shared_ptr<IVEKTessData>& data) {
  // The modes are read from the container, so they have to be set before this call. A run adds 9
  // vertices to what the container already holds: filling it twice gives 18.
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  const shared_ptr<vek_test::FakeBody> body = vek_test::MakeFakeBody(2);
  body->script->facetCount = [](int) { return 3; };
  tessellator->AddBody(body);
  tessellator->SetTolerance(1.0);
  tessellator->TessellateToData(data);
}

// A container holding three triangles with normals and two face records, filled by the driver.
shared_ptr<IVEKTessData> FilledData(int faceMode) {
  shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  // Mode 2 brings normals along with the triangles. A run in mode 1, as used further down, brings
  // triangles only.
  data->SetTessellationMode(2);
  data->SetFaceMode(faceMode);
  Fill(data);
  return data;
}

// A mode that has not been set reads as VEK_OK, and the tests of Initialize and Clear expect the
// same value after a reset. The pointers are null and not merely paired with a count of 0.
TEST(TessDataTest, ANewContainerIsEmpty) {
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  EXPECT_EQ(data->GetTessellationMode(), VEK_OK);
  EXPECT_EQ(data->GetOutlineMode(), VEK_OK);
  EXPECT_EQ(data->GetFaceMode(), VEK_OK);
  EXPECT_EQ(data->GetFacetNormals(), VEK_OK);
  EXPECT_EQ(data->GetVertexCount(), 0);
  EXPECT_EQ(data->GetOutlineCount(), 0);
  EXPECT_EQ(data->GetFaceCount(), 0);
  EXPECT_FALSE(data->HasData());
  EXPECT_EQ(data->GetVertices(), nullptr);
  EXPECT_EQ(data->GetNormals(), nullptr);
  EXPECT_EQ(data->GetOutlines(), nullptr);
  EXPECT_EQ(data->GetFaceData(0), nullptr);
}

TEST(TessDataTest, GetInterfaceGivesTheContainerAndRefusesOtherInterfaces) {
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  shared_ptr<IVEKTessData> same;
  // The wanted interface is chosen by the type of the handle whose address the any carries. An
  // interface the container does not have is refused, and that handle stays empty.
  boost::any target = &same;
  EXPECT_EQ(data->GetInterface(target), VEK_OK);
  EXPECT_EQ(same, data);
  shared_ptr<IVEKUnknown> unknown;
  target = &unknown;
  EXPECT_EQ(data->GetInterface(target), VEK_OK);
  shared_ptr<IVEKBodyTesselator> other;
  target = &other;
  EXPECT_EQ(data->GetInterface(target), VEK_NO_INTERFACE);
  EXPECT_FALSE(other);
}

TEST(TessDataTest, ModesAreStoredAsGiven) {
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  data->SetOutlineMode(1);
  data->SetFaceMode(2);
  data->SetFacetNormals(1);
  EXPECT_EQ(data->GetTessellationMode(), 2);
  EXPECT_EQ(data->GetOutlineMode(), 1);
  EXPECT_EQ(data->GetFaceMode(), 2);
  EXPECT_EQ(data->GetFacetNormals(), 1);
  // Puts the modes back to what a new container reports.
  data->Initialize();
  EXPECT_EQ(data->GetTessellationMode(), VEK_OK);
  EXPECT_EQ(data->GetFaceMode(), VEK_OK);
}

TEST(TessDataTest, SetDataFillsVerticesThenOutlinesFromOneBlock) {
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  // Two vertices take the first 6 floats, and one outline segment of two points takes the other 6.
  const float block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  data->SetData(2, 1, block);
  EXPECT_EQ(data->GetVertexCount(), 2);
  EXPECT_THAT(Floats(data->GetVertices(), 6), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(data->GetOutlineCount(), 1);
  EXPECT_THAT(Floats(data->GetOutlines(), 6), ElementsAre(7, 8, 9, 10, 11, 12));
  EXPECT_TRUE(data->HasData());

  // A second call replaces (and frees) the buffers of the first, and drops normals that no longer fit.
  const float second[3] = {-1, -2, -3};
  data->SetData(1, 0, second);
  EXPECT_EQ(data->GetVertexCount(), 1);
  EXPECT_THAT(Floats(data->GetVertices(), 3), ElementsAre(-1, -2, -3));
  // A count of 0 leaves a null pointer, not the outline of the call before.
  EXPECT_EQ(data->GetOutlineCount(), 0);
  EXPECT_EQ(data->GetOutlines(), nullptr);
}

// A normal buffer always covers the vertices it goes with. New vertices from SetData, or a further
// run without normals, would leave normals of other triangles and fewer of them than vertices:
// the buffer goes instead.
TEST(TessDataTest, NormalsThatWouldNoLongerCoverTheVerticesAreDropped) {
  shared_ptr<IVEKTessData> data = FilledData(0);
  ASSERT_EQ(data->GetVertexCount(), 9);
  ASSERT_NE(data->GetNormals(), nullptr);
  const float block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Four vertices would fit under the nine old normals, but those belong to other triangles, so
  // they go. The modes are not touched.
  data->SetData(4, 0, block);
  EXPECT_EQ(data->GetNormals(), nullptr);
  EXPECT_EQ(data->GetTessellationMode(), 2);

  data = FilledData(0);
  // The second run adds 9 vertices and no normals. The 9 normals of the first run would cover only
  // half of the 18, so the whole buffer is dropped.
  data->SetTessellationMode(1);
  Fill(data);
  EXPECT_EQ(data->GetVertexCount(), 18);
  EXPECT_EQ(data->GetNormals(), nullptr);
  // A further run with normals keeps the earlier triangles and their normals.
  data = FilledData(0);
  // Copied out, because the second run may move the normals to a larger block.
  const std::vector<float> first = Floats(data->GetNormals(), 27);
  Fill(data);
  EXPECT_EQ(data->GetVertexCount(), 18);
  EXPECT_EQ(Floats(data->GetNormals(), 27), first);
  // 18 vertices with 3 floats each, so the buffer covers both runs.
  EXPECT_EQ(Impl(data)->NormalFloats(), 54u);
}

TEST(TessDataTest, SetDataThatCannotAllocateLeavesTheContainerAsItWas) {
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  const float block[6] = {1, 2, 3, 4, 5, 6};
  data->SetData(2, 0, block);
  // The same address afterwards shows that the old block was kept, not freed and rebuilt with
  // equal contents.
  const float* before = data->GetVertices();
  {
    tess_test::ScopedAllocationGate failing([](std::size_t) { return false; });
    const float other[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    data->SetData(3, 0, other);
  }
  EXPECT_EQ(data->GetVertexCount(), 2);
  EXPECT_EQ(data->GetVertices(), before);
  EXPECT_THAT(Floats(data->GetVertices(), 6), ElementsAre(1, 2, 3, 4, 5, 6));
  // Negative counts and a missing block change nothing either.
  data->SetData(-3, 0, block);
  data->SetData(3, 0, nullptr);
  // Still the two vertices of the first call, after a failed allocation, a negative count and a
  // null block.
  EXPECT_EQ(data->GetVertexCount(), 2);
}

TEST(TessDataTest, GetFaceDataIsBoundedByTheFaceCount) {
  const shared_ptr<IVEKTessData> data = FilledData(2);
  ASSERT_EQ(data->GetFaceCount(), 2);
  EXPECT_NE(data->GetFaceData(0), nullptr);
  EXPECT_NE(data->GetFaceData(1), nullptr);
  // The index equal to the count is the first one out of range. Both ends give null and not a
  // stray record.
  EXPECT_EQ(data->GetFaceData(2), nullptr);
  EXPECT_EQ(data->GetFaceData(-1), nullptr);
}

TEST(TessDataTest, ClearReleasesBuffersAndFaceRecords) {
  const shared_ptr<IVEKTessData> data = FilledData(2);
  // Set after the fill, so it has no effect on the buffers and only gives Clear a second mode to
  // reset.
  data->SetOutlineMode(1);
  data->Clear();
  EXPECT_EQ(data->GetFaceCount(), 0);
  EXPECT_EQ(data->GetVertexCount(), 0);
  EXPECT_EQ(data->GetVertices(), nullptr);
  EXPECT_EQ(data->GetTessellationMode(), VEK_OK);
  EXPECT_EQ(data->GetOutlineMode(), VEK_OK);
  EXPECT_FALSE(data->HasData());
}

// Equal pointers show that CopyFrom shares the buffers and does not duplicate them. It also
// carries over the counts and modes, and returns the container it was called on.
TEST(TessDataTest, CopyFromSharesBuffersAndRecordsUntilTheLastCopyGoes) {
  shared_ptr<IVEKTessData> a = FilledData(0);
  shared_ptr<IVEKTessData> b = VEKTesselatorUtils::CreateTessData();
  EXPECT_EQ(&b->CopyFrom(*a), b.get());
  EXPECT_EQ(b->GetVertices(), a->GetVertices());
  EXPECT_EQ(b->GetNormals(), a->GetNormals());
  EXPECT_EQ(b->GetVertexCount(), 9);
  EXPECT_EQ(b->GetTessellationMode(), 2);
  // Read out before a is released, so the later comparison does not depend on a.
  const std::vector<float> expected = Floats(a->GetVertices(), 27);
  a.reset();
  // b still owns the shared buffers; the sanitizer build would catch a read of freed memory here.
  EXPECT_EQ(Floats(b->GetVertices(), 27), expected);
  b.reset();
}

TEST(TessDataTest, CopyFromSharesFaceRecords) {
  const shared_ptr<IVEKTessData> a = FilledData(2);
  const shared_ptr<IVEKTessData> b = VEKTesselatorUtils::CreateTessData();
  b->CopyFrom(*a);
  ASSERT_EQ(b->GetFaceCount(), 2);
  EXPECT_EQ(b->GetFaceData(1), a->GetFaceData(1));
}

TEST(TessDataTest, CopyFromItselfChangesNothing) {
  const shared_ptr<IVEKTessData> a = FilledData(0);
  const float* vertices = a->GetVertices();
  a->CopyFrom(*a);
  EXPECT_EQ(a->GetVertices(), vertices);
  // Copying onto itself must not count as a second owner. Otherwise the container would look
  // shared for good.
  EXPECT_FALSE(Impl(a)->IsShared());
}

// Two containers share the records here. Clearing one must neither delete them nor leave the other
// marked as shared, which is why the record's address and contents are checked after b has let go.
TEST(TessDataTest, ClearOnASharedContainerGivesUpOnlyItsOwnShare) {
  const shared_ptr<IVEKTessData> a = FilledData(2);
  const shared_ptr<IVEKTessData> b = VEKTesselatorUtils::CreateTessData();
  b->CopyFrom(*a);
  IVEKFaceTessData* record = a->GetFaceData(0);
  const int vertices = record->GetVertexCount();
  b->Clear();
  EXPECT_FALSE(b->HasData());
  EXPECT_FALSE(Impl(a)->IsShared());
  // a's records are alive and intact.
  ASSERT_EQ(a->GetFaceCount(), 2);
  EXPECT_EQ(a->GetFaceData(0), record);
  EXPECT_EQ(record->GetVertexCount(), vertices);
  EXPECT_NE(record->GetVertices(), nullptr);
}

// Writing to b first detaches it from the shared data. It ends with 6 vertices, the two triangles
// of one box side, and not with 9 + 6 = 15, while a keeps its buffer, address and contents and
// becomes the sole owner.
TEST(TessDataTest, WritingIntoASharedContainerLeavesTheOtherCopiesAlone) {
  const shared_ptr<IVEKTessData> a = FilledData(0);
  shared_ptr<IVEKTessData> b = VEKTesselatorUtils::CreateTessData();
  b->CopyFrom(*a);
  const float* shared = a->GetVertices();
  const std::vector<float> before = Floats(shared, 27);
  double box[6] = {0, 1, 0, 1, 0, 1};
  VEKTesselatorUtils::CreateBoxSideTriangles(box, 5, b);
  EXPECT_EQ(b->GetVertexCount(), 6);
  EXPECT_EQ(a->GetVertexCount(), 9);
  EXPECT_EQ(a->GetVertices(), shared);
  EXPECT_EQ(Floats(a->GetVertices(), 27), before);
  EXPECT_FALSE(Impl(a)->IsShared());
}

TEST(TessDataTest, GrowthRunsByTenThenByOneSixtyFourth) {
  GrowableArray<int> array;
  std::vector<int> capacities;
  // 705 elements are one more than the last capacity reached in steps of 11, which forces the
  // first larger step.
  for (int i = 0; i < 705; ++i) {
    ASSERT_TRUE(array.Append(i));
    // Notes a capacity only when it changes, so the list shows each growth once.
    if (capacities.empty() || capacities.back() != array.capacity) capacities.push_back(array.capacity);
  }
  std::vector<int> expected;
  // The capacities fit a step of 1 plus the larger of 10 and a 64th of the current capacity. Up to
  // 693 the 64th is at most 10 and the step is 11. At 704 it is 11, so the step is 12 and gives
  // 716.
  for (int c = 11; c <= 704; c += 11) expected.push_back(c);
  expected.push_back(716);
  EXPECT_EQ(capacities, expected);
  EXPECT_EQ(array.data[704], 704);

  // The container's own growth follows the same rule and keeps its elements when memory runs out.
  GrowableArray<int> kept;
  for (int i = 0; i < 705; ++i) ASSERT_TRUE(vek::tess::AppendKeeping(kept, i));
  EXPECT_EQ(kept.capacity, 716);
  // From here on no allocation succeeds. Elements 705 to 715 still go into spare room, and the
  // next one would need a larger block, so it is refused with the 716 stored elements intact.
  tess_test::ScopedAllocationGate failing([](std::size_t) { return false; });
  for (int i = 705; i < 716; ++i) ASSERT_TRUE(vek::tess::AppendKeeping(kept, i));
  EXPECT_FALSE(vek::tess::AppendKeeping(kept, 716));
  EXPECT_EQ(kept.count, 716);
  EXPECT_EQ(kept.data[715], 715);
}

TEST(FaceTessDataTest, APlanarRecordGivesItsFaceNormalAsNormals) {
  CFaceTessData record(true, 2.5);
  record.SetFaceNormal(0, 0, 1);
  EXPECT_TRUE(record.IsPlanar());
  EXPECT_DOUBLE_EQ(record.GetArea(), 2.5);
  ASSERT_NE(record.GetNormals(), nullptr);
  EXPECT_THAT(Floats(record.GetNormals(), 3), ElementsAre(0, 0, 1));
  // Asking for a normal buffer on a planar record does not change what GetNormals returns: the
  // face normal stays in front.
  record.AllocateNormals(36);
  EXPECT_THAT(Floats(record.GetNormals(), 3), ElementsAre(0, 0, 1));
}

// The index given to SetVertex and SetNormal counts floats, not vertices, and a write needs three
// floats from there on. One triangle has floats 0 to 8, so index 6 is the last that fits and 7
// would reach float 9.
TEST(FaceTessDataTest, WritesStayInsideTheBuffers) {
  CFaceTessData record(false, 1.0);
  record.SetVertex(0, 1, 2, 3);  // no buffer yet: ignored
  EXPECT_EQ(record.GetVertices(), nullptr);
  record.AllocateVertices(1);
  record.SetVertex(6, 7, 8, 9);
  record.SetVertex(7, 0, 0, 0);  // would end past the buffer: ignored
  EXPECT_FLOAT_EQ(record.GetVertices()[8], 9);
  // The size is in bytes: 12 bytes hold 3 floats, a single normal.
  record.AllocateNormals(12);
  record.SetNormal(0, 0, 0, 1);
  record.SetNormal(3, 0, 0, 1);  // past 3 floats: ignored
  EXPECT_THAT(Floats(record.GetNormals(), 3), ElementsAre(0, 0, 1));
}

// The vertex count is the writer's: stored as given, kept by a new buffer and by Clear.
TEST(FaceTessDataTest, TheVertexCountIsKeptAsSet) {
  CFaceTessData record(true, 1.5);
  record.SetFaceNormal(0, 1, 0);
  record.SetVertexCount(3);
  EXPECT_EQ(record.GetVertexCount(), 3);
  record.AllocateVertices(1);
  EXPECT_EQ(record.GetVertexCount(), 3);
  record.SetVertex(0, 1, 2, 3);
  record.SetVertexCount(5);  // more than the buffer holds
  // The buffer holds one triangle, so 3 vertices, while the count says 5. Code that walks the
  // vertices by this count has to make sure that the buffer was allocated for it.
  EXPECT_EQ(record.GetVertexCount(), 5);
  // A copy gets the same count and only the vertices its buffer holds.
  const std::unique_ptr<CFaceTessData> copy(record.Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetVertexCount(), 5);
  EXPECT_THAT(Floats(copy->GetVertices(), 3), ElementsAre(1, 2, 3));
  record.SetVertexCount(-2);
  EXPECT_EQ(record.GetVertexCount(), -2);
  record.SetVertexCount(3);
  GrowableArray<int> identifiers;
  identifiers.Append(4);
  record.SetIdentifiers(identifiers);
  // Clear drops the vertices and identifiers but keeps what describes the face: the planar mark,
  // its normal, its area and the count as last set.
  record.Clear();
  EXPECT_EQ(record.GetVertices(), nullptr);
  EXPECT_EQ(record.GetIdentifiers().count, 0);
  EXPECT_EQ(record.GetIdentifiers().data, nullptr);
  EXPECT_EQ(record.GetVertexCount(), 3);
  EXPECT_TRUE(record.IsPlanar());
  EXPECT_THAT(Floats(record.GetNormals(), 3), ElementsAre(0, 1, 0));
  EXPECT_DOUBLE_EQ(record.GetArea(), 1.5);
}

TEST(FaceTessDataTest, IdentifiersAreCopied) {
  CFaceTessData record(false, 0.0);
  GrowableArray<int> identifiers;
  identifiers.Append(7);
  identifiers.Append(8);
  record.SetIdentifiers(identifiers);
  // Changes the source after the call. The record still gives 7, so it holds its own elements and
  // not a pointer to these.
  identifiers.data[0] = 0;
  EXPECT_EQ(record.GetIdentifiers().count, 2);
  EXPECT_EQ(record.GetIdentifiers().data[0], 7);
  record.SetHasIdentifiers(true);
  EXPECT_TRUE(record.HasIdentifiers());
}

// A record can only hand out a handle to itself if a shared_ptr already owns it. This one lives on
// the stack, so the request throws. An empty any names no interface and is turned down before
// ownership matters, so it returns a code instead.
TEST(FaceTessDataTest, GetInterfaceOnARecordThatNoHandleOwnsThrowsBadWeakPtr) {
  CFaceTessData record(false, 0.0);
  shared_ptr<IVEKFaceTessData> handle;
  boost::any target = &handle;
  EXPECT_THROW(record.GetInterface(target), boost::bad_weak_ptr);
  boost::any empty;
  EXPECT_EQ(record.GetInterface(empty), VEK_NO_INTERFACE);
}

}  // namespace
