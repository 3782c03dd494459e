// TessellateToData (face mode 0, triangles with normals) against OCCT's own mesher on the same
// shapes at the same deflection, plus reading its triangulations into the same float layout.
//
// Every measurement happens in a forked child that loads the model itself, so that each side's
// peak memory is its own: the child resets its resident high-water mark after loading and reads
// it after the first run. It then reloads the model and repeats the run, keeping the least processor
// time, which other work on the machine disturbs least. Reloading keeps a repeat from finding the
// meshes of the run before (the kernel keeps its bodies' meshes, OCCT keeps them in the shapes).
// The sides alternate child by child; the medians are compared. The library runs in its default
// mode (bodies of many faces meshed in the kernel's parallel mode) and on one thread; OCCT serially,
// and in its parallel mode for the default mode's like.
//
//   tess_data_bench [MODEL [RUNS]]
//
// MODEL is any STEP or BREP file; without it the benchmark makes its default free-form model in
// code (see bench_models.h). Both sides get the same chord tolerance, computed once before any
// clock starts: 0.025 % of the diagonal of the kernel bodies' boxes, as the body tessellator
// derives it from the model size it is given.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include "bench/bench_child.h"
#include "bench/bench_models.h"
#include "bench/bench_timing.h"
#include "bench/occt_reading.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

using vek_bench::Median;

namespace {

struct Measure {
  double seconds = 0.0;      // least processor time of the repeats
  double wallSeconds = 0.0;  // wall time of the first run
  long long triangles = 0;
  long long baseKb = 0;  // resident after loading
  long long peakKb = 0;  // resident high-water mark during the run
  int ok = 0;
};

long long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return std::atoll(line.c_str() + length);
  return -1;
}

// Resets the resident high-water mark to the current resident size.
bool ResetPeak() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool ok = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && ok;
}

// Runs `body` in a forked child and returns what it measured (nothing, ok 0, when that failed).
Measure InChild(const std::function<Measure()>& body) { return vek_bench::InChild(body, Measure()); }

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kRepeats = 4;

// One side in a child: load, reset the peak, run once for memory and wall time, then repeat the
// run on a freshly loaded model (outside the clock) for the least processor time.
template <class Load, class Work>
Measure Timed(Load load, Work work) {
  Measure m;
  auto state = load();
  m.baseKb = StatusKb("VmRSS:");
  if (!ResetPeak()) return m;
  const auto start = std::chrono::steady_clock::now();
  double cpu = ProcessorSeconds();
  m.triangles = work(state);
  m.seconds = ProcessorSeconds() - cpu;
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKb = StatusKb("VmHWM:");
  for (int i = 1; i < kRepeats; ++i) {
    state = load();
    cpu = ProcessorSeconds();
    if (work(state) != m.triangles) return m;
    m.seconds = std::min(m.seconds, ProcessorSeconds() - cpu);
  }
  m.ok = m.triangles > 0 ? 1 : 0;
  return m;
}

std::vector<shared_ptr<IVEKTopolBody>> LoadBodies(const std::string& path) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  VEK_System::LoadModel(path, bodies, error);
  return bodies;
}

std::vector<TopoDS_Shape> LoadShapes(const std::string& path) {
  return vek_bench::BodyShapes(vek_bench::ReadWithOcct(path));
}

// The library: one body tessellator over all bodies into body-level buffers with per-vertex normals,
// its chord tolerance derived from `modelSize`.
long long TessellateWithLibrary(const std::vector<shared_ptr<IVEKTopolBody>>& bodies, double modelSize) {
  shared_ptr<IVEKBodyTesselator> tessellator;
  VEKTesselatorUtils::GetBodyTesselator(tessellator);
  tessellator->SetTolerance(modelSize);
  for (const shared_ptr<IVEKTopolBody>& body : bodies) tessellator->AddBody(body);
  const shared_ptr<IVEKTessData> data = VEKTesselatorUtils::CreateTessData();
  data->SetTessellationMode(2);
  data->SetFaceMode(0);
  tessellator->TessellateToData(data);
  return data->GetVertexCount() / 3;
}

