// vekgeom's output modules. The mesh writer (assimp) and the renderer (Mesa's OSMesa with LLVM,
// libpng) are large libraries: linked into vekgeom they would cost every run tens of milliseconds
// to load, so they live in modules that only the commands writing a mesh or a picture load.
// The modules are built with vekgeom in one build, so their entry points take its C++ types.
#pragma once

#include <string>
#include <vector>

#include "tools/file_sink.h"
#include "tools/mesh_file.h"
#include "tools/picture_legend.h"

#define VEKGEOM_WRITE_MESHES_SYMBOL "vekgeom_write_meshes"
#define VEKGEOM_RENDER_PNG_SYMBOL "vekgeom_render_png"

namespace vekgeom {

// Writes the meshes in assimp's exporter `format` (see WriteMeshFile) as the file `path` and the files
// beside it, all through `sink`; false with the reason in `error` when assimp fails.
using WriteMeshesEntry = bool (*)(FileSink& sink, const std::string& path, const char* format,
                                  const std::vector<NamedMesh>& meshes, double metresPerUnit, std::string& error);
// Draws the meshes and outline segments (see RenderOffscreen, `view` a ViewDirection), with a legend
// of the meshes' names and colours at the right side when asked (its box in `legendBox`), and
// writes the picture as the PNG file `path` through `sink`; false with the reason in `error` when the
// picture cannot be drawn.
using RenderPngEntry = bool (*)(const std::vector<NamedMesh>& meshes, const std::vector<float>& outlines, int view,
                                int width, int height, bool legend, FileSink& sink, const std::string& path,
                                LegendBox& legendBox, std::string& error);

// Loads `moduleFile` (`what` names it in messages) from beside the vekgeom program (the build tree) or from its
// installed library folder, and returns its entry point `symbol`; null with a one-line `error` when either is missing.
// A loaded module stays loaded until the program ends.
void* LoadModuleEntry(const char* what, const char* moduleFile, const char* symbol, std::string& error);

}  // namespace vekgeom
