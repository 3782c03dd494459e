// GetInterface on classes shaped like the module's: one interface, several
// interfaces, and an interface derived from another.
#include <gtest/gtest.h>

#include "object_model/interface_query.h"
#include "vek/body.h"
#include "vek/geometry_database.h"
#include "vek/tessellation.h"

namespace {

// The smallest case: a list of one interface, so only handles of IVEKBody and of the root
// IVEKUnknown are given out. What the other methods return does not matter, as the tests call
// GetInterface alone.
class SingleInterface : public IVEKBody, public CVEKAPIBaseClass<SingleInterface> {
 public:
  vek_long GetInterface(boost::any& target) override { return vek::QueryInterface<IVEKBody>(this, target); }
  vek_long GetGUID(GUID&) override { return 0; }
  vek_long Copy(shared_ptr<IVEKBody>&) override { return 0; }
  vek_long GetTopolBody(shared_ptr<IVEKTopolBody>&) override { return VEK_NOT_AVAILABLE; }
  vek_long SaveToArray(vek_shared_array<char>&) override { return VEK_NOT_AVAILABLE; }
};

// Several interfaces in one object. The class must override every pure virtual method of its bases
// or it cannot be created, so a method added to one of these interfaces needs a stub here too.
class ThreeInterfaces final : public IVEKGeometryDatabase,
                              public IVEKFacesKeyGenerator,
                              public IVEKGeometryDatabaseConverter,
                              public CVEKAPIBaseClass<ThreeInterfaces> {
 public:
  vek_long GetInterface(boost::any& target) override {
    // The order of this list has a meaning: a request for IVEKUnknown is answered through the
    // first entry. An interface left out of the list is refused even if the class derives from it.
    return vek::QueryInterface<IVEKGeometryDatabase, IVEKFacesKeyGenerator, IVEKGeometryDatabaseConverter>(this,
                                                                                                           target);
  }
  // From here to the end of the class the stubs return 0 and leave their output arguments as the
  // caller set them, so success from one of them says nothing about its outputs.
  vek_long GetFaceNumbers(const vek_long&, vek_shared_array<vek_long>&) override { return 0; }
  vek_long GetFaceNumbersInGeometry(const vek_long&, const vek_long&, vek_shared_array<vek_long>&) override {
    return 0;
  }
  vek_long GetFaceAttributes(const vek_shared_array<vek_long>&, vek_shared_array<vek_long>&) override { return 0; }
  vek_long SaveToFile(const wchar_t*) override { return 0; }
  vek_long GetGeometryCount(vek_long&) override { return 0; }
  vek_long GetGeometryKind(const vek_long&, vek_long&) override { return 0; }
  vek_long GetFaceAttribute(const vek_long&, vek_long&) override { return 0; }
  vek_long AreFacesOnSameBody(const vek_long&, const vek_long&, bool&) override { return 0; }
  vek_long GetFaceKeyAttribute(const vek_long&, vek_long&) override { return 0; }
  vek_long GetFace(const vek_long&, shared_ptr<IVEKTopolFace>&) override { return 0; }
  vek_long GetNextGeometry(vek_shared_array<shared_ptr<IVEKBody>>&, vek_shared_array<vek_long>&,
                           vek_shared_array<vek_long>&, vek_long&, vek_long&, vek_long&, GUID&, double&) override {
    return 0;
  }
  vek_long GetFaceTessellation(vek_long, vek_shared_array<float>&, vek_shared_array<float>&, vek_shared_array<float>&,
                               vek_shared_array<float>&, vek_long&) override {
    return 0;
  }
  vek_long GetLinkedFaceNumbers(vek_long, vek_shared_array<vek_long>&) override { return 0; }
  vek_long GetBaseGeometryLinkedFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>&) override { return 0; }
  vek_long GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>&) override { return 0; }
  vek_long GetBodyPieces(const shared_ptr<IVEKBody>&, const vek_long&,
                         vek_shared_array<shared_ptr<IVEKBody>>&) override {
    return 0;
  }
  vek_long GetFaceBodyPiecesSplit(const shared_ptr<IVEKTopolFace>&, const vek_long&,
                                  vek_shared_array<shared_ptr<IVEKBody>>&,
                                  vek_shared_array<shared_ptr<IVEKBody>>&) override {
    return 0;
  }
  vek_long GetFaceBodyPieces(const shared_ptr<IVEKTopolFace>&, const vek_long&,
                             vek_shared_array<shared_ptr<IVEKBody>>&) override {
    return 0;
  }
  vek_long DoEnumGeometries(const void*, const VEKProgressCallback&, const VEKMessageCallback&, const void*) override {
    return 0;
  }
  vek_long GetFaceKeyOfNumber(vek_long, vek_long&) override { return 0; }
  vek_long GetFaceKeyOfFace(const shared_ptr<IVEKTopolFace>&, vek_long&) override { return 0; }
  vek_long ReadBodyGroupsFile(const wchar_t*, vek_shared_array<vek_shared_array<GUID>>&) override { return 0; }
  vek_long OpenDatabaseFile(const wchar_t*, bool&) override { return 0; }
  vek_long GetFaceOfKey(vek_long, shared_ptr<IVEKTopolFace>&) override { return 0; }
  vek_long SetEnumerationInput(const EnumerationInput&, const double*) override { return 0; }
  vek_long CountGeometriesOfKind(vek_long, vek_long&) override { return 0; }
  vek_long GetFaceKey(const GUID&, const shared_ptr<IVEKTopolFace>&, vek_long&) override { return 0; }
  vek_long Reset() override { return 0; }
  vek_long SetPrimaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>&) override { return 0; }
  vek_long SetSecondaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>&) override { return 0; }
  vek_long SetBox(const double*) override { return 0; }
  vek_long AddGeometry(const vek_shared_array<GUID>&, const vek_shared_array<shared_ptr<IVEKBody>>&,
                       const vek_shared_array<shared_ptr<IVEKBody>>&, vek_long, const GUID&, double, vek_long,
                       const vek_shared_array<vek_long>&) override {
    return 0;
  }
  vek_long AddFace(const shared_ptr<IVEKBody>&, const shared_ptr<IVEKTopolFace>&, vek_long, vek_long, vek_long,
                   vek_long, const vek_shared_array<float>&, const vek_shared_array<vek_long>&) override {
    return 0;
  }
  vek_long SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>&) override { return 0; }
  vek_long AddFlaggedBodyIds(const vek_shared_array<GUID>&) override { return 0; }
};

