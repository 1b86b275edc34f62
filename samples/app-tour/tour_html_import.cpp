// The HTML import tour: two linked pages and their stylesheet written into the tours' folder,
// imported through a rich-text document whose Res handler reads the files, then served by
// python's http.server on 127.0.0.1 and imported from that address; both imports give the same
// page text, and a resource outside the site folder never reaches the handler.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xhtml/import_provider.h"
#include "tq/uwp/xhtml/rich_text_document.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

// The files of the site appear to the document under this made-up drive folder.
const std::string kDrive = "C:\\site\\";

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// python's web server over `folder` on a free loopback port, stopped with the object.
class CLoopbackSite {
 public:
  explicit CLoopbackSite(const std::string& folder) {
    int pipes[2];
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      // The server's request log stays out of the tour's output.
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDERR_FILENO);
      execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
             folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipes[1]);
    // "Serving HTTP on 127.0.0.1 port N (...)"
    std::string line;
    char c = 0;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipes[0]);
    const size_t at = line.find(" port ");
    if (at != std::string::npos) m_port = std::atoi(line.c_str() + at + 6);
  }
  ~CLoopbackSite() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CLoopbackSite(const CLoopbackSite&) = delete;
  CLoopbackSite& operator=(const CLoopbackSite&) = delete;

  int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

// The words of all pages, blank-separated.
std::string PageText(XHTML::RichTextDocument* document) {
  const uint32_t pages = document->GetPageCount();
  if (pages == 0) return {};
  std::string text = document->GetText(0, 0, pages - 1).ToUtf8(), words;
  bool blank = true;
  for (char c : text) {
    const bool space = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (space && !blank) words += ' ';
    if (!space) words += c;
    blank = space;
  }
  return words;
}

}  // namespace

int RunHtmlImport() {
  const char* tour = "html import";
  const std::string site = TourFile("site");
  std::error_code error;
  std::filesystem::create_directories(site, error);
  if (!WriteText(site + "/index.html",
                 "<html><head><link rel=\"stylesheet\" href=\"style.css\">"
                 "<link rel=\"stylesheet\" href=\"../../outside.css\"></head><body><h1>First page</h1>"
                 "<ul><li>one</li><li>two</li></ul><p><a href=\"second.html\">On</a></p></body></html>") ||
      !WriteText(site + "/second.html", "<html><body><h1>Second page</h1><p>The end.</p></body></html>") ||
      !WriteText(site + "/style.css", "h1 { color: #204080 }"))
    return Fail(tour, "the site could not be written");
  int failures = 0;
  Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();

  // From the folder: the app hands the document each file it asks for.
  std::string fromFolder;
  {
    Platform::CRuntimePtr<XHTML::RichTextDocument> document = factory->CreateRichTextDocument();
    std::vector<std::string> asked;
    document->AddRes([&](const Platform::HString& path, const Platform::HString&)
                         -> Platform::CRuntimePtr<SequentialStream> {
      const std::string name = path.ToUtf8();
      asked.push_back(name);
      if (name.compare(0, kDrive.size(), kDrive) != 0) return nullptr;
      std::string file = site + "/" + name.substr(kDrive.size());
      for (char& c : file)
        if (c == '\\') c = '/';
      std::ifstream in(file, std::ios::binary);
      if (!in) return nullptr;
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(bytes.data(), bytes.size()));
    });
    Platform::CRuntimePtr<XHTML::ImportProvider> provider = document->EnableImportProvider(true);
    provider->PutFollowLinks(true);
    provider->PutFollowRootLevelLinks(true);
    provider->ImportFile(Platform::HString::FromUtf8(kDrive + "index.html"));
    fromFolder = PageText(document.Get());
    if (fromFolder.find("First page") == std::string::npos || fromFolder.find("Second page") == std::string::npos)
      failures += Fail(tour, "the folder import misses a page");
    for (const std::string& name : asked)
      if (name.find("outside.css") != std::string::npos) failures += Fail(tour, "a file outside the site was asked");
    document->EnableImportProvider(false);
  }

  // From the loopback address: the provider downloads the pages itself.
  CLoopbackSite server(site);
  if (server.Port() <= 0) return failures + Fail(tour, "http.server did not start");
  {
    Platform::CRuntimePtr<XHTML::RichTextDocument> document = factory->CreateRichTextDocument();
    Platform::CRuntimePtr<XHTML::ImportProvider> provider = document->EnableImportProvider(true);
    provider->PutFollowLinks(true);
    provider->PutFollowRootLevelLinks(true);
    provider->ImportUrl(
        Platform::HString::FromUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/index.html"),
        Platform::HString(), Platform::HString());
    if (PageText(document.Get()) != fromFolder) failures += Fail(tour, "the web import's text differs");
    document->EnableImportProvider(false);
  }
  return failures;
}

}  // namespace AppTour
