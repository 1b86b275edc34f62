// Reads arbitrary bytes as a calculator program and runs it on the inputs 0, 0.5 and 1, once with
// the whole stack as the outputs and once with three outputs. Any engine error is an acceptable
// answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/colour/ps_calculator.h"

using namespace TQ;
using namespace TQ::PDF;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  CPSCalculator calculator;
  if (!calculator.Read(stream.Get())) return 0;
  tq_array<float> outputs;
  for (const float input : {0.0f, 0.5f, 1.0f}) {
    for (const uint32_t outputCount : {0u, 3u}) {
      try {
        calculator.Evaluate(&input, 1, outputCount, outputs);
      } catch (const IException&) {
      }
    }
  }
  return 0;
}
