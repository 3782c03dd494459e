// Enumerating a model into geometry records against the raw kernel doing the work a user would
// otherwise do to get the regions and their mesh: OCCT's general fuse of all solids with the
// domain box, then meshing its result at the enumeration's chord tolerance. Both sides run on one
// thread and on all threads (the library's thread count; OCCT's parallel mode), side by side in
// one run. Also times a second enumeration on the unchanged input, which must reuse everything.
//
//   enumeration_bench [MODEL...] [--repetitions N | N]
//
// A MODEL is a STEP or BREP file, or one made in code:
//   overlapping    two plates, bolts through them, nuts and washers: volumes that overlap
//                  (the default when no model is named)
//   contact:N      N solids (a multiple of 8) of units whose parts touch face to face: stacked
//                  plates, bolts in holes, a bracket bolted to the plates, a shaft through a
//                  bearing block
//   series         contact:8, contact:32, contact:128 and contact:512, with the time per solid
//                  compared along the series
// The default groups and domain are those of `vekgeom enumerate`: one kind-0 group of every
// solid, the model's box enlarged by a tenth of its diagonal on every side. Both sides read the
// same file, in process; repetitions alternate the sides and medians are compared.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "bench/assembly_models.h"
#include "bench/bench_models.h"
#include "bench/bench_timing.h"
#include "bodies/body_geometry.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

using vek_bench::Median;
using vek_bench::Seconds;

namespace {

constexpr int kSeriesSolids[] = {8, 32, 128, 512};

// Plates, bolts, nuts and washers: solids that overlap and touch as in a real assembly.
std::vector<shared_ptr<IVEKTopolBody>> MakeOverlappingAssembly() {
  const double z[3] = {0, 0, 1};
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  const double lower[2][3] = {{0, 0, 0}, {200, 100, 10}};
  const double upper[2][3] = {{20, 10, 10}, {180, 90, 22}};
  bodies.push_back(VEK_System::MakeBox(lower[0], lower[1]));
  bodies.push_back(VEK_System::MakeBox(upper[0], upper[1]));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double x = 40.0 + 40.0 * i;
      const double y = 30.0 + 40.0 * j;
      const double bolt[3] = {x, y, -6};
      const double head[3] = {x, y, -12};
      const double washer[3] = {x, y, 22};
      const double nut[3] = {x, y, 24};
      bodies.push_back(VEK_System::MakeCylinder(bolt, z, 4, 40));
      bodies.push_back(VEK_System::MakeCone(head, z, 9, 7, 6));
      bodies.push_back(VEK_System::MakeCylinder(washer, z, 9, 2));
      bodies.push_back(VEK_System::MakeCylinder(nut, z, 7.5, 7));
    }
  }
  return bodies;
}

TopoDS_Shape ReadShape(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".brep" || extension == ".brp") {
    TopoDS_Shape shape;
    BRep_Builder builder;
    BRepTools::Read(shape, path.c_str(), builder);
    return shape;
  }
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return TopoDS_Shape();
  return reader.OneShape();
}

// The raw kernel: general fuse of every solid with the domain box, then its mesh, in OCCT's serial
// or parallel mode.
TopoDS_Shape FuseAndMesh(const TopoDS_Shape& model, const double domain[6], double deflection, bool parallel) {
  TopTools_ListOfShape arguments;
  for (TopExp_Explorer solid(model, TopAbs_SOLID); solid.More(); solid.Next()) arguments.Append(solid.Current());
  arguments.Append(
      BRepPrimAPI_MakeBox(gp_Pnt(domain[0], domain[1], domain[2]), gp_Pnt(domain[3], domain[4], domain[5])).Shape());
  BRepAlgoAPI_BuilderAlgo fuse;
  fuse.SetArguments(arguments);
  fuse.SetRunParallel(parallel);
  fuse.Build();
  if (!fuse.IsDone()) {
    std::fprintf(stderr, "enumeration_bench: the general fuse failed:\n");
    fuse.DumpErrors(std::cerr);
    std::exit(1);
  }
  BRepMesh_IncrementalMesh mesh(fuse.Shape(), deflection, Standard_False, 0.5, parallel);
  return fuse.Shape();
}