// OCCT: the incremental mesher per shape at the deflection (in its parallel mode when `parallel`),
// then every face's triangles read into unindexed float vertices with per-vertex normals from the
// surface (when `normals`).
long long TessellateWithOcct(const std::vector<TopoDS_Shape>& shapes, double deflection, bool normals,
                             bool parallel = false) {
  std::vector<float> vertices;
  std::vector<float> vertexNormals;
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.DeflectionInterior = deflection;
  parameters.Angle = 0.5;
  parameters.InParallel = parallel ? Standard_True : Standard_False;
  for (const TopoDS_Shape& shape : shapes) {
    BRepMesh_IncrementalMesh mesher(shape, parameters);
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
      const TopoDS_Face& face = TopoDS::Face(e.Current());
      TopLoc_Location location;
      const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
      if (mesh.IsNull()) continue;
      const gp_Trsf& placement = location.Transformation();
      const bool reversed = face.Orientation() == TopAbs_REVERSED;
      std::vector<gp_Dir> nodeNormals;
      if (normals) {
        TopLoc_Location surfaceLocation;
        const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
        nodeNormals.resize(static_cast<std::size_t>(mesh->NbNodes()), gp_Dir(0, 0, 1));
        for (int k = 1; mesh->HasUVNodes() && k <= mesh->NbNodes(); ++k) {
          gp_Pnt p;
          gp_Vec du;
          gp_Vec dv;
          surface->D1(mesh->UVNode(k).X(), mesh->UVNode(k).Y(), p, du, dv);
          gp_Vec n = du.Crossed(dv);
          if (n.Magnitude() <= 1e-12) continue;
          if (reversed) n.Reverse();
          n.Transform(surfaceLocation.Transformation());
          nodeNormals[static_cast<std::size_t>(k - 1)] = gp_Dir(n);
        }
      }
      for (int t = 1; t <= mesh->NbTriangles(); ++t) {
        int corners[3];
        mesh->Triangle(t).Get(corners[0], corners[1], corners[2]);
        if (reversed) std::swap(corners[1], corners[2]);
        for (int corner : corners) {
          const gp_Pnt p = mesh->Node(corner).Transformed(placement);
          vertices.insert(vertices.end(),
                          {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())});
          if (normals) {
            const gp_Dir& n = nodeNormals[static_cast<std::size_t>(corner - 1)];
            vertexNormals.insert(vertexNormals.end(),
                                 {static_cast<float>(n.X()), static_cast<float>(n.Y()), static_cast<float>(n.Z())});
          }
        }
      }
    }
  }
  return static_cast<long long>(vertices.size() / 9);
}

