// vekgeom's renderer module: pictures drawn off screen by OSMesa and written by libpng.
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/offscreen_view.h"
#include "tools/output_modules.h"
#include "tools/png_file.h"
#include "vek/platform.h"

extern "C" VEK_EXPORT bool vekgeom_render_png(const std::vector<vekgeom::NamedMesh>& meshes,
                                              const std::vector<float>& outlines, int view, int width, int height,
                                              const std::string& path, std::string& error) {
  try {
    vekgeom::Picture picture;
    return vekgeom::RenderOffscreen(meshes, outlines, static_cast<vekgeom::ViewDirection>(view), width, height, picture,
                                    error) &&
           vekgeom::WritePng(path, picture, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

static_assert(std::is_same<decltype(&vekgeom_render_png), vekgeom::RenderPngEntry>::value,
              "the renderer's entry point and vekgeom's call of it differ");
