// The catalog's XMP metadata: the stream itself, the PDF/A level it claims, and bringing it in
// line with the information dictionary before a save.

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/version.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/save_options.h"

namespace TQ {
namespace PDF {

namespace {

// A metadata stream is one whose Type and Subtype say so.
IStreamObject* MetadataStreamOf(IDictionary* owner) {
  IStreamObject* stream = owner ? owner->GetStream("Metadata") : nullptr;
  if (!stream || !HasName(stream, "Type", "Metadata") || !HasName(stream, "Subtype", "XML")) return nullptr;
  return stream;
}

AString ReadAll(IStream* stream) {
  AString bytes;
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  // A packet is never near this; a stream that decodes to more is refused like a packet would be.
  if (size > XMP::CDocument::kMaxPacketSize) ThrowEngineError(ErrorInvalidFormat);
  bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const uint32_t got = stream->Read(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done));
    if (!got) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

WString InfoText(IDictionary* info, const char* key) {
  IString* value = info ? info->GetString(key) : nullptr;
  return value ? PdfTextToWide(value->GetValue()) : WString();
}

// Part and conformance of a level code; false for a code that is no PDF/A level.
bool LevelParts(int32_t level, int32_t& part, const char16_t*& conformance) {
  static constexpr const char16_t* kConformance[] = {u"A", u"B", u"U"};
  part = level / 16;
  const int32_t letter = level % 16 - 10;
  if (part < 1 || part > 3 || letter < 0 || letter > 2 || (part == 1 && letter == 2)) return false;
  conformance = kConformance[letter];
  return true;
}

}  // namespace

ISmartPtr<IStream> CDocProps::GetMetadataStream() {
  IStreamObject* stream = MetadataStreamOf(GetCatalog());
  if (!stream) return nullptr;
  ISmartPtr<IStream> data;
  stream->GetDOM()->DecodeStream(stream, data, true);
  return data;
}

void CDocProps::SetMetadataStream(IStream* data) {
  if (!data) ThrowEngineError(ErrorInvalidParam);
  IDictionary* catalog = GetCatalog();
  IObjectFactory* factory = catalog->GetObjectFactory();
  IStreamObject* stream = catalog->GetStream("Metadata");
  if (!stream) {
    ISmartPtr<IStream> empty(CMemoryStream::Create().Get());
    stream = factory->CreateStream(nullptr, empty, false);
    catalog->Set("Metadata", factory->CreateReference(stream));
  }
  if (!HasName(stream, "Type", "Metadata")) stream->Set("Type", factory->CreateName("Metadata", true, false));
  if (!HasName(stream, "Subtype", "XML")) stream->Set("Subtype", factory->CreateName("XML", true, false));
  ISmartPtr<IStream> bytes(data);
  stream->GetDOM()->EncodeStream(stream, bytes, nullptr);
}

ISmartPtr<IStr> CDocProps::GetMetadata() {
  ISmartPtr<IStream> data = GetMetadataStream();
  if (!data) return nullptr;
  return CRefString::CreateFromWide(Utf8ToWide(ReadAll(data.Get())));
}

void CDocProps::SetMetadata(const char16_t* text) {
  if (!text) {
    IDictionary* catalog = GetCatalog();
    if (catalog->Get("Metadata")) catalog->Remove("Metadata");
    return;
  }
  const AString bytes = WideToUtf8(WString(text));
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  SetMetadataStream(stream.Get());
}

void CDocProps::DetectPDFALevel() {
  int32_t& level = m_saveOptions->m_pdfaConformance;
  level = 0;
  auto document = MakeRef<XMP::CDocument>();
  try {
    ISmartPtr<IStream> data = GetMetadataStream();
    if (!data || document->Load(data.Get(), 1) != XMP::LoadDone) return;
  } catch (const IException&) {
    // Metadata that cannot be read claims no level.
    return;
  }
  auto* id = static_cast<XMP::CPDFAIdentScheme*>(document->GetSchemeBorrowed(XMP::SchemePdfaId));
  const int32_t part = id->GetPart();
  if (part < 1 || part > 3) return;
  // The conformance is part of the claim: a "1b" file must not be written back as "1a".
  const char16_t* conformance = id->GetConformance();
  const char16_t letter = conformance && *conformance ? conformance[0] : u'B';
  int32_t offset = 11;
  if (letter == u'A' || letter == u'a') offset = 10;
  if ((letter == u'U' || letter == u'u') && part > 1) offset = 12;
  level = part * 16 + offset;
}

void CDocProps::UpdateMetadata() {
  // The catalog marks a metadata stream whose level is still to be read.
  GetCatalog();
  IDictionary* info = GetInfo(true);
  IObjectFactory* factory = info->GetObjectFactory();
  IString* producer = info->GetString("Producer");
  if (!producer || producer->GetValue() != kProductVersionA)
    info->Set("Producer", factory->CreateString(kProductVersionA, true, false));
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(5))
    LogLine(log) << "TQ: "
                 << "Update metadata"
                 << "\n";
  if (m_saveOptions->m_pdfaConformance == 255) DetectPDFALevel();
  const int32_t level = m_saveOptions->m_pdfaConformance;

