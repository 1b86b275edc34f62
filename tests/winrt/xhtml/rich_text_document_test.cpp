// The public rich-text document with its loader events, its import provider over files and the
// loopback sites of tests/xhtml/import_test_server.py and tests/os/http_test_server.py, the text
// document of the factory, and the rich-text values: styles, texts and text boxes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xhtml/rich_text_document_impl.h"
#include "engine/winrt/xhtml/rich_text_impl.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "tests/common/cpu_time.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/content/auto_text_pattern.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/text_document.h"
#include "tq/uwp/tq_color.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_n.h"
#include "tq/uwp/content/auto_text_macro.h"
#include "tq/uwp/xhtml/import_provider.h"
#include "tq/uwp/xhtml/rich_text.h"
#include "tq/uwp/xhtml/rich_text_document.h"
#include "tq/uwp/xhtml/rich_text_style.h"
#include "tq/uwp/xhtml/text_box.h"

namespace TQ::UWP::XHTML {
namespace {

using Platform::CRuntimePtr;
using Platform::HResult;
using Platform::HString;
using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;

// Files of a local tree appear to the engine below this root, as UNC paths.
constexpr char16_t kRoot[] = u"\\\\local\\files";

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

std::string Utf8(const HString& text) { return text.ToUtf8(); }
HString Text(const std::string& text) { return HString::FromUtf8(text); }

// Gives the bytes to the public side as a stream over an engine memory stream. For empty input
// nothing is written and the result is an empty stream, not null, which the null-argument checks
// pass separately.
CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return SequentialStream::Create(ISmartPtr<IStream>(stream.Get()));
}

// The words of a text, blank-separated.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise not be stored. Runs of separators
  // store nothing, since the word is empty by then: "a\r\n b" gives "a" and "b".
  for (char c : text + " ") {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The text of every page, a line end after each.
std::string AllText(RichTextDocument* document) {
  std::string text;
  for (uint32_t page = 0; page < document->GetPageCount(); ++page) text += Utf8(document->GetText(0, page, page)) + "\n";
  return text;
}

// The engine's name of a file of the local tree, and the file of such a name (empty otherwise).
HString EngineName(const std::string& file) {
  // The file must be an absolute path, whose leading slash becomes the separator after the root:
  // /tmp/x.html turns into \\local\files\tmp\x.html.
  std::string path = file;
  std::replace(path.begin(), path.end(), '/', '\\');
  return HString::FromUtf8("\\\\local\\files" + path);
}
std::string FileOf(const HString& name) {
  const std::u16string_view text = name.View(), root(kRoot);
  // The root alone counts as no file either. The length test comes first, so the cut below always
  // leaves at least one character.
  if (text.size() <= root.size() || text.substr(0, root.size()) != root) return {};
  std::string file = Utf16ToUtf8<std::string>(text.substr(root.size()));
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before an import reads it.
  std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 2 PNG.
std::string Png() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00,
      0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x9F, 0x81, 0x81, 0xE1, 0x3F, 0x03,
      0x03, 0x03, 0x00, 0x1E, 0xF8, 0x04, 0xFC, 0x4F, 0x1D, 0x2F, 0x9D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
      0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed along because the bytes contain zeros, at which a plain C string would
  // end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const char kPage[] =
    "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
    "<h1>Loader page</h1><p>See <a href=\"#end\">the end</a> and <a href=\"next.html\">the next page</a>.</p>"
    "<p><img src=\"pic.png\" width=\"20\" height=\"20\"></p><p id=\"end\">Last words</p></body></html>";

// What the handlers of a document were asked.
struct Asked {
  // Listen stores the path, a bar and the media type; the case with two resource handlers stores
  // the path alone.
  std::vector<std::string> res;
  std::vector<std::string> links;
  std::vector<int32_t> pages;
};

// Handlers that note what they are asked; Res answers the stylesheet.
void Listen(RichTextDocument* document, Asked& asked) {
  // The handlers hold a reference to the notes, so the notes must exist for as long as a load can
  // call them.
  document->AddRes([&asked](const HString& path, const HString& mediaType) -> CRuntimePtr<SequentialStream> {
    asked.res.push_back(Utf8(path) + "|" + Utf8(mediaType));
    const std::string name = Utf8(path);
    // Compares the end of the path, since what comes before the name depends on how the page's
    // location was resolved; the size test keeps the subtraction from wrapping. The picture gets
    // null, which the load accepts as a missing resource.
    return name.size() >= 9 && name.compare(name.size() - 9, 9, "style.css") == 0 ? StreamOf("h1 { color: #336699 }")
                                                                                  : nullptr;
  });
  document->AddLink([&asked](const HString& target) {
    asked.links.push_back(Utf8(target));
    return 1;
  });
  document->AddPage([&asked](int32_t pages) {
    asked.pages.push_back(pages);
    // Answering 1 lets the load go on; a case below answers 0 at the first call and ends with no
    // pages.
    return 1;
  });
}

TEST(RichTextDocument, TheLoaderEventsAnswerAsTheirHandlersSay) {
  const HResult failed = Platform::kFail;
  struct Case {
    const char* what;
    // Adds the handlers; the document's load then runs through them.
    std::function<void(RichTextDocument*, Asked&)> attach;
    HResult result;
    // Runs after the load. It is null for the failing handlers, where the result is all that is
    // expected.
    std::function<void(RichTextDocument*, const Asked&)> check;
  };
  const Case cases[] = {
      {"no handler", [](RichTextDocument*, Asked&) {}, 0,
       [](RichTextDocument* document, const Asked&) {
         EXPECT_GT(document->GetPageCount(), 0u);
         EXPECT_EQ(Words(AllText(document)).front(), "Loader");
       }},
      {"one of each", Listen, 0,
       [](RichTextDocument* document, const Asked& asked) {
         // Paths come as the page wrote them, resolved against its (here empty) location.
         const auto asks = [&](const std::string& tail) {
           return std::any_of(asked.res.begin(), asked.res.end(), [&](const std::string& r) {
             return r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
           });
         };
         EXPECT_TRUE(asks("style.css|text/css"));
         EXPECT_TRUE(asks("pic.png|image/*"));
         // Links within the page raise nothing.
         EXPECT_EQ(asked.links.size(), 1u);
         // Searched for within the target, because the link may arrive with a location in front of
         // it.
         EXPECT_NE(asked.links[0].find("next.html"), std::string::npos);
         ASSERT_FALSE(asked.pages.empty());
         // The first call reports 0 pages and there are as many calls as pages, so the handler is
         // asked ahead of a page and not after it.
         EXPECT_EQ(asked.pages[0], 0);
         EXPECT_EQ(static_cast<uint32_t>(asked.pages.size()), document->GetPageCount());
       }},
      {"a page handler that stops at once",
       [](RichTextDocument* document, Asked&) { document->AddPage([](int32_t) { return 0; }); }, 0,
       [](RichTextDocument* document, const Asked&) { EXPECT_EQ(document->GetPageCount(), 0u); }},
      {"two resource handlers: the last answers",
       [](RichTextDocument* document, Asked& asked) {
         // Notes nothing of its own, so the notes checked below can only come from the handler
         // added after it.
         document->AddRes([](const HString&, const HString&) { return StreamOf("h1 { color: red }"); });
         document->AddRes([&asked](const HString& path, const HString&) -> CRuntimePtr<SequentialStream> {
           asked.res.push_back(Utf8(path));
           return nullptr;
         });
       },
       0, [](RichTextDocument* document, const Asked& asked) {
         EXPECT_FALSE(asked.res.empty());
         EXPECT_GT(document->GetPageCount(), 0u) << "a missing resource is no failure";
       }},
      {"a failing resource handler",
       [](RichTextDocument* document, Asked&) {
         // What a handler raises must come out of LoadHtml as the same result, unlike a null
         // answer, which lets the load continue.
         document->AddRes([](const HString&, const HString&) -> CRuntimePtr<SequentialStream> {
           Platform::ThrowRuntimeError(Platform::kFail);
         });
       },
       failed, nullptr},
      {"a failing link handler",
       [](RichTextDocument* document, Asked&) {
         document->AddLink([](const HString&) -> int32_t { Platform::ThrowRuntimeError(Platform::kFail); });
       },
       failed, nullptr},
      {"a failing page handler",
       [](RichTextDocument* document, Asked&) {
         document->AddPage([](int32_t) -> int32_t { Platform::ThrowRuntimeError(Platform::kFail); });
       },
       failed, nullptr},
      {"handlers added and removed again",
       [](RichTextDocument* document, Asked& asked) {
         // AddPage returns the token that RemovePage takes. Were the handler still attached, its 0
         // would leave the document without pages, as in the case above.
         document->RemovePage(document->AddPage([](int32_t) { return 0; }));
         document->RemoveLink(document->AddLink([&asked](const HString& t) {
           asked.links.push_back(Utf8(t));
           return 0;
         }));
       },
       0, [](RichTextDocument* document, const Asked& asked) {
         EXPECT_GT(document->GetPageCount(), 0u);
         EXPECT_TRUE(asked.links.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case, so handlers of one case do not stay attached for the next.
    CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
    ASSERT_TRUE(document);
    Asked asked;
    c.attach(document.Get(), asked);
    EXPECT_EQ(ResultOf([&] { document->LoadHtml(StreamOf(kPage).Get(), 0); }), c.result);
    if (c.check) c.check(document.Get(), asked);
  }

  // After the wrapper has gone its handlers are never called, however the engine document is
  // loaded later; a second wrapper's handlers are.
  Asked gone;
  // Declared outside the block, so the engine document is still held when the wrapper has gone.
  ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> engine;
  {
    CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
    Listen(document.Get(), gone);
    engine = ISmartPtr<::TQ::XHTML::IRichTextDocumentEx>(document->GetImplementation()->Engine());
  }
  engine->LoadMarkup(StreamOf(kPage)->GetEngineStream(), 0);
  EXPECT_GT(engine->GetPageCount(), 0u);
  // The notes are still in scope here, so a call through a handler left behind would show up as an
  // entry.
  EXPECT_TRUE(gone.res.empty() && gone.links.empty() && gone.pages.empty());

  // A wrapper made on the way (as an event's document) and dropped gives the loader back to the
  // wrapper the app listens on.
  CRuntimePtr<RichTextDocument> kept = Factory()->CreateRichTextDocument();
  Asked asked;
  Listen(kept.Get(), asked);
  {
    ISmartPtr<TQ::IBaseDocument> base(kept->GetImplementation()->Engine());
    CRuntimePtr<IBaseDocument> passing = WrapDocument(base);
    // The wrapper made for the plain document interface must be of the rich-text kind, or the step
    // would not touch the loader at all. It is released at the end of the block, before the load.
    ASSERT_TRUE(dynamic_cast<RichTextDocument*>(passing.Get()));
  }
  kept->LoadHtml(StreamOf(kPage).Get(), 0);
  EXPECT_FALSE(asked.pages.empty());
}

TEST(RichTextDocument, MembersCheckTheirArgumentsAndTheImportMode) {
  CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
  // The expected codes pass through Boundary, because engine errors are compared in the form they
  // have on the public side.
  const HResult invalidParam = Boundary(ErrorInvalidParam), invalidUse = Boundary(ErrorInvalidUse);
  EXPECT_EQ(ResultOf([&] { document->LoadHtml(nullptr, 0); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { document->LoadText(nullptr, 65001, 0); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { document->ContainsText(nullptr, Text("x"), 0, 0); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { document->ContainsText(StreamOf("abc").Get(), HString(), 0, 0); }), invalidParam);

  // Blanks, tabs and line ends collapse; case folds unless asked; whole words when asked.
  EXPECT_TRUE(document->ContainsText(StreamOf("a  foo\tbar").Get(), Text("FOO"), 65001, 0));
  // The last argument chooses how to search. With 1 the case must match, so "FOO" no longer finds
  // "foo".
  EXPECT_FALSE(document->ContainsText(StreamOf("a  foo\tbar").Get(), Text("FOO"), 65001, 1));
  // With 2 only whole words count, and "fo" is just the start of "foo".
  EXPECT_FALSE(document->ContainsText(StreamOf("a  foo\tbar").Get(), Text("fo"), 65001, 2));
  EXPECT_TRUE(document->ContainsText(StreamOf("a  foo\tbar").Get(), Text("foo bar"), 65001, 0));
  // With 4 the text is a pattern: it matches "foo b", where the tab of the source has become a
  // blank.
  EXPECT_TRUE(document->ContainsText(StreamOf("a  foo\tbar").Get(), Text("f[o]+ b"), 65001, 4));

  // The content width must stay above 20 points after the reserved width; a negative reserved
  // width counts as none.
  struct Layout {
    double width, reserved;
    bool ok;
  };
  // The side margins take 40 each, so a width of 100 leaves 20, which is not above the limit, and
  // 101 leaves 21. Reserving 1 of 101 brings it back to 20 and is refused; 200 less 80 and 50
  // leaves 70.
  for (const Layout& l : {Layout{100, 0, false}, Layout{100, -5, false}, Layout{101, -5, true},
                          Layout{101, 1, false}, Layout{200, 50, true}}) {
    SCOPED_TRACE(l.width);
    const tq_page_layout layout{40, 10, 40, 10, l.width, 400};
    EXPECT_EQ(ResultOf([&] { document->SetPageLayout(layout, l.reserved); }), l.ok ? 0 : invalidParam);
  }
  EXPECT_EQ(ResultOf([&] { document->SetPageLayout(tq_page_layout{-1, 0, 0, 0, 500, 500}, 0); }), invalidParam);

  CRuntimePtr<RichTextStyle> settings = document->GetImportSettings();
  EXPECT_EQ(Utf8(settings->GetFontName()), "Arial");
  EXPECT_EQ(settings->GetFontSize(), 12);

  // One engine provider behind every wrapper while it is enabled; the direct loads and the
  // settings are locked meanwhile, and its wrappers go stale when it goes.
  CRuntimePtr<ImportProvider> first = document->EnableImportProvider(true);
  CRuntimePtr<ImportProvider> second = document->EnableImportProvider(true);
  ASSERT_TRUE(first && second);
  // Read before the first wrapper changes it, so that the true value seen further down must have
  // come through the shared engine provider.
  EXPECT_FALSE(second->GetFollowLinks());
  first->PutFollowLinks(true);
  first->PutMaxFolderDepth(3);
  first->PutFileKinds(5);
  EXPECT_TRUE(second->GetFollowLinks());
  EXPECT_EQ(second->GetMaxFolderDepth(), 3);
  EXPECT_EQ(second->GetFileKinds(), 5);
  EXPECT_EQ(ResultOf([&] { document->GetImportSettings(); }), invalidUse);
  EXPECT_EQ(ResultOf([&] { document->LoadHtml(StreamOf(kPage).Get(), 0); }), invalidUse);
  // ImportFile wants the absolute name of a file: an empty name, a web address and a relative path
  // are each refused. ImportUrl in turn refuses another scheme and an empty address.
  EXPECT_EQ(ResultOf([&] { first->ImportFile(HString()); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { first->ImportFile(Text("http://127.0.0.1/x.html")); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { first->ImportFile(Text("relative/x.html")); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { first->ImportUrl(Text("ftp://127.0.0.1/x.html"), HString(), HString()); }),
            invalidParam);
  EXPECT_EQ(ResultOf([&] { first->ImportUrl(HString(), HString(), HString()); }), invalidParam);
  // Turning the provider off returns no provider, and both wrappers above turn invalid at once
  // although the test still holds them.
  EXPECT_FALSE(document->EnableImportProvider(false));
  EXPECT_EQ(ResultOf([&] { first->GetFollowLinks(); }), invalidUse);
  EXPECT_EQ(ResultOf([&] { second->PutFollowLinks(false); }), invalidUse);
  // The direct load that was refused while the provider was on works again on the same document.
  document->LoadHtml(StreamOf(kPage).Get(), 0);
  EXPECT_GT(document->GetPageCount(), 0u);
  // Closing turns a provider off as well.
  CRuntimePtr<ImportProvider> third = document->EnableImportProvider(true);
  document->CloseDocument();
  EXPECT_EQ(ResultOf([&] { third->GetFileKinds(); }), invalidUse);
  // The settings are unlocked again after closing, so the lock went together with the provider.
  EXPECT_TRUE(document->GetImportSettings());
}

// A folder of pages imported through the provider, the app's Res handler reading the files: the
// followed links, and resources outside the start file's folder that never reach the handler.
TEST(RichTextDocument, ALocalImportReadsOnlyTheStartFolderAndBelow) {
  ::TQ::Testing::CTempFolder folder("winrt-xhtml-import");
  // The canonical form removes links from the folder's path, since the names asked for are later
  // compared with this root as plain text.
  const std::string root = std::filesystem::weakly_canonical(folder.Path()).string();
  std::filesystem::create_directories(root + "/site/sub");
  // Mixes references that stay within /site with some that leave it: a stylesheet, a font, a
  // linked page and pictures. One picture writes its ".." as %2e%2e, so the folder rule has to
  // hold for the unescaped path.
  WriteText(root + "/site/index.html",
            "<html><head><link rel=\"stylesheet\" href=\"style.css\"><link rel=\"stylesheet\" href=\"../outside.css\">"
            "<style>@font-face { font-family: x; src: url(\"../../../etc/passwd\") }</style></head><body>"
            "<h1>Start page</h1><p><a href=\"sub/a.html\">down</a> <a href=\"../up.html\">up</a></p>"
            "<p><img src=\"pic.png\"><img src=\"../../../etc/passwd\"><img src=\"%2e%2e/secret.png\"></p>"
            "</body></html>");
  WriteText(root + "/site/style.css", "h1 { color: #336699 }");
  WriteText(root + "/site/pic.png", Png());
  // Going up from sub to ../pic.png is still within the start file's folder, so a ".." alone is no
  // reason for a refusal.
  WriteText(root + "/site/sub/a.html", "<html><body><h1>Sub page</h1><img src=\"../pic.png\"></body></html>");
  // The files outside the start folder really exist, so if they are not asked for, the folder rule
  // is the reason and not a missing file.
  WriteText(root + "/outside.css", "h1 { color: red }");
  WriteText(root + "/secret.png", Png());
  WriteText(root + "/up.html", "<html><body><h1>Up page</h1></body></html>");

  ::TQ::Testing::CLogCapture log("winrt-xhtml-log", 5);
  CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
  std::vector<std::string> asked;
  document->AddRes([&asked](const HString& path, const HString&) -> CRuntimePtr<SequentialStream> {
    const std::string file = FileOf(path);
    // Noted before the test for an empty name, so a request outside the local tree also enters the
    // list and fails the prefix check below.
    asked.push_back(file);
    if (file.empty()) return nullptr;
    return StreamOf(::TQ::Testing::ReadFileBytes(file));
  });
  CRuntimePtr<ImportProvider> provider = document->EnableImportProvider(true);
  provider->PutFollowLinks(true);
  // A depth of 1 is enough to reach sub/a.html, whose words are looked for below.
  provider->PutMaxFolderDepth(1);
  provider->ImportFile(EngineName(root + "/site/index.html"));

  for (const std::string& file : asked) {
    // "/site/" has 6 characters, hence the length. An empty or shorter name simply compares as
    // different.
    EXPECT_EQ(file.compare(0, root.size() + 6, root + "/site/"), 0) << "asked for " << file;
  }
  const auto wasAsked = [&](const std::string& file) {
    return std::find(asked.begin(), asked.end(), root + file) != asked.end();
  };
  EXPECT_TRUE(wasAsked("/site/index.html"));
  EXPECT_TRUE(wasAsked("/site/sub/a.html"));
  EXPECT_TRUE(wasAsked("/site/style.css"));
  // The start page links this file and it exists, so following links must have stopped at the
  // folder's edge.
  EXPECT_FALSE(wasAsked("/up.html"));
  const std::vector<std::string> words = Words(AllText(document.Get()));
  EXPECT_NE(std::find(words.begin(), words.end(), "Start"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "Sub"), words.end());
  // The log is checked only when the capture could be set up; the checks above do not depend on
  // it.
  if (log.Ok()) {
    const std::string lines = log.Lines();
    EXPECT_NE(lines.find("XHTML file path is wrong: " + std::string("\\\\local\\files")), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("outside.css"), std::string::npos) << lines;
  }
  document->EnableImportProvider(false);
}

// The web site of import_test_server.py, started for one test and killed with it.
class CSite {
 public:
  // Starts the server as a child process with its standard output on a pipe, then waits for the
  // first line, which holds the port. The server chooses the port, so tests do not compete for a
  // fixed one.
  CSite() : m_folder("winrt-xhtml-site") {
    m_log = m_folder.File("requests.log");
    int pipes[2];
    // Leaving early keeps the port at 0 and the process number at -1, so Ok() is false and the
    // destructor has nothing to end.
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      // In the child the copy on standard output is enough, so both original ends of the pipe are
      // closed.
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/xhtml/import_test_server.py";
      execlp("python3", "python3", script.c_str(), m_log.c_str(), static_cast<char*>(nullptr));
      // Reached only when python3 could not be started. _exit ends the child at once, without
      // running the exit handlers and stream flushes it inherited from the test program.
      _exit(127);
    }
    // While the parent kept its own writing end open, the read below would wait forever for a
    // child that died without printing a line.
    close(pipes[1]);
    std::string line;
    char c = 0;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipes[0]);
    // An empty line or one without a number gives 0, which Ok() reports as a failed start.
    m_port = std::atoi(line.c_str());
  }
  ~CSite() {
    // The test matters: kill with -1 would signal all the processes the user may signal, and 0 the
    // test's own group.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      // Collects the ended child, so it does not remain as a zombie for the rest of the run.
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Two copies would both end the same process number, the second time perhaps after the system
  // had given it to another process.
  CSite(const CSite&) = delete;
  CSite& operator=(const CSite&) = delete;

  bool Ok() const { return m_port > 0; }
  // Passing "localhost" as the host reaches the same server under another name, which counts as
  // another origin.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(m_port) + path;
  }
  // Reads the file anew on each call, so it shows the requests logged up to that moment.
  std::string Requests() const { return ::TQ::Testing::ReadFileBytes(m_log); }

 private:
  ::TQ::Testing::CTempFolder m_folder;
  std::string m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

// An application setting for one test, put back afterwards.
class CSettings {
 public:
  // Notes all three values on entry, so the destructor can put them back whichever of them the
  // test changed, also when an ASSERT leaves the test early.
  CSettings() : m_settings(CApp::Instance()->GetSettings()) {
    m_basic = m_settings->GetBasicAuthOverHttp();
    m_stall = m_settings->GetUrlStallSeconds();
    m_body = m_settings->GetUrlBodyLimit();
  }
  ~CSettings() {
    m_settings->SetBasicAuthOverHttp(m_basic);
    m_settings->SetUrlStallSeconds(m_stall);
    m_settings->SetUrlBodyLimit(m_body);
  }
  IAppSettings* operator->() const { return m_settings; }

 private:
  IAppSettings* m_settings;
  bool m_basic;
  uint32_t m_stall;
  uint64_t m_body;
};

// Everything a web import showed the app: the handlers' arguments.
struct Seen {
  std::string all;
  // Counts the calls of the Link handler, to hold them against a bound for the page of many links.
  int links = 0;
};

// Attaches the noting handlers before the provider is enabled, so nothing of the import escapes
// the notes. The notes are held by reference and must live through the import.
CRuntimePtr<ImportProvider> WebImport(RichTextDocument* document, Seen& seen) {
  document->AddRes([&seen](const HString& path, const HString& type) -> CRuntimePtr<SequentialStream> {
    seen.all += Utf8(path) + " " + Utf8(type) + "\n";
    // The handler supplies no content, so the words found after an import came from the site.
    return nullptr;
  });
  document->AddLink([&seen](const HString& target) {
    seen.all += Utf8(target) + "\n";
    ++seen.links;
    return 1;
  });
  CRuntimePtr<ImportProvider> provider = document->EnableImportProvider(true);
  provider->PutFollowLinks(true);
  provider->PutFollowRootLevelLinks(true);
  provider->PutFileKinds(2);
  return provider;
}

TEST(RichTextDocument, AWebImportKeepsItsCredentialsAndItsBounds) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  CSettings settings;
  // The site speaks plain http, so sending the credentials has to be allowed first; the old value
  // returns with the settings object.
  settings->SetBasicAuthOverHttp(true);
  ::TQ::Testing::CLogCapture log("winrt-xhtml-web", 5);

  // Credentials given apart and in the address: never in a handler's arguments or a log line,
  // never to another host (the page links one and redirects to it).
  for (const bool inAddress : {false, true}) {
    SCOPED_TRACE(inAddress ? "in the address" : "given apart");
    CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
    Seen seen;
    CRuntimePtr<ImportProvider> provider = WebImport(document.Get(), seen);
    const std::string url = inAddress ? "http://u:p@" + site.Url("/auth/index.html").substr(7)
                                      : site.Url("/auth/index.html");
    provider->ImportUrl(Text(url), inAddress ? HString() : Text("u"), inAddress ? HString() : Text("p"));
    const std::vector<std::string> words = Words(AllText(document.Get()));
    // Shows that the guarded page was really imported; without it the searches for leaked
    // credentials would also succeed on an import that did nothing.
    EXPECT_NE(std::find(words.begin(), words.end(), "Guarded"), words.end());
    EXPECT_EQ(seen.all.find("u:p"), std::string::npos) << seen.all;
    EXPECT_EQ(seen.all.find(":p@"), std::string::npos) << seen.all;
    if (log.Ok()) {
      const std::string lines = log.Lines();
      EXPECT_EQ(lines.find("u:p"), std::string::npos) << lines;
    }
  }
  const std::string requests = site.Requests();
  EXPECT_NE(requests.find("\"host\": \"localhost:"), std::string::npos) << "the other host was asked";
  size_t at = 0;
  // Goes through the requests to the other host one log line at a time. From the host entry to the
  // line's end the authorization must read null, so the log has to write it after the host.
  while ((at = requests.find("\"host\": \"localhost:", at)) != std::string::npos) {
    const size_t end = requests.find('\n', at);
    EXPECT_NE(requests.substr(at, end - at).find("\"authorization\": null"), std::string::npos);
    // Continues behind the line just checked. For a last line without a line end this is npos, and
    // the next search from there finds nothing and ends the loop.
    at = end;
  }

  // A page of 10,000 links, a page of 1 GiB, a redirect elsewhere: each ends within 5 s and
  // 256 MB.
  struct Case {
    const char* what;
    std::string url;
    // Where this is false, ImportUrl has to raise the invalid-parameter result.
    bool imports;
  };
  const Case cases[] = {
      {"10,000 linked pages", site.Url("/many/index.html"), true},
      {"a page of 1 GiB", site.Url("/big.html"), false},
      {"a redirect to another origin", site.Url("/redirect?to=" + site.Url("/site/same.html", "localhost")), true},
      {"a missing page", site.Url("/nothing.html"), false},
  };
  // 4 MiB (4,194,304 bytes), far below the 1 GiB page, which therefore has to fail without being
  // held in full.
  settings->SetUrlBodyLimit(4u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
    Seen seen;
    CRuntimePtr<ImportProvider> provider = WebImport(document.Get(), seen);
    ::TQ::Testing::TimeBound bound;
    HResult result = 0;
    // Measures the import alone. The result leaves through the captured variable, and ResultOf
    // turns a failure into a value, so a refused import is measured as well.
    const int64_t peak = ::TQ::Testing::HeapPeak::Of(
        [&] { result = ResultOf([&] { provider->ImportUrl(Text(c.url), HString(), HString()); }); });
    std::printf("[ %s ] %.2f s wall, %.2f s processor, %.1f MB at most\n", c.what, bound.WallSeconds(),
                bound.CpuSeconds(), static_cast<double>(peak) / (1 << 20));
    EXPECT_TRUE(bound.Within(5.0)) << bound.WallSeconds() << " s";
    EXPECT_LT(peak, int64_t{256} << 20);
    EXPECT_EQ(result, c.imports ? 0 : Boundary(ErrorInvalidParam));
    // The first page links 10,000 others, yet the handler may be asked about 500 at most.
    EXPECT_LE(seen.links, 500);
    if (c.imports) EXPECT_GT(document->GetPageCount(), 0u);
  }
}

// A server that sends the start of a page and then holds the rest back, and one whose page
// never ends: the stall limit and the body limit end each import.
TEST(RichTextDocument, AServerThatNeverEndsItsBodyEndsTheImport) {
  CSite site;
  ASSERT_TRUE(site.Ok());
  CSettings settings;
  // One second without a new byte is enough to give up, which keeps the held page well within its
  // 5 seconds.
  settings->SetUrlStallSeconds(1);
  // 2 MiB, the point at which the page without an end is cut off; its bytes keep coming, so the
  // stall limit would not stop it.
  settings->SetUrlBodyLimit(2u << 20);
  // A held body ends by the stall limit, counted from the last byte; a body without end stops
  // at the body limit. Each within 5 s.
  struct Case {
    const char* path;
    double seconds;
  };
  for (const Case& c : {Case{"/held.html", 5.0}, Case{"/endless.html", 5.0}}) {
    const char* path = c.path;
    SCOPED_TRACE(path);
    CRuntimePtr<RichTextDocument> document = Factory()->CreateRichTextDocument();
    Seen seen;
    CRuntimePtr<ImportProvider> provider = WebImport(document.Get(), seen);
    ::TQ::Testing::TimeBound bound;
    HResult result = 0;
    const int64_t peak = ::TQ::Testing::HeapPeak::Of(
        [&] { result = ResultOf([&] { provider->ImportUrl(Text(site.Url(path)), HString(), HString()); }); });
    std::printf("[ %s ] %.2f s wall, %.1f MB at most\n", path, bound.WallSeconds(),
                static_cast<double>(peak) / (1 << 20));
    // Wall time and not processor time, since waiting for a silent server uses hardly any of the
    // latter.
    EXPECT_LT(bound.WallSeconds(), c.seconds);
    EXPECT_LT(peak, int64_t{256} << 20);
    EXPECT_EQ(result, Boundary(ErrorInvalidParam));
    // A refusal before a request was sent would give the same result, so the server's log must
    // show that the page was asked for.
    EXPECT_NE(site.Requests().find(std::string("\"path\": \"") + path), std::string::npos) << "the page was asked";
  }
}

// Text files in UTF-8 and UTF-16 through the factory's text and rich-text documents: their words
// in order.
TEST(RichTextDocument, TextFilesHoldTheirWordsInOrder) {
  // The literals are split after the escapes because a hex escape takes all hex digits that
  // follow: "b" and "e" of "ber", and the "42", would otherwise be read as part of the character.
  const std::string utf8 = "Alpha beta\r\ngamma \xC3\xBC" "ber\tdelta\n\nepsilon \xE2\x82\xAC" "42 omega";
  const std::vector<std::string> expected = {"Alpha", "beta", "gamma", "\xC3\xBC" "ber", "delta",
                                             "epsilon", "\xE2\x82\xAC" "42", "omega"};
  const HString wideText = HString::FromUtf8(utf8);
  const std::u16string_view wide = wideText.View();
  // The byte order mark FF FE comes first, and each unit then follows with its low byte first:
  // U+00FC is written as FC 00 and U+20AC as AC 20.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : wide) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  struct Case {
    const char* what;
    std::string bytes;
    int32_t codePage;
  };
  for (const Case& c : {Case{"UTF-8", utf8, 65001}, Case{"UTF-16", utf16, 1200}}) {
    SCOPED_TRACE(c.what);
    CRuntimePtr<RichTextDocument> rich = Factory()->CreateRichTextDocument();
    rich->LoadText(StreamOf(c.bytes).Get(), c.codePage, 0);
    EXPECT_EQ(Words(AllText(rich.Get())), expected);

    CRuntimePtr<TextDocument> text = Factory()->CreateTextDocument();
    ASSERT_TRUE(text);
    // The font is set before the load, which lays the text out with it.
    text->SetFont(Text("Helvetica"), 400, 0, 11, 5);
    text->Load(StreamOf(c.bytes).Get(), tq_page_layout{36, 36, 36, 36, 300, 200}, false, c.codePage);
    // The words are read from the engine's inner rich-text document, so the public object is
    // unwrapped down to it.
    auto* engine = dynamic_cast<::TQ::CTextDocument*>(UnwrapDocument(Platform::RtCast<Platform::IRuntimeObject>(text.Get())));
    ASSERT_TRUE(engine && engine->GetInnerDocument());
    ::TQ::XHTML::CRichTextDocument* inner = engine->GetInnerDocument();
    // Must stop the test at 0 pages: the next line subtracts 1 to get the last page, which would
    // wrap around.
    ASSERT_GT(inner->GetPageCount(), 0u);
    ISmartPtr<IStr> shown = inner->GetText(0, inner->GetPageCount() - 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Words(Utf16ToUtf8<std::string>(shown->GetView())), expected);
  }
  CRuntimePtr<TextDocument> text = Factory()->CreateTextDocument();
  EXPECT_EQ(ResultOf([&] { text->Load(nullptr, tq_page_layout{36, 36, 36, 36, 300, 200}, false, 0); }),
            Boundary(ErrorInvalidParam));
  // The side margins of 36 take 72 of the 80, so hardly any width is left for text.
  EXPECT_EQ(ResultOf([&] { text->Load(StreamOf("x").Get(), tq_page_layout{36, 36, 36, 36, 80, 200}, false, 0); }),
            Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { text->SetColor(nullptr); }), Boundary(ErrorInvalidParam));
}

TEST(RichTextValues, StylesTextsAndBoxesKeepTheirValues) {
  const HResult invalidParam = Boundary(ErrorInvalidParam), outOfRange = Boundary(ErrorOutOfRange);
  CRuntimePtr<TextBox> box = Factory()->CreateTextBox();
  ASSERT_TRUE(box);
  CRuntimePtr<RichText> text = box->GetRichText();
  ASSERT_TRUE(text);
  // A new box already has its text object; it is empty, not null.
  EXPECT_EQ(text->GetLength(), 0);
  CRuntimePtr<RichTextStyle> style = text->GetInsertStyle();
  EXPECT_EQ(Utf8(style->GetFontName()), "Helvetica");
  EXPECT_EQ(style->GetFontSize(), 12);
  EXPECT_EQ(style->GetFontWeight(), 400);
  EXPECT_EQ(style->GetFontStretch(), 5);
  EXPECT_EQ(style->GetTextAlign(), 1);
  EXPECT_DOUBLE_EQ(style->GetLineHeight(), 1.2);

  // CR LF counts once; the text is the same object however it is reached.
  text->InsertText(0, HString(u"a\r\nb"), nullptr);
  // "a", one line end and "b" make 3, although four characters were given.
  EXPECT_EQ(text->GetLength(), 3);
  EXPECT_EQ(box->GetRichText()->GetLength(), 3);
  // Characters have the positions 0 to 2, so a position equal to the length has no style to give.
  EXPECT_EQ(ResultOf([&] { text->GetCharStyle(3); }), outOfRange);
  EXPECT_EQ(ResultOf([&] { text->InsertText(0, HString(), nullptr); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { text->InsertText(9, Text("x"), nullptr); }), outOfRange);
  EXPECT_EQ(ResultOf([&] { text->SetStyle(0, 1, nullptr); }), invalidParam);
  // Deleting nothing is a wrong argument, while a range that runs past the end, 2 plus 5 against a
  // length of 3, is reported as out of range.
  EXPECT_EQ(ResultOf([&] { text->Delete(0, 0); }), invalidParam);
  EXPECT_EQ(ResultOf([&] { text->Delete(2, 5); }), outOfRange);

  // All changes go to the clone; the check on character 0 below would show 700 if it shared its
  // values with the insert style.
  CRuntimePtr<RichTextStyle> bold = style->Clone();
  bold->PutFontWeight(700);
  bold->PutItalic(true);
  bold->PutFontName(Text("Courier"));
  CRuntimePtr<tq_color> red = tq_color_i_rgb::Create(255, 0, 0);
  bold->PutColor(red.Get());
  // Position 2 and a count of 1 cover just the "b".
  text->SetStyle(2, 1, bold.Get());
  CRuntimePtr<RichTextStyle> last = text->GetCharStyle(2);
  EXPECT_EQ(last->GetFontWeight(), 700);
  EXPECT_TRUE(last->GetItalic());
  EXPECT_EQ(Utf8(last->GetFontName()), "Courier");
  EXPECT_EQ(text->GetCharStyle(0)->GetFontWeight(), 400) << "the clone is a style of its own";
  EXPECT_EQ(last->GetColor()->GetKind(), style->GetColor()->GetKind());
  // A paragraph end is a single CR in the text, also where CR LF was inserted: "a", the new end,
  // the old end and "b".
  text->InsertParagraph(1);
  EXPECT_EQ(Utf8(text->GetText()), "a\r\rb");
  text->Delete(0, 2);
  EXPECT_EQ(Utf8(text->GetText()), "\rb");

  // The box: flags 0 read 15, a negative scale 0, a thin border no style, a negative width and
  // padding fail and change nothing, no colour reads as tq_color_n.
  box->PutBoxFlags(0);
  EXPECT_EQ(box->GetBoxFlags(), 15);
  box->PutScale(-2);
  EXPECT_EQ(box->GetScale(), 0);
  box->PutBorderStyle(1);
  box->PutBorderWidth(0.0005);
  // The width is kept as given although it is too thin to draw; it is the style set just before
  // that falls back to 0.
  EXPECT_EQ(box->GetBorderWidth(), 0.0005);
  EXPECT_EQ(box->GetBorderStyle(), 0);
  // A negative width is reported as invalid use, while a negative padding is reported as an
  // invalid parameter.
  EXPECT_EQ(ResultOf([&] { box->PutBorderWidth(-1); }), Boundary(ErrorInvalidUse));
  box->SetPadding(1, 2, 3, 4);
  EXPECT_EQ(ResultOf([&] { box->SetPadding(1, 2, -1, 4); }), invalidParam);
  // The refused call already carried 1 and 2 ahead of the -1, so unchanged values show that the
  // four are checked before one is stored.
  EXPECT_EQ((std::vector<double>{box->GetPaddingLeft(), box->GetPaddingTop(), box->GetPaddingRight(),
                                 box->GetPaddingBottom()}),
            (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(box->GetFillColor()->GetKind(), tq_color_n::Create()->GetKind());
  box->PutFillColor(red.Get());
  EXPECT_NE(box->GetFillColor()->GetKind(), tq_color_n::Create()->GetKind());
  // Null is accepted here and takes the colour away, whereas SetColor of the text document refuses
  // it.
  box->PutFillColor(nullptr);
  EXPECT_EQ(box->GetFillColor()->GetKind(), tq_color_n::Create()->GetKind());
  box->PutBorderColor(red.Get());
  box->PutBorderStyle(2);
  // Taking the border's colour away also resets its style, from 2 to 0.
  box->PutBorderColor(tq_color_n::Create().Get());
  EXPECT_EQ(box->GetBorderStyle(), 0);
  box->PutVerticalAlignment(3);
  EXPECT_EQ(box->GetVerticalAlignment(), 3);
}

// Auto text of a box raises the box's AutoText handlers; a box whose wrapper has gone keeps no
// bridge to it.
TEST(RichTextValues, AutoTextOfABoxReachesItsHandlersOnlyWhileItsWrapperLives) {
  // Holds the engine box beyond the block, so it can be updated once more when its wrapper has
  // gone.
  ISmartPtr<::TQ::XHTML::ITextBoxEx> engine;
  {
    CRuntimePtr<TextBox> box = Factory()->CreateTextBox();
    engine = ISmartPtr<::TQ::XHTML::ITextBoxEx>(UnwrapTextBox(box.Get()));
    // Ends with the block, so a handler called after it would write into a destroyed list.
    std::vector<int32_t> pages;
    box->AddAutoText([&pages](Content::AutoTextMacro* macro) {
      pages.push_back(macro->GetPageNumber());
      // The result takes the place of the pattern, so the text reads "page" after the update.
      macro->PutResult(HString(u"page"));
      return true;
    });
    CRuntimePtr<Content::AutoTextPattern> pattern = box->EnableAutoText(true);
    ASSERT_TRUE(pattern);
    pattern->PutPattern(Text("#p"));
    engine->GetRichText()->UpdateAutoText(4, 0);
    ASSERT_FALSE(pages.empty());
    // The first argument of the update arrives as the page number. Only the last entry is
    // compared, so the handler may be raised more than once in an update.
    EXPECT_EQ(pages.back(), 4);
    EXPECT_EQ(Utf8(box->GetRichText()->GetText()), "page");
    EXPECT_FALSE(box->EnableAutoText(false));
    // With auto text turned off, the handler is still attached but a further update must not add
    // to this number.
    const size_t raised = pages.size();
    engine->GetRichText()->UpdateAutoText(5, 0);
    EXPECT_EQ(pages.size(), raised);
    // Turned on again on purpose, so that the wrapper goes while it is bound.
    EXPECT_TRUE(box->EnableAutoText(true));
  }
  // The wrapper went while bound: the engine box updates without reaching it.
  engine->GetRichText()->UpdateAutoText(6, 0);
  // The engine box no longer counts as auto text, so the wrapper took the binding with it when it
  // went.
  EXPECT_FALSE(engine->GetRichText()->IsAutoText());
}

}  // namespace
}  // namespace TQ::UWP::XHTML
