// The start tag of a FixedPage read off the first bytes of its part, held equal to the full parse:
// the scan against the engine's XML reader over the shapes producers write and the ones it must
// leave alone (every prefix of each, too), and page sizes listed without loading against sizes of
// loaded pages over every generated package, hostile ones included.

#include "engine/xps/fixed_page_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Created on first use and shared by the tests here. The generated packages go into a subfolder of
// it, so hundred.xps, written beside that subfolder, does not turn up when the fixtures are
// iterated.
Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-page-header");
  return folder;
}

// The generator script runs once per process, inside the initializer of the static; later calls
// get the stored path. If the script fails, its output is recorded as a test failure and the path
// is returned all the same.
std::string FixtureFolder() {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

// Keeps a missing attribute apart from an empty one: null gives nullopt, while Width="" gives an
// empty string. The comparison of scan and parser depends on that difference.
std::optional<std::string> Narrow(const char16_t* text) {
  if (!text) return std::nullopt;
  return Utf16ToUtf8(std::u16string_view(text));
}

// The same distinction for the scanned header, which carries presence in a separate flag. Without
// the flag an absent Height would look like Height="".
std::optional<std::string> Narrow(bool has, const WString& text) {
  if (!has) return std::nullopt;
  return Utf16ToUtf8(std::u16string_view(text.data(), text.size()));
}

// The common form in which the scan's result and the XML reader's are compared. The defaulted
// equality works on the optionals, so absent equals only absent.
struct Values {
  std::optional<std::string> width, height, contentBox;
  bool operator==(const Values&) const = default;
};

// Lets gtest print a mismatch readably: present values are quoted, which makes an empty string
// visible, and missing ones appear as absent.
std::ostream& operator<<(std::ostream& out, const Values& v) {
  auto one = [&](const std::optional<std::string>& s) {
    out << (s ? "\"" + *s + "\"" : std::string("absent"));
  };
  out << "{";
  one(v.width);
  out << ", ";
  one(v.height);
  out << ", ";
  one(v.contentBox);
  return out << "}";
}

Values Of(const FixedPageHeader& header) {
  return {Narrow(header.hasWidth, header.width), Narrow(header.hasHeight, header.height),
          Narrow(header.hasContentBox, header.contentBox)};
}

// The root attributes the engine's XML reader gives, or nothing when it refuses the text.
std::optional<Values> Parsed(const std::string& text) {
  XML::Document document;
  try {
    document.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  } catch (const IException&) {
    return std::nullopt;
  }
  XML::Node* root = document.GetRoot();
  // Text that is well formed but has another root counts as nothing too, so a Found result for it
  // would fail the has_value assertion in the caller.
  if (!root || !root->GetName() || std::u16string_view(root->GetName()) != u"FixedPage") return std::nullopt;
  return Values{Narrow(root->GetAttribute(u"Width")), Narrow(root->GetAttribute(u"Height")),
                Narrow(root->GetAttribute(u"ContentBox"))};
}

// size may be smaller than the text, which lets one string serve for the whole start tag and for
// its prefixes. The whole text is passed with complete set, a prefix with it cleared, since more
// bytes could still follow.
HeaderScan Scan(const std::string& text, size_t size, bool complete, FixedPageHeader& header) {
  return ScanFixedPageHeader(reinterpret_cast<const uint8_t*>(text.data()), size, complete, header);
}

TEST(XpsPageHeader, ScanReadsWhatTheXmlReaderReadsOrLeavesThePageToIt) {
  const std::string ns = " xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";
  const std::string body = "<Path Data=\"M 0,0 L 9,9\"/></FixedPage>";
  struct Case {
    std::string text;
    HeaderScan expected;
  };
  // Each text is paired with the answer for its complete form. The entry starting with \xFF\xFE
  // contains zero bytes, so its length, 6, is given explicitly; built from the literal alone it
  // would end at the first zero.
  const Case cases[] = {
      // Shapes producers write.
      {"<FixedPage" + ns + " Width=\"816\" Height=\"1056\">" + body, HeaderScan::Found},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FixedPage" + ns + " Width='793.76' Height='1122.5'>" +
           body,
       HeaderScan::Found},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?><FixedPage" + ns + " Height=\"10\"/>",
       HeaderScan::Found},
      {"<!-- a - comment -->\n<!---->\t<FixedPage" + ns + "\r\n Width=\"1\r\n2\" ContentBox=\"1,2\t3\n4\">" +
           body,
       HeaderScan::Found},
      {"<FixedPage" + ns + " Width=\"\" Height=\" 5 \" xml:lang=\"en\" a=\"x>y\">" + body, HeaderScan::Found},
      {"<FixedPage xmlns:p=\"urn:p\" p:Width=\"3\"" + ns + " Width=\"4\">" + body, HeaderScan::Found},
      {"<FixedPage" + ns + " Width=\"4\" >" + body, HeaderScan::Found},
      // Left to the full parse: other encodings, references, document types, instructions.
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><FixedPage" + ns + " Width=\"4\">" + body,
       HeaderScan::Undecided},
      {"<?xml version=\"1.1\"?><FixedPage" + ns + " Width=\"4\">" + body, HeaderScan::Undecided},
      {"<?xml encoding=\"utf-8\"?><FixedPage" + ns + " Width=\"4\">" + body, HeaderScan::Undecided},
      {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"utf-8\"?><FixedPage" + ns + ">" + body,
       HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=\"&#56;16\">" + body, HeaderScan::Undecided},
      {"<!DOCTYPE FixedPage><FixedPage" + ns + " Width=\"4\">" + body, HeaderScan::Undecided},
      {"<?keep me?><FixedPage" + ns + " Width=\"4\">" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " Name=\"\xC3\xBC\" Width=\"4\">" + body, HeaderScan::Undecided},
      {"<!-- \xC3\xBC --><FixedPage" + ns + " Width=\"4\">" + body, HeaderScan::Undecided},
      // Tags the reader refuses, or reads otherwise.
      {"<FixedPage" + ns + " Width=\"4\" Width=\"5\">" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=\"4\"Height=\"5\">" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " x:Width=\"4\">" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=4>" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=\"4>" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " 1a=\"4\">" + body, HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=\"4\" / >" + body, HeaderScan::Undecided},
      {"<!-- a -- b --><FixedPage" + ns + ">" + body, HeaderScan::Undecided},
      {"<x:FixedPage xmlns:x=\"urn:x\" Width=\"4\"></x:FixedPage>", HeaderScan::Undecided},
      {"<FixedPages" + ns + " Width=\"4\"/>", HeaderScan::Undecided},
      {"<Canvas" + ns + " Width=\"4\"/>", HeaderScan::Undecided},
      {std::string("\xFF\xFE<\0F\0", 6), HeaderScan::Undecided},
      {"<FixedPage" + ns + " Width=\"816\"", HeaderScan::Undecided},
      {"", HeaderScan::Undecided},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedPageHeader whole;
    const HeaderScan scan = Scan(c.text, c.text.size(), true, whole);
    ASSERT_EQ(scan, c.expected);
    // Undecided needs no comparison, because such a page is left to the full parse. Found is a
    // promise: the reader must accept the same text and give the same three attributes, with line
    // breaks and tabs in the values treated alike.
    if (scan == HeaderScan::Found) {
      const std::optional<Values> parsed = Parsed(c.text);
      ASSERT_TRUE(parsed.has_value()) << "the scan read a page the reader refuses";
      EXPECT_EQ(Of(whole), *parsed);
    }
    // Cut anywhere, the start either asks for more or decides as the whole does.
    for (size_t size = 0; size < c.text.size(); ++size) {
      // A fresh header for each length keeps values of a shorter cut from hiding what this one
      // failed to fill in.
      FixedPageHeader part;
      const HeaderScan cut = Scan(c.text, size, false, part);
      // Asking for more is accepted at any length, so the test does not fix how early the scan
      // decides, only that an early decision is final.
      if (cut == HeaderScan::NeedMore) continue;
      // The text that ends after Width="816" without closing its tag shows the rule: complete, it
      // is Undecided, so none of its prefixes may be reported as Found. The empty text has no
      // prefixes and skips this loop.
      ASSERT_EQ(cut, scan) << "cut at " << size;
      if (cut == HeaderScan::Found) {
        EXPECT_EQ(Of(part), Of(whole)) << "cut at " << size;
      }
    }
  }
}

