// The MOBI/Palm package over books make_mobi_books.py writes: opening and its refusals, the kinds
// each operation accepts, the ZIP export checked by unzip (entries in the book's order, each the
// part it names), the source archive as mobitool extracts it, the loader's page, flow and
// resource paths with the stylesheet cache, and the rewriting of KF8 position links.

#include "engine/documents/ebooks/palm_package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::PALM {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;
using Testing::StreamBytes;
using Testing::StreamOf;

const std::string& Books() {
  static Testing::CTempFolder folder("palm-books");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_MOBI_BOOKS_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Book(const std::string& name) { return Books() + "/" + name; }

ISmartPtr<CPackage> Opened(const std::string& file) {
  ISmartPtr<CPackage> package = CPackage::Create();
  package->Open(StreamOf(ReadFileBytes(Book(file))).Get());
  return package;
}

TEST(PalmPackage, OperationsAcceptTheBookKindsTheyServe) {
  ISmartPtr<CPackage> fresh = CPackage::Create();
  EXPECT_EQ(fresh->GetType(), 1);
  EXPECT_EQ(fresh->GetKind(), BookNone);
  EXPECT_EQ(ErrorOf([&] { fresh->FindText(u"", 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->FindText(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->ExportArchive(true); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { fresh->GetCover(false, 0); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { fresh->Open(nullptr); }), ErrorInvalidParam);

  // A refused book leaves the package unopened: another stream may follow.
  fresh->Open(StreamOf("not a book at all, but long enough to hold a Palm database header......").Get());
  EXPECT_EQ(fresh->GetKind(), BookNone);
  fresh->Open(StreamOf(ReadFileBytes(Book("plain.mobi"))).Get());
  EXPECT_EQ(fresh->GetKind(), BookMobi);
  EXPECT_EQ(std::u16string(fresh->GetAuthor()), u"Writer plain");
  EXPECT_EQ(ErrorOf([&] { fresh->Open(StreamOf("x").Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { fresh->GetCover(true, 20); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->GetTextStream(); }), ErrorInvalidFormat);
  // The book names no cover.
  EXPECT_FALSE(fresh->GetCover(false, 0));

  ISmartPtr<CPackage> palm = Opened("palmdoc_lz77.pdb");
  EXPECT_EQ(palm->GetKind(), BookPalmDoc);
  EXPECT_EQ(ErrorOf([&] { palm->ExportArchive(true); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { palm->Import(nullptr, 0, 0); }), ErrorInvalidParam);
}

std::vector<std::string> UnzipNames(const std::string& listing) {
  // "unzip -Z1" lists one name a line in the order of the central directory.
  std::vector<std::string> names;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

TEST(PalmPackage, ExportedArchivesPassUnzipAndListThePartsInBookOrder) {
  ISmartPtr<CPackage> package = Opened("kf8.azw3");
  ISmartPtr<IStream> all = package->ExportArchive(true);
  ASSERT_TRUE(all);
  Testing::CTempFolder folder("palm-export");
  const std::string zip = folder.File("book.zip");
  std::ofstream(zip, std::ios::binary) << StreamBytes(all.Get());
  const auto test = RunProgram({"unzip", "-t", zip});
  EXPECT_EQ(test.status, 0) << test.output;
  const std::vector<std::string> expected{"00000.html", "00001.html", "00002.html", "00000.css",
                                          "00001.css",  "00001.bmp",  "00002.bmp",  "00003.bmp",
                                          "00004.bmp",  "source.zip"};
  EXPECT_EQ(UnzipNames(RunProgram({"unzip", "-Z1", zip}, false).output), expected);

  std::string pages = ReadFileBytes(Book("kf8.pages"));
  const std::string first = pages.substr(0, pages.find('\f'));
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "00000.html"}, false).output, first);
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "00003.bmp"}, false).output, ReadFileBytes(Book("kf8.font")));
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "source.zip"}, false).output,
            ReadFileBytes(Book("kf8.source.zip")));

  EXPECT_EQ(StreamBytes(package->ExportArchive(false).Get()), ReadFileBytes(Book("kf8.source.zip")));
  EXPECT_FALSE(Opened("plain.mobi")->ExportArchive(false));
}

