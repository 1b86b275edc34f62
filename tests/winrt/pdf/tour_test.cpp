// Whole tours of the public PDF classes as an application takes them: a document from the
// factory, loaded from a stream or opened by path, its properties, pages, labels and transitions
// edited, and the result saved in full and incrementally into streams that qpdf checks and
// pdfinfo reads back; and documents saved with each password setting through Document.Save,
// opened by qpdf and pdftotext with their passwords; and the bead a thread action leads to, read
// and replaced by another bead of the file. Only the public classes are used, as an application
// would.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "tests/common/file_bytes.h"
#include "tests/common/qpdf_jq.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/action_go_to_thread.h"
#include "tq/uwp/pdf/article.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/article_properties.h"
#include "tq/uwp/pdf/articles.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_security.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/page_labels.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/password_security.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::QpdfCatalog;
using ::TQ::Testing::ReadFileBytes;
using ::TQ::Testing::RunProgram;

constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);

std::string Fixture(const std::string& name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// What a stream holds, read through its public members.
std::string BytesOf(SequentialStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Reset();
  if (!bytes.empty())
    stream->Read(Platform::FillArray<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()),
                                              static_cast<uint32_t>(bytes.size())));
  return bytes;
}

int QpdfPages(const std::string& path) {
  return std::atoi(RunProgram({"qpdf", "--show-npages", path}, false).output.c_str());
}

bool QpdfChecks(const std::string& path, const std::string& password = "") {
  std::vector<std::string> args = {"qpdf"};
  if (!password.empty()) args.push_back("--password=" + password);
  args.insert(args.end(), {"--check", path});
  return RunProgram(args).status == 0;
}

// The "Page    N size: W x H pts" lines of pdfinfo as "WxH", one per page.
std::vector<std::string> PdfinfoSizes(const std::string& path, int pages) {
  const std::string info =
      RunProgram({"pdfinfo", "-f", "1", "-l", std::to_string(pages), path}, false).output;
  std::vector<std::string> sizes;
  for (size_t at = info.find(" size: "); at != std::string::npos; at = info.find(" size: ", at + 1)) {
    double w = 0, h = 0;
    if (std::sscanf(info.c_str() + at, " size: %lf x %lf", &w, &h) == 2)
      sizes.push_back(std::to_string(static_cast<int>(w + 0.5)) + "x" +
                      std::to_string(static_cast<int>(h + 0.5)));
  }
  return sizes;
}

class Tour : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
    EXPECT_TRUE(DllCanUnloadNow());
  }
  CTempFolder m_folder{"tq-rt-tour"};
};

// ---------------------------------------------------------------------------------------------
// Tour 1: load or open, edit properties, pages, labels and transitions, save in full and
// incrementally, and read both results back with the peers.

