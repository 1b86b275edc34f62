// Combines arbitrary bytes, opened as a document, into a small tagged document with every part
// (destinations, outline, form, layers, links, structure, scripts), saves the result and opens
// it again; then copies the source's first page into the result and deletes it again. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is
// not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr uint32_t kMaxPages = 200;

// The target: two pages, an outline, a named destination, a field and a script.
const char kTarget[] =
    "%PDF-1.7\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /AcroForm << /Fields [7 0 R] /DR << /Font "
    "<< /Helv 8 0 R >> >> >> /Names << /Dests << /Names [(page.1) [3 0 R /Fit]] >> /JavaScript << /Names "
    "[(init) << /S /JavaScript /JS (1) >>] >> >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Annots [7 0 R] >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "5 0 obj << /First 6 0 R /Last 6 0 R /Count 1 >> endobj\n"
    "6 0 obj << /Title (a) /Parent 5 0 R /Dest (page.1) >> endobj\n"
    "7 0 obj << /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 3 0 R >> endobj\n"
    "8 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

ISmartPtr<CMemoryStream> Bytes(const void* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return stream;
}

using Fuzz::Step;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CDoc> source = CDoc::CreateNew();
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  try {
    source->Open(Bytes(data, size).Get());
    target->Open(Bytes(kTarget, sizeof(kTarget) - 1).Get());
  } catch (const IException&) {
    return 0;
  }
  CPages* from = nullptr;
  Step([&] { from = source->GetDom().GetDocProps()->GetPageTree(); });
  if (!from || from->GetCount() == 0 || from->GetCount() > kMaxPages) return 0;
  bool combined = false;
  Step([&] {
    target->BeginCombine(source.Get(), 0x807F);
    target->CombineAllPages(1, 0x1FFFFFFF, nullptr);
    combined = true;
  });
  Step([&] { target->EndCombine(); });
  if (!combined) return 0;
  std::string saved;
  Step([&] {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    target->Save(out.Get());
    saved.resize(out->GetSize());
    out->Rewind();
    out->Read(saved.data(), static_cast<uint32_t>(saved.size()));
  });
  Step([&] {
    ISmartPtr<CDoc> reopened = CDoc::CreateNew();
    reopened->Open(Bytes(saved.data(), saved.size()).Get());
    CPages* pages = reopened->GetDom().GetDocProps()->GetPageTree();
    pages->InsertPageCopy(from->GetPage(0).Get(), 0);
    pages->DeletePage(0);
    pages->DeletePage(pages->GetCount() - 1);
  });
  return 0;
}
