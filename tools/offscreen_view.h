// Pictures of meshes drawn off screen by Mesa's OSMesa with OpenGL: no display or X server needed.
// RenderOffscreen lives in the renderer module (tools/output_modules.h).
#pragma once

#include <string>
#include <vector>

#include "tools/mesh_file.h"
#include "tools/png_file.h"

namespace vekgeom {

// Where the viewer stands, with z up: above, in front (-y), at the right side (+x), or at the
// front, right and top corner.
enum class ViewDirection { kIso, kTop, kFront, kSide };

// "iso", "top", "front" or "side"; false for another text.
inline bool ParseViewDirection(const std::string& text, ViewDirection& view) {
  if (text == "iso") view = ViewDirection::kIso;
  else if (text == "top") view = ViewDirection::kTop;
  else if (text == "front") view = ViewDirection::kFront;
  else if (text == "side") view = ViewDirection::kSide;
  else return false;
  return true;
}

// The largest side of a picture in pixels.
constexpr int kMaxPictureSide = 8192;

// The meshes shaded in their colours under two lights, the outline segments (6 floats each) drawn
// dark over them, with an orthographic view that fits everything's box into the left `sceneWidth`
// pixels of the picture (the rest stays white). A face that looks straight at the viewer shows its
// mesh's colour. False with a one-line `error` when there is nothing to draw or the renderer cannot start.
bool RenderOffscreen(const std::vector<NamedMesh>& meshes, const std::vector<float>& outlines, ViewDirection view,
                     int width, int height, int sceneWidth, Picture& picture, std::string& error);

}  // namespace vekgeom
