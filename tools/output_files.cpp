#include "tools/output_files.h"

#include <sys/stat.h>

#include "tools/command_line.h"

namespace vekgeom {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int CheckOutput(const std::string& option, const std::vector<std::string>& written,
                const std::vector<InputFile>& inputs) {
  for (const std::string& path : written) {
    for (const InputFile& input : inputs) {
      if (!input.path.empty() && SameFile(path, input.path)) {
        return FailUsage(option + " would write " + Quoted(path) + ", which is " + input.role + " " +
                         Quoted(input.path) + "; vekgeom never writes over its input: choose another file");
      }
    }
  }
  return kExitSuccess;
}

}  // namespace vekgeom
