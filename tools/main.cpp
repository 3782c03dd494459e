// vekgeom: try the geometry library from the command line.
#include "tools/command_line.h"
#include "tools/commands.h"
#include "vek/version.h"

namespace {

const char* const kVersion = "vekgeom " VEK_GEOMETRY_VERSION;

const char* const kDescription =
    "vekgeom tries the vek geometry library on real solid models.\n"
    "\n"
    "The library wraps kernel solids as identified bodies that can be saved and\n"
    "restored, keeps a geometry database per model (geometry records built with\n"
    "Boolean operations, every resolved face tessellated into a backing file,\n"
    "stable face keys, a database file that can be reopened), tessellates\n"
    "bodies, faces and edges for display with an adaptive chord tolerance, and\n"
    "measures rectangular faces and splits bodies with its topology utilities.\n"
    "A database's stored triangles export to mesh files (glTF, PLY, STL, OBJ),\n"
    "and models and databases render to pictures without a display.\n";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{kDescription, "vekgeom"};
  vekgeom::AddInspectCommand(app);
  vekgeom::AddInfoCommand(app);
  vekgeom::AddTessellateCommand(app);
  vekgeom::AddEnumerateCommand(app);
  vekgeom::AddDemoCommand(app);
  vekgeom::AddSplitCommand(app);
  vekgeom::AddPiecesCommand(app);
  vekgeom::AddExportCommand(app);
  vekgeom::AddRenderCommand(app);
  return vekgeom::RunCommandLine(app, argc, argv, kVersion);
}
