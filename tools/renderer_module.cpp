// vekgeom's renderer module: pictures drawn off screen by OSMesa and written by libpng.
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/offscreen_view.h"
#include "tools/output_modules.h"
#include "tools/picture_legend.h"
#include "tools/png_file.h"
#include "vek/platform.h"

extern "C" VEK_EXPORT bool vekgeom_render_png(const std::vector<vekgeom::NamedMesh>& meshes,
                                              const std::vector<float>& outlines, int view, int width, int height,
                                              bool legend, const std::string& path, vekgeom::LegendBox& legendBox,
                                              std::string& error) {
  try {
    vekgeom::PictureLegend panel;
    if (legend) {
      std::vector<vekgeom::LegendEntry> entries;
      for (const vekgeom::NamedMesh& mesh : meshes) entries.push_back({mesh.name, mesh.colour});
      if (!panel.Layout(entries, width, height, error)) return false;
    }
    legendBox = panel.Box();
    vekgeom::Picture picture;
    if (!vekgeom::RenderOffscreen(meshes, outlines, static_cast<vekgeom::ViewDirection>(view), width, height,
                                  width - legendBox.width, picture, error))
      return false;
    panel.Draw(picture);
    return vekgeom::WritePng(path, picture, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

static_assert(std::is_same<decltype(&vekgeom_render_png), vekgeom::RenderPngEntry>::value,
              "the renderer's entry point and vekgeom's call of it differ");
