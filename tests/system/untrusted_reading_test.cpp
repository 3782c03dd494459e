// Model files and body bytes that make the kernel's readers crash or loop: the host carries on.
#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <boost/crc.hpp>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/support/real_bodies.h"
#include "tests/system/model_fixtures.h"
#include "vek/kernel_extensions.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;
using VEK_System::eVEKKernelReading;
using VEK_System::eVEKKernelReadingInProcess;
using VEK_System::eVEKKernelReadingIsolated;

// Feeds damaged model files and body bytes to LoadModel, RestoreBody and ReadAhead, and checks
// that a failure comes back as a result code while the host process goes on. A
// ReadingSettingsScope sets the reading mode before the reads; the input then goes in as a
// TempFile or as bytes wrapped by KernelBytes. The parameterised suites run in both modes, while
// the tests that measure host memory or child time set isolated mode themselves. PeakResidentKiB
// and ChildrenSeconds are read before and after a call, so it is their difference that counts.
void HostHandler(int) {}

// A read stopped in process leaks what the reader had allocated: the price of that mode, not a
// leak to report in a sanitizer build.
class StoppedReadersMayLeak {
 public:
  explicit StoppedReadersMayLeak(bool inProcess) : active_(inProcess) {
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer counts disable and enable calls per thread, so this call needs its match in
    // the destructor. Without AddressSanitizer the whole class does nothing.
    if (active_) __lsan_disable();
#endif
  }
  ~StoppedReadersMayLeak() {
#if defined(__SANITIZE_ADDRESS__)
    if (active_) __lsan_enable();
#endif
  }
  // A copy would call __lsan_enable a second time for one __lsan_disable and break the pairing.
  StoppedReadersMayLeak(const StoppedReadersMayLeak&) = delete;
  StoppedReadersMayLeak& operator=(const StoppedReadersMayLeak&) = delete;

 private:
  // Fixed at construction, so the destructor takes the same branch as the constructor.
  bool active_;
};

class DamagedModelFiles : public testing::TestWithParam<eVEKKernelReading> {};

// Both bad files are read in one process and a good one after them, so a reader left in a bad
// state by the first reads would show up in the last.
TEST_P(DamagedModelFiles, CrashingAndCutReadsGiveCodeThreeAndTheHostCarriesOn) {
  const ReadingSettingsScope settings(GetParam(), 1.0, std::uint64_t{1} << 30);
  // The host's own crash handler is still its own afterwards.
  struct sigaction host {};
  host.sa_handler = &HostHandler;
  struct sigaction before {};
  // The old action is kept in before, because the test has to put it back for the tests that
  // follow.
  ASSERT_EQ(sigaction(SIGSEGV, &host, &before), 0);

  const TempFile crashing("crashing.step", kCrashingStep);
  const TempFile cut("cut.brep", CutBrep());
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{crashing.path(), "crashed (Segmentation fault)"},
                        Case{cut.path(), "ends in the middle of its BREP data"}}) {
    // Made anew for each case and declared before bodies and error, so leak tracking is off until
    // those two are destroyed and on again for the good file below.
    const StoppedReadersMayLeak leaks(GetParam() == eVEKKernelReadingInProcess);
    std::vector<shared_ptr<IVEKTopolBody>> bodies;
    std::string error;
    // A failed read must leave the list empty and give a one-line message that holds both the path
    // and the reason.
    EXPECT_EQ(VEK_System::LoadModel(c.path, bodies, error), VEK_NOT_AVAILABLE) << c.path;
    EXPECT_TRUE(bodies.empty());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }

  struct sigaction after {};
  // One call does two things: it restores the action saved at the start and fetches the one in
  // force until now. The comparison comes after it, so a failed check still leaves the process
  // with its old handler.
  ASSERT_EQ(sigaction(SIGSEGV, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, &HostHandler);

  const TempFile good("box_and_face.brep", kBoxAndFace);
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(good.path(), bodies, error), VEK_OK) << error;
  EXPECT_EQ(bodies.size(), 2u);
}

