#pragma once
// The benchmarks that run over real documents take their files from an environment variable: a
// colon-separated list of paths, each read whole. Unreadable paths are left out.

#include <dirent.h>

#include <algorithm>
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

// The files of the folder an environment variable names whose names end with `suffix`, each read
// whole, in name order; none when the variable is unset or the folder cannot be read.
inline std::vector<std::string> FolderFiles(const char* variable, const std::string& suffix) {
  std::vector<std::string> files;
  const char* folder = std::getenv(variable);
  DIR* dir = folder ? opendir(folder) : nullptr;
  if (!dir) return files;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    if (std::string(entry->d_name).ends_with(suffix)) names.push_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
    if (in) files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace Bench
}  // namespace TQ
