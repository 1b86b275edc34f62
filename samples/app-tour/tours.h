#pragma once
// The tours of the public classes: each enters as an application does, through the SDK statics
// and the factory, and ends having released everything.

#include <cstdio>
#include <string>
#include <vector>

namespace AppTour {

struct Tour {
  const char* name;
  // 0 when the tour went as it should; it reports what went wrong on stderr.
  int (*run)();
};

// The tours of this build, in the order they run.
const Tour* Tours(int* count);

// A failed expectation: reports it and counts it.
int Fail(const char* tour, const char* what);

// A folder of the tours' own for the files they make, emptied and removed when the program ends.
std::string TourFile(const std::string& name);
// Runs a program (no shell) and waits for it; true when it ran and exited with 0.
bool RunTool(const std::vector<std::string>& args);

// The tours, one file each (tour_<name>.cpp); tours.cpp lists them.
int RunApplication();
int RunRenderPages();
int RunSearchAndReplace();
int RunDocumentEvents();
int RunPdfDocument();

}  // namespace AppTour
