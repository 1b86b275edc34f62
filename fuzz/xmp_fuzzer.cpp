// Loads arbitrary bytes as an XMP packet (validated at level 13 when its length is odd),
// reads every scheme, the custom schemes and the extension descriptions with their structures,
// edits a few properties and structures and saves the packet, which must load again. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or a saved packet that does not load is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"

using namespace TQ;
using namespace TQ::XMP;

// One validation before the inputs: it opens the resource package and compiles the schema
// folder, which stay for the process, so that no input pays for them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  try {
    static constexpr char kPacket[] =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";
    ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
    input->Write(kPacket, sizeof kPacket - 1);
    MakeRef<CDocument>()->Load(input.Get(), ValidatePdfA3);
  } catch (const IException&) {
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  auto document = MakeRef<CDocument>();
  const int32_t level = size % 2 ? ValidatePdfA3 : ValidateNone;
  try {
    if (document->Load(input.Get(), level) != LoadDone) return 0;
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
    // The extension walk: every description, its properties, value types and their fields.
    if (IRdfContainer* schemas = extension->GetSchemas(false)) {
      for (int32_t i = 0; i < schemas->GetCount() && i < 64; ++i) {
        IRdfProperty* item = schemas->GetItem(i);
        auto* schema = item ? static_cast<CPDFASchemaScheme*>(item->GetStructure()) : nullptr;
        if (!schema) continue;
        schema->GetNamespaceURI();
        schema->GetPrefix();
        if (IRdfContainer* properties = schema->GetPropertyArray(false)) {
          for (int32_t j = 0; j < properties->GetCount() && j < 64; ++j) {
            if (IRdfProperty* p = properties->GetItem(j))
              if (auto* property = static_cast<CPDFAPropScheme*>(p->GetStructure())) property->GetName();
          }
        }
        if (IRdfContainer* types = schema->GetValueTypeArray(false)) {
          for (int32_t j = 0; j < types->GetCount() && j < 64; ++j) {
            IRdfProperty* t = types->GetItem(j);
            auto* type = t ? static_cast<CPDFAValTypeScheme*>(t->GetStructure()) : nullptr;
            if (!type) continue;
            type->GetTypeName();
            if (IRdfContainer* fields = type->GetFieldArray(false))
              for (int32_t k = 0; k < fields->GetCount() && k < 64; ++k)
                if (IRdfProperty* f = fields->GetItem(k))
                  if (auto* field = static_cast<CPDFAFieldScheme*>(f->GetStructure())) field->GetValueType();
          }
        }
      }
    }
    // The history's events, and one more written in the packet's own shape.
    auto* mm = static_cast<CXMPMMScheme*>(document->GetSchemeBorrowed(SchemeXmpMM));
    if (IRdfContainer* history = mm->GetHistoryArray(false)) {
      for (int32_t i = 0; i < history->GetCount() && i < 64; ++i)
        if (IRdfProperty* e = history->GetItem(i))
          if (auto* event = static_cast<CResEventScheme*>(e->GetStructure())) event->GetWhen();
    }
    if (IRdfContainer* schemas = extension->GetSchemas(true)) {
      auto* schema = static_cast<CPDFASchemaScheme*>(schemas->AddItem()->GetStructure());
      schema->SetNamespaceURI(u"urn:fuzz#");
      schema->SetPrefix(u"fz");
      auto* property =
          static_cast<CPDFAPropScheme*>(schema->GetPropertyArray(true)->AddItem()->GetStructure());
      property->SetName(u"Value");
      auto* type =
          static_cast<CPDFAValTypeScheme*>(schema->GetValueTypeArray(true)->AddItem()->GetStructure());
      static_cast<CPDFAFieldScheme*>(type->GetFieldArray(true)->AddItem()->GetStructure())->SetName(u"f");
      extension->FindSchema(u"urn:fuzz#");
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