// The triangles of a meshed shape, each face counted once however many solids share it.
long long TriangleCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  long long triangles = 0;
  for (int i = 1; i <= faces.Extent(); ++i) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces(i)), location);
    if (!mesh.IsNull()) triangles += mesh->NbTriangles();
  }
  return triangles;
}

// How much faster `threads` threads do work that divides perfectly than one thread, now: on a
// machine shared with other work, the ceiling for every "1 / N" ratio measured beside it.
double Headroom(int threads) {
  const auto spin = [](std::size_t begin, std::size_t end) {
    volatile double sink = 0.0;
    for (std::size_t i = begin; i < end; ++i) sink = sink + std::sin(static_cast<double>(i));
  };
  constexpr std::size_t kSteps = 20000000;
  const double serial = Seconds([&] { spin(0, kSteps); });
  tbb::task_arena arena(threads);
  const double parallel = Seconds([&] {
    arena.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, kSteps, kSteps / 64),
                        [&](const tbb::blocked_range<std::size_t>& range) { spin(range.begin(), range.end()); });
    });
  });
  return serial / parallel;
}

// How much faster `threads` threads run the kernel's own work side by side in this process than
// one thread runs the same work in turn, now: `threads` general fuses in the kernel's serial mode,
// each of its own copy of a small contact assembly. The enumeration spends most of its time in
// such kernel work, so this is its ceiling. It is lower than the arithmetic headroom because the
// threads of one process share what processes do not: OCCT 7.6 keeps the error handlers of every
// thread on one list behind one lock, and its Booleans open one for each of many small steps.
double KernelHeadroom(int threads) {
  const TopoDS_Shape model = vek_bench::ContactAssembly(4);
  const auto copies = [&] {
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < threads; ++i) shapes.push_back(BRepBuilderAPI_Copy(model).Shape());
    return shapes;
  };
  const auto fuse = [](const TopoDS_Shape& shape) {
    TopTools_ListOfShape arguments;
    for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) arguments.Append(solid.Current());
    BRepAlgoAPI_BuilderAlgo algorithm;
    algorithm.SetArguments(arguments);
    algorithm.SetRunParallel(Standard_False);
    algorithm.Build();
  };
  std::vector<TopoDS_Shape> inTurn = copies();
  const double serial = Seconds([&] {
    for (const TopoDS_Shape& shape : inTurn) fuse(shape);
  });
  std::vector<TopoDS_Shape> sideBySide = copies();
  tbb::task_arena arena(threads);
  const double parallel = Seconds([&] {
    arena.execute(
        [&] { tbb::parallel_for(std::size_t{0}, sideBySide.size(), [&](std::size_t i) { fuse(sideBySide[i]); }); });
  });
  return serial / parallel;
}

struct Enumeration {
  shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  double maxDeviation = 0.0;
  long long triangles = 0;
  long long recordTriangles = 0;
  vek_long records = 0;
};

// The library: the model's solids enumerated as one kind-0 group in the domain.
void Enumerate(Enumeration& run, const std::vector<shared_ptr<IVEKBody>>& bodies, const double domain[6]) {
  EnumerationInput input;
  input.primaryBodies.assign(bodies.begin(), bodies.end());
  GroupInput group;
  std::vector<GUID> ids;
  for (const auto& body : bodies) {
    shared_ptr<IVEKTopolBody> kernel;
    int kind = 0;
    body->GetTopolBody(kernel);
    kernel->GetBodyKind(kind);
    GUID id;
    body->GetGUID(id);
    if (kind == eVEKBodySolid) ids.push_back(id);
  }
  group.bodyIds.assign(ids.begin(), ids.end());
  input.groups.assign(&group, &group + 1);
  run.db->SetEnumerationInput(input, domain);
  if (run.db->DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: the enumeration failed\n");
    std::exit(1);
  }
}

