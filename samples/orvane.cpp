// orvane: the sample host program over the engine's public classes.
#include <cstdio>
#include <cstring>

#include "engine/foundation/version.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: orvane --version\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", TQ::kProductVersionA);
    return 0;
  }
  return Usage();
}