TEST(PalmPackage, TheLoaderServesPagesFlowsAndResourcesBelowTheBase) {
  ISmartPtr<CPackage> package = Opened("kf8.azw3");
  package->LoadBookParts(false);
  const std::string pages = ReadFileBytes(Book("kf8.pages"));
  struct Case {
    const char16_t* path;
    bool found;
  } cases[] = {
      {u"p?0", true},
      {u"p?2", true},
      {u"p?3", false},
      {u"p?7", false},
      {u"x?0", false},
      {u"e?0", false},
      {u"e?1", true},
      {u"e?5", false},
      {u"f?1", true},
      {u"p", false},
      {u"pp?0", false},
      {u"p?a", false},
      {u"kindle:embed:0001", true},
      {u"kindle:flow:0002", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
    EXPECT_EQ(static_cast<bool>(package->Load(c.path, u"image/*")), c.found);
  }
  EXPECT_EQ(StreamBytes(package->Load(u"p?0", u"*/*").Get()), pages.substr(0, pages.find('\f')));
  EXPECT_EQ(StreamBytes(package->Load(u"kindle:embed:0001", u"*/*").Get()), ReadFileBytes(Book("kf8.font")));

  // One stylesheet path is parsed once: the second load answers the cached stream.
  EXPECT_EQ(package->FindLoaded(u"f?1"), nullptr);
  ISmartPtr<IStream> sheet = package->Load(u"f?1", u"text/css");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(StreamBytes(sheet.Get()), "p { margin: 0 }");
  ILoadProvider* cached = package->FindLoaded(u"kindle:flow:0001?mime=text/css");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(package->Load(u"f?1", u"text/css").Get(), cached->Load(u"f?1", u"text/css").Get());

  package->ClearBookParts();
  EXPECT_FALSE(package->Load(u"p?0", u"*/*"));
}

TEST(PalmPackage, PositionLinksAndOutlineEntriesResolveThroughThePositionMap) {
  ISmartPtr<CPackage> package = CPackage::Create();
  const WString base = package->GetBase().ToString(false);
  ASSERT_EQ(base, u"\\\\tq\\mobi");
  MobiPositionMap positions{{2, {0, 100}}, {5, {3, 7}}};
  struct Case {
    WString target;
    WString expected;
  } cases[] = {
      {base + u"\\p?2#10", base + u"\\p?0#110"},
      {base + u"\\p?5", base + u"\\p?3"},
      {base + u"\\p?9#4", base + u"\\p?9#4"},
      {u"\\\\other\\p?2#10", u"\\\\other\\p?2#10"},
      {base, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.target.begin(), c.target.end())));
    EXPECT_EQ(CPackage::RewriteKindleLink(c.target, base, positions), c.expected);
  }
  MobiNavNode node;
  node.Target1 = 5;
  node.Target2 = 0;
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), base + u"\\p?3");
  node.Target2 = 4;
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), base + u"\\p?3#11");
  node.Target1 = 6;
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), WString());
}

class CStopAfter final : public IDocLoader {
 public:
  explicit CStopAfter(uint32_t pages) : m_pages(pages) {}
  ISmartPtr<IStream> Load(const char16_t*, const char16_t*) override { return nullptr; }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u""; }
  const char16_t* GetDocumentName() override { return u""; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t count) override { return count < m_pages; }

 private:
  uint32_t m_pages;
};

TEST(PalmPackage, AnOuterLoaderThatStopsCancelsForGood) {
  ISmartPtr<CPackage> package = Opened("plain.mobi");
  EXPECT_TRUE(package->OnPage(5));
  CStopAfter outer(2);
  package->SetOuterLoader(&outer);
  EXPECT_TRUE(package->OnPage(1));
  EXPECT_FALSE(package->IsCancelled());
  EXPECT_FALSE(package->OnPage(2));
  EXPECT_TRUE(package->IsCancelled());
  package->SetOuterLoader(nullptr);
  EXPECT_TRUE(package->OnPage(0));
  EXPECT_TRUE(package->IsCancelled());
  EXPECT_TRUE(package->OnLink(u"\\\\tq\\mobi\\p?1"));
}

}  // namespace
}  // namespace TQ::PALM
