// Where a writer puts the files it writes, by name. The output modules (tools/output_modules.h) and
// the commands write through one, so that what becomes of the bytes, and when a file counts as
// written, is decided in one place (tools/output_files.h).
#pragma once

#include <cstddef>
#include <string>

namespace vekgeom {

class FileSink {
 public:
  virtual ~FileSink() = default;
  // Starts the new content of the file at `path`: the output a command was given, or a file that a
  // writer names beside it (a .gltf file's .bin). Its number for Write, or -1 when it cannot start.
  virtual int Start(const std::string& path) = 0;
  // Appends to a started file; false once a write to it has failed.
  virtual bool Write(int file, const void* data, std::size_t size) = 0;
};

}  // namespace vekgeom
