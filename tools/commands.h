// The subcommands of vekgeom, one file each.
#pragma once

#include <CLI/CLI.hpp>

namespace vekgeom {

// Each adds its subcommand to the app with AddCommand (tools/command_line.h).
void AddInspectCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddTessellateCommand(CLI::App& app);
void AddDemoCommand(CLI::App& app);
void AddEnumerateCommand(CLI::App& app);
void AddSplitCommand(CLI::App& app);
void AddPiecesCommand(CLI::App& app);
void AddExportCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);
void AddBatchCommand(CLI::App& app);

}  // namespace vekgeom
