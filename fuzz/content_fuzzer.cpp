// Reads arbitrary bytes as content, writes the operators back and reads that again. Any engine
// error on the first read is an acceptable answer; what the writer wrote must read back as the
// same operators and write the same bytes again, else the fuzzer aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/errors.h"
#include "tests/pdf/content/content_support.h"

using namespace TQ;
using namespace TQ::PDF::Content;

namespace {

std::string Ids(CContentStream& content) {
  std::string ids;
  for (IOperator* op : *content.GetOperators()) ids += std::to_string(op->GetType()) + " ";
  return ids;
}

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "content round trip: %s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CContentStream> first;
  try {
    first = Test::ParseContent(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const IException&) {
    return 0;
  }
  const std::string written = Test::WriteContent(*first);
  ISmartPtr<CContentStream> second;
  try {
    second = Test::ParseContent(written);
  } catch (const IException& e) {
    Fail("the written content does not read", written, std::to_string(e.GetCode()));
  }
  if (Ids(*first) != Ids(*second)) Fail("operators differ", Ids(*first), Ids(*second));
  const std::string again = Test::WriteContent(*second);
  if (again != written) Fail("a second write differs", written, again);
  return 0;
}