  auto document = MakeRef<XMP::CDocument>();
  int32_t result = 0;
  try {
    ISmartPtr<IStream> data = GetMetadataStream();
    if (data) result = document->Load(data.Get(), 1);
  } catch (const IException& e) {
    result = e.GetCode();
  }
  if (result != XMP::LoadDone) {
    if (result && log && log->IsLevel(2))
      LogLine(log) << "TQ: "
                   << "Invalid metadata format: " << result << "\n";
    document->CreateNew();
  }

  auto* basic = static_cast<XMP::CXMPBasicScheme*>(document->GetSchemeBorrowed(XMP::SchemeXmpBasic));
  auto* pdf = static_cast<XMP::CAdobePDFScheme*>(document->GetSchemeBorrowed(XMP::SchemeAdobePdf));
  auto* dc = static_cast<XMP::CDublinCoreScheme*>(document->GetSchemeBorrowed(XMP::SchemeDublinCore));
  auto* mm = static_cast<XMP::CXMPMMScheme*>(document->GetSchemeBorrowed(XMP::SchemeXmpMM));
  auto* pdfx = static_cast<XMP::CPDFExtScheme*>(document->GetSchemeBorrowed(XMP::SchemePdfExt));
  auto* id = static_cast<XMP::CPDFAIdentScheme*>(document->GetSchemeBorrowed(XMP::SchemePdfaId));
  auto* extension = static_cast<XMP::CPDFAExtScheme*>(document->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  XMP::IScheme* invoice = document->GetSchemeBorrowed(XMP::SchemeZugferd);
  // Schemes write new elements with the prefixes the packet already uses.
  for (XMP::IScheme* scheme :
       {static_cast<XMP::IScheme*>(basic), static_cast<XMP::IScheme*>(pdf), static_cast<XMP::IScheme*>(dc),
        static_cast<XMP::IScheme*>(mm), static_cast<XMP::IScheme*>(pdfx), static_cast<XMP::IScheme*>(id)})
    scheme->Exists();

  if (level) {
    basic->SetDescription(nullptr);
    basic->SetLabel(nullptr);
    basic->SetRating(nullptr);
  }
  // The packet follows the information entries that exist; what only the packet holds stays.
  const auto hasText = [info](const char* key) { return info->GetString(key) != nullptr; };
  // A date the packet already states (in whatever zone) keeps its text.
  const auto sameDate = [](const DateRecord& a, const DateRecord& b) {
    return a.year != 0 && CompareDates(a, b) == 0;
  };
  if (info->Get("CreationDate") && !sameDate(basic->GetCreateDate(), GetCreationDate()))
    basic->SetCreateDate(GetCreationDate());
  if (info->Get("ModDate") && !sameDate(basic->GetModifyDate(), GetModDate()))
    basic->SetModifyDate(GetModDate());
  basic->SetMetadataDate(GetCurrentDate());
  if (hasText("Creator")) basic->SetCreatorTool(InfoText(info, "Creator").c_str());

  pdf->SetProducer(InfoText(info, "Producer").c_str());
  IString* keywords = info->GetString("Keywords");
  const WString keywordText = keywords ? PdfTextToWide(keywords->GetValue()) : WString();
  if (keywords) pdf->SetKeywords(keywordText.c_str());
  if (level) pdf->SetPDFVersion(nullptr);
  // The schemas of part 1 predate pdf:Trapped; the Info entry keeps the value.
  if (level == 26 || level == 27) pdf->SetTrapped(nullptr);

  dc->SetFormat(u"application/pdf");
  if (hasText("Title")) dc->SetTitle(InfoText(info, "Title").c_str());
  if (hasText("Author")) dc->SetCreator(InfoText(info, "Author").c_str());
  if (hasText("Subject")) dc->SetDescription(InfoText(info, "Subject").c_str());
  if (!keywords) {
    // Keywords only the packet holds stay as they are.
  } else if (!keywordText.empty()) {
    XMP::IRdfContainer* subject = dc->GetSubjectArray(true);
    size_t start = 0;
    for (;;) {
      const size_t end = keywordText.find(u';', start);
      const WString part = keywordText.substr(start, end == WString::npos ? WString::npos : end - start);
      subject->AddItem()->SetValue(part.c_str());
      if (end == WString::npos) break;
      start = end + 1;
    }
  } else {
    dc->SetSubject(nullptr);
  }

  if (level) mm->SetManifest(nullptr);

  int32_t part = 0;
  const char16_t* conformance = nullptr;
  if (level) {
    pdfx->Remove();
    if (LevelParts(level, part, conformance)) {
      id->SetPart(part);
      id->SetConformance(conformance);
    }
    if (level < 58) invoice->Remove();
    // Every level keeps the custom schemes that the extension schema describes: they are valid
    // PDF/A metadata, and dropping them would lose data.
    for (XMP::ICustomScheme* custom = document->NextCustomScheme(nullptr); custom;
         custom = document->NextCustomScheme(custom)) {
      if (!extension->FindSchema(custom->GetNamespaceURI())) custom->Remove();
    }
  } else {
    // A packet's PDF/A identification is kept whatever its part (a level is only read for parts
    // 1 to 3), and with it the extension schema that describes its custom schemes.
    if (id->GetPart() == 0) {
      id->Remove();
      extension->Remove();
      invoice->Remove();
    }
    static constexpr const char* kStandardKeys[] = {"Title",   "Author",   "Subject",      "Keywords",
                                                    "Creator", "Producer", "CreationDate", "ModDate"};
    for (uint32_t i = 0; i < info->GetCount(); ++i) {
      const DictEntry* entry = info->GetEntryAt(i);
      bool standard = false;
      for (const char* key : kStandardKeys) standard |= entry->first == key;
      IObject* value = standard ? nullptr : info->GetResolved(entry->first);
      if (!value || value->GetType() != ObjectString) continue;
      const WString key = Utf8ToWide(AString(entry->first.data(), entry->first.size()));
      const WString text = PdfTextToWide(static_cast<IString*>(value)->GetValue());
      try {
        pdfx->SetProperty(key.c_str(), text.c_str());
      } catch (const IException& e) {
        // A key that no XML name can carry stays out of the packet; the save goes on.
        if (e.GetCode() != ErrorInvalidFormat) throw;
        if (log && log->IsLevel(2))
          LogLine(log) << "TQ: "
                       << "Info entry left out of metadata: " << key << "\n";
      }
    }
  }

  ISmartPtr<CMemoryStream> packet = CMemoryStream::Create();
  document->Save(packet.Get());
  packet->Rewind();
  SetMetadataStream(packet.Get());
}

}  // namespace PDF
}  // namespace TQ
