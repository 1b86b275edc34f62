// The single-file import against a web site of its own on 127.0.0.1
// (tests/xhtml/import_test_server.py) and against files handed out by a spying loader: which
// links are followed, what the web is asked and with which credentials, what is read from files,
// and where hostile pages make it stop.

#include "engine/xhtml/import_provider.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/stylesheet.h"
#include "engine/xhtml/import_props.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"

namespace TQ::XHTML {
namespace {

using ::TQ::Testing::ErrorOf;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse the call in the same
// condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string Narrow(const WString& text) { return Utf16ToUtf8<std::string>(std::u16string_view(text)); }
WString Wide(const std::string& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()), 65001);
}

// An empty string gives an empty stream, not a null one. The result takes its own reference before
// the local one is dropped.
ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// The site of import_test_server.py, started for one test and killed with it.
class CSite {
 public:
  // Starts the server as a child process whose standard output is the pipe, and waits for its
  // first line, which holds the port. If the pipe, the fork or the exec fails, the line stays
  // empty, m_port is 0 and Ok() is false, so a test has to assert Ok() before it uses an address.
  CSite() : m_folder("import_site") {
    m_log = m_folder.File("requests.log");
    int pipes[2];
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/xhtml/import_test_server.py";
      execlp("python3", "python3", script.c_str(), m_log.c_str(), static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit leaves without running the exit handlers or flushing
      // the buffers that the child copied from the test process.
      _exit(127);
    }
    // The parent must give up its write end before it reads; otherwise a child that dies early
    // would never produce an end of file and the loop below would hang.
    close(pipes[1]);
    std::string line;
    char c = 0;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    // Only the port line is read. Whatever the server prints later has no reader; the tests learn
    // about requests from the log file.
    close(pipes[0]);
    m_port = std::atoi(line.c_str());
  }
  ~CSite() {
    // The check matters because m_pid stays -1 when nothing was started, and kill(-1) would signal
    // every process the user may signal. waitpid reaps the child, so the server is gone before
    // m_folder is destroyed.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // A copy would kill and reap the same process a second time.
  CSite(const CSite&) = delete;
  CSite& operator=(const CSite&) = delete;

  bool Ok() const { return m_port > 0; }
  // Passing localhost as the host reaches the same server under another name, which is how the
  // tests get a foreign host without a second site.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(m_port) + path;
  }
  WString WideUrl(const std::string& path, const std::string& host = "127.0.0.1") const {
    return Wide(Url(path, host));
  }
  // The requests logged so far, one JSON line each.
  std::vector<std::string> Requests() const {
    // The log is read anew on each call, so the result covers everything since the site started,
    // across all the imports of a test.
    std::ifstream in(m_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Requests of exactly that path, or of any path that starts with it.
  int CountRequests(const std::string& path, bool prefix = false) const {
    // The closing quote makes the match exact; without it, /many/p also counts /many/p0.html. The
    // method is not looked at, so a question for the type and a fetch of one address count as two.
    // The needle depends on the server writing one space after the colon.
    const std::string needle = "\"path\": \"" + path + (prefix ? "" : "\"");
    int n = 0;
    for (const std::string& line : Requests())
      if (line.find(needle) != std::string::npos) ++n;
    return n;
  }

 private:
  Testing::CTempFolder m_folder;
  std::string m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

// Files by path; every request is noted, and only the files it holds are answered.
class CSpyLoader final : public IDocLoader {
 public:
  // Looked up before make is asked.
  std::map<WString, std::string> files;
  // Files beyond those: the text made for the path, none when empty.
  std::function<std::string(const WString&)> make;
  std::vector<WString> requests;

  // The path is noted before the lookup, so requests also shows what was asked for and not found.
  // A path with neither a file nor made text gets null.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t*) override {
    const WString file = path ? path : u"";
    requests.push_back(file);
    if (const auto found = files.find(file); found != files.end()) return StreamOf(found->second);
    const std::string made = make ? make(file) : std::string();
    return made.empty() ? nullptr : StreamOf(made);
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return nullptr; }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t*) override { return true; }
  // With pagesLeft at n, the first n - 1 calls answer true and the nth false; 1 stops at the first
  // call. The count then stands at 0, which reads as no end.
  bool OnPage(uint32_t) override { return pagesLeft == 0 || --pagesLeft > 0; }
  bool Requested(const std::string& needle) const {
    for (const WString& request : requests)
      if (Narrow(request).find(needle) != std::string::npos) return true;
    return false;
  }
  uint32_t pagesLeft = 0;  // 0: no end
};

// The provider is a plain pointer obtained from the document, so the two are kept together and the
// document has to outlive its use.
struct Import {
  ISmartPtr<CRichTextDocument> document;
  CImportProvider* provider = nullptr;
};

// The loader is set before import mode is switched on, so the provider finds it in place and wraps
// it. Without an argument there is nothing to wrap.
Import NewImport(ILoadProvider* loader = nullptr) {
  Import import;
  ISmartPtr<IRichTextDocumentEx> made = CApp::Instance()->GetFactory()->CreateRichTextDocument();
  import.document = ISmartPtr<CRichTextDocument>(dynamic_cast<CRichTextDocument*>(made.Get()));
  import.document->SetLoader(loader);
  import.provider = dynamic_cast<CImportProvider*>(import.document->EnableImportProvider(true));
  return import;
}

// The addresses laid out, each after the site's own start.
std::vector<std::string> Imported(const CImportProvider& provider, const std::string& prefix = "") {
  std::vector<std::string> addresses;
  for (const CImportProvider::ImportedDocument& document : provider.GetImported()) {
    std::string address = Narrow(document.address);
    // An address that does not begin with the prefix is kept whole, so a document from another
    // host stands out in a comparison.
    if (!prefix.empty() && address.compare(0, prefix.size(), prefix) == 0)
      address = address.substr(prefix.size());
    addresses.push_back(address);
  }
  return addresses;
}

// The names the layouter registered documents under (seven digits) among the named places.
std::set<std::string> DocumentNames(CRichTextDocument& document) {
  std::set<std::string> names;
  for (const auto& entry : document.GetPageProvider()->GetNamedDestinations()) {
    const std::string name = Narrow(entry.first);
    if (name.size() == 7 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      names.insert(name);
  }
  return names;
}

// The application allows Basic credentials over plain http while it lives (the site has no TLS).
class CBasicOverHttp {
 public:
  // The setting belongs to the application and not to one import, so the earlier value is
  // remembered and put back. As the destructor does this, it also happens when an ASSERT leaves
  // the test early.
  explicit CBasicOverHttp(bool allow) : m_before(Settings()->GetBasicAuthOverHttp()) {
    Settings()->SetBasicAuthOverHttp(allow);
  }
  ~CBasicOverHttp() { Settings()->SetBasicAuthOverHttp(m_before); }
  CBasicOverHttp(const CBasicOverHttp&) = delete;
  CBasicOverHttp& operator=(const CBasicOverHttp&) = delete;

 private:
  static IAppSettings* Settings() { return CApp::Instance()->GetSettings(); }
  bool m_before;
};

TEST(ImportProvider, ImportModeMakesTheProviderTheLoaderAndLocksTheTypedLoads) {
  CSpyLoader first, second;
  Import import = NewImport(&first);
  ASSERT_NE(import.provider, nullptr);
  EXPECT_EQ(import.document->GetLoader(), static_cast<ILoadProvider*>(import.provider));
  EXPECT_EQ(import.provider->GetWrappedLoader(), &first);
  // Enabling twice hands back the same provider. While the mode is on, SetLoader changes the
  // wrapped loader and not the document's own.
  EXPECT_EQ(import.document->EnableImportProvider(true), import.provider);
  import.document->SetLoader(&second);
  EXPECT_EQ(import.provider->GetWrappedLoader(), &second);
  EXPECT_EQ(import.document->GetLoader(), static_cast<ILoadProvider*>(import.provider));

  const ISmartPtr<IStream> page = StreamOf("<html><body><p>words</p></body></html>");
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  // The mode is what refuses these calls: even LoadSvg with a null argument must report
  // ErrorInvalidUse and not a bad parameter.
  const Case cases[] = {
      {"GetImportProps", [&] { import.document->GetImportProps(); }},
      {"LoadMarkup", [&] { import.document->LoadMarkup(page.Get(), 0); }},
      {"LoadText", [&] { import.document->LoadText(page.Get(), 0, 0); }},
      {"LoadImage", [&] { import.document->LoadImage(page.Get(), 96, 0); }},
      {"LoadSvg", [&] { import.document->LoadSvg(nullptr, 96, 0); }},
      {"LoadMathML", [&] { import.document->LoadMathML(page.Get(), 96, u"", 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.run), ErrorInvalidUse);
  }
  // Leaving the mode gives the document back the loader set last, and the page refused above now
  // loads as a single page.
  EXPECT_EQ(import.document->EnableImportProvider(false), nullptr);
  EXPECT_EQ(import.document->GetLoader(), &second);
  EXPECT_TRUE(import.document->GetImportProps());
  import.document->LoadMarkup(page.Get(), 0);
  EXPECT_EQ(import.document->GetPageCount(), 1u);
}

TEST(ImportProvider, AddressesOfTheWrongKindRaise) {
  Import import = NewImport();
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  // ImportFile takes absolute file paths only and ImportUrl web addresses only; a file URL is
  // refused by both. The last row passes a user and a password, which do not make up for an empty
  // address.
  const Case cases[] = {
      {"ImportFile(null)", [&] { import.provider->ImportFile(nullptr); }},
      {"ImportFile of a web address", [&] { import.provider->ImportFile(u"http://127.0.0.1:9/a.html"); }},
      {"ImportFile of a relative path", [&] { import.provider->ImportFile(u"pages\\a.html"); }},
      {"ImportFile of a file URL", [&] { import.provider->ImportFile(u"file:///etc/passwd"); }},
      {"ImportUrl(null)", [&] { import.provider->ImportUrl(nullptr, nullptr, nullptr); }},
      {"ImportUrl of a file path",
       [&] { import.provider->ImportUrl(u"C:\\site\\a.html", nullptr, nullptr); }},
      {"ImportUrl of a file URL",
       [&] { import.provider->ImportUrl(u"file:///etc/passwd", nullptr, nullptr); }},
      {"ImportUrl of ftp", [&] { import.provider->ImportUrl(u"ftp://127.0.0.1/a.html", nullptr, nullptr); }},
      {"ImportUrl of nothing", [&] { import.provider->ImportUrl(u"", u"u", u"p"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.run), ErrorInvalidParam);
  }
  EXPECT_EQ(import.document->GetPageCount(), 0u);
}

TEST(ImportProvider, TypesComeFromExtensionsAndFitTheMediaTypesAsked) {
  struct Case {
    const char16_t* path;
    uint32_t type;
  };
  // Letter case does not matter. In C:\a.b\readme the dot belongs to the folder, so the file has
  // no extension and no type.
  const Case types[] = {
      {u"C:\\a\\page.HTM", CImportProvider::TypeMarkup},
      {u"C:\\a\\page.html", CImportProvider::TypeMarkup},
      {u"C:\\a\\p.jpeg", CImportProvider::TypeRaster},
      {u"C:\\a\\p.Gif", CImportProvider::TypeRaster},
      {u"C:\\a\\notes.txt", CImportProvider::TypePlainText},
      {u"C:\\a\\d.svg", CImportProvider::TypeSvg},
      {u"C:\\a\\f.mml", CImportProvider::TypeMathML},
      {u"C:\\a.b\\readme", CImportProvider::TypeNone},
      {u"C:\\a\\book.epub", CImportProvider::TypeNone},
  };
  for (const Case& c : types) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(CImportProvider::TypeFromExtension(c.path), c.type);
  }
  struct Fit {
    const char16_t* path;
    const char16_t* mediaType;
    bool fits;
  };
  const Fit fits[] = {
      {u"C:\\s\\a.css", u"text/css", true},
      {u"C:\\s\\a.txt", u"text/css", false},
      {u"C:\\s\\a.bmp", u"image/*", true},
      {u"C:\\s\\a.svg", u"image/*", true},
      {u"C:\\s\\a.html", u"image/*", false},
      {u"C:\\s\\font.ttf", u"*/*", true},
      {u"C:\\s\\font", u"text/css", false},
      {u"C:\\s\\any", nullptr, true},
      {u"C:\\s\\a.css", u"application/x-other", false},
  };
  for (const Fit& c : fits) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(CImportProvider::ExtensionFits(c.path, c.mediaType), c.fits);
  }
}

// index.html of the site links a subfolder page, one two levels down, one in the parent folder,
// one in its own folder, an image and itself with other fragments.
TEST(ImportProvider, LinksAreFollowedAsDepthSameFolderAndTypeFilterSay) {
  // One site serves every case, so its log adds up over them; the check for /up.html at the end
  // covers all of them together.
  CSite site;
  ASSERT_TRUE(site.Ok());
  struct Case {
    const char* what;
    bool follow;
    bool sameFolder;
    uint32_t maxDepth;
    uint32_t filter;
    std::vector<std::string> imported;
  };
  // The depth counts folders below the start page: 1 admits sub/ and 2 also sub/deeper/. Pages
  // beside the start page depend on the same-folder switch alone, so depth 0 still brings
  // same.html. The filter adds the image only in the last row, as following links is off in the
  // first.
  const Case cases[] = {
      {"links off", false, false, 3, ImportFilterRaster, {"/site/index.html"}},
      {"depth 1", true, false, 1, 0, {"/site/index.html", "/site/sub/a.html"}},
      {"depth 2", true, false, 2, 0, {"/site/index.html", "/site/sub/a.html", "/site/sub/deeper/b.html"}},
      {"depth 0 and the same folder", true, true, 0, 0, {"/site/index.html", "/site/same.html"}},
      {"the same folder with images",
       true,
       true,
       1,
       ImportFilterRaster,
       {"/site/index.html", "/site/sub/a.html", "/site/same.html", "/site/pic.png"}},
  };
  const std::string prefix = site.Url("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Import import = NewImport();
    import.provider->SetFollowLinks(c.follow);
    import.provider->SetFollowSameFolder(c.sameFolder);
    import.provider->SetMaxDepth(c.maxDepth);
    import.provider->SetTypeFilter(c.filter);
    import.provider->ImportUrl(site.WideUrl("/site/index.html#start").c_str(), nullptr, nullptr);
    // The start address was given with #start, yet it is listed without a fragment, and the page's
    // links to itself do not import it again.
    EXPECT_EQ(Imported(*import.provider, prefix), c.imported);
    uint32_t pages = 0;
    size_t markup = 0;
    for (const CImportProvider::ImportedDocument& document : import.provider->GetImported()) {
      if (document.type == CImportProvider::TypeMarkup) ++markup;
      EXPECT_GE(document.pages, 1u) << Narrow(document.address);
      EXPECT_EQ(document.type, Narrow(document.address).find(".png") != std::string::npos
                                   ? CImportProvider::TypeRaster
                                   : CImportProvider::TypeMarkup);
      // The level counts links and not folders: b.html lies two folders down but is linked from
      // the start page, so its level is 1.
      EXPECT_EQ(document.level, document.address == site.WideUrl("/site/index.html") ? 0u : 1u);
      pages += document.pages;
    }
    // The documents' page counts must add up to the whole, so no page is missing or counted for
    // two documents.
    EXPECT_EQ(import.document->GetPageCount(), pages);
    // Anchors get a name of their document only while links are followed, a name of its own each.
    EXPECT_EQ(DocumentNames(*import.document).size(), c.follow ? markup : 0u);
  }
  EXPECT_EQ(site.CountRequests("/up.html"), 0);
}

// The server says the page lives at same.html: it is imported under that address, and the link
// to same.html from index.html finds it imported already.
TEST(ImportProvider, APageTheServerPlacesElsewhereGoesByThatAddress) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  Import import = NewImport();
  import.provider->SetFollowLinks(true);
  import.provider->SetFollowSameFolder(true);
  import.provider->ImportUrl(site.WideUrl("/site/moved.html").c_str(), nullptr, nullptr);
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(Imported(*import.provider, site.Url("")),
            (std::vector<std::string>{"/site/same.html", "/site/index.html"}));
  EXPECT_EQ(Narrow(import.provider->GetImported()[0].fetched), site.Url("/site/same.html"));
  EXPECT_TRUE(import.provider->GetImported()[1].fetched.empty());
  // Asked for its type at the address given, fetched from where it lives.
  EXPECT_EQ(site.CountRequests("/site/moved.html"), 1);
  // One request also shows that the link from index.html back to same.html did not fetch the page
  // again.
  EXPECT_EQ(site.CountRequests("/site/same.html"), 1);
}

TEST(ImportProvider, AStylesheetOfManyPagesIsRequestedOnce) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  Import import = NewImport();
  import.provider->SetFollowLinks(true);
  import.provider->SetFollowSameFolder(true);
  import.provider->ImportUrl(site.WideUrl("/site/index.html").c_str(), nullptr, nullptr);
  // Both pages have been laid out by now, so the count at the end covers them as well as the
  // repeated import of same.html through the same provider.
  ASSERT_EQ(Imported(*import.provider, site.Url("")),
            (std::vector<std::string>{"/site/index.html", "/site/same.html"}));
  // Found again under the address it was fetched from, with its parsed sheet.
  ILoadProvider* cached = import.provider->FindLoaded(site.WideUrl("/site/style.css").c_str());
  ASSERT_NE(cached, nullptr);
  auto* sheet = dynamic_cast<ILoadProviderCss*>(cached);
  ASSERT_NE(sheet, nullptr);
  // Adopt takes over the reference that GetStylesheet returns; building the pointer the usual way
  // would add one that nobody releases.
  ISmartPtr<CSS::CStylesheet> parsed = ISmartPtr<CSS::CStylesheet>::Adopt(sheet->GetStylesheet());
  EXPECT_TRUE(parsed);
  import.provider->ImportUrl(site.WideUrl("/site/same.html").c_str(), nullptr, nullptr);
  EXPECT_EQ(site.CountRequests("/site/style.css"), 1);
}

