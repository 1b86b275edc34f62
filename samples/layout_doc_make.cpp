#include "samples/layout_doc_make.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/layout_doc_show.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::u16string Utf16(const std::string& text) {
  const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

std::optional<int32_t> ProviderType(const char* name) {
  const struct {
    const char* name;
    int32_t type;
  } kinds[] = {{"basic", Layout::LayoutProviderBasic},         {"office", Layout::LayoutProviderOffice},
               {"transform", Layout::LayoutProviderTransform}, {"poster", Layout::LayoutProviderPoster},
               {"booklet", Layout::LayoutProviderBooklet},     {"table", Layout::LayoutProviderTable}};
  for (const auto& kind : kinds)
    if (std::strcmp(name, kind.name) == 0) return kind.type;
  return std::nullopt;
}

// One provider of the command line with what was given for it.
struct Member {
  int32_t type = 0;
  std::string refPath;
  std::vector<std::pair<std::string, std::string>> settings;
  std::optional<int32_t> kind;
  std::string range;
  int32_t index = 0;
  bool reversed = false;
};

// "KIND", "KIND,RANGE" (kinds 7, 8) or "KIND,INDEX" (kind 9, 1-based).
bool ParsePageSet(const std::string& text, Member& member) {
  const size_t comma = text.find(',');
  const std::optional<uint32_t> kind = ParseNumber(text.substr(0, comma).c_str());
  if (!kind || *kind < 1 || *kind > 9) return false;
  member.kind = static_cast<int32_t>(*kind);
  if (comma == std::string::npos) return *kind != 9;
  const std::string rest = text.substr(comma + 1);
  if (*kind == 9) {
    const std::optional<uint32_t> page = ParseNumber(rest.c_str());
    if (!page || *page == 0 || *page > 0x7FFFFFFF) return false;
    member.index = static_cast<int32_t>(*page - 1);
    return true;
  }
  if (*kind != 7 && *kind != 8) return false;
  member.range = rest;
  return true;
}

// The settings go through the provider's stored form: what it writes, with the given attributes
// replaced, read back.
void ApplySettings(Layout::IProvider* provider, const Member& member) {
  if (member.kind)
    provider->SetPageSet(*member.kind, Utf16(member.range).c_str(), member.index, member.reversed);
  if (member.settings.empty()) return;
  XML::Document document;
  XML::Node* root = document.CreateRoot(u"provider");
  provider->GetProviderEx()->SaveProperties(root, nullptr);
  XML::Node* properties = root->GetFirstChild();
  if (!properties) ThrowEngineError(ErrorInvalidParam);
  for (const auto& [name, value] : member.settings)
    properties->SetAttribute(Utf16(name).c_str(), Utf16(value).c_str());
  provider->GetProviderEx()->LoadProperties(root, nullptr);
}

}  // namespace

int RunLayoutDocMake(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* sourcePath = argv[3];
  std::vector<Member> members;
  const char* output = nullptr;
  bool importNavigation = false;
  for (int i = 4; i < argc; ++i) {
    const char* option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if ((std::strcmp(option, "--provider") == 0 && members.empty()) || std::strcmp(option, "--then") == 0) {
      if (!value || (std::strcmp(option, "--then") == 0 && members.empty())) return kUsageError;
      const std::optional<int32_t> type = ProviderType(value);
      if (!type) return kUsageError;
      members.push_back({});
      members.back().type = *type;
      ++i;
    } else if (std::strcmp(option, "--ref") == 0) {
      if (!value || members.empty()) return kUsageError;
      members.push_back({});
      members.back().type = Layout::LayoutProviderRef;
      members.back().refPath = value;
      ++i;
    } else if (std::strcmp(option, "--set") == 0) {
      const char* equals = value ? std::strchr(value, '=') : nullptr;
      if (!equals || equals == value || members.empty()) return kUsageError;
      members.back().settings.emplace_back(std::string(value, equals), std::string(equals + 1));
      ++i;
    } else if (std::strcmp(option, "--page-set") == 0) {
      if (!value || members.empty() || !ParsePageSet(value, members.back())) return kUsageError;
      ++i;
    } else if (std::strcmp(option, "--reverse") == 0) {
      if (members.empty()) return kUsageError;
      members.back().reversed = true;
      if (!members.back().kind) members.back().kind = Layout::PageSetAll;
    } else if (std::strcmp(option, "--import-nav") == 0) {
      importNavigation = true;
    } else if (std::strcmp(option, "-o") == 0 && value) {
      output = value;
      ++i;
    } else {
      return kUsageError;
    }
  }
  if (members.empty() || !output) return kUsageError;

  ISmartPtr<PDF::CDoc> source = OpenProtectedFile(sourcePath);
  auto layout = MakeRef<Layout::CLayoutDocument>();
  layout->SetSource(source.Get());
  ISmartPtr<Layout::IProvider> provider;
  if (members.size() == 1) {
    provider = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(members[0].type));
    ApplySettings(provider.Get(), members[0]);
  } else {
    auto multi = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(Layout::LayoutProviderMulti));
    auto* list = dynamic_cast<Layout::IMultiProvider*>(multi.Get());
    for (const Member& member : members) {
      ISmartPtr<Layout::IProvider> made = list->AddProvider(member.type);
      if (!member.refPath.empty()) {
        ISmartPtr<PDF::CDoc> other = OpenProtectedFile(member.refPath.c_str());
        dynamic_cast<Layout::IRefProviderEx*>(made.Get())->SetRefDocument(other.Get());
      }
      ApplySettings(made.Get(), member);
    }
    provider = multi;
  }
  provider->InsertPages(0);
  if (importNavigation) layout->ResetNavigation(0);
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) PrintLayoutPage(layout.Get(), i);
  std::fflush(stdout);

  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveProvider(provider.Get());
  package->SaveLayout();
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  package->Save(stream.Get());
  std::FILE* file = std::fopen(output, "wb");
  if (!file) ThrowEngineError(ErrorAccessDenied);
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) ThrowEngineError(ErrorOutOfSpace);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
