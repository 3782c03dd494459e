// Writes the small assembly that docs/concepts.md shows, made in code with the library:
//
//   make_doc_assembly OUT.step
//
// A base plate, two blocks standing on it, a lid lying on the blocks and a pin standing in the
// plate between the blocks.
#include <cstdio>
#include <string>
#include <vector>

#include <vek/system_helpers.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_doc_assembly OUT.step\n");
    return 2;
  }
  const double plate[2][3] = {{0, 0, 0}, {80, 40, 6}};
  const double left[2][3] = {{6, 6, 6}, {30, 34, 26}};
  const double right[2][3] = {{50, 6, 6}, {74, 34, 26}};
  const double lid[2][3] = {{0, 0, 26}, {80, 40, 30}};
  const double pinBase[3] = {40, 20, 2};
  const double up[3] = {0, 0, 1};
  const std::vector<boost::shared_ptr<IVEKTopolBody>> bodies = {
      VEK_System::MakeBox(plate[0], plate[1]), VEK_System::MakeBox(left[0], left[1]),
      VEK_System::MakeBox(right[0], right[1]), VEK_System::MakeBox(lid[0], lid[1]),
      VEK_System::MakeCylinder(pinBase, up, 4.0, 14.0)};
  std::string error;
  if (VEK_System::SaveModel(argv[1], bodies, error) != VEK_OK) {
    std::fprintf(stderr, "make_doc_assembly: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