TEST(ImportProvider, CredentialsGoOnlyToTheStartHostAndNeverInTheAddress) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  const std::string guarded = "Basic dTpw";  // u:p
  struct Case {
    const char* what;
    const char16_t* user;
    const char16_t* password;
  };
  // Both rows must end in the same u:p on the wire. The second also writes x:y into its address,
  // so it shows that the arguments win over the address.
  const Case cases[] = {
      {"written in the address", nullptr, nullptr},
      {"given beside the address", u"u", u"p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBasicOverHttp allow(true);
    Import import = NewImport();
    import.provider->SetFollowLinks(true);
    import.provider->SetFollowSameFolder(true);
    import.provider->SetTypeFilter(ImportFilterRaster);
    // Cuts the scheme and host off the site's start, leaving the port, so that addresses with
    // credentials can be put together by hand.
    const std::string port = site.Url("").substr(std::string("http://127.0.0.1:").size());
    const std::string url =
        std::string(c.user ? "http://x:y@" : "http://u:p@") + "127.0.0.1:" + port + "/auth/index.html";
    import.provider->ImportUrl(Wide(url).c_str(), c.user, c.password);
    // The other host's page is not followed; the page of this host that redirects there is, and
    // the other host is asked without the credentials.
    EXPECT_EQ(Imported(*import.provider),
              (std::vector<std::string>{site.Url("/auth/index.html"), site.Url("/auth/second.html"),
                                        site.Url("/auth/away")}));
  }
  {
    // Without a path the authority still splits: the credentials are not taken for the host.
    CBasicOverHttp allow(true);
    // The address ends right after the port; the import must then go to the root page, listed as /
    // without the credentials.
    Import import = NewImport();
    const std::string port = site.Url("").substr(std::string("http://127.0.0.1:").size());
    import.provider->ImportUrl(Wide("http://u:p@127.0.0.1:" + port).c_str(), nullptr, nullptr);
    EXPECT_EQ(Imported(*import.provider), (std::vector<std::string>{site.Url("/")}));
  }
  // The loop would pass on an empty log, so both kinds of request are counted and checked against
  // a minimum afterwards.
  int guardedRequests = 0, foreignRequests = 0;
  for (const std::string& line : site.Requests()) {
    SCOPED_TRACE(line);
    // Tells the hosts apart by the Host header, since one server answers for both names. Requests
    // to localhost must carry no credentials and the others exactly u:p.
    if (line.find("\"host\": \"localhost:") != std::string::npos) {
      ++foreignRequests;
      EXPECT_NE(line.find("\"authorization\": null"), std::string::npos);
    } else {
      ++guardedRequests;
      EXPECT_NE(line.find("\"authorization\": \"" + guarded + "\""), std::string::npos);
    }
  }
  EXPECT_GE(guardedRequests, 8);  // two pages, asked and fetched, twice
  EXPECT_GE(foreignRequests, 2);  // the other host's image, once per import
}

