/*
 * Tests how vek_shared_array shares and releases its storage. Copies refer to the same elements
 * until one of them calls detach or is resized; writing through an index does not separate them.
 * The class Counted makes element lifetimes visible through static counters, which a test has to
 * reset first.
 */
#include <gtest/gtest.h>

#include "vek/object_model.h"

namespace {

struct Counted {
  static int alive;
  static int destroyed;
  int value = 7;
  Counted() { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  // Assignment creates no element, so it leaves the counters alone.
  Counted& operator=(const Counted&) = default;
  ~Counted() {
    --alive;
    ++destroyed;
  }
};
int Counted::alive = 0;
int Counted::destroyed = 0;

TEST(SharedArrayTest, DefaultArrayIsEmptyWithoutStorage) {
  vek_shared_array<double> a;
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  a.resize(0);
  EXPECT_EQ(a.data(), nullptr);
}

TEST(SharedArrayTest, CopiesShareElementsUntilAWriterDetaches) {
  vek_shared_array<vek_long> a;
  a.resize(3);
  for (int i = 0; i < 3; ++i) a[i] = i + 1;
  vek_shared_array<vek_long> b = a;
  EXPECT_EQ(b.data(), a.data());
  a[0] = 10;
  // The write through a shows in b, so code that must not disturb other holders has to call detach
  // before it writes.
  EXPECT_EQ(b[0], 10);

  b.detach();
  EXPECT_NE(b.data(), a.data());
  EXPECT_EQ(b.size(), 3u);
  b[1] = 20;
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[2], 3);

  // Storage held alone: detach keeps it.
  vek_long* const own = b.data();
  b.detach();
  EXPECT_EQ(b.data(), own);
}

TEST(SharedArrayTest, ResizeZeroKeepsStorageAndSmallerResizeReusesIt) {
  vek_shared_array<float> a;
  a.resize(8);
  float* const storage = a.data();
  a.resize(0);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.data(), storage);
  EXPECT_EQ(a.capacity(), 8u);
  a.resize(5);
  EXPECT_EQ(a.data(), storage);
  EXPECT_EQ(a.size(), 5u);
  a.resize(9);
  // 9 exceeds the capacity of 8, and the new storage has exactly 9 places, with no reserve.
  EXPECT_EQ(a.capacity(), 9u);
}

TEST(SharedArrayTest, ResizeOfSharedStorageLeavesTheOtherCopyAlone) {
  vek_shared_array<vek_long> a;
  a.resize(2);
  a[0] = 1;
  a[1] = 2;
  vek_shared_array<vek_long> b = a;
  // The size stays at 2, yet shared storage is given up for storage of b's own.
  b.resize(2);
  b[0] = 99;
  EXPECT_EQ(a[0], 1);
  EXPECT_NE(a.data(), b.data());
}

TEST(SharedArrayTest, ElementsAreDestroyedOnceWithTheLastGuard) {
  Counted::alive = 0;
  Counted::destroyed = 0;
  {
    vek_shared_array<Counted> a;
    a.resize(4);
    EXPECT_EQ(Counted::alive, 4);
    {
      vek_shared_array<Counted> b = a;
      vek_shared_array<Counted> c = b;
      c.detach();  // its own four elements
      // Four elements are shared by a and b, and four belong to c.
      EXPECT_EQ(Counted::alive, 8);
      EXPECT_EQ(c[3].value, 7);
    }
    EXPECT_EQ(Counted::alive, 4);
    EXPECT_EQ(Counted::destroyed, 4);
    a.resize(2);  // the old four go, two new ones come
    EXPECT_EQ(Counted::alive, 2);
    a.resize(0);
    EXPECT_EQ(Counted::alive, 0);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(Counted::destroyed, 4 + 4 + 2);  // the copy's, the first four, the last two
}

TEST(SharedArrayTest, HandleElementsStartNullAndReleaseTheirObjects) {
  boost::shared_ptr<int> value(new int(5));
  {
    vek_shared_array<boost::shared_ptr<int>> a;
    a.resize(3);
    EXPECT_FALSE(a[0]);
    a[1] = value;
    vek_shared_array<boost::shared_ptr<int>> b = a;
    b.detach();
    // The owners are value, a[1] and b[1]. Without the detach, a and b would share one element and
    // the count would be 2.
    EXPECT_EQ(value.use_count(), 3);
  }
  EXPECT_EQ(value.use_count(), 1);
}

}  // namespace
