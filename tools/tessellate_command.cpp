// vekgeom tessellate
#include <iostream>

#include "tools/commands.h"

namespace vekgeom {

void AddTessellateCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand("tessellate", "(not available yet)");
  command->callback([&exitCode] {
    std::cerr << "vekgeom: tessellate is not available yet\n";
    exitCode = 1;
  });
}

}  // namespace vekgeom