int Run(const std::string& path, int runs) {
  // The default chord tolerance: 0.025 % of the diagonal of the bodies' box.
  const Measure sizing = InChild([&] {
    Measure m;
    double box[6] = {0, 0, 0, 0, 0, 0};
    bool first = true;
    for (const shared_ptr<IVEKTopolBody>& body : LoadBodies(path)) {
      double b[6];
      body->GetBox(b);
      for (int i = 0; i < 3; ++i) {
        box[i] = first ? b[i] : std::min(box[i], b[i]);
        box[i + 3] = first ? b[i + 3] : std::max(box[i + 3], b[i + 3]);
      }
      first = false;
      ++m.triangles;  // bodies
    }
    m.seconds = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                          (box[5] - box[2]) * (box[5] - box[2]));
    m.ok = first ? 0 : 1;
    return m;
  });
  if (!sizing.ok) {
    std::fprintf(stderr, "tess_data_bench: %s gives no bodies\n", path.c_str());
    return 1;
  }
  const double modelSize = sizing.seconds;
  const double deflection = 0.025 * modelSize / 100.0;
  std::printf("model %s: %lld bodies, model size %.6g, deflection %.6g, %d runs per side\n", path.c_str(),
              sizing.triangles, sizing.seconds, deflection, runs);

  std::vector<double> libraryTime, serialTime, occtTime, occtPlainTime, libraryWall, occtWall;
  std::vector<double> occtParallelTime, occtParallelWall;
  std::vector<double> libraryPeak, occtPeak, libraryGrowth, occtGrowth;
  long long libraryTriangles = 0;
  long long occtTriangles = 0;
  for (int run = 0; run < runs; ++run) {
    const Measure library = InChild([&] {
      return Timed([&] { return LoadBodies(path); },
                   [&](auto& bodies) { return TessellateWithLibrary(bodies, modelSize); });
    });
    // The library on one thread: the same work as the serial mesher, without the parallel mode's
    // own cost in processor time.
    const Measure serial = InChild([&] {
      VEK_System::SetThreadCount(1);
      return Timed([&] { return LoadBodies(path); },
                   [&](auto& bodies) { return TessellateWithLibrary(bodies, modelSize); });
    });
    const Measure occt = InChild([&] {
      return Timed([&] { return LoadShapes(path); },
                   [&](auto& shapes) { return TessellateWithOcct(shapes, deflection, true); });
    });
    const Measure plain = InChild([&] {
      return Timed([&] { return LoadShapes(path); },
                   [&](auto& shapes) { return TessellateWithOcct(shapes, deflection, false); });
    });
    // OCCT's mesher in its parallel mode: what the library's default mode, which meshes bodies of
    // many faces in that mode, is to be held against; its processor time includes the mode's own.
    const Measure parallel = InChild([&] {
      return Timed([&] { return LoadShapes(path); },
                   [&](auto& shapes) { return TessellateWithOcct(shapes, deflection, true, true); });
    });
    if (!library.ok || !serial.ok || !occt.ok || !plain.ok || !parallel.ok) {
      std::fprintf(stderr,
                   "tess_data_bench: a run failed (library %d, library on one thread %d, occt %d, occt without "
                   "normals %d, occt in its parallel mode %d)\n",
                   library.ok, serial.ok, occt.ok, plain.ok, parallel.ok);
      return 1;
    }
    libraryTime.push_back(library.seconds);
    serialTime.push_back(serial.seconds);
    occtTime.push_back(occt.seconds);
    occtPlainTime.push_back(plain.seconds);
    occtParallelTime.push_back(parallel.seconds);
    occtParallelWall.push_back(parallel.wallSeconds);
    libraryWall.push_back(library.wallSeconds);
    occtWall.push_back(occt.wallSeconds);
    libraryPeak.push_back(static_cast<double>(library.peakKb));
    occtPeak.push_back(static_cast<double>(occt.peakKb));
    libraryGrowth.push_back(static_cast<double>(library.peakKb - library.baseKb));
    occtGrowth.push_back(static_cast<double>(occt.peakKb - occt.baseKb));
    libraryTriangles = library.triangles;
    occtTriangles = occt.triangles;
  }

  std::printf("triangles: library %lld, occt %lld\n", libraryTriangles, occtTriangles);
  std::printf(
      "processor time (median of least of %d, s): library %.4f, occt mesher + reading with normals %.4f, "
      "without normals %.4f\n",
      kRepeats, Median(libraryTime), Median(occtTime), Median(occtPlainTime));
  std::printf("library on one thread: processor time %.4f, ratio to occt with normals %.3f\n", Median(serialTime),
              Median(serialTime) / Median(occtTime));
  std::printf("wall time of the first run (median s): library %.4f, occt with normals %.4f\n", Median(libraryWall),
              Median(occtWall));
  std::printf(
      "against occt with normals in its parallel mode (processor time %.4f s, first-run wall %.4f s): "
      "ratios %.3f and %.3f\n",
      Median(occtParallelTime), Median(occtParallelWall), Median(libraryTime) / Median(occtParallelTime),
      Median(libraryWall) / Median(occtParallelWall));
  std::printf("peak resident (median KiB): library %.0f, occt %.0f; growth during the run: library %.0f, occt %.0f\n",
              Median(libraryPeak), Median(occtPeak), Median(libraryGrowth), Median(occtGrowth));
  std::printf("ratio time library/occt: %.3f (limit 1.1); against occt without normals: %.3f; first-run wall: %.3f\n",
              Median(libraryTime) / Median(occtTime), Median(libraryTime) / Median(occtPlainTime),
              Median(libraryWall) / Median(occtWall));
  // Interference on a shared machine only ever adds time: the least over every run is the steadiest
  // figure of what each side costs.
  const auto least = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
  std::printf(
      "least over all runs (s): library %.4f, on one thread %.4f, occt with normals %.4f; ratios %.3f and %.3f\n",
      least(libraryTime), least(serialTime), least(occtTime), least(libraryTime) / least(occtTime),
      least(serialTime) / least(occtTime));
  std::printf("ratio peak memory library/occt: %.3f (limit 1.5); growth during the run: %.3f\n",
              Median(libraryPeak) / Median(occtPeak), Median(libraryGrowth) / Median(occtGrowth));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  return vek_bench::RunOnModel(argc, argv, "tess_data_bench", [&](const std::string& path) { return Run(path, runs); });
}
