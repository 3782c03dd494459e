// vekgeom's renderer module: pictures drawn off screen by OSMesa, encoded by libpng and written
// through vekgeom's file sink.
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/file_sink.h"
#include "tools/offscreen_view.h"
#include "tools/output_modules.h"
#include "tools/picture_legend.h"
#include "tools/png_file.h"
#include "vek/platform.h"

// Lays out the legend, draws the scene, adds the legend and encodes the result before it starts
// the file, so a failure in any of these steps leaves the sink untouched. Exceptions from the
// standard library end here and become false with their text in `error`.
extern "C" VEK_EXPORT bool vekgeom_render_png(const std::vector<vekgeom::NamedMesh>& meshes,
                                              const std::vector<float>& outlines, int view, int width, int height,
                                              bool legend, vekgeom::FileSink& sink, const std::string& path,
                                              vekgeom::LegendBox& legendBox, std::string& error) {
  try {
    vekgeom::PictureLegend panel;
    if (legend) {
      std::vector<vekgeom::LegendEntry> entries;
      for (const vekgeom::NamedMesh& mesh : meshes) entries.push_back({mesh.name, mesh.colour});
      if (!panel.Layout(entries, width, height, error)) return false;
    }
    // The box is read after the layout because its width is taken off the scene: a legend 200 wide
    // leaves 1000 of 1200 pixels.
    legendBox = panel.Box();
    vekgeom::Picture picture;
    if (!vekgeom::RenderOffscreen(meshes, outlines, static_cast<vekgeom::ViewDirection>(view), width, height,
                                  width - legendBox.width, picture, error))
      return false;
    // Drawn after the scene, as it needs the finished picture to draw on.
    panel.Draw(picture);
    std::vector<unsigned char> bytes;
    if (!vekgeom::EncodePng(picture, bytes, error)) return false;
    // A file that cannot be written is the sink's to report.
    const int file = sink.Start(path);
    if (file >= 0) sink.Write(file, bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// Vekgeom finds the function by name and casts it, so a changed parameter would otherwise go
// unnoticed until the call.
static_assert(std::is_same<decltype(&vekgeom_render_png), vekgeom::RenderPngEntry>::value,
              "the renderer's entry point and vekgeom's call of it differ");
