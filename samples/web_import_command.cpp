/*
 * Imports a local HTML file or a web page into a rich-text document and prints what came in as
 * JSON lines. RunWebImport checks the arguments and the start address, refuses a web address
 * unless web requests are allowed, and gives a local start a CTreeLoader bound to its folder. The
 * import then goes through the engine's own document or, in RunPublicImport, through the public
 * classes, which can also save the pages as a PDF. Both routes call Report while the provider is
 * still enabled, then print the page count. Local files travel as UNC-style engine paths, which
 * CTreeLoader converts in both directions.
 */
#include "samples/web_import_command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "engine/documents/doc_loader.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/import_provider.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xhtml/rich_text_document_impl.h"
#include "platform/runtime_object.h"
#include "samples/json_text.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xhtml/import_provider.h"
#include "tq/uwp/xhtml/rich_text_document.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsage = 2;
// Files of the local tree appear to the engine below this root, as UNC paths.
constexpr char16_t kVirtualRoot[] = u"\\\\local\\files";
// 256 MiB. The limit also keeps a loaded file's size within the uint32_t that Load hands to the
// memory stream.
constexpr std::uintmax_t kLargestFile = 256u << 20;

// The zeros of the two numbers are also what the provider receives when their options are absent.
struct Options {
  std::string start;
  bool followLinks = false;
  bool sameFolder = false;
  uint32_t maxDepth = 0;
  uint32_t types = 0;
  std::string user;
  std::string password;
  bool allowWeb = false;
  // Through the public rich-text document and its loader events, optionally saving the pages.
  bool viaPublic = false;
  std::string output;
};

// Takes the text only if strtoul consumes all of it and the value fits in 32 bits; otherwise `out`
// keeps its old value. Base 0 lets the prefix choose: "0x1F" gives 31 and "010" gives 8, while
// base 10 reads "010" as 10 and refuses "0x1F" at the x.
bool ParseCount(const char* text, uint32_t& out, int base) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, base);
  if (!*text || *end || value > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// An option with a value matches its branch only when another argument follows, so a trailing
// "--types" drops to the last branch and is wrong usage. The argument after such an option is
// taken as its value even if it starts with dashes, and a repeated option keeps the last value.
bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.start = argv[2];
  // These record that the options appeared, whatever their values: a user without a password, or
  // the reverse, is refused below.
  bool userGiven = false, passwordGiven = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--follow-links") {
      options.followLinks = true;
    } else if (option == "--same-folder") {
      options.sameFolder = true;
    } else if (option == "--allow-web") {
      options.allowWeb = true;
    } else if (option == "--public") {
      options.viaPublic = true;
    } else if (i + 1 < argc && option == "-o") {
      options.output = argv[++i];
    } else if (i + 1 < argc && option == "--max-depth") {
      if (!ParseCount(argv[++i], options.maxDepth, 10)) return false;
    } else if (i + 1 < argc && option == "--types") {
      if (!ParseCount(argv[++i], options.types, 0)) return false;
    } else if (i + 1 < argc && option == "--user") {
      options.user = argv[++i];
      userGiven = true;
    } else if (i + 1 < argc && option == "--password") {
      options.password = argv[++i];
      passwordGiven = true;
    } else {
      return false;
    }
  }
  // The pages are saved by the public route only.
  return userGiven == passwordGiven && (options.viaPublic || options.output.empty());
}

WString Wide(const std::string& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()),
                                                       OS::CodePageUtf8);
}
std::string Narrow(const char16_t* text) { return Utf16ToUtf8<std::string>(std::u16string_view(text)); }

std::string SchemeOf(const std::string& text) {
  std::string head = text.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head == "https://") return "https";
  return head.compare(0, 7, "http://") == 0 ? "http" : "";
}

// The local tree as the engine sees it: an absolute file path below the virtual root, read only
// when it lies in the start file's folder or below.
class CTreeLoader final : public IDocLoader {
 public:
  explicit CTreeLoader(std::string folder) : m_folder(std::move(folder)) {}

  // The engine's path of a file of the tree.
  static WString ToEngine(std::string file) {
    // Example: "/home/a/x.html" becomes "\\local\files\home\a\x.html". The root has no trailing
    // separator, so the file must be absolute for its leading slash to supply one; FromEngine
    // depends on that separator.
    for (char& c : file)
      if (c == '/') c = '\\';
    return WString(kVirtualRoot) + Wide(file);
  }
  // The file of an engine path, or empty.
  static std::string FromEngine(const char16_t* path) {
    const std::u16string_view text(path ? path : u"");
    const std::u16string_view root(kVirtualRoot);
    // The character after the root must be a separator, so "\\local\filesystem\x" is not taken for
    // a file of the tree, and neither is the bare root. The comparison is case-sensitive.
    if (text.size() <= root.size() || text.substr(0, root.size()) != root || text[root.size()] != u'\\')
      return {};
    std::string file = Utf16ToUtf8<std::string>(text.substr(root.size()));
    for (char& c : file)
      if (c == '\\') c = '/';
    return file;
  }

