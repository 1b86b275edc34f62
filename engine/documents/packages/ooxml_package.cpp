#include "engine/documents/packages/ooxml_package.h"

#include <cstring>
#include <memory>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/property_sets.h"

namespace TQ {

namespace OOXML {

namespace {

constexpr const char16_t* kPropertiesRelationships[3] = {
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
};

}  // namespace

CPackageInfo::CPackageInfo(std::unique_ptr<OPC::Package> package) : m_package(std::move(package)) {}

CPackageInfo::~CPackageInfo() {
  // The properties read from the package's parts go before it.
  for (auto& properties : m_properties) properties.reset();
}

IProperties* CPackageInfo::GetProperties(int32_t type) {
  if (type < PropertiesCore || type > PropertiesCustom) return nullptr;
  std::unique_ptr<IProperties>& kept = m_properties[type - 1];
  if (kept) return kept.get();
  ISmartPtr<OPC::RelsPart> rels = m_package->OpenRelsPartFor("", false);
  if (!rels) return nullptr;
  WString target = rels->GetTargetByType(kPropertiesRelationships[type - 1]);
  // Widespread writers name the core properties with the type of an early draft.
  if (target.empty() && type == PropertiesCore)
    target = rels->GetTargetByType(
        u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties");
  // And some name the extended properties with the package's metadata namespace.
  if (target.empty() && type == PropertiesExtended)
    target = rels->GetTargetByType(
        u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/extended-properties");
  if (target.empty()) return nullptr;
  ISmartPtr<OPC::Part> part =
      m_package->OpenPart(OPC::OpcResolvePartName("", OPC::OpcNarrow(target.c_str()).c_str()).c_str());
  auto* xml = part && part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
  if (!xml) return nullptr;
  switch (type) {
    case PropertiesCore:
      kept = std::make_unique<CCoreSettings>(xml);
      break;
    case PropertiesExtended:
      kept = std::make_unique<CAppSettings>(xml);
      break;
    default:
      kept = std::make_unique<CCustomSettings>(xml);
      break;
  }
  return kept.get();
}

int32_t CPackage::KindOfContentType(const char* contentType) {
  static constexpr struct {
    const char* type;
    int32_t kind;
  } kKinds[] = {
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
       PackageWordProcessing},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml", PackageSpreadsheet},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
       PackagePresentation},
  };
  for (const auto& k : kKinds)
    if (contentType && std::strcmp(contentType, k.type) == 0) return k.kind;
  return PackageGeneric;
}

void CPackage::Open(ISequentialStream* source) {
  if (m_kind != PackageNone) ThrowEngineError(ErrorInvalidUse);
  auto* stream = dynamic_cast<IStream*>(source);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  auto package = std::make_unique<OPC::Package>();
  try {
    package->Load(stream);
  } catch (const IException&) {
    package.reset();
    stream->Rewind();
    auto protectedFile = MakeRef<CFB::COOXMLProtectedFile>();
    try {
      protectedFile->Read(stream);
    } catch (const IException&) {
      ThrowEngineError(ErrorInvalidFormat);
    }
    m_protected = protectedFile;
    m_kind = PackageProtected;
    return;
  }
  int32_t kind = PackageGeneric;
  // Only read here: a package without its own relationships stays as it is.
  if (ISmartPtr<OPC::RelsPart> rels = package->OpenRelsPartFor("", false)) {
    const AString main = OPC::OpcNarrow(rels->GetTargetByType(kOfficeDocumentRelationship).c_str());
    if (!main.empty())
      kind = KindOfContentType(
          package->GetContentType(OPC::OpcResolvePartName("", main.c_str()).c_str()).c_str());
  }
  m_info = MakeRef<CPackageInfo>(std::move(package));
  m_kind = kind;
}

bool CPackage::OpenWithPassword(const char16_t* password) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (m_kind != PackageProtected) ThrowEngineError(ErrorInvalidUse);
  // One password check: a wrong password writes nothing and leaves the package protected.
  ISmartPtr<CSmartStream> decrypted = CSmartStream::CreateScratch();
  if (!m_protected->Decrypt(password, decrypted.Get())) return false;
  m_protected.Reset();
  m_kind = PackageNone;
  decrypted->Rewind();
  Open(decrypted.Get());
  return true;
}

ISmartPtr<IRefObject> CPackage::CreateDocument(uint32_t) {
  if (!m_info) ThrowEngineError(ErrorInvalidUse);
  switch (m_kind) {
    case PackageWordProcessing:
    case PackageSpreadsheet:
    case PackagePresentation:
      // The layouter and the document objects of the word-processing subsystem.
      ThrowEngineError(ErrorNotImplemented);
    default:
      return nullptr;
  }
}

}  // namespace OOXML
}  // namespace TQ
