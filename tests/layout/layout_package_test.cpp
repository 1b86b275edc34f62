// Layout packages: what zipinfo, unzip and xmllint see of a saved package, the layout read back
// equal (and written again byte for byte), under a decimal-comma locale too; and hostile packages,
// each refused with an engine error that leaves the document as it was.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

// The package is bound to the layout that makes it: LoadLayout fills that layout and SaveLayout
// writes it. The smart pointer adopts the pointer returned, so the caller has nothing to release.
ISmartPtr<Layout::IPackage> PackageOf(Layout::CLayoutDocument* layout) {
  return ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
}

// Returns the bytes of a package holding the title, the source and the layout, with the source
// written first; SourceSavedAfterTheLayoutKeepsReferencedDocuments covers the other order. The
// title has a letter outside ASCII so that its encoding is tested as well.
std::string SavePackage(Layout::CLayoutDocument* layout) {
  auto package = PackageOf(layout);
  package->SetTitle(u"Probe \u00e9");
  package->SaveSource();
  package->SaveLayout();
  ISmartPtr<IStream> out(CMemoryStream::Create());
  package->Save(out.Get());
  return StreamBytes(out.Get());
}

// A layout whose pages, placeholders, links, bookmarks, outline and layers all show in the file.
ISmartPtr<Layout::CLayoutDocument> RichLayout(PDF::CDoc* source, PDF::CDoc* other) {
  auto layout = NewLayout();
  layout->SetSource(source);
  // Two placeholders of 420.95 fill the first page's width of 841.9. The second is a quarter turn
  // at half size, so a reader that mixes up the matrix entries is noticed; offsets such as 10.5
  // and 0.125 need their decimals kept.
  AddPages(layout.Get(), {{841.9,
                           595.3,
                           {{1, {0, 0, 420.95, 595.3}, {0.75, 0, 0, 0.75, 10.5, 0.125}},
                            {3, {420.95, 0, 420.95, 595.3}, {0, 0.5, -0.5, 0, 297.64, 0}}}},
                          {595.3, 841.9, {{0, {0, 0, 595.3, 841.9}, {1, 0, 0, 1, 0, 0}}}}});
  Layout::CPage* page = layout->GetPageAt(1);
  // Page 1 already holds one placeholder, so this one gets index 1, where the tests look for
  // IsReference. It shows a page of another document than the source, which is why a saved package
  // has a fourth entry.
  page->AddPlaceholderRef(other, 2)->SetRect({10, 20, 100, 200});
  page->GetLinks().push_back(MakeRef<Layout::CLocalLink>(tq_rect{1, 2, 30, 40}, 0, tq_rect{5, 6, 1, 1}));
  // The & in the address has to be escaped in the XML and restored on reading: xmllint checks the
  // first, Canonical the second.
  page->GetLinks().push_back(
      MakeRef<Layout::CExtLink>(tq_rect{50, 60, 70, 80}, u"http://example.com/a?b=1&c"));
  // Canonical prints only the length of this name: 3 units. Were its UTF-8 bytes taken for
  // characters on reading, the length would be 4.
  layout->GetBookmarks()[u"b\u00e4r"] = MakeRef<Layout::CBookmark>(1, tq_rect{3, 4, 0, 0});
  // One outline item without a link and, beneath it, one with a local link, so that both forms are
  // written.
  Layout::COutlineItem* top = layout->GetOutline()->AddChild(u"Top", nullptr);
  top->AddChild(u"Inner", MakeRef<Layout::CLocalLink>(tq_rect{0, 0, 0, 0}, 1, tq_rect{7, 8, 1, 1}).Get());
  // The layers form a single chain, one inside the other, since Canonical follows first children
  // only.
  Layout::ILayer* root = layout->GetLayers(0);
  root->AddChild(u"shown")->AddChild(u"off")->SetOn(false);
  return layout;
}

