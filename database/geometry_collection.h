// Filling a geometry record's collection, the region whose pieces the piece queries hand out.
#pragma once

#include "vek/object_model.h"

namespace vek {

struct DatabaseParts;

// Fills the empty collection of record `index` (and first those of the records before it, so that
// the answer does not depend on which record was asked for first): with copies of the previous
// record's bodies when this record has none, else with the bodies of its group clipped to the
// domain box, less the previous record's collection and less its own bodies; a step that the
// kernel cannot make is skipped rather than leaving the region empty. Record 0, records of
// kind 2 and collections that already hold bodies are left alone. Returns 0, or the code of the
// domain block that could not be made; that collection is then left empty, so a later call tries
// again.
vek_long PrepareGeometryCollection(DatabaseParts& parts, vek_long index);

}  // namespace vek
