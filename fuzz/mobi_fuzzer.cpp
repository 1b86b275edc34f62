// Opens arbitrary bytes as a Palm database e-book and reads it whole: the text of both parts,
// the flows, the KF8 pages, the resources and the table of contents. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not. Seeds: the books
// of tests/documents/mobi/make_mobi_books.py.

#include <cstddef>
#include <cstdint>

#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PALM;

namespace {

using Fuzz::Step;

void Walk(const MobiNavNode* node, uint32_t& count) {
  // Breadth is walked here, depth through the children: the reader bounds the depth.
  for (; node; node = node->NextSibling) {
    ++count;
    Walk(node->FirstChild, count);
  }
}

void ReadPart(CMobiReader& reader, bool kf8) {
  Step([&] { reader.ReadText(kf8); });
  if (reader.GetKind() == BookPalmDoc) return;
  MobiStreams flows;
  Step([&] { reader.ReadFlows(kf8, flows); });
  if (!flows.empty()) {
    MobiStreams pages;
    MobiPositionMap positions;
    Step([&] { reader.ReadParts(flows[0].Get(), kf8, pages, positions); });
  }
  Step([&] {
    MobiNavTree tree = reader.ReadNavigation(kf8);
    uint32_t count = 0;
    Walk(tree.get(), count);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  CMobiReader reader;
  Step([&] { reader.Open(stream.Get()); });
  if (reader.GetKind() == BookNone) return 0;
  ReadPart(reader, false);
  if (reader.GetKind() == BookKF8) ReadPart(reader, true);
  if (reader.GetKind() != BookPalmDoc) {
    MobiStreams resources;
    Step([&] { reader.ReadResources(resources); });
    Step([&] { reader.GetCoverRecord(); });
    Step([&] { reader.GetSource(); });
  }
  return 0;
}