// Puts a layout into one string so that two layouts can be compared with a single EXPECT_EQ. Only
// what is printed here counts: of a link, for example, the kind, the target page, the x of the
// target point, and the x and height of the rectangle. Numbers go through std::to_string, which
// follows the C locale and keeps six decimals.
std::string Canonical(Layout::CLayoutDocument* layout) {
  std::string text = LayoutJson(layout);
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i)
    for (auto& link : layout->GetPageAt(i)->GetLinks()) {
      tq_point p;
      const int32_t target = link->GetTarget(p);
      const tq_rect r = link->GetRect();
      // The address is narrowed unit by unit, which is enough for the ASCII addresses used here.
      text += " link " + std::to_string(i) + ":" + std::to_string(link->GetKind()) + "," +
              std::to_string(target) + "," + std::to_string(p.x) + "," + std::to_string(r.x) + "," +
              std::to_string(r.height) + "," + std::string(link->GetURI().begin(), link->GetURI().end());
    }
  for (auto& [name, bm] : layout->GetBookmarks())
    text += " bm " + std::to_string(name.size()) + ":" + std::to_string(bm->GetPage()) + "," +
            std::to_string(bm->GetRect().y);
  // Walks the outline with its own stack, each item paired with its depth. The root has depth 0,
  // so RichLayout's items come out as "ol1:Top" and "ol2:Inner". Siblings are popped last first,
  // which does no harm as both layouts compared are walked alike.
  std::vector<std::pair<Layout::COutlineItem*, int>> stack{{layout->GetOutline().Get(), 0}};
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    text +=
        " ol" + std::to_string(depth) + ":" + std::string(item->GetTitle().begin(), item->GetTitle().end());
    for (auto child = item->GetFirstChild(); child;
         child = ISmartPtr<Layout::COutlineItem>(child->GetNextSibling()))
      stack.push_back({child.Get(), depth + 1});
  }
  // A layout may have no root layer; then nothing is printed. The root itself is left out, and the
  // sign after each name tells whether the layer is on.
  for (Layout::CLayoutLayer* l = layout->GetRootLayer() ? layout->GetRootLayer()->GetFirstChildLayer()
                                                        : nullptr;
       l; l = l->GetFirstChildLayer()) {
    const WString name = l->GetNameText();
    text += " layer " + std::string(name.begin(), name.end()) + (l->IsOn() ? "+" : "-");
  }
  return text;
}

// Reads a package into a new layout. The source has to be set before LoadLayout, which checks the
// placeholders' page numbers against it: with too few pages there, it fails with ErrorOutOfRange.
// The package variable ends with this function, so the layout returned must hold up without it.
ISmartPtr<Layout::CLayoutDocument> OpenPackage(const std::string& bytes) {
  auto layout = NewLayout();
  auto package = PackageOf(layout.Get());
  package->Open(StreamOf(bytes).Get());
  ISmartPtr<IBaseDocument> source = package->LoadSource();
  layout->SetSource(source.Get());
  package->LoadLayout();
  return layout;
}