// Runs each TEST_P of the fixture once per mode. The lambda supplies the last part of the test
// name, which GoogleTest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(BothModes, DamagedModelFiles,
                         testing::Values(eVEKKernelReadingIsolated, eVEKKernelReadingInProcess),
                         [](const testing::TestParamInfo<eVEKKernelReading>& info) {
                           return info.param == eVEKKernelReadingIsolated ? "Isolated" : "InProcess";
                         });

// On Linux ru_maxrss is in KiB and is a high-water mark that does not fall when memory is freed. A
// difference of two readings therefore shows growth beyond the earlier peak, and RUSAGE_SELF
// leaves child processes out of it.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(IsolatedModelReading, AReadThatWantsGigabytesFailsWithinTheChildsMemory) {
  // 256 << 20 is 268435456, which is 256 MiB in bytes; the check at the end uses the same amount
  // in KiB.
  const ReadingSettingsScope settings(eVEKKernelReadingIsolated, 20.0, std::uint64_t{256} << 20);
  const TempFile greedy("greedy.brep", kGreedyBrep);
  const long peakBefore = PeakResidentKiB();
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  EXPECT_EQ(VEK_System::LoadModel(greedy.path(), bodies, error), VEK_NOT_AVAILABLE);
  EXPECT_NE(error.find(greedy.path()), std::string::npos) << error;
  // 256 * 1024 KiB is 256 MiB. Had the host made the large allocation and touched it, its peak
  // would have risen past this.
  EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024);
}

// BRep data of kernel body bytes found by fuzzing: the kernel's reader asks for 16 GB at once.
const char* const kHugeCurveCount =
    "0a4f70656e204341534341444520546f706f6c6f67792056342c20286329204f70656e20436173636164650a4c6f636174696f6e732030"
    "0a43757276653264732032340a0100000000000000000000000000000000000000000000f03f0000000000000000010000000000000000"
    "0000000000000000000000000000f03f000000000000000001000000000000f03f00000000000000000000000000000000000000000000"
    "f0bf01000000000000000000000000000000000000000000000000000000000000f03f010000000000000000000000000000f0bf000000"
    "000000f03f00000000000000000100000000000000000000000000000000000000000000f03f0000000000000000010000000000000000"
    "00000000000000000000000000000000000000000000f0bf01000000000000000000000000000000000000000000000000000000000000"
    "f03f0100000000000000000000000000000000000000000000f03f00000000000000000100000000000000000000000000000040000000"
    "000000f03f000000000000000001000000000000f03f00000000000000000000000000000000000000000000f0bf010000000000000040"
    "00000000000000000000000000000000000000000000f03f010000000000000000000000000000f0bf0000310a0a545368617065732033"
    "340a0748afbc9af2d77a3e000000000000000000000000000000000000007320310a0a545368617065732033340a0748afbc9af2d77a3e"
    "00000000000000000000000000000000000000000000f03f00000000";
const char* const kHugePoleCount =
    "0a4f70656e204341534341444520546f706f6c6f67792056342c20286329204f70656e20436173636164650a4c6f636174696f6e732030"
    "0a43757276653264732032340a0100000000000000010000000000000000000000000000f03f0000000000000000010000000000000000"
    "0001000000011f000000000000000022000000000000002a0748afbc7a9af2d73e0000000000000000000000000000f03f000000000000"
    "000000000000000000000000000000f03f020800000005000000000000000000000000000000000000000000f03f000001000100000001"
    "1d000000000000000021000000000000000100000000000000000000000000002a05000000000300000000000000000000000000000000"
    "0000000000004000000100010000000115000000004f000000001f000000000000002a0500010001010000010a00000000000000011200"
    "000000000000000900000000000000001c000000000000002a040048afbc9af2d77a3e0400000000000000000001010100000000080000"
    "00000000002a0500010001010000011b00000000000000010a00000000000000001100000000000000000e000000000000002a040048af"
    "bc9af2d77a3e050000000000000000000101010000000006000000000000002a0500010001010000011e00000000000000010900000000"
    "000000001400000000000000000d000000000000002a040048afbc9af2d77a3e0300000000000000000001010100000000040000000000"
    "00002a0300010001010000011900000000000000000f00000000000000010b000000000000000007000000000000000105000000000000"
    "000003000000000000002a02010100000000000002000000000000002a000100000000000000";