// Wraps the address of the caller's handle, a shared_ptr<I>*, in a boost::any. The type held there
// tells GetInterface which interface is wanted, and the pointer gives it the place to write the
// result. The object argument is itself a handle, hence the arrow.
template <class I, class Object>
vek_long Ask(Object& object, shared_ptr<I>& out) {
  boost::any target = &out;
  return object->GetInterface(target);
}

TEST(GetInterfaceTest, SingleInterfaceClassGivesItsInterfaceAndTheRoot) {
  auto object = vek::CreateObject<SingleInterface>();
  shared_ptr<IVEKBody> body;
  EXPECT_EQ(Ask(object, body), VEK_OK);
  EXPECT_EQ(body.get(), object.get());

  shared_ptr<IVEKUnknown> root;
  EXPECT_EQ(Ask(object, root), VEK_OK);
  EXPECT_EQ(root.get(), static_cast<IVEKUnknown*>(object.get()));

  shared_ptr<IVEKGeometryDatabase> other;
  EXPECT_EQ(Ask(object, other), VEK_NO_INTERFACE);
  // A refused request must leave the handle null, so callers may test the handle as well as the
  // result.
  EXPECT_FALSE(other);
  // Handles share the object's ownership.
  EXPECT_EQ(object.use_count(), 3);
}