TEST(LayoutPackage, PeersReadWhatIsSavedAndItReadsBackEqual) {
  const CTempFolder& sources = LayoutSources();
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(sources.File("pages.pdf"));
  ISmartPtr<PDF::CDoc> other = OpenPdfFile(sources.File("nav.pdf"));
  auto layout = RichLayout(pdf.Get(), other.Get());
  CTempFolder work("layout-package");
  std::string saved;
  // ErrorOf gives 0 when nothing is thrown, so a failed save ends the test here, before the tools
  // are run on an empty file.
  ASSERT_EQ(ErrorOf([&] { saved = SavePackage(layout.Get()); }), 0);
  const std::string path = work.Write("a.lpk", saved);

  const ProgramResult listing = RunProgram({"zipinfo", "-1", path});
  ASSERT_EQ(listing.status, 0);
  std::vector<std::string> names;
  // Splits the listing at the line ends: "a\nb\n" gives "a" and "b". Text after the last line end
  // would be dropped, but zipinfo ends each name with one.
  for (size_t at = 0, end; (end = listing.output.find('\n', at)) != std::string::npos; at = end + 1)
    names.push_back(listing.output.substr(at, end - at));
  // The order of entries in the archive is left open. Sorted, the three fixed names are expected
  // last and the name the package chose for the referenced document first.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1], "layout.xml");
  EXPECT_EQ(names[2], "package.xml");
  EXPECT_EQ(names[3], "source.pdf");
  // The referenced document is stored under its identifier.
  EXPECT_EQ(names[0].size(), 36u);
  // Testing the archive makes unzip inflate each entry and compare its checksum; the next call
  // unpacks the parts for the checks below.
  EXPECT_EQ(RunProgram({"unzip", "-tq", path}).status, 0);
  ASSERT_EQ(RunProgram({"unzip", "-q", "-d", work.File("x"), path}).status, 0);
  for (const char* part : {"package.xml", "layout.xml"})
    EXPECT_EQ(RunProgram({"xmllint", "--noout", work.File("x/") + part}).status, 0) << part;
  EXPECT_EQ(RunProgram({"qpdf", "--check", work.File("x/") + names[0]}, false).status, 0);
  const std::string layoutXml = ReadFileBytes(work.File("x/layout.xml"));
  EXPECT_NE(layoutXml.find("rc=\"420.95,0,420.95,595.3\""), std::string::npos);
  // Numbers in rc and mx are written as short as possible, without the zero before the point: 0.75
  // becomes .75 and 0.125 becomes .125. Page sizes have five fixed decimals instead, 841.9
  // becoming 841.90000. Changing either form changes the file format.
  EXPECT_NE(layoutXml.find("mx=\".75,0,0,.75,10.5,.125\""), std::string::npos);
  EXPECT_NE(layoutXml.find("width=\"841.90000\""), std::string::npos);

  auto reopened = OpenPackage(ReadFileBytes(path));
  EXPECT_EQ(Canonical(reopened.Get()), Canonical(layout.Get()));
  ASSERT_EQ(reopened->GetPageAt(1)->GetPlaceholderCount(), 2u);
  EXPECT_TRUE(reopened->GetPageAt(1)->GetPlaceholderAt(1)->IsReference());
  {
    // Opening is enough to read the title; neither LoadSource nor LoadLayout is called on this
    // package.
    auto package = PackageOf(reopened.Get());
    package->Open(StreamOf(ReadFileBytes(path)).Get());
    ISmartPtr<IStr> title = package->GetTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(std::u16string_view(title->GetText()), u"Probe \u00e9");
  }

  // Saving the opened layout again through its package writes the same layout part, byte for
  // byte: the referenced document keeps the name it was stored under.
  auto opened = NewLayout();
  // OpenPackage would not do here, as it lets go of its package on return: the same object has to
  // load the layout and save it again.
  auto package = PackageOf(opened.Get());
  package->Open(StreamOf(ReadFileBytes(path)).Get());
  ISmartPtr<IBaseDocument> source = package->LoadSource();
  opened->SetSource(source.Get());
  package->LoadLayout();
  package->SaveLayout();
  // SaveLayout replaces the entry within the package, so it can be read back without saving the
  // archive to a stream.
  ISmartPtr<IStream> again = package->OpenEntry(u"layout.xml");
  EXPECT_EQ(StreamBytes(again.Get()), layoutXml);
}

TEST(LayoutPackage, SourceSavedAfterTheLayoutKeepsReferencedDocuments) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  ISmartPtr<PDF::CDoc> other = OpenPdfFile(LayoutSources().File("nav.pdf"));
  auto layout = RichLayout(pdf.Get(), other.Get());
  auto package = PackageOf(layout.Get());
  package->SaveLayout();
  package->SaveSource();
  ISmartPtr<IStream> out(CMemoryStream::Create());
  package->Save(out.Get());
  auto reopened = OpenPackage(StreamBytes(out.Get()));
  EXPECT_EQ(Canonical(reopened.Get()), Canonical(layout.Get()));
  EXPECT_TRUE(reopened->GetPageAt(1)->GetPlaceholderAt(1)->IsReference());
  // The first placeholder shows the source page with index 1, not 0, so an index shifted by one or
  // lost on the way would show.
  EXPECT_EQ(reopened->GetPageAt(0)->GetPlaceholderAt(0)->GetPageIndex(), 1);
}

