// The stored triangles of a database's geometry records as meshes: read through the database's
// interface, no kernel work.
#pragma once

#include <string>
#include <vector>

#include "object_model/boost_names.h"
#include "tools/mesh_file.h"
#include "tools/progress.h"
#include "vek/geometry_database.h"

namespace vekgeom {

// Opens a database file; false with a one-line `error` naming the result code.
bool OpenDatabase(const std::string& path, shared_ptr<IVEKGeometryDatabase>& db, std::string& error);

// One mesh per chosen record ("record R kind K", in the record's colour), and with `links` one mesh per
// overlap piece linked with the record's faces ("record R overlap, face key K", a lighter shade). The
// database's iteration cursor must stand at the first record, as it does after opening a file.
// `chosen` empty: every record. With `outlines`, the edges of the records' faces are appended to it
// (6 floats a segment). False with a one-line `error` when stored triangles cannot be read.
bool ReadRecordMeshes(IVEKGeometryDatabase& db, const std::vector<std::size_t>& chosen, bool links,
                      ProgressDisplay* progress, std::vector<NamedMesh>& meshes, std::vector<float>* outlines,
                      std::string& error);

}  // namespace vekgeom
