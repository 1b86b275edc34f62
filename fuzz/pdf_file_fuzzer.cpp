// Opens arbitrary bytes as a PDF file, resolves every object the cross-reference data (or the
// repair scan) lists, decodes every stream, builds the page list, walks the name trees and
// renders the first page at 18 dpi. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded allocation
// is not.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "samples/document_walk.h"

using namespace TQ;

namespace {

class CCountPairs final : public PDF::IEnumerateNameTree {
 public:
  bool OnNameTreeEntry(const AString&, PDF::IObject*) override { return ++m_pairs < (1u << 20); }

 private:
  uint32_t m_pairs = 0;
};

// Every tree under the catalog's Names: counted, walked, its first and last keys looked up.
void WalkNameTrees(PDF::CDom& dom) {
  PDF::IDictionary* trailer = dom.GetTrailer();
  PDF::IDictionary* catalog = trailer ? trailer->GetDictionary("Root") : nullptr;
  PDF::IDictionary* names = catalog ? catalog->GetDictionary("Names") : nullptr;
  for (uint32_t i = 0; names && i < names->GetCount(); ++i) {
    try {
      PDF::NameTree tree;
      tree.Attach(names->GetDictionary(names->GetEntryAt(i)->first));
      CCountPairs pairs;
      PDF::NameTree::ForEach(&pairs, tree.root);
      for (uint32_t index : {0u, tree.count ? tree.count - 1 : 0u}) {
        if (PDF::IString* key = tree.GetKeyAt(index)) tree.Lookup(PDF::PdfTextToWide(key->GetValue()));
      }
    } catch (const IException&) {
    }
  }
}

void RenderFirstPage(PDF::CDom& dom) {
  ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPages()->GetPage(0);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 18, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
      page->RenderToBitmapWhite(&matrix, Graphics::RenderFlagBlend, 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  try {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocument(ISmartPtr<IStream>(stream));
    Sample::WalkDocument(*dom);
    WalkNameTrees(*dom);
    if (dom->GetDocProps()->GetPages()->GetCount() > 0) RenderFirstPage(*dom);
  } catch (const IException&) {
  }
  return 0;
}