  // Returns null for whatever it will not serve: a path outside the virtual root or the folder,
  // something that is not a regular file, a file that is too large or one that cannot be opened.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t*) override {
    const std::string file = FromEngine(path);
    if (file.empty()) return nullptr;
    std::error_code error;
    // Symbolic links and ".." are resolved before the folder comparison, so a link inside the
    // folder that points outside it is judged by its target.
    const std::string canonical = std::filesystem::weakly_canonical(file, error).string();
    // A prefix match alone is not enough: with the folder "/a/docs", the file "/a/docs2/x.html"
    // shares the prefix but has '2' where the separator must be.
    if (error || canonical.size() <= m_folder.size() ||
        canonical.compare(0, m_folder.size(), m_folder) != 0 || canonical[m_folder.size()] != '/')
      return nullptr;
    // When file_size fails it returns the largest uintmax_t, which exceeds the limit, so an error
    // there also ends in null.
    if (!std::filesystem::is_regular_file(canonical, error) ||
        std::filesystem::file_size(canonical, error) > kLargestFile)
      return nullptr;
    std::ifstream in(canonical, std::ios::binary);
    if (!in) return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing left the position at the end; the reader must start at the first byte.
    stream->Rewind();
    return ISmartPtr<IStream>(stream.Get());
  }
  // The loader keeps no record of what it served, so it has no earlier provider to offer.
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return nullptr; }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

 private:
  std::string m_folder;
};

// An address for the report: a file of the tree as its own path.
std::string Shown(const WString& address) {
  const std::string file = CTreeLoader::FromEngine(address.c_str());
  return file.empty() ? Narrow(address.c_str()) : file;
}

// Prints one line per document the provider recorded, in the provider's order. It reads the
// engine's provider, so both routes call it before they disable the import.
void Report(const XHTML::CImportProvider& provider) {
  for (const XHTML::CImportProvider::ImportedDocument& imported : provider.GetImported()) {
    const std::string address = Shown(imported.address);
    // An empty fetched address is printed as a JSON null without quotes, not as an empty string.
    const std::string fetched = imported.fetched.empty() ? std::string() : Shown(imported.fetched);
    std::printf("{\"address\":%s,\"fetched\":%s,\"type\":%u,\"level\":%u,\"pages\":%u}\n",
                JsonText(Wide(address)).c_str(), fetched.empty() ? "null" : JsonText(Wide(fetched)).c_str(),
                imported.type, imported.level, imported.pages);
  }
}

// The same import through the public classes: the app's Res handler reads the files of the
// tree (the document's loader hands it none outside the start file's folder), and the pages can
// be saved as a PDF through the public PDF document.
int RunPublicImport(const Options& options, bool web, const WString& start, CTreeLoader* tree) {
  using Platform::CRuntimePtr;
  using Platform::HString;
  try {
    CRuntimePtr<UWP::AppFactory> factory = UWP::PDFOrvaneSDK::GetApplication()->GetFactory();
    CRuntimePtr<UWP::XHTML::RichTextDocument> document = factory->CreateRichTextDocument();
    // The handler holds a plain pointer to the loader, which RunWebImport owns and keeps until
    // this function has returned. For a web start the pointer is null and the handler answers null
    // to every request.
    document->AddRes([tree](const HString& path, const HString& mediaType) -> CRuntimePtr<UWP::SequentialStream> {
      if (!tree) return nullptr;
      ISmartPtr<IStream> stream = tree->Load(path.Data(), mediaType.IsEmpty() ? nullptr : mediaType.Data());
      return stream ? UWP::SequentialStream::Create(std::move(stream)) : nullptr;
    });
    CRuntimePtr<UWP::XHTML::ImportProvider> provider = document->EnableImportProvider(true);
    provider->PutFollowLinks(options.followLinks);
    provider->PutFollowRootLevelLinks(options.sameFolder);
    provider->PutMaxFolderDepth(static_cast<int32_t>(options.maxDepth));
    provider->PutFileKinds(static_cast<int32_t>(options.types));
    const HString begin(start.c_str());
    if (web)
      provider->ImportUrl(begin, HString::FromUtf8(options.user), HString::FromUtf8(options.password));
    else
      provider->ImportFile(begin);
    // The report needs the engine's provider behind the public one. If the cast fails, the
    // per-document lines are left out but the page count is still printed.
    if (auto* engine = dynamic_cast<XHTML::CImportProvider*>(provider->GetImplementation()->Engine()))
      Report(*engine);
    // Counted before the provider is disabled; the same number decides below whether there is
    // anything to save.
    const uint32_t pages = document->GetPageCount();
    document->EnableImportProvider(false);
    if (!options.output.empty()) {
      // This ends the command with 1 before the final count line is printed.
      if (pages == 0) {
        std::fprintf(stderr, "orvane: no pages to save\n");
        return 1;
      }
      CRuntimePtr<UWP::PDF::Document> pdf = factory->CreatePDFDocument();
      pdf->BeginCombine(document.Get(), 0);
      pdf->CombineAll(0, 0);
      pdf->EndCombine();
      CRuntimePtr<UWP::SequentialStream> out = factory->CreateStream();
      const uint64_t size = pdf->Save(out.Get());
      IStream* bytes = out->GetEngineStream();
      // Saving wrote through this same stream, so it is rewound before the bytes are copied out.
      bytes->Rewind();
      std::string data(static_cast<size_t>(size), '\0');
      // A short read counts as failure, so a truncated PDF is not written. The length passed to
      // Read is 32 bits wide, so for a larger document the comparison fails as well.
      if (size && bytes->Read(data.data(), static_cast<uint32_t>(size)) != size) return 1;
      std::ofstream file(options.output, std::ios::binary);
      file.write(data.data(), static_cast<std::streamsize>(data.size()));
      // A file that could not be opened is noticed here too, because writing to it leaves the
      // stream in a failed state.
      if (!file) {
        std::fprintf(stderr, "orvane: cannot write %s\n", options.output.c_str());
        return 1;
      }
    }
    std::printf("{\"pages\":%u}\n", pages);
    return 0;
  } catch (const Platform::CRuntimeException&) {
    std::fprintf(stderr, "orvane: the import failed\n");
    return 1;
  }
}

}  // namespace

