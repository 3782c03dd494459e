// What the library asks of a STEP file that its readers have read, besides the shape: shared by
// the plain reader (step_reader.cpp) and the document-aware one (step_reader_module.cpp).
#pragma once

#include <string>

#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>

namespace VEK_System {

// Why a model cannot be taken as it stands because the relationships of its representations form
// a cycle ("its shape representations refer to each other in a cycle (#10, #20)"); empty when they
// form none. The reader follows them from one representation to the next, and around a cycle it
// reads the same shapes again as further bodies.
std::string RepresentationCycle(const Handle(StepData_StepModel) & model);

// The first length unit the file declares, in lower case ("millimetre"); empty where it declares none.
std::string FileLengthUnit(STEPControl_Reader& reader);

// Why reading a file failed with `status`: the reader's first failure where it reported one.
std::string ReadFailure(IFSelect_ReturnStatus status, const std::string& firstFailure);

// Why a file that was read gives no shape.
std::string NoShapeReason(const std::string& firstFailure);

}  // namespace VEK_System