// Takes two digits at a time, so "0aff" gives the two bytes 10 and 255. The test i + 1 < size
// drops an odd last digit instead of reading past the end.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Writes the lowest byte first whatever the byte order of the machine: 258 becomes 2, 1, 0, 0.
void PutUint32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Kernel body bytes around BRep data: a header with its length and checksum, as another process writes it.
vek_shared_array<char> KernelBytes(const std::string& data) {
  // The checksum covers the data alone, not the header in front of it.
  boost::crc_32_type crc;
  crc.process_bytes(data.data(), data.size());
  // The header is 16 bytes: four letters at 0, the number 1 at 4, the data length at 8 and the
  // checksum at 12. Fourteen bytes of data thus give an array of 30. Tests below rely on these
  // offsets when they skip 16 bytes or change byte 12.
  std::string bytes = "VKBR";
  PutUint32(bytes, 1);
  PutUint32(bytes, static_cast<std::uint32_t>(data.size()));
  PutUint32(bytes, crc.checksum());
  bytes += data;
  vek_shared_array<char> array;
  array.resize(bytes.size());
  // The copy writes into existing elements, so the array must have its full size before this.
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

// KernelBytes gives the samples a matching checksum, so they get past that check and it is the
// reader that has to fail.
TEST(ForeignKernelBytes, FuzzedBytesThatAskForGigabytesAreRefusedInTheChild) {
  const ReadingSettingsScope settings(eVEKKernelReadingIsolated, 20.0, std::uint64_t{1} << 30);
  for (const char* data : {kHugeCurveCount, kHugePoleCount}) {
    const long peakBefore = PeakResidentKiB();
    shared_ptr<IVEKTopolBody> body;
    EXPECT_EQ(RealFactory()->RestoreBody(KernelBytes(FromHex(data)), body), VEK_NOT_AVAILABLE);
    EXPECT_FALSE(body);
    EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024);
  }
}

class ForeignBodyBytes : public testing::TestWithParam<eVEKKernelReading> {};

TEST_P(ForeignBodyBytes, AreReadApartOnceAndGiveTheSameBody) {
  const ReadingSettingsScope settings(GetParam(), 10.0, std::uint64_t{1} << 30);
  const shared_ptr<IVEKTopolBody> box = RealBox({0, 0, 0}, {1, 2, 3});
  vek_shared_array<char> own;
  // SaveToArray supplies genuine data; skipping its first 16 bytes leaves what follows the header,
  // ready to be wrapped again.
  ASSERT_EQ(box->SaveToArray(own), VEK_OK);
  // The same BRep data with one byte more behind it: bytes this process never wrote.
  const std::string data = std::string(own.begin() + 16, own.end()) + "\n";
  // The same bytes are restored twice, and the second result must equal the first: six faces and a
  // volume of 1 * 2 * 3 = 6.
  for (int time = 0; time < 2; ++time) {
    shared_ptr<IVEKTopolBody> restored;
    ASSERT_EQ(RealFactory()->RestoreBody(KernelBytes(data), restored), VEK_OK);
    EXPECT_EQ(FacesOf(restored).size(), 6u);
    EXPECT_NEAR(MeasureOf(restored), 6.0, 1e-9);
  }
  // A checksum that does not match is refused before any reader sees the bytes.
  vek_shared_array<char> broken = KernelBytes(data);
  // Flips the lowest bit of the first checksum byte. The data stays readable, so the checksum is
  // the sole reason to refuse it.
  broken[12] = static_cast<char>(broken[12] ^ 1);
  shared_ptr<IVEKTopolBody> none;
  EXPECT_EQ(RealFactory()->RestoreBody(broken, none), VEK_NOT_AVAILABLE);
}

// CPU time of the children this process has waited for: it grows only when a child ran.
double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  // Adds user and system time, with microseconds scaled to seconds: 250000 and 50000 microseconds
  // give 0.3.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Packs the records into the nested array type that ReadAhead takes, keeping their order.
