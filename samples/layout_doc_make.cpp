/*
 * Builds a layout document over a source PDF, fills it with pages from one provider or several,
 * prints the pages as JSON and writes the result as a package file. RunLayoutDocMake turns the
 * command line into a list of Member records, where settings and page choices go to the record
 * added last. One record becomes a provider of its own; several become members of a multi provider
 * in the same order. The work then runs on the engine classes or, with --public, through
 * MakeThroughPublicClasses, and both routes configure, produce pages, import navigation, print and
 * save in that order.
 */
#include "samples/layout_doc_make.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/layout/provider_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/runtime_object.h"
#include "tq/uwp/layout/booklet_provider.h"
#include "tq/uwp/layout/document.h"
#include "tq/uwp/layout/multi_provider.h"
#include "tq/uwp/layout/office_provider.h"
#include "tq/uwp/layout/package.h"
#include "tq/uwp/layout/poster_provider.h"
#include "tq/uwp/layout/ref_provider.h"
#include "tq/uwp/layout/table_provider.h"
#include "tq/uwp/layout/transform_provider.h"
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

// Names are matched exactly. The multi and ref providers have no name here because they come from
// the --then and --ref options instead.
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
  // Filled by --ref alone; a non-empty path makes the member a ref provider that gets its own
  // document.
  std::string refPath;
  // Kept in command-line order, so when a name is given twice the later value wins.
  std::vector<std::pair<std::string, std::string>> settings;
  // Without a value SetPageSet isn't called and the provider keeps the page set it has.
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
  // Kind 9 needs its page number, while kinds 7 and 8 are accepted without a range.
  if (comma == std::string::npos) return *kind != 9;
  const std::string rest = text.substr(comma + 1);
  if (*kind == 9) {
    const std::optional<uint32_t> page = ParseNumber(rest.c_str());
    // The page fits int32_t after this check, so the cast is exact: "9,3" stores kind 9 and index
    // 2.
    if (!page || *page == 0 || *page > 0x7FFFFFFF) return false;
    member.index = static_cast<int32_t>(*page - 1);
    return true;
  }
  // Kinds 1 to 6 take nothing after the comma, so "3,1" is refused.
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
  // Writes the present settings as a child element under root. Starting from them means attributes
  // that --set doesn't name keep their values through the reload.
  provider->GetProviderEx()->SaveProperties(root, nullptr);
  XML::Node* properties = root->GetFirstChild();
  if (!properties) ThrowEngineError(ErrorInvalidParam);
  for (const auto& [name, value] : member.settings)
    properties->SetAttribute(Utf16(name).c_str(), Utf16(value).c_str());
  // Takes root, the same node SaveProperties wrote under, not the properties element itself.
  provider->GetProviderEx()->LoadProperties(root, nullptr);
}


// Writes what the stream holds to a new file at `path`.
void WriteFile(IStream* stream, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) ThrowEngineError(ErrorAccessDenied);
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  // Saving leaves the position behind the written bytes, so without the rewind the read would not
  // start at the first one.
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close is tested first so that it happens even after a short write, and because buffered
  // data may fail to reach the disk at that point.
  if (std::fclose(file) != 0 || !written) ThrowEngineError(ErrorOutOfSpace);
}

// --- the same layout through the public classes ---

namespace L = UWP::Layout;

