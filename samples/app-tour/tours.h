#pragma once
// The tours of the public classes: each enters as an application does, through the SDK statics
// and the factory, and ends having released everything.

#include <cstdio>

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

// The tours, one file each (tour_<name>.cpp); tours.cpp lists them.
int RunApplication();

}  // namespace AppTour