void Summarise(Enumeration& run) {
  run.db->GetGeometryCount(run.records);
  for (vek_long i = 0; i < run.records; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faces, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double deviation = 0.0;
    run.db->GetNextGeometry(bodies, faces, linked, triangles, linkedTriangles, kind, id, deviation);
    run.maxDeviation = std::max(run.maxDeviation, deviation);
    run.triangles += triangles + linkedTriangles;
    run.recordTriangles += triangles;
  }
}

// Fresh bodies of the model for one run, so that nothing the kernel cached for one run helps the next.
std::vector<shared_ptr<IVEKBody>> FreshBodies(const std::string& path) {
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  std::string error;
  if (VEK_System::LoadModel(path, kernelBodies, error) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: %s\n", error.c_str());
    std::exit(1);
  }
  std::vector<shared_ptr<IVEKBody>> bodies;
  for (const auto& kernel : kernelBodies) bodies.push_back(VEK_Geometry::Instance(kernel, guid_utils::CreateUUID()));
  return bodies;
}

struct Model {
  std::string label;
  std::string path;
  bool inSeries = false;
};

struct Figures {
  std::string label;
  std::size_t bodies = 0;
  bool inSeries = false;
  Enumeration last;
  double enumSerial = 0, enumParallel = 0, again = 0, occtSerial = 0, occtParallel = 0, headroom = 0,
         kernelHeadroom = 0;
  long long occtTriangles = 0;
};

Figures Measure(const Model& model, int repetitions, int threads) {
  Figures figures;
  figures.label = model.label;
  figures.inSeries = model.inSeries;
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  std::string error;
  if (VEK_System::LoadModel(model.path, kernelBodies, error) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: %s\n", error.c_str());
    std::exit(1);
  }
  figures.bodies = kernelBodies.size();
  double domain[6];
  const vek::Box box = vek::UnionBox(kernelBodies);
  box.Enlarged(0.1 * box.Diagonal()).ToMinMax(domain);
  kernelBodies.clear();

  std::vector<double> enumSerial, enumParallel, again, occtSerial, occtParallel, headroom, kernelHeadroom;
  for (int r = 0; r < repetitions; ++r) {
    headroom.push_back(Headroom(threads));
    kernelHeadroom.push_back(KernelHeadroom(threads));
    {
      VEK_System::SetThreadCount(1);
      const std::vector<shared_ptr<IVEKBody>> bodies = FreshBodies(model.path);
      Enumeration run;
      enumSerial.push_back(Seconds([&] { Enumerate(run, bodies, domain); }));
      again.push_back(Seconds([&] { Enumerate(run, bodies, domain); }));
      Summarise(run);
      figures.last = run;
    }
    {
      VEK_System::SetThreadCount(threads);
      const std::vector<shared_ptr<IVEKBody>> bodies = FreshBodies(model.path);
      Enumeration run;
      enumParallel.push_back(Seconds([&] { Enumerate(run, bodies, domain); }));
    }
    const double deflection = figures.last.maxDeviation;
    for (const bool parallel : {false, true}) {
      const TopoDS_Shape copy = ReadShape(model.path);
      TopoDS_Shape meshed;
      (parallel ? occtParallel : occtSerial).push_back(Seconds([&] {
        meshed = FuseAndMesh(copy, domain, deflection, parallel);
      }));
      figures.occtTriangles = TriangleCount(meshed);
    }
  }
  VEK_System::SetThreadCount(0);
  figures.enumSerial = Median(enumSerial);
  figures.enumParallel = Median(enumParallel);
  figures.again = Median(again);
  figures.occtSerial = Median(occtSerial);
  figures.occtParallel = Median(occtParallel);
  figures.headroom = Median(headroom);
  figures.kernelHeadroom = Median(kernelHeadroom);
  return figures;
}

