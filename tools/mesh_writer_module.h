// The entry point of vekgeom's mesh writer module, looked up by name after loading it.
#pragma once

#include <cstddef>

#define VEKGEOM_WRITE_MESH_SYMBOL "vekgeom_write_mesh"

extern "C" {
// Writes `vertexCount` vertices (x, y, z floats, three a triangle) with as many normals to `path` in
// the assimp exporter format `format`. Returns 1 when written; otherwise 0 with a message of at most
// `errorSize` bytes (including its terminating zero) in `error`.
typedef int (*VekgeomWriteMesh)(const char* path, const char* format, const float* vertices, const float* normals,
                                std::size_t vertexCount, char* error, std::size_t errorSize);
}
