#pragma once
// The boundary sweep table that the build generates from the class list: for every generated
// runtime class, how to make a live object and a call of each of its members with empty
// arguments, recording the result code each call leaves with.

#include <cstddef>
#include <vector>

#include "platform/rt/rt_object.h"

namespace TQ::UWP {

struct SweepCall {
  const char* member;
  bool exempt;  // may run after Close
  bool hollow;  // raises not-implemented until its class is built
  Platform::HResult result;
};

struct SweepRow {
  const char16_t* name;
  // A live object of the class; null when the class list gives no way to make one.
  Platform::CRuntimePtr<Platform::IRuntimeObject> (*make)();
  void (*callAll)(Platform::IRuntimeObject* object, std::vector<SweepCall>& calls);
};

extern const SweepRow kSweepRows[];
extern const size_t kSweepRowCount;

}  // namespace TQ::UWP