TEST(ImportProvider, CredentialsStayOffPlainHttpUnlessTheApplicationAllows) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  // Set explicitly, so the test does not depend on the setting it finds.
  CBasicOverHttp refuse(false);
  Import import = NewImport();
  import.provider->ImportUrl(site.WideUrl("/auth/index.html").c_str(), u"u", u"p");
  EXPECT_TRUE(import.provider->GetImported().empty());
  // The import is given up before the first request; it does not fall back to asking without
  // credentials.
  EXPECT_TRUE(site.Requests().empty());
}

// Local pages that name the web: nothing is requested unless the application allows it.
TEST(ImportProvider, FilesComeThroughTheWrappedLoaderAndReachTheWebOnlyWhenAllowed) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  CSpyLoader loader;
  const std::string picture = site.Url("/site/pic.png");
  loader.files[u"C:\\site\\index.html"] =
      "<html><head><link rel=\"stylesheet\" href=\"" + site.Url("/site/style.css") +
      "\"></head><body><p><img src=\"" + picture +
      "\"></p><p><a href=\"sub/a.html\">sub</a> <a href=\"sub/deeper/b.html\">deeper</a> "
      "<a href=\"../up.html\">up</a> <a href=\"" +
      site.Url("/site/same.html") +
      "\">web</a> <a href=\"sub/%2e%2e/%2e%2e/up.html\">escaped</a></p></body></html>";
  loader.files[u"C:\\site\\sub\\a.html"] = "<html><body><p>Sub page</p></body></html>";
  // The loader could answer for this file, so its absence from the results shows that it was not
  // asked for, not that it was not found.
  loader.files[u"C:\\up.html"] = "<html><body><p>Parent page</p></body></html>";
  // The order matters: the site's log is not cleared between the passes, so the one without the
  // web has to come first to see 0, and the second then finds exactly its own request.
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "web allowed" : "web off");
    // The spy is shared by both passes and would otherwise still hold the paths of the first.
    loader.requests.clear();
    Import import = NewImport(&loader);
    import.provider->SetAllowWebRequests(allow);
    import.provider->SetFollowLinks(true);
    import.provider->SetMaxDepth(1);
    import.provider->ImportFile(u"C:\\site\\index.html");
    EXPECT_EQ(Imported(*import.provider),
              (std::vector<std::string>{"C:\\site\\index.html", "C:\\site\\sub\\a.html"}));
    // The picture and the stylesheet have web addresses and must not be put to the file loader,
    // whichever way the switch stands.
    EXPECT_EQ(loader.requests, (std::vector<WString>{u"C:\\site\\index.html", u"C:\\site\\sub\\a.html"}));
    EXPECT_EQ(site.CountRequests("/site/pic.png"), allow ? 1 : 0);
    EXPECT_EQ(site.CountRequests("/site/style.css"), allow ? 1 : 0);
    // The switch covers what a local page displays; a link from it to a web page is not followed
    // in either pass.
    EXPECT_EQ(site.CountRequests("/site/same.html"), 0);
  }
}

