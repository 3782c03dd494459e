// vekgeom: try the geometry library from the command line.
#include <iostream>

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
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");
  int exitCode = 0;
  vekgeom::AddInspectCommand(app, exitCode);
  vekgeom::AddInfoCommand(app, exitCode);
  vekgeom::AddTessellateCommand(app, exitCode);
  vekgeom::AddEnumerateCommand(app, exitCode);
  vekgeom::AddDemoCommand(app, exitCode);
  vekgeom::AddSplitCommand(app, exitCode);
  vekgeom::AddExportCommand(app, exitCode);
  vekgeom::AddRenderCommand(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (version) {
    std::cout << kVersion << "\n";
    return 0;
  }
  if (app.get_subcommands().empty()) std::cout << kVersion << "\n\n" << app.help();
  return exitCode;
}
