// The header of the body record: version, GUID and the size of the kernel bytes that follow.
#pragma once

#include <cstdint>
#include <ostream>

#include "vek/guid.h"
#include "vek/platform.h"

namespace vek {

constexpr std::uint32_t kBodyRecordVersion = 1;
constexpr std::int64_t kBodyRecordHeaderSize = 24;

void WriteBodyRecordHeader(std::ostream& out, const GUID& id, vek_long size);

}  // namespace vek
