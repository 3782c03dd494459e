/*
 * Renders triangle meshes and line segments into an RGB picture in memory. RenderOffscreen checks
 * the size, finds the box of the points, makes an OSMesa context current, then sets the lights,
 * fits the view, draws and reads the pixels back. The helpers work on the state of that current
 * context, so their order matters: the multisample target must be bound before drawing and
 * resolved before reading, and the lights must be placed before the view matrix is loaded.
 */
#include "tools/offscreen_view.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>

#include "utils/box.h"

namespace vekgeom {

namespace {

using Vector = std::array<double, 3>;

Vector Normalised(const Vector& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {{v[0] / length, v[1] / length, v[2] / length}};
}

Vector Cross(const Vector& a, const Vector& b) {
  return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The camera's axes: right, up and back (towards the viewer).
struct Camera {
  Vector right, up, back;
};

// right comes from the rough up and back, then up is rebuilt from back and right, so the three are
// perpendicular unit vectors even when the rough up leans. For kIso back is (1, -1, 1) / sqrt(3),
// right (1, 1, 0) / sqrt(2) and up (-1, 1, 2) / sqrt(6).
Camera CameraOf(ViewDirection view) {
  Vector back{{1.0, -1.0, 1.0}};
  Vector up{{0.0, 0.0, 1.0}};
  switch (view) {
    case ViewDirection::kTop:
      // Looking straight down, the default up would be parallel to back and their cross product
      // zero, so y points up here.
      back = {{0.0, 0.0, 1.0}}, up = {{0.0, 1.0, 0.0}};
      break;
    case ViewDirection::kFront:
      back = {{0.0, -1.0, 0.0}};
      break;
    case ViewDirection::kSide:
      back = {{1.0, 0.0, 0.0}};
      break;
    case ViewDirection::kIso:
      break;
  }
  Camera camera;
  camera.back = Normalised(back);
  camera.right = Normalised(Cross(up, camera.back));
  camera.up = Cross(camera.back, camera.right);
  return camera;
}

// The box of every point; false when there is no finite point.
bool BoxOf(const std::vector<NamedMesh>& meshes, const std::vector<float>& outlines, vek::Box& box) {
  box.min.fill(DBL_MAX);
  box.max.fill(-DBL_MAX);
  bool any = false;
  auto add = [&](const std::vector<float>& xyz) {
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
      if (!std::isfinite(xyz[i]) || !std::isfinite(xyz[i + 1]) || !std::isfinite(xyz[i + 2])) continue;
      for (int k = 0; k < 3; ++k) {
        box.min[k] = std::min(box.min[k], static_cast<double>(xyz[i + k]));
        box.max[k] = std::max(box.max[k], static_cast<double>(xyz[i + k]));
      }
      any = true;
    }
  };
  for (const NamedMesh& mesh : meshes) add(mesh.positions);
  add(outlines);
  return any;
}

double Diagonal(const vek::Box& box) { return std::max(1e-9, box.Diagonal()); }

// The view and projection that fit the box into the picture with a margin, keeping its proportions.
void FitView(const Camera& camera, const vek::Box& box, double diagonal, int width, int height) {
  const Vector centre{{(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, (box.min[2] + box.max[2]) / 2}};
  double extent[3][2] = {{DBL_MAX, -DBL_MAX}, {DBL_MAX, -DBL_MAX}, {DBL_MAX, -DBL_MAX}};
  for (int corner = 0; corner < 8; ++corner) {
    const Vector p{{((corner & 1) ? box.max : box.min)[0] - centre[0],
                    ((corner & 2) ? box.max : box.min)[1] - centre[1],
                    ((corner & 4) ? box.max : box.min)[2] - centre[2]}};
    const double along[3] = {Dot(p, camera.right), Dot(p, camera.up), Dot(p, camera.back)};
    for (int k = 0; k < 3; ++k) {
      extent[k][0] = std::min(extent[k][0], along[k]);
      extent[k][1] = std::max(extent[k][1], along[k]);
    }
  }
  double halfWidth = std::max(extent[0][1], -extent[0][0]);
  double halfHeight = std::max(extent[1][1], -extent[1][0]);
  // The floor avoids a zero size for a flat box seen edge-on, which would break the division below
  // and glOrtho; 1.08 is the margin.
  halfWidth = std::max(halfWidth, 1e-6 * diagonal) * 1.08;
  halfHeight = std::max(halfHeight, 1e-6 * diagonal) * 1.08;
  const double aspect = static_cast<double>(width) / height;
  // Only the side that is too small for the picture grows. Half sizes 10.8 and 2.16 in an 800 x
  // 400 picture have ratio 5 against aspect 2, so halfHeight becomes 5.4.
  if (halfWidth / halfHeight > aspect) halfHeight = halfWidth / aspect;
  else halfWidth = halfHeight * aspect;
  // Room in depth for the parts drawn nearer (DrawScene).
  const double depth = 0.02 * diagonal;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // glOrtho takes distances in front of the viewer, the opposite of back, so the nearest reach
  // extent[2][1] is negated for the near plane. Negative distances are allowed in an orthographic
  // view.
  glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -extent[2][1] - depth, -extent[2][0] + depth);
  glMatrixMode(GL_MODELVIEW);
  const Camera& c = camera;
  // Column-major: the rows of the rotation are the camera's axes, then the centre moved to the origin.
  const GLdouble view[16] = {c.right[0], c.up[0], c.back[0], 0, c.right[1], c.up[1], c.back[1], 0,
                             c.right[2], c.up[2], c.back[2], 0, 0,          0,       0,         1};
  glLoadMatrixd(view);
  glTranslated(-centre[0], -centre[1], -centre[2]);
}

// A light from the viewer and a key light from the upper left, set in eye space. Their diffuse
// parts and the ambient light add up to 1 on a face that looks at the viewer.
void SetLights() {
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms a light position by the modelview matrix current at glLightfv; the identity
  // keeps the lights fixed to the viewer, whichever view FitView loads afterwards.
  glLoadIdentity();
  const GLfloat ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const Vector key = Normalised({{-0.4, 0.5, 0.77}});
  const float keyDiffuse = 0.3f;
  // key[2] is the cosine between the key light and the viewer's direction, about 0.769, so the
  // head light gets 1 - 0.25 - 0.3 * 0.769 = 0.519.
  const float headDiffuse = 1.0f - ambient[0] - keyDiffuse * static_cast<float>(key[2]);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat headPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const GLfloat headColour[4] = {headDiffuse, headDiffuse, headDiffuse, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, headPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, headColour);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  const GLfloat keyPosition[4] = {static_cast<GLfloat>(key[0]), static_cast<GLfloat>(key[1]),
                                  static_cast<GLfloat>(key[2]), 0.0f};
  const GLfloat keyColour[4] = {keyDiffuse, keyDiffuse, keyDiffuse, 1.0f};
  const GLfloat keySpecular[4] = {0.35f, 0.35f, 0.35f, 1.0f};
  glLightfv(GL_LIGHT1, GL_POSITION, keyPosition);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, keyColour);
  glLightfv(GL_LIGHT1, GL_AMBIENT, black);
  glLightfv(GL_LIGHT1, GL_SPECULAR, keySpecular);
  const GLfloat shine[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
}

// glDrawArrays takes an int count: large meshes go in parts of whole triangles.
void DrawArrays(GLenum mode, std::size_t vertexCount, std::size_t perPrimitive) {
  const std::size_t part = (std::size_t{1} << 24) / perPrimitive * perPrimitive;
  for (std::size_t first = 0; first < vertexCount; first += part)
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(std::min(part, vertexCount - first)));
}

// Each part is drawn a little nearer the viewer than the one before, which the orthographic view
// does not show but which keeps coincident faces of overlapping parts from mixing: the later part
// is seen. The outlines come nearest, so that the edges on every part stay visible.
void DrawScene(const std::vector<NamedMesh>& meshes, const std::vector<float>& outlines, const Camera& camera,
               double diagonal, int width, int sceneWidth, int height) {
  glViewport(0, 0, width, height);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // glClear ignores the viewport, so the strip right of sceneWidth turns white too; the scene is
  // then mapped to the left part.
  glViewport(0, 0, sceneWidth, height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
  // Up to ten meshes are a thousandth of the diagonal apart; beyond that the step shrinks, to
  // 0.0001 of it for 100 meshes, so that the total shift stays within the depth room of FitView.
  const double step = diagonal * std::min(1e-3, 1e-2 / static_cast<double>(std::max<std::size_t>(meshes.size(), 1)));
  // Popping returns to FitView's matrix and pushing saves it again, so each distance counts from
  // there and shifts do not pile up. The glPushMatrix below must have run before the first call.
  auto drawNearer = [&](double distance) {
    glPopMatrix();
    glPushMatrix();
    glTranslated(camera.back[0] * distance, camera.back[1] * distance, camera.back[2] * distance);
  };
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();

  glEnable(GL_LIGHTING);
  // Faces also step back by their slope so that the outlines on their edges stay in front of them.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const NamedMesh& mesh = meshes[i];
    // DrawArrays reads one normal for each vertex, so a shorter normal array would be read past
    // its end. A skipped mesh still uses up its place in the depth order.
    if (mesh.TriangleCount() == 0 || mesh.normals.size() != mesh.positions.size()) continue;
    drawNearer(step * static_cast<double>(i));
    glColor3f(mesh.colour[0], mesh.colour[1], mesh.colour[2]);
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    DrawArrays(GL_TRIANGLES, 3 * mesh.TriangleCount(), 3);
  }
  // The outlines have no normals; left on, the array would still point at the last mesh's.
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_LIGHTING);