// "1,2.5,3": exactly `count` numbers, else nothing.
std::optional<std::vector<double>> Numbers(const std::string& text, size_t count) {
  std::vector<double> values;
  const char* at = text.c_str();
  while (*at) {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    // strtod consumed nothing, as at the second comma of "1,,2"; infinities and NaN are refused as
    // well.
    if (end == at || !std::isfinite(value)) return std::nullopt;
    values.push_back(value);
    at = end;
    if (*at == ',') ++at;
    else if (*at) return std::nullopt;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// The stored settings a provider's public setters take, as named in the package. Each key fills
// its slots of the setter's arguments; the setters run once all keys are read, with the values
// the provider holds for the others. As when the provider reads its stored form, a key it does
// not have, and a value that is no list of finite numbers of the key's length, change nothing.
class CPublicSettings {
 public:
  // Stores raw pointers into the caller's variables, so those have to stay alive until Apply has
  // run. The number of slots is also the number of values the key expects.
  void Key(const char* name, std::vector<double*> slots) { m_keys[name] = std::move(slots); }
  void Apply(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [name, value] : settings) {
      auto key = m_keys.find(name);
      if (key == m_keys.end()) continue;
      // Parsing finishes before a slot is written, so a bad list can't change half a key.
      // "ShSz=841.9,595.3" has two slots and puts 841.9 in the width and 595.3 in the height.
      const auto numbers = Numbers(value, key->second.size());
      if (!numbers) continue;
      for (size_t i = 0; i < numbers->size(); ++i) *key->second[i] = (*numbers)[i];
    }
  }

 private:
  std::map<std::string, std::vector<double*>> m_keys;
};

// Refusals of the provider raise.
void ApplyPublicSettings(L::IProvider* provider, const Member& member) {
  if (member.kind)
    provider->SetPageSet(*member.kind, Platform::HString(Utf16(member.range).c_str()), member.index,
                         member.reversed);
  CPublicSettings keys;
  std::function<void()> apply = [] {};
  // The class of the provider decides which keys exist. Each branch reads the current values, lets
  // Apply overwrite the named ones and passes the full set to the setters, so a setter that takes
  // several values at once doesn't reset the others. A provider that fits no branch leaves its
  // settings unused.
  if (auto* p = dynamic_cast<L::TransformProvider*>(provider)) {
    auto sheet = p->GetSheetSize();
    auto m = p->GetSheetMargins();
    // Integers travel as double because the slots are double pointers; the casts in the setter
    // calls cut fractions off, so "Rt=90.7" arrives as 90.
    double fit = p->GetFit(), ha = p->GetHorizontalAlign(), va = p->GetVerticalAlign(), rt = p->GetRotation(),
           sc = p->GetScale();
    keys.Key("ShSz", {&sheet.width, &sheet.height});
    keys.Key("ShMg", {&m.left, &m.top, &m.right, &m.bottom});
    for (auto [name, slot] : {std::pair{"Fit", &fit}, {"Ha", &ha}, {"Va", &va}, {"Rt", &rt}, {"Sc", &sc}})
      keys.Key(name, {slot});
    keys.Apply(member.settings);
    p->SetSheet(sheet.width, sheet.height, m.left, m.top, m.right, m.bottom);
    p->SetPlacement(static_cast<int32_t>(fit), static_cast<int32_t>(ha), static_cast<int32_t>(va),
                    static_cast<int32_t>(rt), sc);
  } else if (auto* p = dynamic_cast<L::PosterProvider*>(provider)) {
    auto sheet = p->GetSheetSize();
    auto m = p->GetSheetMargins();
    auto size = p->GetPosterSize();
    auto pad = p->GetPadding();
    // Flags are carried as 1 or 0, and a non-zero value counts as true on the way back.
    double turn = p->GetAutoRotate() ? 1 : 0, glue = p->GetGlueZoneWidth(), keep = p->GetGlueZoneFlag() ? 1 : 0,
           glueLine = p->GetGlueLineWidth(), glueStyle = p->GetGlueLineStyle(), cutLine = p->GetCutLineWidth(),
           cutStyle = p->GetCutLineStyle();
    keys.Key("SSz", {&sheet.width, &sheet.height});
    keys.Key("SMg", {&m.left, &m.top, &m.right, &m.bottom});
    keys.Key("Sz", {&size.width, &size.height});
    keys.Key("Pad", {&pad.left, &pad.top, &pad.right, &pad.bottom});
    keys.Key("AR", {&turn});
    keys.Key("GZW", {&glue});
    keys.Key("GZCI", {&keep});
    for (auto [name, slot] : {std::pair{"GLW", &glueLine}, {"GLS", &glueStyle}, {"CLW", &cutLine}, {"CLS", &cutStyle}})
      keys.Key(name, {slot});
    keys.Apply(member.settings);
    p->SetSheet(sheet.width, sheet.height, m.left, m.top, m.right, m.bottom);
    // The colours have no key here, so the current ones are handed back unchanged along with the
    // new widths.
    p->SetGlueZone(glue, p->GetGlueZoneColor().Get(), keep != 0);
    p->SetGlueLine(glueLine, p->GetGlueLineColor().Get(), static_cast<int32_t>(glueStyle));
    p->SetCutLine(cutLine, p->GetCutLineColor().Get(), static_cast<int32_t>(cutStyle));
    p->SetPoster(turn != 0, size.width, size.height, pad.left, pad.top, pad.right, pad.bottom);
  } else if (auto* p = dynamic_cast<L::BookletProvider*>(provider)) {
    auto sheet = p->GetSheetSize();
    auto m = p->GetSheetMargins();
    // The bool picks the side: false feeds the keys ending in l and true those ending in r.
    double inL = p->GetBindingMargin(false), inR = p->GetBindingMargin(true), order = p->GetOrder(),
           fit = p->GetFit(), hal = p->GetHorizontalAlign(false), val = p->GetVerticalAlign(false),
           har = p->GetHorizontalAlign(true), var = p->GetVerticalAlign(true);
    keys.Key("ShSz", {&sheet.width, &sheet.height});
    keys.Key("ShMg", {&m.left, &m.top, &m.right, &m.bottom});
    for (auto [name, slot] : {std::pair{"ShMl", &inL}, {"ShMr", &inR}, {"Order", &order}, {"Fit", &fit},
                              {"Hal", &hal}, {"Val", &val}, {"Har", &har}, {"Var", &var}})
      keys.Key(name, {slot});
    keys.Apply(member.settings);
    p->SetSheet(sheet.width, sheet.height, m.left, m.top, m.right, m.bottom, inL, inR);
    p->SetOrder(static_cast<int32_t>(order));
    p->SetAlignment(static_cast<int32_t>(fit), static_cast<int32_t>(hal), static_cast<int32_t>(val),
                    static_cast<int32_t>(har), static_cast<int32_t>(var));
  } else if (auto* p = dynamic_cast<L::TableProvider*>(provider)) {
    auto sheet = p->GetSheetSize();
    auto m = p->GetSheetMargins();
    auto gaps = p->GetSpacing();
    double cols = p->GetColumns(), rows = p->GetRows(), order = p->GetOrder();
    keys.Key("ShSz", {&sheet.width, &sheet.height});
    keys.Key("ShMg", {&m.left, &m.top, &m.right, &m.bottom});
    // The two gaps have separate keys, though they share one size value: ShMh fills the width and
    // ShMv the height.
    keys.Key("ShMh", {&gaps.width});
    keys.Key("ShMv", {&gaps.height});
    for (auto [name, slot] : {std::pair{"Cols", &cols}, {"Rows", &rows}, {"Order", &order}}) keys.Key(name, {slot});
    keys.Apply(member.settings);
    p->SetSheet(sheet.width, sheet.height, m.left, m.top, m.right, m.bottom, gaps.width, gaps.height);
    // Checked before the casts, since converting a double outside the range of uint32_t is
    // undefined. "Cols=-1" raises here, while 2.5 columns become 2.
    if (!(cols >= 0 && cols <= UINT32_MAX && rows >= 0 && rows <= UINT32_MAX)) ThrowEngineError(ErrorInvalidParam);
    p->SetGrid(static_cast<uint32_t>(cols), static_cast<uint32_t>(rows), static_cast<int32_t>(order));
  } else if (auto* p = dynamic_cast<L::OfficeProvider*>(provider)) {
    double oddEven = p->GetDecoOddEven(), first = p->GetDecoFirstPage(), landscape = p->GetDecoLandscape();
    // With false these calls serve as the getters; the same methods store the values when called
    // with true below.
    auto canvas = p->CanvasSize(false, 0, 0), addition = p->AddSize(false, 0, 0);
    keys.Key("DOe", {&oddEven});
    keys.Key("DFp", {&first});
    keys.Key("DLs", {&landscape});
    keys.Key("CvSz", {&canvas.width, &canvas.height});
    keys.Key("AddSz", {&addition.width, &addition.height});
    keys.Apply(member.settings);
    p->PutDecoOddEven(oddEven != 0);
    p->PutDecoFirstPage(first != 0);
    p->PutDecoLandscape(landscape != 0);
    p->CanvasSize(true, canvas.width, canvas.height);
    p->AddSize(true, addition.width, addition.height);
  }
}

// Does the same job as the tail of RunLayoutDocMake, but on the public wrapper classes. Runtime
// exceptions from the whole sequence are caught here, reported with their result code and turned
// into exit status 1.
int MakeThroughPublicClasses(PDF::CDoc* source, const std::vector<Member>& members, bool importNavigation,
                             const char* output) {
  try {
    auto layout = L::WrapLayoutDocument(MakeRef<Layout::CLayoutDocument>());
    layout->PutSource(UWP::WrapDocument(ISmartPtr<IBaseDocument>(source)).Get());
    Platform::CRuntimePtr<L::IProvider> provider;
    // A single member never has a refPath, because --ref is accepted only after another provider,
    // so the multi branch alone has to set a referenced document.
    if (members.size() == 1) {
      provider = layout->CreateProvider(members[0].type);
      ApplyPublicSettings(provider.Get(), members[0]);
    } else {
      auto multi = Platform::RtAs<L::MultiProvider>(layout->CreateProvider(Layout::LayoutProviderMulti));
      for (const Member& member : members) {
        Platform::CRuntimePtr<L::IProvider> made = multi->AddProvider(member.type);
        if (!member.refPath.empty()) {
          ISmartPtr<PDF::CDoc> other = OpenProtectedFile(member.refPath.c_str());
          Platform::RtAs<L::RefProvider>(made)->PutDocument(
              UWP::WrapDocument(ISmartPtr<IBaseDocument>(other.Get())).Get());
        }
        ApplyPublicSettings(made.Get(), member);
      }
      provider = Platform::RtAs<L::IProvider>(multi);
    }
    // Settings must be in place by now, since the pages are made from them; the navigation import
    // follows once pages exist.
    provider->ProducePages(0);
    if (importNavigation) layout->ImportNavigation(0);
    // PrintLayoutPage works on the engine class, so the engine object is taken out of the public
    // wrapper.
    auto* engine = dynamic_cast<Layout::CLayoutDocument*>(layout->GetImplementation()->GetEngine());
    for (uint32_t i = 0; i < layout->GetPageCount(); ++i) PrintLayoutPage(engine, i);
    std::fflush(stdout);

    auto package = layout->CreatePackage();
    package->SaveSource();
    package->SaveProvider(provider.Get());
    package->SaveLayout();
    // The package is assembled in memory and the file is opened after that has succeeded, so a
    // failed save doesn't truncate an existing output.
    ISmartPtr<IStream> stream(CMemoryStream::Create());
    package->Save(UWP::SequentialStream::Create(stream).Get());
    WriteFile(stream.Get(), output);
  } catch (const Platform::CRuntimeException& e) {
    std::fprintf(stderr, "orvane: the layout failed (0x%08X)\n", static_cast<unsigned>(e.GetResult()));
    return 1;
  }
  return 0;
}

}  // namespace

