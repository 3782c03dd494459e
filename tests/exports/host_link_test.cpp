// A host's view: the exported entry points of the shared libraries.
#include <gtest/gtest.h>

#include <sstream>

#include "vek/exports.h"
#include "vek/utils.h"

namespace {

TEST(HostLinkTest, DatabaseEntryPointsAndInterfacesWorkAcrossTheLibraryBoundary) {
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  ASSERT_TRUE(db);
  shared_ptr<IVEKGeometryDatabaseConverter> converter;
  boost::any target = &converter;
  EXPECT_EQ(db->GetInterface(target), 0);
  ASSERT_TRUE(converter);
  EXPECT_EQ(converter->Reset(), 0);
  vek_long count = -1;
  EXPECT_EQ(db->GetGeometryCount(count), 0);
  EXPECT_EQ(count, 0);

  const shared_ptr<IVEKFacesKeyGenerator> generator =
      VEK_Geometry::CreateFacesKeyGenerator(vek_shared_array<shared_ptr<IVEKBody>>());
  vek_long key = 0;
  EXPECT_EQ(generator->GetFaceKey(guid_utils::null_guid(), shared_ptr<IVEKTopolFace>(), key), 11);
}

TEST(HostLinkTest, BodyEntryPoints) {
  EXPECT_FALSE(VEK_Geometry::Instance(shared_ptr<IVEKTopolBody>(), guid_utils::CreateUUID()));
  EXPECT_FALSE(VEK_Geometry::Restore(vek_shared_array<char>()));
  const shared_ptr<CBody> empty = CBody::CreateEmpty();
  std::stringstream stream;
  EXPECT_EQ(empty->Save(stream), 3);
  stream.seekg(0);
  EXPECT_FALSE(CBody::Restore(stream, true));
  EXPECT_EQ(stream.tellg(), 24);
}

}  // namespace
