// Saving kernel bodies to bytes and restoring them, also from bad bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/crc.hpp>

#include "tests/support/real_bodies.h"

namespace {

using namespace vek_test;

// Turns kernel bodies into byte records with SaveToArray and back with the factory's RestoreBody.
// Good records must give the same faces, measure and kind; damaged ones must give an error and no
// body. The damage tests rely on the record's layout: a 16-byte header, then the kernel's own
// data, with a checksum in the header. Some break the header or the data, while the last builds a
// correct header around bad data so that the kernel's reader itself is put to the test.
vek_shared_array<char> Save(const shared_ptr<IVEKTopolBody>& body) {
  vek_shared_array<char> bytes;
  EXPECT_EQ(body->SaveToArray(bytes), VEK_OK);
  return bytes;
}

vek_shared_array<char> ToArray(const std::vector<char>& bytes) {
  vek_shared_array<char> array;
  array.assign(bytes.begin(), bytes.end());
  return array;
}

shared_ptr<IVEKTopolBody> Restore(const vek_shared_array<char>& bytes) {
  shared_ptr<IVEKTopolBody> body;
  const vek_long result = RealFactory()->RestoreBody(bytes, body);
  // Success and a body must go together: an error with a body set, or success without one, fails
  // here.
  EXPECT_EQ(result == VEK_OK, bool(body));
  return body;
}

// A box with a cylindrical hole: planes and a cylinder, faces of different sizes.
shared_ptr<IVEKTopolBody> HoledBlock() {
  vek_long error = 0;
  // The cylinder runs from z = -1 to z = 2, past both ends of the block's 0 to 1, so it cuts right
  // through and its end faces never coincide with the block's. Its radius of 0.5 around (1, 1)
  // stays inside the 4 by 2 outline.
  const auto pieces =
      Combine(RealBox({0, 0, 0}, {4, 2, 1}), eVEKBooleanSubtract, {RealCylinder({1, 1, -1}, {0, 0, 1}, 0.5, 3)}, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(pieces.size(), 1u);
  return pieces.empty() ? shared_ptr<IVEKTopolBody>() : pieces[0];
}

// Identifies a face without comparing pointers. Area alone is not enough: the block's opposite
// sides have equal areas, 4 and 4, 2 and 2, and the box tells them apart.
struct FaceSignature {
  vek_long type;
  double area;
  double box[6];
};

std::vector<FaceSignature> Signatures(const shared_ptr<IVEKTopolBody>& body) {
  std::vector<FaceSignature> signatures;
  for (const auto& face : FacesOf(body)) {
    // Zeroed first, so a getter that fails leaves defined values for the later comparison.
    FaceSignature s{};
    shared_ptr<IVEKTopolSurface> surface;
    EXPECT_EQ(face->GetSurface(surface), VEK_OK);
    EXPECT_EQ(surface->GetSurfaceType(s.type), VEK_OK);
    EXPECT_EQ(face->GetArea(s.area), VEK_OK);
    EXPECT_EQ(face->GetBox(s.box), VEK_OK);
    signatures.push_back(s);
  }
  return signatures;
}

TEST(KernelRestore, RestoredBodyHasTheSameFacesInTheSameOrder) {
  const shared_ptr<IVEKTopolBody> body = HoledBlock();
  ASSERT_TRUE(body);
  const auto original = Signatures(body);
  // Six faces of the block and the wall of the hole.
  ASSERT_EQ(original.size(), 7u);
  const shared_ptr<IVEKTopolBody> restored = Restore(Save(body));
  ASSERT_TRUE(restored);
  // A second round trip shows that a restored body can itself be saved and that the order and the
  // values do not drift.
  const shared_ptr<IVEKTopolBody> again = Restore(Save(restored));
  ASSERT_TRUE(again);
  for (const auto& copy : {Signatures(restored), Signatures(again)}) {
    ASSERT_EQ(copy.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(copy[i].type, original[i].type) << i;
      EXPECT_DOUBLE_EQ(copy[i].area, original[i].area) << i;
      for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(copy[i].box[k], original[i].box[k]) << i;
    }
  }
  EXPECT_NEAR(MeasureOf(restored), MeasureOf(body), 1e-12);
}

TEST(KernelRestore, SheetsStaySheets) {
  shared_ptr<IVEKTopolBody> sheet;
  ASSERT_EQ(FacesOf(RealUnitCube()).front()->MakeFaceBody(sheet), VEK_OK);
  const shared_ptr<IVEKTopolBody> restored = Restore(Save(sheet));
  ASSERT_TRUE(restored);
  int kind = 0;
  ASSERT_EQ(restored->GetBodyKind(kind), VEK_OK);
  EXPECT_EQ(kind, eVEKBodySheet);
  EXPECT_NEAR(MeasureOf(restored), 1.0, 1e-12);
}

// Writes the lowest byte first whatever the machine's own byte order: 0xFFFFFFF0 becomes F0 FF FF
// FF. The caller must make sure that four bytes exist from at onwards.
void PutUint32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

TEST(KernelRestore, BadBytesGiveNoBody) {
  const vek_shared_array<char> saved = Save(RealUnitCube());
  const std::vector<char> good(saved.begin(), saved.end());
  // Keeps the cuts and the header offsets used below inside the record.
  ASSERT_GT(good.size(), 64u);

  std::vector<std::pair<std::string, std::vector<char>>> cases;
  cases.emplace_back("empty", std::vector<char>());
  cases.emplace_back("three bytes", std::vector<char>(good.begin(), good.begin() + 3));
  cases.emplace_back("header only", std::vector<char>(good.begin(), good.begin() + 16));
  cases.emplace_back("truncated by one", std::vector<char>(good.begin(), good.end() - 1));
  cases.emplace_back("truncated by half", std::vector<char>(good.begin(), good.begin() + good.size() / 2));
  std::vector<char> longer = good;
  longer.push_back(0);
  cases.emplace_back("one byte more", longer);
  std::vector<char> flipped = good;
  // An exclusive or with a nonzero mask changes the byte whatever it held, so the case cannot turn
  // out equal to the good record.
  flipped[good.size() / 2] ^= 0x20;
  cases.emplace_back("flipped data byte", flipped);
  std::vector<char> magic = good;
  magic[0] = 'X';
  cases.emplace_back("wrong magic", magic);
  std::vector<char> version = good;
  PutUint32(version, 4, 2);
  cases.emplace_back("newer version", version);
  std::vector<char> length = good;
  // The claimed length plus the 16 header bytes is exactly 2^32, which wraps to 0 in 32-bit
  // arithmetic; a size check done that way would be fooled.
  PutUint32(length, 8, 0xFFFFFFF0u);
  cases.emplace_back("huge length", length);
  std::vector<char> garbage(4096);
  // A fixed formula gives the same bytes on each run. The first byte is 0, so the record already
  // differs from a good one at its start.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919u) >> 3);
  cases.emplace_back("garbage", garbage);

  for (const auto& c : cases) {
    shared_ptr<IVEKTopolBody> body;
    EXPECT_NE(RealFactory()->RestoreBody(ToArray(c.second), body), VEK_OK) << c.first;
    EXPECT_FALSE(body) << c.first;
  }
}

// Most single-bit flips in the kernel's bytes still read as some shape: only the checksum
// tells a damaged record from a good one.
TEST(KernelRestore, FlippedPayloadBitsGiveNoBody) {
  const vek_shared_array<char> saved = Save(RealUnitCube());
  const std::vector<char> good(saved.begin(), saved.end());
  const std::size_t header = 16;
  ASSERT_GT(good.size(), header + 64);
  // Spreads about 97 probes over the data: 9700 bytes would give a step of 100. Data shorter than
  // 97 bytes would divide to 0 and the loop would never advance, hence the lower bound of 1.
  const std::size_t step = std::max<std::size_t>(1, (good.size() - header) / 97);
  for (std::size_t at = header, n = 0; at < good.size(); at += step, ++n) {
    std::vector<char> bytes = good;
    // The bit moves on with each probe, 0 to 7 and round again, so all bit positions get their
    // turn.
    bytes[at] = static_cast<char>(bytes[at] ^ (1u << (n % 8)));
    shared_ptr<IVEKTopolBody> body;
    EXPECT_NE(RealFactory()->RestoreBody(ToArray(bytes), body), VEK_OK) << "byte " << at << " bit " << n % 8;
    EXPECT_FALSE(body) << "byte " << at;
  }
}

TEST(KernelRestore, GarbageBehindAValidHeaderGivesNoBody) {
  // Bytes that pass the integrity check but are no BRep data: OCCT's reader
  // must fail without taking the process down.
  std::vector<std::vector<char>> payloads;
  payloads.emplace_back(std::vector<char>(512, '\0'));
  std::vector<char> noise(2048);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  payloads.push_back(noise);
  const vek_shared_array<char> saved = Save(RealUnitCube());
  // The first third of real kernel data starts correctly and then breaks off. The length and
  // checksum are computed for the cut piece, so they do not reveal the cut.
  payloads.emplace_back(saved.begin() + 16, saved.begin() + 16 + (saved.size() - 16) / 3);

  for (const auto& payload : payloads) {
    // The header is four magic bytes, then three numbers of four bytes: the version at 4, the data
    // length at 8 and the CRC-32 at 12. The zeros are placeholders filled in below.
    std::vector<char> bytes = {'V', 'K', 'B', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    boost::crc_32_type crc;
    // The checksum covers the data alone, not the header in front of it.
    crc.process_bytes(payload.data(), payload.size());
    PutUint32(bytes, 4, 1);
    PutUint32(bytes, 8, static_cast<std::uint32_t>(payload.size()));
    PutUint32(bytes, 12, crc.checksum());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    shared_ptr<IVEKTopolBody> body;
    EXPECT_NE(RealFactory()->RestoreBody(ToArray(bytes), body), VEK_OK);
    EXPECT_FALSE(body);
  }
}

}  // namespace
