#include "engine/metadata/einvoice/invoice_pdf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/capped_stream.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/rdf_values.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ::EInvoice {
namespace {

ISmartPtr<CMemoryStream> DecodeLimited(PDF::IStreamObject* stream, uint64_t limit) {
  if (!stream) return nullptr;
  auto sink = MakeRef<CCappedStream>(limit);
  ISmartPtr<IStream> out(sink.Get());
  stream->GetDOM()->DecodeStream(stream, out, true);
  return sink->TakeStream();
}

}  // namespace

ISmartPtr<CMemoryStream> ReadFileData(PDF::CFileRef* file, uint64_t limit) {
  return file ? DecodeLimited(file->GetEmbeddedStream(), limit) : nullptr;
}

ISmartPtr<CMemoryStream> ReadMetadata(PDF::CDoc* doc, uint64_t limit) {
  PDF::IDictionary* catalog = doc->GetDom().GetDocProps()->GetCatalog();
  PDF::IStreamObject* stream = catalog ? catalog->GetStream("Metadata") : nullptr;
  if (!stream) return nullptr;
  PDF::IName* type = stream->GetName("Type");
  PDF::IName* subtype = stream->GetName("Subtype");
  if (!type || type->GetValue() != "Metadata" || !subtype || subtype->GetValue() != "XML") return nullptr;
  return DecodeLimited(stream, limit);
}

int32_t LoadMetadata(PDF::CDoc* doc, XMP::CDocument* packet, int32_t level) {
  ISmartPtr<CMemoryStream> data;
  try {
    data = ReadMetadata(doc, XMP::CDocument::kMaxPacketSize);
  } catch (const IException&) {
    return XMP::LoadNoRoot;
  }
  if (!data) return 0;
  try {
    return packet->Load(data.Get(), level);
  } catch (const IException&) {
    return XMP::LoadNoRoot;
  }
}

bool IsEncrypted(PDF::CDoc* doc) {
  PDF::IDictionary* trailer = doc->GetDom().GetDocProps()->GetDictionary();
  return trailer && trailer->Get("Encrypt");
}

bool WriteExtensionDescription(XMP::CDocument* packet, const char16_t* uri, const char16_t* prefix,
                               const char16_t* schema, const ExtensionProperty* properties, int count,
                               bool valueTypes) {
  auto* extension = static_cast<XMP::CPDFAExtScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  if (!extension) return false;
  // The descriptions the packet already has stay; only one of the invoice's own namespace goes.
  XMP::IRdfContainer* bag = extension->GetSchemas(false);
  if (bag) {
    for (int32_t i = bag->GetCount() - 1; i >= 0; --i) {
      XMP::IRdfProperty* item = bag->GetItem(i);
      auto* entry = item ? static_cast<XMP::IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
      const char16_t* ns = entry ? entry->GetNamespaceURI() : nullptr;
      if (ns && WString(ns) == uri) bag->RemoveItem(i);
    }
  } else {
    bag = extension->GetSchemas(true);
  }
  if (!bag) return false;
  XMP::IRdfProperty* item = bag->AddItem();
  auto* entry = item ? static_cast<XMP::IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
  if (!entry) return false;
  entry->SetNamespaceURI(uri);
  entry->SetPrefix(prefix);
  entry->SetSchema(schema);
  XMP::IRdfContainer* list = entry->GetPropertyArray(true);
  if (!list) return false;
  for (int i = 0; i < count; ++i) {
    XMP::IRdfProperty* p = list->AddItem();
    auto* description = p ? static_cast<XMP::IPDFAPropScheme*>(p->GetStructure()) : nullptr;
    if (!description) return false;
    description->SetName(properties[i].name);
    description->SetValueType(u"Text");
    description->SetCategory(u"external");
    description->SetDescription(properties[i].description);
  }
  if (valueTypes) entry->GetValueTypeArray(true);
  return true;
}

bool ConvertConformant(PDF::CDoc* doc, int32_t level) {
  try {
    doc->ConvertToPDFAUnchecked(level, 0, nullptr);
  } catch (const IException& e) {
    // A level the document cannot reach (a tagged level without structure, signed fields) is
    // as much a failed conversion as a non-conforming one.
    if (e.GetCode() == ErrorNonConform || e.GetCode() == ErrorInvalidUse) return false;
    throw;
  }
  return true;
}

void LogCheck(const char16_t* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << u"TQ: " << text << u"\n";
}

}  // namespace TQ::EInvoice