TEST(ImportProvider, TheWrappedLoaderEndsTheImport) {
  CSpyLoader loader;
  loader.files[u"C:\\site\\index.html"] = "<html><body><p><a href=\"two.html\">two</a></p></body></html>";
  loader.files[u"C:\\site\\two.html"] = "<html><body><p>Two</p></body></html>";
  // The first OnPage already answers false. The start page stays imported, while two.html, which
  // the same-folder switch would bring in, is not even requested.
  loader.pagesLeft = 1;
  Import import = NewImport(&loader);
  import.provider->SetFollowLinks(true);
  import.provider->SetFollowSameFolder(true);
  import.provider->ImportFile(u"C:\\site\\index.html");
  EXPECT_EQ(Imported(*import.provider), (std::vector<std::string>{"C:\\site\\index.html"}));
  EXPECT_FALSE(loader.Requested("two.html"));
}

// C:\many\index.html links 10,000 pages of its folder.
std::string ManyPages(const WString& path) {
  if (path == u"C:\\many\\index.html") {
    std::string page = "<html><body><p>";
    for (int i = 0; i < 10000; ++i)
      page += "<a href=\"p" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a> ";
    return page + "</p></body></html>";
  }
  // Nine is the length of C:\many\p. The index page begins with another letter and was answered
  // above; other paths get an empty text, which the loader turns into null.
  if (Narrow(path).compare(0, 9, "C:\\many\\p") == 0)
    return "<html><body><p>" + Narrow(path) + "</p></body></html>";
  return {};
}

