// The byte format of a kernel body: OCCT's binary BRep data behind a small
// header of our own, so that corrupt or truncated bytes are rejected before
// OCCT parses them.
//
//   offset 0  4 bytes  magic "VKBR"
//   offset 4  4 bytes  format version, little-endian (1)
//   offset 8  4 bytes  length n of the BRep data, little-endian
//   offset 12 4 bytes  CRC-32 of the BRep data, little-endian
//   offset 16 n bytes  the BRep data (BinTools, without triangulations)
#pragma once

#include <cstddef>
#include <vector>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// Appends nothing and returns false when OCCT cannot write the shape.
bool EncodeShape(const TopoDS_Shape& shape, std::vector<char>& bytes);

// The shape of bytes written by EncodeShape; a null shape for anything else
// (wrong magic or version, wrong length, checksum mismatch, unreadable data).
// Never throws, but OCCT's reader may crash or loop on crafted data that passes
// the checksum: bytes that did not come from this process are read through
// RunKernelRead (system/kernel_reading.h).
TopoDS_Shape DecodeShape(const char* data, std::size_t size);

// The length of the record that starts at `data` (header and BRep data), or 0
// when no whole record with a valid header and checksum starts there.
std::size_t RecordSize(const char* data, std::size_t size);

// Records that this process wrote with EncodeShape, or has read safely before
// (RememberRecord), known by a SHA-1 digest of their bytes: these are read
// without the guards for untrusted bytes.
bool IsKnownRecord(const char* data, std::size_t size);
void RememberRecord(const char* data, std::size_t size);

}  // namespace VEK_System
