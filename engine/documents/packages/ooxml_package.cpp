#include "engine/documents/packages/ooxml_package.h"

#include <cstring>
#include <memory>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/package_entries.h"

namespace TQ {

namespace OOXML {

namespace {

// The application's progress receiver as the import's page receiver: told the pages made so far
// before each new page.
class CLoadStatusPages final : public IWordImportCallback {
 public:
  explicit CLoadStatusPages(ILoadStatus* status) : m_status(status) {}
  bool OnImportPage(uint32_t page, int32_t) override {
    return m_status->OnLoadStatus(static_cast<int32_t>(page));
  }

 private:
  ILoadStatus* m_status;
};

}  // namespace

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
  m_info = CreatePackageEntry(kind, std::move(package));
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

ISmartPtr<IRefObject> CPackage::CreateDocument(ILoadStatus* status) {
  if (!m_info) ThrowEngineError(ErrorInvalidUse);
  switch (m_kind) {
    case PackageWordProcessing: {
      auto* entry = static_cast<DOCX::CWordProcessing*>(m_info.Get());
      if (!status) return entry->ImportDocument(nullptr);
      CLoadStatusPages pages(status);
      return entry->ImportDocument(&pages);
    }
    case PackageSpreadsheet:
    case PackagePresentation:
      return CreateDocumentObject();
    default:
      return nullptr;
  }
}

}  // namespace OOXML
}  // namespace TQ