TEST(LayoutPackage, DecimalCommaLocaleReadsBackEqual) {
  // The locale is compiled into a temporary folder, so the test does not depend on what the
  // machine has installed.
  CTempFolder locales("layout-locale");
  if (RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales.File("de_DE.UTF-8")}).status != 0)
    GTEST_SKIP() << "localedef cannot make de_DE.UTF-8";
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  ISmartPtr<PDF::CDoc> other = OpenPdfFile(LayoutSources().File("nav.pdf"));
  auto layout = RichLayout(pdf.Get(), other.Get());
  // Taken before the locale changes, because std::to_string would print a decimal comma under it.
  const std::string plain = Canonical(layout.Get());
  // LOCPATH tells setlocale where to look, so it has to be set first.
  setenv("LOCPATH", locales.Path().c_str(), 1);
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  const std::string bytes = SavePackage(layout.Get());
  auto reopened = OpenPackage(bytes);
  // Back to the point before Canonical runs again; otherwise its text would differ from the plain
  // one by the commas alone, even if the layout were read correctly.
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(Canonical(reopened.Get()), plain);
}

// A package of the given parts, written by the archive itself.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZIP::Archive archive;
  // The archive starts empty, so FindEntry is called with true to add each name.
  for (auto& [name, data] : entries)
    archive.WriteEntry(archive.FindEntry(name.c_str(), true), StreamOf(data).Get(), true);
  ISmartPtr<IStream> out;
  // Save makes the stream itself: the pointer goes in empty and comes back set.
  archive.Save(out);
  return StreamBytes(out.Get());
}

// An index listing a layout but no source, so the cases using it load against the source that the
// test sets on the layout.
const std::string kIndex =
    "<package xmlns='http://schemas.orvane.org/2018/lay-pack' version='1.0'><properties/>"
    "<files><layout name='layout.xml'/></files></package>";

std::string LayoutWith(const std::string& body) {
  return "<layout xmlns='http://schemas.orvane.org/2018/lay-doc' version='1.0'>" + body + "</layout>";
}