// Wrong usage is settled first, then the web permission, then whether the start file can be read;
// no document is created until all three have passed. Engine exceptions are turned into exit code
// 1.
int RunWebImport(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsage;
  const std::string scheme = SchemeOf(options.start);
  const bool web = !scheme.empty();
  if (web && !options.allowWeb) {
    std::fprintf(stderr, "orvane: %s is a web address; web requests need --allow-web\n",
                 options.start.c_str());
    return 1;
  }
  std::unique_ptr<CTreeLoader> loader;
  WString start;
  if (web) {
    start = Wide(options.start);
  } else {
    std::error_code error;
    // The start is made canonical just as Load does with requested files, so the folder taken from
    // it can be compared with theirs as plain text.
    const std::filesystem::path file = std::filesystem::weakly_canonical(options.start, error);
    // A backslash would read as a separator once the path is the engine's.
    if (error || !std::filesystem::is_regular_file(file, error) ||
        file.string().find('\\') != std::string::npos) {
      std::fprintf(stderr, "orvane: cannot read %s\n", options.start.c_str());
      return 1;
    }
    // The folder comes from the resolved path: if the start is a symbolic link, the folder of its
    // target is the one served.
    loader = std::make_unique<CTreeLoader>(file.parent_path().string());
    start = CTreeLoader::ToEngine(file.string());
  }
  if (options.viaPublic) return RunPublicImport(options, web, start, loader.get());
  try {
    ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
    // Null for a web start. The loader is declared outside the try block, so it outlives the
    // document that refers to it.
    document->SetLoader(loader.get());
    auto* provider = dynamic_cast<XHTML::CImportProvider*>(document->EnableImportProvider(true));
    // The settings below exist on the engine's concrete class, so another kind of provider is
    // reported as an engine error.
    if (!provider) ThrowEngineError(ErrorInvalidUse);
    provider->SetFollowLinks(options.followLinks);
    provider->SetFollowSameFolder(options.sameFolder);
    provider->SetMaxDepth(options.maxDepth);
    provider->SetTypeFilter(options.types);
    provider->SetAllowWebRequests(options.allowWeb);
    if (web) {
      // Only a notice on stderr; the import goes on and the exit code does not depend on it.
      if (!options.user.empty() && scheme == "http" &&
          !CApp::Instance()->GetSettings()->GetBasicAuthOverHttp())
        std::fprintf(stderr, "orvane: credentials are sent over https only\n");
      // Kept in named variables because ImportUrl receives pointers into them.
      const WString user = Wide(options.user), password = Wide(options.password);
      provider->ImportUrl(start.c_str(), user.empty() ? nullptr : user.c_str(),
                          password.empty() ? nullptr : password.c_str());
    } else {
      provider->ImportFile(start.c_str());
    }
    Report(*provider);
    const uint32_t pages = document->GetPageCount();
    document->EnableImportProvider(false);
    std::printf("{\"pages\":%u}\n", pages);
    return 0;
  } catch (const IException&) {
    std::fprintf(stderr, "orvane: the import failed\n");
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
