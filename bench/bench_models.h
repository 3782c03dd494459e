// Models made in code for the benchmarks, so that every benchmark runs on a fresh clone: free-form
// ones (many B-spline faces) and simple ones (planes, cylinders, cones, spheres). They are made with
// OCCT and written to STEP or BREP files, which both sides of a benchmark then read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <TopoDS_Shape.hxx>

namespace vek_bench {

struct BenchModel {
  const char* name;         // also the file name of the model, without extension
  const char* description;  // one line
  TopoDS_Shape (*make)();   // a null shape when OCCT could not make it
};

// Every built-in model; the first is the benchmarks' default.
const std::vector<BenchModel>& BuiltInModels();

// Writes a shape to a STEP (.step, .stp) or BREP (.brep, .brp) file; false with a one-line `error`.
bool WriteModel(const TopoDS_Shape& shape, const std::string& path, std::string& error);

// The model file a benchmark works on. `argument` is the path the user gave (any STEP or BREP file)
// or empty; empty means the default model, made in code and written to a BREP file in the temporary
// directory (removed by RemoveMadeModel). False with a one-line `error` when the given file is
// missing or the default model cannot be made.
bool ChooseModelFile(const std::string& argument, std::string& path, bool& made, std::string& error);
void RemoveMadeModel(const std::string& path, bool made);

// A benchmark's main: runs `run` on the model file that argv[1] names, or on the default model made
// in code, and removes a model it made. Without a model it prints one line, "PROGRAM: why", and
// returns 1; otherwise it returns what `run` returns.
int RunOnModel(int argc, char** argv, const char* program, const std::function<int(const std::string& path)>& run);

}  // namespace vek_bench
