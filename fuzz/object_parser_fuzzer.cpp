// Parses arbitrary bytes as PDF objects (direct values or "N G obj" objects) and writes back
// whatever was read. Any engine error is an acceptable answer; a crash, hang or sanitizer
// report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_stream_writer.h"

using namespace TQ;
using namespace TQ::PDF;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  Test::CTestDom dom;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  CStreamReader reader(stream.Get(), dom.Factory());
  // The first byte picks the mode, so that both entry points get explored.
  const bool indirect = (data[0] & 1) != 0;
  try {
    for (;;) {
      reader.SkipWhitespace();
      if (reader.Tell() >= size) break;
      IObject* object = nullptr;
      if (indirect) {
        uint32_t number = 0, generation = 0;
        object = reader.ReadIndirectObjectHere(&number, &generation);
        reader.MatchKeyword("endobj");
      } else {
        object = reader.ParseObject(false);
      }
      if (!object) break;  // a stray "]" is left unread
      Test::CTestStreamWriter writer;
      object->Write(&writer);
    }
  } catch (const IException&) {
  }
  return 0;
}