// One page's listing: its size and content box, or the error reading them raised.
struct Listing {
  // Zero stands for no error. When reading raises one, values stays empty, so two failed listings
  // are equal exactly when their error codes are.
  EngineErrorCode error = 0;
  std::vector<double> values;
  bool operator==(const Listing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listing& listing) {
  out << "error " << listing.error << " [";
  for (double v : listing.values) out << v << " ";
  return out << "]";
}

// With load set, the markup is fetched first and the sizes come from a parsed page; without it,
// the sizes are asked for directly and the page decides by itself whether it has to be parsed.
Listing List(CPage* page, bool load) {
  Listing listing;
  listing.error = ErrorOf([&] {
    if (load) page->GetMarkup();
    const PageBox box = page->GetContentBox();
    // Assigned in one step after everything has been read. An exception from any of the getters
    // leaves the list empty instead of half filled.
    listing.values = {page->GetWidth(), page->GetHeight(), box.x, box.y, box.width, box.height};
  });
  return listing;
}

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(path.c_str()).c_str());
  return package;
}

TEST(XpsPageHeader, PagesListedWithoutLoadingHaveTheSizesOfLoadedPages) {
  // A page whose markup breaks after its start tag lists its size; only loading it finds the fault.
  const std::string damaged = "hostile_pages.xps:/Documents/1/Pages/11.fpage";
  // Pages with references or another encoding in their start are read by the full parse.
  const std::vector<std::string> parsed = {
      "page_starts.xps:/Documents/1/Pages/6.fpage",   "hostile_pages.xps:/Documents/1/Pages/8.fpage",
      "hostile_pages.xps:/Documents/1/Pages/9.fpage", "hostile_pages.xps:/Documents/1/Pages/12.fpage",
      "hostile_pages.xps:/Documents/1/Pages/1.fpage", "hostile_pages.xps:/Documents/1/Pages/5.fpage",
      "hostile_pages.xps:/Documents/1/Pages/6.fpage", "hostile_pages.xps:/Documents/1/Pages/7.fpage",
      "hostile_pages.xps:/Documents/1/Pages/10.fpage"};
  // Both counters are checked at the end, because the loops would otherwise pass without testing
  // anything if the fixture folder were empty or the scan were no longer used.
  size_t files = 0, scanned = 0;
  for (const auto& item : std::filesystem::directory_iterator(FixtureFolder())) {
    const std::string extension = item.path().extension().string();
    if (extension != ".xps" && extension != ".oxps") continue;
    const std::string file = item.path().filename().string();
    SCOPED_TRACE(file);
    // The package is opened twice so that loading pages in one copy cannot change what IsLoaded
    // reports in the other. The handles are declared outside the lambdas because the raw document
    // pointers are used after those return.
    ISmartPtr<CPackage> listed, loaded;
    CDocuments* listedDocuments = nullptr;
    CDocuments* loadedDocuments = nullptr;
    const EngineErrorCode opening = ErrorOf([&] {
      listed = Open(item.path().string());
      listedDocuments = listed->OpenDocumentSequence();
    });
    // A package that does not open must fail with the same code both times. It is then skipped and
    // does not count towards the minimum number of files.
    ASSERT_EQ(opening, ErrorOf([&] {
                loaded = Open(item.path().string());
                loadedDocuments = loaded->OpenDocumentSequence();
              }));
    if (opening) continue;
    ++files;
    ASSERT_EQ(listedDocuments->GetPageCount(), loadedDocuments->GetPageCount());
    for (uint32_t d = 0; d < listedDocuments->GetCount(); ++d) {
      ISmartPtr<CDocument> one = listedDocuments->GetAt(d), other = loadedDocuments->GetAt(d);
      for (uint32_t i = 0; i < one->GetPageCount(); ++i) {
        ISmartPtr<CPage> page = one->GetPage(i);
        const std::string key = file + ":" + page->GetPartName();
        SCOPED_TRACE(key);
        // The left listing does not ask for markup, the right one forces it. Page i of document d
        // is taken from both packages, so the two describe the same part.
        const Listing scan = List(page.Get(), false), full = List(other->GetPage(i).Get(), true);
        if (key == damaged) {
          // The start tag alone gives 600 by 800 with a content box covering the page, and no
          // error, although parsing the rest of this part fails.
          EXPECT_EQ(scan, (Listing{0, {600, 800, 0, 0, 600, 800}}));
          EXPECT_EQ(full.error, ErrorInvalidFormat);
        } else {
          EXPECT_EQ(scan, full);
        }
        // True for pages that are not in the list above, whose sizes must come from the start tag
        // alone.
        const bool byScan = std::find(parsed.begin(), parsed.end(), key) == parsed.end();
        // Pages that fail to list load nothing either way.
        if (!scan.error) {
          // Checked in both directions: a page read by the scan must still be unloaded after
          // listing, and a page from the list must have been loaded by it.
          EXPECT_EQ(page->IsLoaded(), !byScan);
        }
        // Adds 1 when both conditions hold, a page whose listing failed included.
        scanned += byScan && !page->IsLoaded();
      }
    }
  }
  EXPECT_GE(files, 10u);
  EXPECT_GE(scanned, 40u);
}

