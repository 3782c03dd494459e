// Identity of bodies: the wrapping rule, copies and deferred loading.
#include <sstream>

#include "object_model/boost_names.h"
#include "tests/bodies/body_fixtures.h"
#include "tests/support/fake_kernel.h"

namespace {

using namespace vek_test;

// Wraps kernel bodies through VEK_Geometry::Instance and checks which body object comes back, with
// which GUID, and when its kernel body is loaded. Instance doubles as the probe for registration:
// called with a different GUID on a kernel body that is already wrapped, it returns the existing
// body and ignores the new GUID. Copies keep the GUID but get a kernel body of their own. Deferred
// bodies come from a saved record on a stream and read it at the first GetTopolBody, so the stream
// has to outlive that call.
TEST(BodyWrapTest, OneBodyPerKernelBodyKeepsItsFirstGuid) {
  const shared_ptr<IVEKTopolBody> kernel = Box(0, 0, 0, 1, 1, 1);
  const GUID a = TestGuid(0xA);
  const GUID b = TestGuid(0xB);
  shared_ptr<IVEKBody> first = VEK_Geometry::Instance(kernel, a);
  shared_ptr<IVEKBody> second = VEK_Geometry::Instance(kernel, b);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GuidOf(second), a);

  // Once released, the kernel body gets a new body with the new GUID.
  first.reset();
  // Both references must go: either one would keep the body alive, and Instance would return it
  // again with GUID a.
  second.reset();
  shared_ptr<IVEKBody> third = VEK_Geometry::Instance(kernel, b);
  EXPECT_EQ(GuidOf(third), b);
}

TEST(BodyWrapTest, NullGuidGivesAFreshGuidAndNullKernelGivesNoBody) {
  // Two separate boxes, because the same kernel body would give the same wrapper and so the same
  // GUID.
  const shared_ptr<IVEKBody> one = VEK_Geometry::Instance(Box(0, 0, 0, 1, 1, 1), guid_utils::null_guid());
  const shared_ptr<IVEKBody> two = VEK_Geometry::Instance(Box(0, 0, 0, 1, 1, 1), guid_utils::null_guid());
  EXPECT_FALSE(guid_utils::is_null(GuidOf(one)));
  EXPECT_NE(GuidOf(one), GuidOf(two));
  EXPECT_FALSE(VEK_Geometry::Instance(shared_ptr<IVEKTopolBody>(), TestGuid(1)));
}

TEST(BodyWrapTest, GetInterfaceAndTopolBody) {
  const shared_ptr<IVEKTopolBody> kernel = Box(0, 0, 0, 1, 1, 1);
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernel, TestGuid(1));
  shared_ptr<IVEKBody> asBody;
  // The any holds a pointer to the caller's shared_ptr, and the type of that pointer selects the
  // interface asked for.
  boost::any target = &asBody;
  EXPECT_EQ(body->GetInterface(target), 0);
  EXPECT_EQ(asBody, body);
  shared_ptr<IVEKUnknown> root;
  target = &root;
  EXPECT_EQ(body->GetInterface(target), 0);
  shared_ptr<IVEKGeometryDatabase> database;
  target = &database;
  // An interface that the body does not offer gives code 2 and leaves the caller's pointer empty.
  EXPECT_EQ(body->GetInterface(target), 2);
  EXPECT_FALSE(database);
  shared_ptr<IVEKTopolBody> back;
  EXPECT_EQ(body->GetTopolBody(back), 0);
  EXPECT_EQ(back, kernel);
}

TEST(BodyCopyTest, CopyOfALoadedBodyHasTheGuidAndItsOwnKernelBody) {
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(Box(0, 0, 0, 2, 1, 1), TestGuid(7));
  shared_ptr<IVEKBody> copy;
  ASSERT_EQ(body->Copy(copy), 0);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, body);
  EXPECT_EQ(GuidOf(copy), TestGuid(7));
  shared_ptr<IVEKTopolBody> k1;
  shared_ptr<IVEKTopolBody> k2;
  body->GetTopolBody(k1);
  copy->GetTopolBody(k2);
  EXPECT_NE(k1, k2);
  EXPECT_NEAR(Volume(k2), 2.0, 1e-9);
  // Both are registered: wrapping their kernel bodies finds them.
  EXPECT_EQ(VEK_Geometry::Instance(k2, TestGuid(99)), copy);
  EXPECT_EQ(VEK_Geometry::Instance(k1, TestGuid(99)), body);
}

