#include "system/brep_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ios>
#include <sstream>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

namespace VEK_System {

namespace {

// Whether the first bytes of a stream hold a version line of the kernel's BREP format, which its
// reader looks for line by line.
bool HasBrepHeader(std::istream& in) {
  std::string start(64 * 1024, '\0');
  in.read(&start[0], static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  in.clear();
  in.seekg(0);
  std::istringstream lines(start);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "CASCADE Topology V1, (c) Matra-Datavision" || line == "CASCADE Topology V2, (c) Matra-Datavision" ||
        line == "CASCADE Topology V3, (c) Open Cascade")
      return true;
  }
  return false;
}

}  // namespace

bool ReadBrepFile(const std::string& path, TopoDS_Shape& shape, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  if (!HasBrepHeader(in)) {
    reason = "it has no BREP header ('CASCADE Topology V1' to 'V3' in its first 64 KiB)";
    return false;
  }
  // The kernel's parser does not look at the stream's state: past the end of a cut file it would
  // go on with values it never read, for ever. A read that fails throws instead.
  in.exceptions(std::ios::failbit | std::ios::badbit);
  try {
    BRep_Builder builder;
    BRepTools::Read(shape, in, builder);
  } catch (const std::ios_base::failure&) {
    reason = in.eof() ? "the file ends in the middle of its BREP data" : "its BREP data is malformed";
    return false;
  } catch (const Standard_OutOfMemory&) {
    throw;
  } catch (const Standard_Failure& failure) {
    reason = std::string("its BREP data is malformed (") + failure.GetMessageString() + ")";
    return false;
  }
  if (shape.IsNull()) {
    reason = "it holds no shape";
    return false;
  }
  return true;
}

}  // namespace VEK_System