  if (outlines.size() >= 6) {
    drawNearer(step * static_cast<double>(meshes.size()));
    glColor3f(0.1f, 0.1f, 0.12f);
    glLineWidth(std::max(1.5f, static_cast<float>(std::min(width, height)) / 500.0f));
    glVertexPointer(3, GL_FLOAT, 0, outlines.data());
    // Whole segments of two vertices: 20 floats give 3 segments, so 6 vertices, and the last 2
    // floats are left out.
    DrawArrays(GL_LINES, outlines.size() / 6 * 2, 2);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
}

// A framebuffer with several samples a pixel for smooth edges, resolved into OSMesa's buffer;
// without one the scene is drawn straight into that buffer.
class SmoothTarget {
 public:
  // Needs a current context. On success the framebuffer stays bound, so the drawing that follows
  // lands in it; otherwise active_ stays false and OSMesa's buffer remains the target.
  SmoothTarget(int width, int height) : width_(width), height_(height) {
    // Four samples smooth edges well; the largest pictures go without, to bound the memory.
    if (static_cast<long long>(width) * height > 4096LL * 4096LL) return;
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // Also clears the error that a renderer without GL_MAX_SAMPLES raises, which RenderOffscreen's
    // last check would otherwise report.
    if (glGetError() != GL_NO_ERROR || samples < 2) return;
    samples = std::min(samples, 4);
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(2, renderbuffers_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    active_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    if (!active_) glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Deletes OpenGL objects, so it must run while the context is current; the inner scope in
  // RenderOffscreen sees to that. An incomplete framebuffer is deleted too.
  ~SmoothTarget() {
    if (framebuffer_ == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, renderbuffers_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  SmoothTarget(const SmoothTarget&) = delete;
  SmoothTarget& operator=(const SmoothTarget&) = delete;

  // Makes the drawn picture the one that glReadPixels reads.
  void Resolve() {
    if (!active_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

 private:
  int width_;
  int height_;
  GLuint framebuffer_ = 0;
  GLuint renderbuffers_[2] = {0, 0};
  bool active_ = false;
};

struct ContextDeleter {
  void operator()(osmesa_context* context) const { OSMesaDestroyContext(context); }
};

}  // namespace

// picture is filled before the last error check, so its content counts only when true is returned.
bool RenderOffscreen(const std::vector<NamedMesh>& meshes, const std::vector<float>& outlines, ViewDirection view,
                     int width, int height, int sceneWidth, Picture& picture, std::string& error) {
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    error = "the picture size must be between 1 and " + std::to_string(kMaxPictureSide) + " pixels a side";
    return false;
  }
  vek::Box box;
  if (!BoxOf(meshes, outlines, box)) {
    error = "there is nothing to draw";
    return false;
  }
  // Key and value pairs ended by 0. The matrix stack, lights and client arrays used here belong to
  // the compatibility profile.
  const int attributes[] = {
      OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
  const std::unique_ptr<osmesa_context, ContextDeleter> context(OSMesaCreateContextAttribs(attributes, nullptr));
  if (!context) {
    error = "the off-screen renderer (OSMesa) could not start";
    return false;
  }
  // OSMesa draws into this memory, four bytes a pixel, so it must stay alive and unresized until
  // the context is released. At the largest size it takes 256 MiB.
  std::vector<unsigned char> target(4u * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (!OSMesaMakeCurrent(context.get(), target.data(), GL_UNSIGNED_BYTE, width, height)) {
    error = "the off-screen renderer (OSMesa) could not take a " + std::to_string(width) + "x" +
            std::to_string(height) + " picture";
    return false;
  }
  {
    SmoothTarget smooth(width, height);
    SetLights();
    const Camera camera = CameraOf(view);
    sceneWidth = std::max(1, std::min(width, sceneWidth));
    FitView(camera, box, Diagonal(box), sceneWidth, height);
    DrawScene(meshes, outlines, camera, Diagonal(box), width, sceneWidth, height);
    smooth.Resolve();
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(3u * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // By default rows are padded to 4 bytes: 5 pixels take 15 bytes but would be stored as 16,
    // running past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows arrive from the bottom of the picture upwards.
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    glFinish();
  }
  const GLenum failure = glGetError();
  // Lets go of target before the vector is destroyed; glGetError has to come first, since it needs
  // a current context.
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  if (failure != GL_NO_ERROR) {
    error = "the off-screen renderer failed with OpenGL error " + std::to_string(failure);
    return false;
  }
  return true;
}

}  // namespace vekgeom
