// Checks of the bodies that the kernel read from a model file, before they are passed on: a
// reader can turn a damaged file into shapes that look whole but are not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <TopoDS_Shape.hxx>

namespace VEK_System {

// Coordinates beyond this (ten thousand kilometres in millimetres, the unit bodies are read in)
// belong to no model: they come from damaged numbers.
constexpr double kAbsurdCoordinate = 1e10;

// Finds the first damaged body: one the kernel's checker finds invalid, whose box is not finite
// or reaches past kAbsurdCoordinate, or a solid whose faces point into its material (a negative
// volume). True with its position in `bodies` and what is wrong with it ("its volume is
// negative"); false when every body is sound. Bodies that share one kernel shape (instances) are
// checked once; `parallel` checks several shapes at a time, on threads of their own, which only a
// process that may die of a crash in them should start (a reading child).
bool FindDamagedBody(const std::vector<TopoDS_Shape>& bodies, bool parallel, std::size_t& index, std::string& damage);

}  // namespace VEK_System