TEST_F(Tour, EditsThroughTheDocumentShowInFullAndIncrementalSavesAsThePeersReadThem) {
  if (!Have("qpdf") || !Have("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  ASSERT_TRUE(m_folder.Ok());
  const std::string source = Fixture("doc_alpha.pdf");
  const std::string original = ReadFileBytes(source);
  const int sourcePages = QpdfPages(source);
  ASSERT_GT(sourcePages, 1);
  struct Case {
    const char* name;
    std::function<void(Document*)> load;
  };
  const std::vector<Case> cases = {
      {"Load", [&](Document* d) { d->Load(StreamOf(original).Get()); }},
      {"OpenFile", [&](Document* d) { d->OpenFile(HString::FromUtf8(source)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
    ASSERT_TRUE(doc);
    c.load(doc.Get());
    ASSERT_TRUE(doc->GetCanSaveIncremental());

    CRuntimePtr<DocProperties> properties = doc->GetProperties();
    properties->PutTitle(HString(u"Reisef\u00fchrer \u2602 durch die Seiten"));
    properties->PutAuthor(HString(u"Zo\u00eb \u0141ukasiewicz"));
    EXPECT_EQ(properties->GetTitle().ToUtf8(), "Reisef\xc3\xbchrer \xe2\x98\x82 durch die Seiten");

    // Pages of their own sizes at both ends: a wrong index or a swapped width shows in pdfinfo.
    CRuntimePtr<Pages> pages = doc->GetPages();
    ASSERT_EQ(pages->GetCount(), sourcePages);
    const Graphics::tq_rect firstBox{0, 0, 420, 595};
    const Graphics::tq_rect lastBox{0, 0, 300, 500};
    pages->InsertPage(0)->PutMediaBox(firstBox);
    pages->AddPage()->PutMediaBox(lastBox);
    const int count = pages->GetCount();
    ASSERT_EQ(count, sourcePages + 2);
    std::vector<std::string> sizes;
    for (int i = 0; i < count; ++i) {
      CRuntimePtr<Page> page = pages->GetPage(i);
      sizes.push_back(std::to_string(static_cast<int>(page->GetWidth() + 0.5)) + "x" +
                      std::to_string(static_cast<int>(page->GetHeight() + 0.5)));
    }
    EXPECT_EQ(sizes.front(), "420x595");
    EXPECT_EQ(sizes.back(), "300x500");

    // Labels: lower roman for the inserted page, then "A-5", "A-6" … from the second page on.
    CRuntimePtr<PageLabels> front = pages->AddLabelRange(pages->GetPage(0).Get());
    front->PutStyle(3);
    CRuntimePtr<PageLabels> body = pages->AddLabelRange(pages->GetPage(1).Get());
    body->PutStyle(1);
    body->PutStartNumber(5);
    body->PutPrefix(HString(u"A-"));
    EXPECT_EQ(pages->GetPage(0)->GetLabel().ToUtf8(), "i");
    EXPECT_EQ(pages->GetPage(2)->GetLabel().ToUtf8(), "A-6");

    // A box transition of two seconds on the second page.
    CRuntimePtr<PageTransition> transition = pages->GetPage(1)->GetTransition();
    transition->PutStyle(3);
    transition->PutDuration(2);
    EXPECT_EQ(pages->GetPage(1)->GetTransition()->GetStyle(), 3);

    CRuntimePtr<SequentialStream> incremental = Factory()->CreateStream();
    const uint64_t incrementalSize = doc->SaveIncremental(incremental.Get());
    const std::string appended = BytesOf(incremental.Get());
    EXPECT_EQ(incrementalSize, appended.size());
    ASSERT_GT(appended.size(), original.size());
    EXPECT_EQ(appended.compare(0, original.size(), original), 0) << "the original is not a prefix";
    CRuntimePtr<SequentialStream> full = Factory()->CreateStream();
    const uint64_t fullSize = doc->Save(full.Get());
    EXPECT_EQ(fullSize, BytesOf(full.Get()).size());

    const std::string route(c.name);
    for (const std::string& saved : {m_folder.Write(route + "_incremental.pdf", appended),
                                     m_folder.Write(route + "_full.pdf", BytesOf(full.Get()))}) {
      SCOPED_TRACE(saved);
      EXPECT_TRUE(QpdfChecks(saved));
      const std::string info = RunProgram({"pdfinfo", "-enc", "UTF-8", saved}, false).output;
      EXPECT_NE(info.find("Title:           Reisef\xc3\xbchrer \xe2\x98\x82 durch die Seiten"),
                std::string::npos)
          << info;
      EXPECT_NE(info.find("Author:          Zo\xc3\xab \xc5\x81ukasiewicz"), std::string::npos) << info;
      EXPECT_NE(info.find("Pages:           " + std::to_string(count)), std::string::npos) << info;
      EXPECT_EQ(PdfinfoSizes(saved, count), sizes);
      const std::string labels = RunProgram({"qpdf", "--json", "--json-key=pagelabels", saved}, false).output;
      EXPECT_NE(labels.find("\"/S\": \"/r\""), std::string::npos) << labels;
      EXPECT_NE(labels.find("\"/St\": 5"), std::string::npos) << labels;
      EXPECT_NE(labels.find("\"/P\": \"u:A-\""), std::string::npos) << labels;
      const std::string qdf =
          RunProgram({"qpdf", "--qdf", "--object-streams=disable", saved, "-"}, false).output;
      EXPECT_NE(qdf.find("/S /Box"), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Encryption through Document.Save: each password setting, read back by the peers.

TEST_F(Tour, DocumentsSavedWithEachPasswordSettingOpenInThePeersWithTheMaskSet) {
  if (!Have("qpdf") || !Have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  ASSERT_TRUE(m_folder.Ok());
  const std::string text = "Sealed page 42";
  struct Case {
    int32_t algorithm;
    int32_t bits;
    const char16_t* user;
    const char16_t* owner;  // null: no owner password set
    uint32_t permissions;
    const char* method;  // qpdf's name of the string method, null for the RC4 revisions
  } cases[] = {
      {1, 128, u"rc4-user", u"rc4-owner", 0x4 | 0x10, nullptr},
      {1, 128, u"rc4-only", nullptr, 0x4 | 0x8 | 0x800, nullptr},
      {2, 128, u"aes-user", u"aes-owner", 0x200 | 0x400, "AESv2"},
      {2, 128, u"aes-only", nullptr, 0x4, "AESv2"},
      {2, 256, u"gro\u00dfer-user", u"gro\u00dfer-owner", 0xF3C, "AESv3"},
      {2, 256, u"gro\u00dfer-only", nullptr, 0x10 | 0x20, "AESv3"},
  };
  for (const Case& c : cases) {
    const std::string user = HString(c.user).ToUtf8();
    SCOPED_TRACE(std::to_string(c.bits) + " " + user);
    CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
    doc->Load(StreamOf(ReadFileBytes(Fixture("security_plain.pdf"))).Get());
    CRuntimePtr<DocSecurity> security = doc->GetProperties()->GetSecurity();
    security->ChangeSecurity(2);
    CRuntimePtr<StandardSecurity> standard = security->GetHandler();
    auto* handler = dynamic_cast<PasswordSecurity*>(standard.Get());
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->SetUserPassword(HString(c.user)));
    if (c.owner) {
      EXPECT_TRUE(handler->SetOwnerPassword(HString(c.owner)));
    }
    handler->PutAlgorithm(c.algorithm);
    handler->PutKeyLength(c.bits);
    handler->PutPermissions(c.permissions);
    CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
    doc->Save(out.Get());
    const std::string sealed = BytesOf(out.Get());
    const std::string saved = m_folder.Write("sealed_" + std::to_string(&c - cases) + ".pdf", sealed);

    const std::string asUser = RunProgram({"qpdf", "--password=" + user, "--show-encryption", saved}).output;
    EXPECT_NE(asUser.find("Supplied password is"), std::string::npos) << asUser;
    if (c.method) {
      EXPECT_NE(asUser.find(std::string("string encryption method: ") + c.method), std::string::npos)
          << asUser;
    } else {
      EXPECT_EQ(asUser.find("AESv"), std::string::npos) << asUser;
    }
    const size_t p = asUser.find("P = ");
    ASSERT_NE(p, std::string::npos) << asUser;
    EXPECT_EQ(static_cast<uint32_t>(std::stol(asUser.substr(p + 4))) & 0xF3C, c.permissions) << asUser;
    EXPECT_EQ(RunProgram({"qpdf", "--password=not-it", "--show-encryption", saved})
                  .output.find("Supplied password"),
              std::string::npos);
    EXPECT_TRUE(QpdfChecks(saved, user));
    EXPECT_NE(RunProgram({"pdftotext", "-upw", user, saved, "-"}, false).output.find(text),
              std::string::npos);
    if (c.owner) {
      const std::string owner = HString(c.owner).ToUtf8();
      EXPECT_NE(RunProgram({"qpdf", "--password=" + owner, "--show-encryption", saved})
                    .output.find("Supplied password is owner password"),
                std::string::npos);
      EXPECT_NE(RunProgram({"pdftotext", "-opw", owner, saved, "-"}, false).output.find(text),
                std::string::npos);
    }
    // Without a password the text stays sealed.
    EXPECT_EQ(RunProgram({"pdftotext", saved, "-"}, false).output.find(text), std::string::npos);

    // And back through the public classes: the file reads as sealed until its user password is
    // given, then with the settings it was saved with.
    CRuntimePtr<Document> back = Factory()->CreatePDFDocument();
    back->Load(StreamOf(sealed).Get());
    CRuntimePtr<DocSecurity> backSecurity = back->GetProperties()->GetSecurity();
    EXPECT_EQ(backSecurity->GetKind(), 2);
    CRuntimePtr<StandardSecurity> backStandard = backSecurity->GetHandler();
    auto* backHandler = dynamic_cast<PasswordSecurity*>(backStandard.Get());
    ASSERT_NE(backHandler, nullptr);
    EXPECT_FALSE(backHandler->SetUserPassword(HString(u"not-it")));
    EXPECT_TRUE(backHandler->SetUserPassword(HString(c.user)));
    EXPECT_EQ(backHandler->GetAlgorithm(), c.algorithm);
    EXPECT_EQ(backHandler->GetKeyLength(), c.bits);
    EXPECT_EQ(backHandler->GetPermissions() & 0xF3C, c.permissions);
    EXPECT_NE(back->GetPages()->GetPage(0)->GetText(0).ToUtf8().find(text), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// The bead of a thread action: read with its thread, page and rectangle, replaced by a bead of
// another thread of the same file, and saved as qpdf shows it.

CRuntimePtr<ActionGoToThread> ThreadAction(const CRuntimePtr<IPDFAction>& action) {
  return CRuntimePtr<ActionGoToThread>(dynamic_cast<ActionGoToThread*>(action.Get()));
}

std::string TitleOf(const CRuntimePtr<Article>& article) {
  return article ? article->GetProperties()->GetValue(HString(u"Title")).ToUtf8() : "(none)";
}

TEST_F(Tour, AThreadActionsBeadReadsAndTakesAnotherBeadOfItsDocument) {
  if (!Have("qpdf") || !Have("jq")) GTEST_SKIP() << "qpdf or jq missing";
  ASSERT_TRUE(m_folder.Ok());
  CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  doc->OpenFile(HString::FromUtf8(Fixture("actions_beads.pdf")));
  CRuntimePtr<Pages> pages = doc->GetPages();
  CRuntimePtr<ActionGoToThread> open = ThreadAction(doc->GetProperties()->GetOpenAction());
  ASSERT_TRUE(open);

  // The second bead of "Ring", on the second page.
  CRuntimePtr<ArticlePage> bead = open->GetBead();
  ASSERT_TRUE(bead);
  CRuntimePtr<Article> ring = bead->GetArticle();
  EXPECT_EQ(TitleOf(ring), "Ring");
  ASSERT_EQ(ring->GetBeadCount(), 3);
  EXPECT_EQ(ring->IndexOfBead(bead.Get()), 1);
  EXPECT_EQ(pages->IndexOf(bead->GetPage().Get()), 1);
  const Graphics::tq_rect rect = bead->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{30, 40, 200, 300}));

  // A bead whose ring never reaches its thread has no article, and is refused; the action keeps
  // the bead and thread it had.
  CRuntimePtr<PDFActions> pageOpen = pages->GetPage(0)->GetActions(0x40);
  ASSERT_EQ(pageOpen->GetCount(), 1);
  CRuntimePtr<ArticlePage> orphan = ThreadAction(pageOpen->GetAction(0))->GetBead();
  ASSERT_TRUE(orphan);
  EXPECT_FALSE(orphan->GetArticle());
  EXPECT_EQ(pages->IndexOf(orphan->GetPage().Get()), 0);
  EXPECT_EQ(RaisedBy([&] { open->PutBead(orphan.Get()); }), kInvalidParam);
  CRuntimePtr<Article> kept = open->GetBead()->GetArticle();
  ASSERT_TRUE(kept) << "the refused bead was written";
  EXPECT_EQ(kept->IndexOfBead(bead.Get()), 1);
  // A bead of another document is no bead this file could name.
  CRuntimePtr<Document> other = Factory()->CreatePDFDocument();
  other->OpenFile(HString::FromUtf8(Fixture("nav_outline.pdf")));
  EXPECT_EQ(RaisedBy([&] { open->PutBead(other->GetArticles()->GetArticle(0)->GetBead(0).Get()); }),
            kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { open->PutBead(nullptr); }), kInvalidParam);

  // The only bead of the second thread: the action now leads there.
  CRuntimePtr<Article> sidebar = doc->GetArticles()->GetArticle(1);
  CRuntimePtr<ArticlePage> side = sidebar->GetBead(0);
  open->PutBead(side.Get());
  EXPECT_EQ(TitleOf(open->GetBead()->GetArticle()),
            "\xc3\x9c"
            "bersicht");
  EXPECT_EQ(sidebar->IndexOfBead(open->GetBead().Get()), 0);

  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  doc->Save(out.Get());
  const std::string saved = m_folder.Write("beads.pdf", BytesOf(out.Get()));
  EXPECT_TRUE(QpdfChecks(saved));
  // "B" and "D" are references to the first bead and to the second thread, whatever numbers the
  // save gave them.
  const std::string b = QpdfCatalog(saved, ".[\"/OpenAction\"] | r | .[\"/B\"]");
  EXPECT_EQ(b, QpdfCatalog(saved, ".[\"/Threads\"] | r | .[1] | r | .[\"/F\"]"));
  EXPECT_EQ(QpdfCatalog(saved, ".[\"/OpenAction\"] | r | .[\"/D\"]"),
            QpdfCatalog(saved, ".[\"/Threads\"] | r | .[1]"));
  EXPECT_EQ(QpdfCatalog(saved, ".[\"/OpenAction\"] | r | .[\"/S\"]"), "\"/Thread\"");
  // The page open chain's action still names its bead.
  EXPECT_EQ(QpdfCatalog(saved,
                        ".[\"/Pages\"] | r | .[\"/Kids\"][0] | r | .[\"/AA\"][\"/O\"] | r | .[\"/B\"] | r "
                        "| .[\"/R\"]"),
            "[0,0,50,50]");
  ASSERT_EQ(b.size() > 2 && b.front() == '"', true) << b;
  const std::string number = b.substr(1, b.find(' ') - 1);
  const std::string shown = RunProgram({"qpdf", "--show-object=" + number, saved}, false).output;
  EXPECT_NE(shown.find("/R [ 5 350 295 395 ]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/Type /Bead"), std::string::npos) << shown;

  // And read back through the public classes.
  CRuntimePtr<Document> back = Factory()->CreatePDFDocument();
  back->Load(StreamOf(BytesOf(out.Get())).Get());
  CRuntimePtr<ArticlePage> again = ThreadAction(back->GetProperties()->GetOpenAction())->GetBead();
  ASSERT_TRUE(again);
  EXPECT_EQ(TitleOf(again->GetArticle()),
            "\xc3\x9c"
            "bersicht");
  EXPECT_EQ(back->GetPages()->IndexOf(again->GetPage().Get()), 1);
  EXPECT_EQ(again->GetRect().height, 45);
  other->CloseDocument();
}

}  // namespace
}  // namespace TQ::UWP::PDF