vek_shared_array<vek_shared_array<char>> Records(const std::vector<vek_shared_array<char>>& records) {
  vek_shared_array<vek_shared_array<char>> array;
  array.assign(records.begin(), records.end());
  return array;
}

TEST(ForeignKernelBytes, ReadAheadReadsABatchInOneChildAndLeavesWhatFailsToRestoreBody) {
  const shared_ptr<IVEKTopolBodyReadAhead> readAhead = VEKKernelExtension<IVEKTopolBodyReadAhead>(RealFactory());
  ASSERT_TRUE(readAhead);
  // Three boxes as another process wrote them (bytes this one never saw), bytes with a valid
  // checksum that are no kernel data, and bytes whose checksum does not match.
  // New bytes on every run, however often the test runs in one process.
  static int runs = 0;
  // The first run appends one newline, the second two, and so on. Length and checksum change with
  // it, so results kept from an earlier run cannot match.
  const std::string unseen(static_cast<std::size_t>(++runs), '\n');
  std::vector<vek_shared_array<char>> boxes;
  // The base is 1 by 1, so each box's volume equals its height and tells the three apart.
  for (const double height : {4.0, 5.0, 6.0}) {
    vek_shared_array<char> own;
    EXPECT_EQ(RealBox({0, 0, 0}, {1, 1, height})->SaveToArray(own), VEK_OK);
    boxes.push_back(KernelBytes(std::string(own.begin() + 16, own.end()) + unseen));
  }
  const vek_shared_array<char> unreadable = KernelBytes("no kernel data" + unseen);
  vek_shared_array<char> broken = KernelBytes(std::string(boxes[0].begin() + 16, boxes[0].end()));
  broken[12] = static_cast<char>(broken[12] ^ 1);
  // A positive volume means the record must restore to a body of that volume; zero means it must
  // be refused and leave the pointer null. The volume is measured only after VEK_OK, so a null
  // body is not measured.
  const auto restores = [&](const vek_shared_array<char>& record, double volume) {
    shared_ptr<IVEKTopolBody> restored;
    const vek_long result = RealFactory()->RestoreBody(record, restored);
    return volume > 0 ? result == VEK_OK && std::abs(MeasureOf(restored) - volume) < 1e-9
                      : result == VEK_NOT_AVAILABLE && !restored;
  };

  const ReadingSettingsScope settings(eVEKKernelReadingIsolated, 20.0, std::uint64_t{1} << 30);
  const double before = ChildrenSeconds();
  // The two bad records stand between the good ones, so the boxes after them show that a failure
  // does not end the batch. The call itself still returns VEK_OK.
  EXPECT_EQ(readAhead->ReadAhead(Records({boxes[0], unreadable, broken, boxes[1], boxes[2]})), VEK_OK);
  const double afterReadAhead = ChildrenSeconds();
  EXPECT_GT(afterReadAhead, before);
  EXPECT_TRUE(restores(boxes[0], 4.0));
  EXPECT_TRUE(restores(boxes[1], 5.0));
  EXPECT_TRUE(restores(boxes[2], 6.0));
  EXPECT_TRUE(restores(broken, 0.0));
  // Four restores have run since the reading, the broken record among them. Exact equality is
  // right here, because with no further child the counters do not move.
  EXPECT_EQ(ChildrenSeconds(), afterReadAhead) << "a box read ahead was read apart again";
  // What did not read well is read apart again, and refused.
  EXPECT_TRUE(restores(unreadable, 0.0));
  // Reading ahead kept nothing for this record, so the restore just made cost another child.
  EXPECT_GT(ChildrenSeconds(), afterReadAhead);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ForeignBodyBytes,
                         testing::Values(eVEKKernelReadingIsolated, eVEKKernelReadingInProcess),
                         [](const testing::TestParamInfo<eVEKKernelReading>& info) {
                           return info.param == eVEKKernelReadingIsolated ? "Isolated" : "InProcess";
                         });

}  // namespace