TEST(GetInterfaceTest, EveryInterfaceOfAListIsFoundAndTheyShareOneObject) {
  auto object = vek::CreateObject<ThreeInterfaces>();
  shared_ptr<IVEKGeometryDatabase> database;
  shared_ptr<IVEKFacesKeyGenerator> generator;
  shared_ptr<IVEKGeometryDatabaseConverter> converter;
  shared_ptr<IVEKUnknown> root;
  EXPECT_EQ(Ask(object, database), VEK_OK);
  EXPECT_EQ(Ask(object, generator), VEK_OK);
  EXPECT_EQ(Ask(object, converter), VEK_OK);
  EXPECT_EQ(Ask(object, root), VEK_OK);
  // Each base of an object with several bases may lie at its own address, so the expected pointers
  // are found by casting the concrete object, not by comparing the handles with each other.
  EXPECT_EQ(database.get(), static_cast<IVEKGeometryDatabase*>(object.get()));
  EXPECT_EQ(converter.get(), static_cast<IVEKGeometryDatabaseConverter*>(object.get()));
  // The root goes through the first interface of the list.
  EXPECT_EQ(root.get(), static_cast<IVEKUnknown*>(static_cast<IVEKGeometryDatabase*>(object.get())));
  // From the generator handle one gets back to the database.
  shared_ptr<IVEKGeometryDatabase> again;
  boost::any target = &again;
  // The call is virtual and lands in ThreeInterfaces::GetInterface, which searches the full list,
  // whichever handle it came through.
  EXPECT_EQ(generator->GetInterface(target), VEK_OK);
  EXPECT_EQ(again, database);
}

TEST(GetInterfaceTest, OnlyExactHandleTypesAreAccepted) {
  auto object = vek::CreateObject<ThreeInterfaces>();
  shared_ptr<ThreeInterfaces> concrete;
  // The object is exactly of this class, yet the request fails: only types named in the list
  // count, and the concrete class is not one of them.
  EXPECT_EQ(Ask(object, concrete), VEK_NO_INTERFACE);
  EXPECT_FALSE(concrete);

  auto tessellatorLike = vek::CreateObject<SingleInterface>();
  shared_ptr<SingleInterface> derived;
  // The same rule holds for a list of one interface.
  EXPECT_EQ(Ask(tessellatorLike, derived), VEK_NO_INTERFACE);

  // An empty boost::any holds no type at all, so it can match no interface.
  boost::any empty;
  EXPECT_EQ(object->GetInterface(empty), VEK_NO_INTERFACE);
  boost::any wrongType = 42;
  EXPECT_EQ(object->GetInterface(wrongType), VEK_NO_INTERFACE);
  // The any holds a handle, not a pointer to one. A result written there would end up in the any's
  // own copy and never reach the caller.
  boost::any handleByValue = shared_ptr<IVEKGeometryDatabase>();
  EXPECT_EQ(object->GetInterface(handleByValue), VEK_NO_INTERFACE);
  // A null pointer to a handle designates nothing writable.
  boost::any nullSlot = static_cast<shared_ptr<IVEKGeometryDatabase>*>(nullptr);
  // The type matches this time, so the null test has to come in addition to the type test.
  EXPECT_EQ(object->GetInterface(nullSlot), VEK_NO_INTERFACE);
}

TEST(GetInterfaceTest, FactoryDeleterDestroysTheObjectWithTheLastHandle) {
  // A local class cannot use the function's automatic variables, so the counter is static. It then
  // outlives the test, which is why it is set to 0 again before use when tests are repeated.
  static int destroyed = 0;
  struct Counted : SingleInterface {
    // DeleteObject belongs to SingleInterface's base and knows nothing of Counted. The count
    // therefore rises only if destruction through the base reaches the derived destructor.
    ~Counted() { ++destroyed; }
  };
  destroyed = 0;
  {
    shared_ptr<SingleInterface> object(new Counted, &CVEKAPIBaseClass<SingleInterface>::DeleteObject);
    shared_ptr<IVEKBody> body;
    EXPECT_EQ(Ask(object, body), VEK_OK);
    // The body handle now is the last owner, and the object has to survive until it goes at the
    // end of the block. The deleter given to the first handle still applies then: destroyed goes
    // from 0 to 1, not to 2.
    object.reset();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
