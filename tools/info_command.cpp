// vekgeom info
#include <iostream>

#include "tools/commands.h"

namespace vekgeom {

void AddInfoCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand("info", "(not available yet)");
  command->callback([&exitCode] {
    std::cerr << "vekgeom: info is not available yet\n";
    exitCode = 1;
  });
}

}  // namespace vekgeom