// Reserves the full length first: 100000 times the 13 characters of "<ol name='a'>" are 1.3 MB,
// appended without reallocation.
std::string Repeat(const std::string& piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(LayoutPackage, HostilePackagesAreRefusedAndChangeNothing) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  // A valid page, so that a case built on it can fail only through what is added to it.
  const std::string page = "<pages><pg width='100' height='100'/></pages>";
  struct Case {
    const char* name;
    std::string archive;
    EngineErrorCode error;  // 0: opens, and the layout reads with what the case says
    // Pages the package adds to the one already in the layout; 0 where it is refused.
    size_t pages;
  };
  // Nesting is limited but number is not: 100000 outline items inside each other are refused,
  // while 100000 side by side load. The placeholder case puts a good page before the bad one, so a
  // reader adding pages as it goes would leave one behind. Unusable reference names do not refuse
  // the package; its page still loads.
  std::vector<Case> cases = {
      {"no package.xml", Archive({{"layout.xml", LayoutWith(page)}}), ErrorInvalidFormat, 0},
      {"index not a package", Archive({{"package.xml", "<layout/>"}}), ErrorInvalidFormat, 0},
      {"not an archive", "PK\x03\x04 nothing", ErrorInvalidFormat, 0},
      {"no pages element", Archive({{"package.xml", kIndex}, {"layout.xml", LayoutWith("")}}),
       ErrorInvalidFormat, 0},
      {"outline 100000 deep",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith(page + "<outlines>" + Repeat("<ol name='a'>", 100000) +
                                          Repeat("</ol>", 100000) + "</outlines>")}}),
       ErrorInvalidFormat, 0},
      {"layers 10000 deep",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith(page + "<layers>" + Repeat("<layer name='a'>", 10000) +
                                          Repeat("</layer>", 10000) + "</layers>")}}),
       ErrorInvalidFormat, 0},
      {"outline 100000 siblings",
       Archive({{"package.xml", kIndex},
                {"layout.xml",
                 LayoutWith(page + "<outlines>" + Repeat("<ol name='a'/>", 100000) + "</outlines>")}}),
       0, 1},
      {"width -5",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith("<pages><pg width='-5' height='100'/></pages>")}}),
       ErrorInvalidFormat, 0},
      {"width 0",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith("<pages><pg width='0' height='100'/></pages>")}}),
       ErrorInvalidFormat, 0},
      {"width NaN",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith("<pages><pg width='nan' height='100'/></pages>")}}),
       ErrorInvalidFormat, 0},
      {"width 1e12",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith("<pages><pg width='1e12' height='100'/></pages>")}}),
       ErrorInvalidFormat, 0},
      {"placeholder beyond the source",
       Archive({{"package.xml", kIndex},
                {"layout.xml", LayoutWith("<pages><pg width='100' height='100'/><pg width='100' height='100'>"
                                          "<ph pg='99' rc='0,0,10,10' mx='1,0,0,1,0,0'/></pg></pages>")}}),
       ErrorOutOfRange, 0},
      {"reference names outside the package",
       Archive(
           {{"package.xml",
             "<package><files><layout name='layout.xml'/><source name='../a.pdf'/><source name='LAYOUT.XML'/>"
             "<source name='" +
                 std::string(300, 'a') + "'/></files></package>"},
            {"layout.xml", LayoutWith("<pages><pg width='100' height='100'><ph pg='1' id='../a.pdf'/>"
                                      "<ph pg='1' id='LAYOUT.XML'/></pg></pages>")}}),
       0, 1},
  };
  // Layouts inflating to 300 MB, past the archive's cap on one entry: recorded as such, and
  // recorded as 1000 bytes.
  const CTempFolder inflating("layout-inflating");
  // In the second archive the recorded size contradicts the data, so checking the record is not
  // enough: the cap has to hold during inflation too.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", kLayoutScript, "inflating", inflating.Path()}).status, 0);
  for (const char* name : {"honest.lpk", "lying.lpk"})
    cases.push_back({name, ReadFileBytes(inflating.File(name)), ErrorInvalidFormat, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = NewLayout();
    layout->SetSource(pdf.Get());
    // This page stands for the document's earlier content: it must survive a refusal, and loaded
    // pages are added after it.
    layout->AddPage(50, 50);
    auto package = PackageOf(layout.Get());
    EngineErrorCode error = 0;
    double seconds = 0;
    // ErrorOf is innermost, so an engine error is turned into a code before it could leave the two
    // measurements, and refused packages are measured like the others.
    const int64_t heap = HeapPeak::Of([&] {
      seconds = CpuSeconds([&] {
        error = ErrorOf([&] {
          package->Open(StreamOf(c.archive).Get());
          package->LoadLayout();
        });
      });
    });
    EXPECT_LT(seconds, CpuLimit(2.0));
    // The bound of 256 MiB, 268435456 bytes, lies below the 300 MB of the inflating layouts, so
    // holding such an entry whole in memory fails the test.
    if (HeapPeak::Available()) EXPECT_LT(heap, int64_t{256} << 20);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(layout->GetPageCount(), 1 + c.pages);
    // Checked for refusals only, since the case with 100000 siblings rightly leaves items in the
    // outline.
    if (c.error) {
      EXPECT_EQ(layout->GetOutline()->GetFirstChild(), nullptr);
      EXPECT_EQ(layout->GetLayers(0)->GetFirstChild(), nullptr);
    }
  }
}

// The layout has no source and the package has been neither opened nor filled, so loading or
// saving either part is an invalid use, while asking for the provider just yields nothing.
TEST(LayoutPackage, NewPackageAndProviderlessPackage) {
  auto layout = NewLayout();
  auto package = PackageOf(layout.Get());
  EXPECT_EQ(package->GetProviderType(), 0);
  EXPECT_EQ(package->LoadProvider(), nullptr);
  EXPECT_FALSE(package->HasLayout());
  EXPECT_EQ(ErrorOf([&] { package->LoadLayout(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { package->SaveLayout(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { package->SaveSource(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { package->SetTitle(nullptr); }), ErrorInvalidParam);
  ISmartPtr<IStream> out(CMemoryStream::Create());
  package->Save(out.Get());
  ZIP::Archive archive;
  ISmartPtr<IStream> data = StreamOf(StreamBytes(out.Get()));
  archive.Load(data.Get());
  // Even an empty package is saved with its index, and the refused SaveLayout and SaveSource above
  // have left no entry behind.
  EXPECT_EQ(archive.GetCount(), 1u);
  EXPECT_TRUE(archive.LookupEntry("package.xml"));
}

}  // namespace
}  // namespace TQ
