// The process entry: the arguments as UTF-8 texts, handed to program_main.
#include <string>
#include <vector>

#include "base/utf8.h"
#include "main/program_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(vt::to_utf8_lossy(argv[i]));
  return vt::program_main(args);
}
