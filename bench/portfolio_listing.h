#pragma once
// A portfolio listed on the engine as a reader lists it: every folder's files with their names,
// then its subfolders, depth first. Gives the number of files.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/portfolio_folder.h"

namespace TQ::Bench {

inline uint64_t ListEngineFolder(PDF::CPortfolioFolder* folder) {
  uint64_t count = 0;
  for (ISmartPtr<PDF::CFileRef> file = folder->GetFirstFile(); file; file = folder->GetNextFile(file.Get())) {
    benchmark::DoNotOptimize(file->GetFileName());
    ++count;
  }
  for (ISmartPtr<PDF::CPortfolioFolder> child = folder->GetFirstChild(); child;
       child = folder->GetNextChild(child.Get()))
    count += ListEngineFolder(child.Get());
  return count;
}

}  // namespace TQ::Bench
