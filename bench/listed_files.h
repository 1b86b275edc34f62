#pragma once
// The benchmarks that run over real documents take their files from an environment variable: a
// colon-separated list of paths, each read whole. Unreadable paths are left out.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace TQ {
namespace Bench {

inline std::vector<std::string> ListedFiles(const char* variable) {
  std::vector<std::string> files;
  const char* list = std::getenv(variable);
  if (!list) return files;
  std::stringstream paths(list);
  std::string path;
  while (std::getline(paths, path, ':')) {
    std::ifstream in(path, std::ios::binary);
    if (in) files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace Bench
}  // namespace TQ
