// Model files through LoadModel: the first byte chooses STEP (even) or BREP (odd), and whether the
// model's attributes are read too (its second bit: for STEP the document-aware reader), the rest
// is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "object_model/boost_names.h"
#include "vek/system_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (vek_fuzz::UseSmallReadingLimits(), true);
  (void)limited;
  if (size == 0) return 0;
  const vek_fuzz::InputFile file(data + 1, size - 1, data[0] % 2 == 0 ? ".step" : ".brep");
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  if ((data[0] & 2) != 0) {
    VEK_System::ModelAttributes attributes;
    VEK_System::LoadModel(file.Path(), bodies, attributes, error);
  } else {
    VEK_System::LoadModel(file.Path(), bodies, error);
  }
  return 0;
}