void PrintModel(const Figures& f, int repetitions, int threads) {
  std::printf("\nmodel %s: %zu bodies, %ld records, %lld triangles, chord tolerance %.4g, %d repetitions\n",
              f.label.c_str(), f.bodies, static_cast<long>(f.last.records), f.last.triangles, f.last.maxDeviation,
              repetitions);
  std::printf("triangles of the records' faces %lld, of OCCT's meshed fuse %lld (its faces once each)\n",
              f.last.recordTriangles, f.occtTriangles);
  std::printf("                                1 thread   %d threads   1 / %d\n", threads, threads);
  // The kernel serialises its error handlers on one lock: its own fuses side by side are the ceiling.
  std::printf(
      "enumeration                   %8.3f s  %8.3f s   %6.2f  (goal >= 0.95 x the kernel's %.2f = %.2f "
      "from 50 solids)\n",
      f.enumSerial, f.enumParallel, f.enumSerial / f.enumParallel, f.kernelHeadroom, 0.95 * f.kernelHeadroom);
  std::printf("OCCT general fuse + mesh      %8.3f s  %8.3f s   %6.2f\n", f.occtSerial, f.occtParallel,
              f.occtSerial / f.occtParallel);
  std::printf("enumeration / OCCT            %8.2f    %8.2f             (goal <= 1.0)\n", f.enumSerial / f.occtSerial,
              f.enumParallel / f.occtParallel);
  std::printf("enumeration per solid         %8.2f ms %8.2f ms\n", 1000.0 * f.enumSerial / f.bodies,
              1000.0 * f.enumParallel / f.bodies);
  std::printf("second enumeration, unchanged %8.5f s = %.3f %% of the first  (goal <= 1 %%)\n", f.again,
              100.0 * f.again / f.enumSerial);
  std::printf("headroom: %d threads did perfectly divided work %.2f x as fast as one meanwhile,\n", threads,
              f.headroom);
  std::printf("          %d of the kernel's serial fuses side by side %.2f x as fast as in turn\n", threads,
              f.kernelHeadroom);
}

void PrintSummary(const std::vector<Figures>& all, int threads) {
  std::printf("\n%-28s %6s %9s %9s %9s %9s %8s %8s %8s %8s %8s %7s %8s %8s\n", "model", "solids", "enum 1t", "enum Nt",
              "OCCT 1t", "OCCT Nt", "e/O 1t", "e/O Nt", "e 1t/Nt", "O 1t/Nt", "ms/solid", "again%", "headroom",
              "kernel");
  for (const Figures& f : all)
    std::printf("%-28s %6zu %8.3fs %8.3fs %8.3fs %8.3fs %8.2f %8.2f %8.2f %8.2f %8.2f %7.3f %8.2f %8.2f\n",
                f.label.c_str(), f.bodies, f.enumSerial, f.enumParallel, f.occtSerial, f.occtParallel,
                f.enumSerial / f.occtSerial, f.enumParallel / f.occtParallel, f.enumSerial / f.enumParallel,
                f.occtSerial / f.occtParallel, 1000.0 * f.enumSerial / f.bodies, 100.0 * f.again / f.enumSerial,
                f.headroom, f.kernelHeadroom);
  std::printf(
      "(Nt: %d threads. Goals: e/O 1t <= 1.0 on every model; e 1t/Nt >= 0.95 x kernel from 50 solids;\n"
      " ms/solid within 1.5 x along the series; again%% <= 1. headroom: arithmetic split perfectly, 1 / N;\n"
      " kernel: N of the kernel's own serial fuses side by side in this process, 1 / N.)\n",
      threads);
  double least = 0, most = 0;
  for (const Figures& f : all) {
    if (!f.inSeries) continue;
    const double perSolid = f.enumSerial / f.bodies;
    least = least == 0 ? perSolid : std::min(least, perSolid);
    most = std::max(most, perSolid);
  }
  if (least > 0)
    std::printf("series: time per solid from %.2f ms to %.2f ms, %.2f x  (goal <= 1.5)\n", 1000 * least, 1000 * most,
                most / least);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) != 0; });
}