// Each ends within 2 s (more under the sanitizers) without taking 256 MB, with nothing or part.
TEST(ImportProvider, HostilePagesEndCleanly) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  CBasicOverHttp allow(true);
  struct Case {
    const char* what;
    std::string url;
    size_t imported;
    std::function<void(CSpyLoader&)> check;
  };
  const Case cases[] = {
      {"a redirect to a file", site.Url("/redirect?to=file:///etc/passwd"), 0,
       [](CSpyLoader& loader) { EXPECT_TRUE(loader.requests.empty()); }},
      {"a redirect to another host",
       "http://u:p@127.0.0.1:" + site.Url("").substr(17) +
           "/redirect?to=" + site.Url("/site/same.html", "localhost"),
       1,
       [&](CSpyLoader&) {
         for (const std::string& line : site.Requests()) {
           if (line.find("\"host\": \"localhost:") != std::string::npos)
             EXPECT_NE(line.find("\"authorization\": null"), std::string::npos) << line;
         }
       }},
      {"a page of 1 GiB", site.Url("/big.html"), 0, nullptr},
      {"10,000 linked pages", "C:\\many\\index.html", CImportProvider::kMaxDocuments,
       [](CSpyLoader& loader) { EXPECT_EQ(loader.requests.size(), CImportProvider::kMaxDocuments); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSpyLoader loader;
    // Every case gets the same loader, so a file request made by one of the web cases would be
    // recorded as well.
    loader.make = ManyPages;
    Import import = NewImport(&loader);
    import.provider->SetFollowLinks(true);
    import.provider->SetFollowSameFolder(true);
    rusage before{};
    // RUSAGE_SELF counts this process alone; the server's time and memory, as a child, stay out of
    // the figures.
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    if (c.url.compare(0, 4, "http") == 0)
      import.provider->ImportUrl(Wide(c.url).c_str(), nullptr, nullptr);
    else
      import.provider->ImportFile(Wide(c.url).c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // User and system time together, in seconds: 1 s and 500000 microseconds give 1.5.
    const auto cpu = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    // The import's own work is bounded in processor time, which a loaded machine does not
    // stretch; the wall clock only catches a wait that never ends.
    EXPECT_LT(cpu(after) - cpu(before), kSanitized ? 20.0 : 2.0);
    // ru_maxrss is the highest value the process has reached so far and does not fall again. The
    // difference below therefore shows only growth beyond earlier peaks; the limit of 256L << 10
    // is 262144 kilobytes, or 256 MB.
    EXPECT_LT(seconds, 60.0);
    // The sanitizers' shadow and quarantine have no bearing on what the import itself takes.
    if (!kSanitized) EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L << 10);  // kilobytes
    EXPECT_EQ(import.provider->GetImported().size(), c.imported);
    if (c.check) c.check(loader);
  }
}

// Over the web the cap holds the requests too: each page below it is asked for its type once and
// fetched once, and no page past it is asked at all.
TEST(ImportProvider, AWebImportStopsAskingAtTheDocumentCap) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  Import import = NewImport();
  import.provider->SetFollowLinks(true);
  import.provider->SetFollowSameFolder(true);
  import.provider->ImportUrl(site.WideUrl("/many/index.html").c_str(), nullptr, nullptr);
  EXPECT_EQ(import.provider->GetImported().size(), CImportProvider::kMaxDocuments);
  // The index page takes one place under the cap and does not match /many/p, which leaves
  // kMaxDocuments - 1 linked pages with two requests each. A cap of 100 would give 198.
  EXPECT_EQ(site.CountRequests("/many/p", true), 2 * static_cast<int>(CImportProvider::kMaxDocuments - 1));
}

}  // namespace
}  // namespace TQ::XHTML
