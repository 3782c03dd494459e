// The subcommands of vekgeom, one file each.
#pragma once

#include <CLI/CLI.hpp>

namespace vekgeom {

// Each adds its subcommand to the app; the callback runs it and sets `exitCode`.
void AddInspectCommand(CLI::App& app, int& exitCode);
void AddInfoCommand(CLI::App& app, int& exitCode);
void AddTessellateCommand(CLI::App& app, int& exitCode);
void AddDemoCommand(CLI::App& app, int& exitCode);
void AddEnumerateCommand(CLI::App& app, int& exitCode);
void AddSplitCommand(CLI::App& app, int& exitCode);
void AddExportCommand(CLI::App& app, int& exitCode);
void AddRenderCommand(CLI::App& app, int& exitCode);

}  // namespace vekgeom