// The model files made by this run, removed however it ends.
std::vector<std::string>& MadeFiles() {
  static std::vector<std::string> files;
  return files;
}

void RemoveMadeFiles() {
  std::error_code ignored;
  for (const std::string& file : MadeFiles()) std::filesystem::remove(file, ignored);
}

std::string TemporaryPath(const std::string& name) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("enumeration_bench_" + name + "_" + std::to_string(::getpid()) + ".brep"))
                         .string();
  MadeFiles().push_back(path);
  return path;
}

// Writes a contact assembly of `solids` solids to a file of ours.
Model MakeContactModel(int solids, bool inSeries) {
  const std::string name = "contact:" + std::to_string(solids);
  if (solids < vek_bench::kSolidsPerUnit || solids % vek_bench::kSolidsPerUnit != 0) {
    std::fprintf(stderr, "enumeration_bench: %s: the solids must be a multiple of %d\n", name.c_str(),
                 vek_bench::kSolidsPerUnit);
    std::exit(2);
  }
  const TopoDS_Shape shape = vek_bench::ContactAssembly(solids / vek_bench::kSolidsPerUnit);
  std::string error;
  Model model{name, TemporaryPath("contact_" + std::to_string(solids)), inSeries};
  if (shape.IsNull() || !vek_bench::WriteModel(shape, model.path, error)) {
    std::fprintf(stderr, "enumeration_bench: cannot make %s %s\n", name.c_str(), error.c_str());
    std::exit(1);
  }
  return model;
}

Model MakeOverlappingModel() {
  Model model{"overlapping", TemporaryPath("overlapping"), false};
  std::string error;
  if (VEK_System::SaveModel(model.path, MakeOverlappingAssembly(), error) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: %s\n", error.c_str());
    std::exit(1);
  }
  return model;
}

// glibc's malloc gives freed memory at the top of its heap back to the system once more than its
// trim threshold is free there, and raises that threshold (from 128 KiB) only after the process has
// freed a large block. The kernel's Booleans and mesher take and free memory in bursts, so in a
// process that has not yet done so, both sides would hand memory back and fault it in again
// thousands of times a run (a quarter to a third of the serial enumeration of contact:128 on a
// virtual machine), by chance of what ran before. Both thresholds are set to the highest glibc's
// own adjustment reaches, so that every run starts from the same allocator.
void SteadyAllocator() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  SteadyAllocator();
  vek_bench::ReadModelsInProcess();
  // The list is made before the exit handler is registered, so that it is destroyed after the
  // handler has run.
  MadeFiles();
  std::atexit(RemoveMadeFiles);
  int repetitions = 3;
  std::vector<Model> models;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if ((argument == "--repetitions" || argument == "-r") && i + 1 < argc) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else if (AllDigits(argument)) {
      repetitions = std::max(1, std::atoi(argument.c_str()));
    } else if (argument == "overlapping") {
      models.push_back(MakeOverlappingModel());
    } else if (argument == "series") {
      for (const int solids : kSeriesSolids) models.push_back(MakeContactModel(solids, true));
    } else if (argument.rfind("contact:", 0) == 0) {
      models.push_back(MakeContactModel(std::atoi(argument.c_str() + 8), false));
    } else if (std::filesystem::is_regular_file(argument)) {
      models.push_back(Model{argument, argument, false});
    } else {
      std::fprintf(stderr, "enumeration_bench: no model file at %s\n", argument.c_str());
      return 2;
    }
  }
  if (models.empty()) models.push_back(MakeOverlappingModel());

  const int threads = VEK_System::GetThreadCount();
  std::vector<Figures> all;
  for (const Model& model : models) {
    all.push_back(Measure(model, repetitions, threads));
    PrintModel(all.back(), repetitions, threads);
    std::fflush(stdout);
  }
  PrintSummary(all, threads);
  return 0;
}
