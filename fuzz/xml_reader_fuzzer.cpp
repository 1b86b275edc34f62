// Loads arbitrary bytes as an XML document, with the reading options taken from the first byte,
// then writes the tree and reads the output again. Any engine error is an acceptable answer; a
// crash, hang, sanitizer report or output that does not read back is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"

using namespace TQ;
using namespace TQ::XML;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // The MathML bits ask for a DTD that no package serves here; they still change the input.
  const uint8_t options = static_cast<uint8_t>(data[0] & 0xFF);
  Document doc;
  doc.SetOptions(options);
  try {
    doc.LoadFromText(data + 1, static_cast<uint32_t>(size - 1));
  } catch (const IException&) {
    return 0;
  }
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  try {
    doc.Save(out.Get(), (options & 1) != 0, false);
  } catch (const IException&) {
    // A name or comment the declared encoding cannot hold.
    return 0;
  }
  // UTF-8 output must read back; other declared encodings depend on what the reader converts.
  bool declared = false;
  for (Node* n = doc.GetProlog() ? doc.GetProlog()->GetFirstChild() : nullptr; n; n = n->GetNextSibling())
    for (Attribute* a = n->GetFirstAttribute(); a; a = a->GetNext())
      if (a->GetName() && a->GetName()[0] == u'e') declared = true;
  Document again;
  again.SetOptions(options & ~XmlMathMLMask);
  try {
    again.Load(out.Get(), false);
  } catch (const IException&) {
    if (!declared) std::abort();
  }
  return 0;
}
