#include "samples/opc_command.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

ISmartPtr<OS::IFile> OpenInput(const char* path) {
  ISmartPtr<OS::IFile> file =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(path).c_str(), OS::OpenExisting, OS::AccessRead);
  if (!file) ThrowEngineError(ErrorPathNotFound);
  return file;
}

std::string Json(const AString& text) { return JsonString(std::string_view(text.data(), text.size())); }
std::string Json(const char16_t* text) { return Json(OPC::OpcNarrow(text)); }

class CPartNames final : public OPC::IEnumParts {
 public:
  bool OnPart(const char* name) override {
    names.emplace_back(name);
    return true;
  }
  std::vector<AString> names;
};

// "a/_rels/b.xml.rels" belongs to "a/b.xml", "_rels/.rels" to the package (empty name); false
// for a name outside a "_rels" folder.
bool SourceOfRels(const AString& rels, AString& source) {
  const size_t slash = rels.rfind('/');
  if (slash == AString::npos || rels.size() < slash + 1 + 5) return false;
  const size_t folder = slash >= 5 ? slash - 5 : AString::npos;
  if (folder == AString::npos || rels.compare(folder, 6, "_rels/") != 0 ||
      (folder && rels[folder - 1] != '/'))
    return false;
  source = rels.substr(0, folder) + rels.substr(slash + 1, rels.size() - slash - 1 - 5);
  return true;
}

void PrintRelationships(OPC::Package& package, const AString& relsName) {
  AString source;
  if (!SourceOfRels(relsName, source)) return;
  try {
    ISmartPtr<OPC::RelsPart> rels = package.OpenRelsPart(relsName.c_str(), false);
    if (!rels) return;
    XML::Node* root = rels->GetDocument()->GetRoot();
    for (XML::Node* node = root ? root->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
      if (node->GetType() != XML::XmlElement) continue;
      const char16_t* target = node->GetAttribute(u"Target");
      const char16_t* mode = node->GetAttribute(u"TargetMode");
      const bool external = mode && std::u16string_view(mode) == u"External";
      std::string line = "{\"source\": " + Json(source) + ", \"id\": " + Json(node->GetAttribute(u"Id")) +
                         ", \"type\": " + Json(node->GetAttribute(u"Type")) +
                         ", \"target\": " + Json(target) + ", \"external\": " + (external ? "true" : "false");
      if (!external && target)
        line +=
            ", \"part\": " + Json(OPC::OpcResolvePartName(source.c_str(), OPC::OpcNarrow(target).c_str()));
      std::printf("%s}\n", line.c_str());
    }
  } catch (const IException& e) {
    // A relationships part that cannot be read costs its own lines only.
    std::printf("{\"rels\": %s, \"error\": %s}\n", Json(relsName).c_str(),
                JsonString(EngineErrorText(e.GetCode())).c_str());
  }
}

// Replaces the data of a part (its relationships stay) or adds a new part.
void SetPart(OPC::Package& package, const char* name, const char* sourcePath) {
  // The content types are written from the package's tables on save, over any bytes given.
  if (strcasecmp(*name == '/' ? name + 1 : name, OPC::kContentTypesPartName) == 0)
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<OS::IFile> source = OpenInput(sourcePath);
  ISmartPtr<IStream> data(CMemoryStream::Create().Get());
  CopyStreamContent(source.Get(), data.Get());
  data->Rewind();
  ISmartPtr<OPC::Part> part = package.OpenPart(name);
  if (part && part->GetEntry()) {
    package.WriteEntry(part->GetEntry(), data.Get(), true);
    package.MarkModified();
    return;
  }
  if (part) part->Remove(false);
  package.AddPart(name, data.Get(), true);
}

void WriteOutput(OPC::Package& package, const char* path) {
  ISmartPtr<IStream> saved;
  package.Save(saved);
  ISmartPtr<OS::IFile> file =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(path).c_str(), OS::CreateOrTruncate, OS::AccessWrite);
  if (!file) ThrowEngineError(ErrorPathNotFound);
  saved->Rewind();
  if (saved->CopyTo(file.Get(), saved->GetSize()) != saved->GetSize()) ThrowEngineError(ErrorOutOfSpace);
}

}  // namespace

int RunOpc(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::vector<std::pair<std::string, std::string>> edits;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--set-part") == 0 && i + 1 < argc) {
      const char* edit = argv[++i];
      const char* equals = std::strchr(edit, '=');
      if (!equals || equals == edit || !equals[1]) return kUsageError;
      edits.emplace_back(std::string(edit, equals), std::string(equals + 1));
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  if (!edits.empty() && !output) return kUsageError;

  ISmartPtr<OS::IFile> input = OpenInput(argv[2]);
  auto office = MakeRef<OOXML::CPackage>();
  office->Open(input.Get());
  std::printf("{\"kind\": %d}\n", office->GetKind());
  if (office->GetKind() == OOXML::PackageProtected) return 0;

  ISmartPtr<OS::IFile> file = OpenInput(argv[2]);
  OPC::Package package;
  package.Load(file.Get());
  for (auto& [extension, type] : package.GetDefaults())
    std::printf("{\"default\": %s, \"contentType\": %s}\n", Json(extension).c_str(), Json(type).c_str());
  for (auto& [name, type] : package.GetOverrides())
    std::printf("{\"override\": %s, \"contentType\": %s}\n", Json("/" + name).c_str(), Json(type).c_str());
  CPartNames parts;
  package.EnumParts(&parts);
  for (const AString& name : parts.names) {
    ISmartPtr<OPC::Part> part = package.OpenPart(name.c_str());
    ISmartPtr<IStream> data;
    if (part) part->GetStream(data, false);
    std::printf("{\"part\": %s, \"contentType\": %s, \"size\": %llu}\n", Json(name).c_str(),
                Json(package.GetContentType(name.c_str())).c_str(),
                static_cast<unsigned long long>(data ? data->GetSize() : 0));
  }
  for (const AString& name : parts.names)
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0) PrintRelationships(package, name);

  for (auto& [name, source] : edits) SetPart(package, name.c_str(), source.c_str());
  if (output) WriteOutput(package, output);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
