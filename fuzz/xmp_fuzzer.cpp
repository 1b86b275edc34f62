// Loads arbitrary bytes as an XMP packet, reads every scheme and the custom schemes, edits a few
// properties and saves the packet, which must load again. Any engine error is an acceptable
// answer; a crash, hang, sanitizer report or a saved packet that does not load is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"

using namespace TQ;
using namespace TQ::XMP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  auto document = MakeRef<CDocument>();
  try {
    if (document->Load(input.Get(), 1) != LoadDone) return 0;
  } catch (const IException&) {
    return 0;
  }
  try {
    auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
    auto* basic = static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic));
    auto* pdf = static_cast<CAdobePDFScheme*>(document->GetSchemeBorrowed(SchemeAdobePdf));
    auto* id = static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId));
    auto* extension = static_cast<CPDFAExtScheme*>(document->GetSchemeBorrowed(SchemePdfaExtension));
    dc->Exists();
    dc->GetTitle();
    dc->GetCreator();
    basic->GetCreateDate();
    pdf->GetProducer();
    id->GetPart();
    id->GetConformance();
    for (ICustomScheme* custom = document->NextCustomScheme(nullptr); custom;
         custom = document->NextCustomScheme(custom)) {
      extension->FindSchema(custom->GetNamespaceURI());
      custom->Exists();
    }
    dc->SetTitle(u"Fuzz \u03a9");
    IRdfContainer* subject = dc->GetSubjectArray(true);
    if (subject) subject->AddItem()->SetValue(u"a");
    basic->SetModifyDate(MakeDate(2020, 1, 2, 3, 4, 5));
    pdf->SetKeywords(nullptr);
    id->SetPart(2);
    static_cast<CXMPMMScheme*>(document->GetSchemeBorrowed(SchemeXmpMM))->SetManifest(nullptr);
    document->GetSchemeBorrowed(SchemePdfExt)->Remove();
  } catch (const IException&) {
    return 0;
  }
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  try {
    document->Save(saved.Get());
  } catch (const IException&) {
    return 0;
  }
  auto again = MakeRef<CDocument>();
  try {
    if (again->Load(saved.Get(), 1) != LoadDone) std::abort();
  } catch (const IException&) {
    std::abort();
  }
  return 0;
}
