// vekgeom demo
#include <iostream>

#include "tools/commands.h"

namespace vekgeom {

void AddDemoCommand(CLI::App& app, int& exitCode) {
  CLI::App* command = app.add_subcommand("demo", "(not available yet)");
  command->callback([&exitCode] {
    std::cerr << "vekgeom: demo is not available yet\n";
    exitCode = 1;
  });
}

}  // namespace vekgeom