TEST(XpsPageHeader, ARemovedPageIsRefusedWhetherItsSizeWasListedOrNot) {
  // Each round opens its own package, since removing the page changes the document. The second
  // round reads the width first, so a size already known would be at hand after the removal.
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    ISmartPtr<CPackage> package = Open(FixtureFolder() + "/letter_xps.xps");
    ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
    ISmartPtr<CPage> page = document->GetPage(0);
    if (listed) {
      EXPECT_EQ(page->GetWidth(), 816);
    }
    document->RemovePage(0);
    // The smart pointer keeps the page object alive after it has left its document. Its getters
    // must then raise ErrorInvalidUse, even if they answered before.
    EXPECT_EQ(ErrorOf([&] { page->GetWidth(); }), ErrorInvalidUse);
    EXPECT_EQ(ErrorOf([&] { page->GetContentBox(); }), ErrorInvalidUse);
  }
}

TEST(XpsPageHeader, AHundredMegabytesBeforeTheRootAreRefusedUnread) {
  // The generated package lacks its last page; Python's zipfile adds it, deflated at the fastest
  // level a megabyte at a time.
  const std::string path = Temp().File("hundred.xps");
  std::filesystem::copy_file(FixtureFolder() + "/hostile_pages.xps", path,
                             std::filesystem::copy_options::overwrite_existing);
  // 100 blocks of 2^20 blanks put 104,857,600 bytes in front of the root element, while the
  // deflated part stays small. The generated package is copied first because the other tests share
  // it.
  const auto made = RunProgram(
      {"/usr/bin/python3", "-c",
       "import sys, zipfile\n"
       "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
       "    with z.open('Documents/1/Pages/13.fpage', 'w') as f:\n"
       "        for i in range(100): f.write(b' ' * (1 << 20))\n"
       "        f.write(b'<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"600\" "
       "Height=\"800\"/>')\n",
       path});
  ASSERT_EQ(made.status, 0) << made.output;

  ISmartPtr<CPackage> package = Open(path);
  ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
  ISmartPtr<CPage> last = document->GetPage(document->GetPageCount() - 1);
  // Makes sure the page under test is the part just added. Had the package not referred to it, the
  // last page would be another one and the errors below would say nothing about size.
  ASSERT_STREQ(last->GetPartName(), "/Documents/1/Pages/13.fpage");
  // Past the size markup may have, in both routes, before a byte of it is inflated.
  EXPECT_EQ(List(last.Get(), false).error, ErrorInvalidFormat);
  // Checked between the two listings, because the second asks for the markup and would blur
  // whether the first had loaded anything.
  EXPECT_FALSE(last->IsLoaded());
  EXPECT_EQ(List(last.Get(), true).error, ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::XPS
