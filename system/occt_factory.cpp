/*
 * Makes kernel bodies, either blocks from nine numbers or bodies restored from saved bytes.
 * RestoreBody decodes a known record directly; other bytes go through RunKernelRead first and
 * become known once they decode. ReadAhead makes a whole batch known in one read, so it is of use
 * only before the matching RestoreBody calls. It is an optimisation and returns VEK_OK even when
 * it achieves nothing.
 */
#include "system/occt_factory.h"

#include <Precision.hxx>
#include <gp_Ax2.hxx>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/body_bytes.h"
#include "system/kernel_builders.h"
#include "system/kernel_reading.h"
#include "system/occt_body.h"
#include "system/occt_util.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace VEK_System {

namespace {

constexpr double kBoxMarginFactor = 0.001;

// Log lines of this library are tagged with an address inside it.
const char kModuleMarker = 0;

}  // namespace

vek_long COcctBodyFactory::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKTopolBodyReadAhead>(this, target);
}

// The nine numbers are a centre (0 to 2), an axis of any usable length (3 to 5), the two sizes
// across it (6, 7) and the height along it (8).
vek_long COcctBodyFactory::CreateBlock(const double params[9], shared_ptr<IVEKTopolBody>& body) {
  if (params == nullptr || !occt::AllFinite(params, 9)) return VEK_INVALID_ARGUMENT;
  const gp_XYZ centre = occt::ToXYZ(params);
  const gp_XYZ axis = occt::ToXYZ(params + 3);
  const double sizeX = params[6];
  const double sizeY = params[7];
  const double height = params[8];
  // gp_Dir throws on a zero vector, so a missing axis is refused before one is built.
  if (axis.Modulus() <= Precision::Confusion()) return VEK_INVALID_ARGUMENT;
  if (sizeX <= Precision::Confusion() || sizeY <= Precision::Confusion() || height <= Precision::Confusion())
    return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    const gp_Dir normal(axis);
    // Removes from world X its part along the axis. For the normal (0.6, 0, 0.8) this leaves
    // (0.64, 0, -0.48), which gp_Dir scales to (0.8, 0, -0.6). Near the X axis almost nothing is
    // left, so world Y is used.
    gp_XYZ xDirection = gp_XYZ(1.0, 0.0, 0.0) - normal.XYZ() * normal.X();
    if (xDirection.Modulus() <= 1e-6) xDirection = gp_XYZ(0.0, 1.0, 0.0) - normal.XYZ() * normal.Y();
    const gp_Dir x(xDirection);
    const gp_Dir y = normal.Crossed(x);
    // The shift goes back by half of each size but not along the axis, so the centre is that of
    // the base. Centre (0, 0, 0), axis (0, 0, 1) and sizes 4 and 2 give the corner (-2, -1, 0).
    const gp_Pnt corner(centre - x.XYZ() * (0.5 * sizeX) - y.XYZ() * (0.5 * sizeY));
    const shared_ptr<COcctBody> block =
        MakeOcctBody(Builders().frameBox(gp_Ax2(corner, normal, x), sizeX, sizeY, height));
    if (!block) return vek_long(VEK_NOT_AVAILABLE);
    body = block;
    return vek_long(VEK_OK);
  });
}

vek_long COcctBodyFactory::RestoreBody(const vek_shared_array<char>& data, shared_ptr<IVEKTopolBody>& body) {
  body.reset();
  const char* const bytes = data.data();
  const std::size_t size = data.size();
  // The record must fill the data exactly; extra bytes after it are refused as well.
  if (RecordSize(bytes, size) != size) return VEK_NOT_AVAILABLE;
  TopoDS_Shape shape;
  if (IsKnownRecord(bytes, size)) {
    shape = DecodeShape(bytes, size);
  } else {
    // Bytes from elsewhere may have been made to crash the reader: read them apart first.
    std::vector<char> unused;
    std::string reason;
    const bool read = RunKernelRead(
        [&](std::vector<char>*, std::string& why) {
          // This assignment reaches the caller's shape only when the read runs in this process. In
          // a child it changes the child's copy, so a successful read can still leave the shape
          // null here.
          shape = DecodeShape(bytes, size);
          if (shape.IsNull()) why = "the kernel cannot read them";
          return !shape.IsNull();
        },
        size, kBodyBytesBudget, unused, reason);
    if (!read) {
      shape.Nullify();
      if (!reason.empty()) {
        const std::wstring text = L"RestoreBody: kernel body bytes rejected, " + VEKUtf8ToWide(reason) + L"\n";
        VEKWrite2Log_LPCaller(eVEKLogError, text.c_str(), &kModuleMarker);
      }
    } else if (shape.IsNull()) {
      shape = DecodeShape(bytes, size);  // read safely in a child: now here
    }
    // Only bytes that also decoded in this process become known.
    if (!shape.IsNull()) RememberRecord(bytes, size);
  }
  if (shape.IsNull()) return VEK_NOT_AVAILABLE;
  body = MakeOcctBody(shape);
  return body ? VEK_OK : VEK_NOT_AVAILABLE;
}

vek_long COcctBodyFactory::GetReadsApart(bool& apart) {
  // Read in process, each record is read guarded by its RestoreBody at no cost beyond the read.
  apart = GetKernelReading().mode == eVEKKernelReadingIsolated;
  return VEK_OK;
}

vek_long COcctBodyFactory::ReadAhead(const vek_shared_array<vek_shared_array<char>>& records) {
  bool apart = false;
  if (GetReadsApart(apart) != VEK_OK || !apart) return VEK_OK;
  // The pointers refer to elements of the caller's array, which outlives this call.
  std::vector<const vek_shared_array<char>*> unknown;
  std::uint64_t bytes = 0;
  for (const vek_shared_array<char>& record : records) {
    // Records that RestoreBody refuses before any reader sees them are left to it.
    if (record.empty() || RecordSize(record.data(), record.size()) != record.size()) continue;
    if (IsKnownRecord(record.data(), record.size())) continue;
    unknown.push_back(&record);
    bytes += record.size();
  }
  // One record costs its RestoreBody the same child as reading it here.
  if (unknown.size() < 2) return VEK_OK;
  std::vector<char> readWell;
  std::string reason;
  const bool read = RunKernelRead(
      [&](std::vector<char>* output, std::string&) {
        if (output == nullptr) return false;
        // One byte per record, in the order of the list, lets the results be matched by index: if
        // the second of three fails, the output is 1, 0, 1 and the first and third become known.
        for (const vek_shared_array<char>* record : unknown)
          output->push_back(DecodeShape(record->data(), record->size()).IsNull() ? 0 : 1);
        return true;
      },
      bytes, kBodyBytesBudget, readWell, reason);
  // If the joint read fails, no record becomes known and each RestoreBody reads its own, so one
  // bad record costs the batch only the time saved.
  if (!read || readWell.size() != unknown.size()) return VEK_OK;
  for (std::size_t i = 0; i < unknown.size(); ++i)
    if (readWell[i] == 1) RememberRecord(unknown[i]->data(), unknown[i]->size());
  return VEK_OK;
}

vek_long COcctBodyFactory::GetBoxMarginFactor(double& factor) {
  factor = kBoxMarginFactor;
  return VEK_OK;
}

}  // namespace VEK_System
