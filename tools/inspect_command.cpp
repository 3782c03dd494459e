// vekgeom inspect
#include <iostream>

#include "tools/commands.h"

namespace vekgeom {

void AddInspectCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand("inspect", "(not available yet)");
  // Runs while the command line is parsed and writes through the reference, so exitCode must still
  // exist then.
  command->callback([&exitCode] {
    std::cerr << "vekgeom: inspect is not available yet\n";
    exitCode = 1;
  });
}

}  // namespace vekgeom
