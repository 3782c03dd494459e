// Assemblies made in code whose parts touch the way the parts of real assemblies do: plates stacked
// face to face, bolts filling their holes with their heads on the parts they hold and nuts below,
// brackets bolted to the plates, a shaft through the bore of a bearing block and the bracket.
#pragma once

#include <TopoDS_Shape.hxx>

namespace vek_bench {

// Solids in one unit of ContactAssembly.
constexpr int kSolidsPerUnit = 8;

// A compound of `units` units of kSolidsPerUnit solids each on a square-ish grid: the plates of the
// units of a row abut (a row is one connected assembly), rows stand apart. One unit: two plates stacked flush, an L
// bracket on them, a bearing block on them, a shaft through the bracket's upright and the block's bore, a bolt through
// the bracket's foot and both plates with a nut below, and a bolt through the block and both plates whose end is flush
// with the lower plate. Every bolt and the shaft fill their holes exactly. A null shape when OCCT cannot make it.
TopoDS_Shape ContactAssembly(int units);

}  // namespace vek_bench