TEST(BodyCopyTest, KernelCopyFailuresPassThrough) {
  ScopedFakeKernel fake;
  auto kernel = MakeFakeBody(1);
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernel, TestGuid(1));
  shared_ptr<IVEKBody> copy;
  kernel->copyResult = 9;
  EXPECT_EQ(body->Copy(copy), 9);
  EXPECT_FALSE(copy);
  kernel->copyResult = 0;
  kernel->copyNull = true;
  // Success from the kernel does not guarantee a copy: the result is 0 with an empty pointer, so
  // callers must test the pointer as well as the code.
  EXPECT_EQ(body->Copy(copy), 0);
  EXPECT_FALSE(copy);
}

// A deferred body on a stream that holds one record.
struct DeferredFixture {
  // Declared before body and therefore destroyed after it, since the deferred body still reads
  // from this stream.
  std::stringstream stream;
  shared_ptr<CBody> body;
  explicit DeferredFixture(const GUID& id) {
    const shared_ptr<IVEKBody> saved = VEK_Geometry::Instance(Box(0, 0, 0, 1, 2, 3), id);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(boost::static_pointer_cast<CBody>(saved)->Save(stream), 0);
    stream.seekg(0);
    body = CBody::Restore(stream, true);
  }
};

TEST(BodyDeferredTest, LoadsOnFirstUseAndNotAgain) {
  DeferredFixture f(TestGuid(3));
  ASSERT_TRUE(f.body);
  EXPECT_TRUE(f.body->IsDeferred());
  EXPECT_EQ(GuidOf(f.body), TestGuid(3));
  EXPECT_TRUE(f.body->IsDeferred());  // GetGUID does not load

  shared_ptr<IVEKTopolBody> first;
  ASSERT_EQ(f.body->GetTopolBody(first), 0);
  EXPECT_FALSE(f.body->IsDeferred());
  // The saved box measures 1 x 2 x 3, hence volume 6.
  EXPECT_NEAR(Volume(first), 6.0, 1e-9);
  // The stream is not read again: even a broken stream gives the same kernel body.
  f.stream.setstate(std::ios::badbit);
  shared_ptr<IVEKTopolBody> second;
  ASSERT_EQ(f.body->GetTopolBody(second), 0);
  EXPECT_EQ(first, second);
  // Now registered.
  EXPECT_EQ(VEK_Geometry::Instance(first, TestGuid(4)), f.body);
}

TEST(BodyDeferredTest, CopyOfADeferredBodyIsDeferredOnTheSameStream) {
  DeferredFixture f(TestGuid(5));
  shared_ptr<IVEKBody> copy;
  ASSERT_EQ(f.body->Copy(copy), 0);
  const auto twin = boost::static_pointer_cast<CBody>(copy);
  EXPECT_TRUE(twin->IsDeferred());
  EXPECT_TRUE(f.body->IsDeferred());
  EXPECT_EQ(GuidOf(copy), TestGuid(5));
  shared_ptr<IVEKTopolBody> k1;
  shared_ptr<IVEKTopolBody> k2;
  ASSERT_EQ(f.body->GetTopolBody(k1), 0);
  ASSERT_EQ(copy->GetTopolBody(k2), 0);
  // Each twin loads its own kernel body from the one record, so the first load must not spoil the
  // stream for the second.
  EXPECT_NE(k1, k2);
}

TEST(BodyDeferredTest, FailedLoadStaysDeferredAndIsTriedAgain) {
  DeferredFixture f(TestGuid(6));
  shared_ptr<IVEKTopolBody> kernel;
  {
    // While this scope lasts the load fails with code 3. The body must keep what it needs to find
    // its record, because the same call succeeds after the scope ends.
    vek_test::ScopedFakeKernel none(false);
    EXPECT_EQ(f.body->GetTopolBody(kernel), 3);
    EXPECT_FALSE(kernel);
    EXPECT_TRUE(f.body->IsDeferred());
  }
  EXPECT_EQ(f.body->GetTopolBody(kernel), 0);
  EXPECT_TRUE(kernel);
}

TEST(BodyDeferredTest, EmptyBodyHasNoKernelBody) {
  const shared_ptr<CBody> body = CBody::CreateEmpty();
  // Starts non-null so that the check below proves the failing call clears the output.
  shared_ptr<IVEKTopolBody> kernel = Box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(body->GetTopolBody(kernel), 3);
  EXPECT_FALSE(kernel);
}

}  // namespace