int RunLayoutDocMake(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* sourcePath = argv[3];
  std::vector<Member> members;
  const char* output = nullptr;
  bool importNavigation = false;
  bool viaPublic = false;
  for (int i = 4; i < argc; ++i) {
    const char* option = argv[i];
    // Just a look ahead; the branches that use the value advance i themselves.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // --provider opens the list and can't follow another member; a second one drops through to the
    // usage error. --then is the reverse and needs a member before it.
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
      // Splits at the first '=', so the value may contain more of them or be empty, but the name
      // may not be empty.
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
      // The direction is passed on by SetPageSet, which is called just when a kind is set.
      // Reversing without --page-set therefore selects PageSetAll, and a later --page-set replaces
      // the kind but keeps the direction.
      if (!members.back().kind) members.back().kind = Layout::PageSetAll;
    } else if (std::strcmp(option, "--import-nav") == 0) {
      importNavigation = true;
    } else if (std::strcmp(option, "--public") == 0) {
      viaPublic = true;
    } else if (std::strcmp(option, "-o") == 0 && value) {
      output = value;
      ++i;
    } else {
      return kUsageError;
    }
  }
  if (members.empty() || !output) return kUsageError;

  ISmartPtr<PDF::CDoc> source = OpenProtectedFile(sourcePath);
  if (viaPublic) return MakeThroughPublicClasses(source.Get(), members, importNavigation, output);
  auto layout = MakeRef<Layout::CLayoutDocument>();
  layout->SetSource(source.Get());
  ISmartPtr<Layout::IProvider> provider;
  if (members.size() == 1) {
    provider = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(members[0].type));
    ApplySettings(provider.Get(), members[0]);
  } else {
    auto multi = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(Layout::LayoutProviderMulti));
    // Members are added through the multi provider's list interface, while its plain interface
    // produces the pages later.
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
  // The members' settings and documents have to be complete before this call fills the layout.
  // Engine errors on this route are not caught here and reach the caller.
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
  WriteFile(stream.Get(), output);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
