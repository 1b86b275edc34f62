/*
 * Exercises a PDF resource walker by handing it small object graphs written as PDF text and
 * comparing the exact order of its callbacks with an expected log. Objects are registered by
 * number, so a graph may refer to an object added later. The walker marks visited objects on the
 * objects themselves, so walkers on the same document share that state: one must be reset or
 * destroyed before another walks. The log therefore shows the order of the walk as well as which
 * objects were skipped as already seen. The last test compares the fonts found in real manuals
 * with the list printed by pdffonts.
 */
#include "engine/pdf/content/resources/resource_walker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/files/peer_tools.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CTestDom;
using Test::MakeData;
using Test::RunTool;

// Numbered objects read from PDF syntax; references between them resolve through the document.
class CWalkDocument {
 public:
  IObject* Add(uint32_t number, std::string_view text) {
    // The vector takes the reference first, because the reader gets a bare pointer to the data.
    m_sources.push_back(MakeData(text));
    CStreamReader reader(m_sources.back().Get(), m_dom.Factory());
    IObject* object = reader.ParseObject(false);
    m_dom.AddIndirect(number, object);
    return object;
  }
  // The cast is unchecked: the number must belong to an object that was added as a dictionary, and
  // for Stream below as a stream.
  IDictionary* Dict(uint32_t number) { return static_cast<IDictionary*>(m_dom.objects.at(number)); }
  IStreamObject* Stream(uint32_t number) { return static_cast<IStreamObject*>(m_dom.objects.at(number)); }

  // Numbers of the objects that still carry the walker's mark.
  std::vector<uint32_t> Marked() const {
    std::vector<uint32_t> marked;
    for (const auto& [number, object] : m_dom.objects) {
      // Tests the one flag bit and ignores the others. Direct objects have no entry here, so a
      // mark on one of them would not show.
      if (object->GetFlags() & FlagVisited) marked.push_back(number);
    }
    return marked;
  }

 private:
  CTestDom m_dom;
  std::vector<ISmartPtr<IStream>> m_sources;
};

// A form or other stream with the given dictionary entries and no data.
std::string Form(const std::string& entries) {
  // Form("/N 3") gives "<< /N 3 /Length 0 >>" followed by an empty stream body. The entries decide
  // what the stream is, so the same helper also makes images, tiling patterns, glyph procedures
  // and a colour profile.
  return "<< " + entries + " /Length 0 >>\nstream\n\nendstream";
}

// Logs each report as "Kind N" (N the object number, or the name of a colour-space name) and
// answers with `answer`, which may also throw.
class CRecordingWalker final : public IResourceCallback, public CResourceWalker {
 public:
  // The walker is its own callback. IResourceCallback is the first base and so is already built
  // when its address goes to CResourceWalker, but log and answer are not: nothing may be reported
  // during construction.
  explicit CRecordingWalker(uint32_t mask) : CResourceWalker(this, mask) {}

  std::vector<std::string> log;
  // Accepts everything unless a test replaces it. Record calls it anew for each report, so it can
  // be swapped between two walks of the same walker.
  std::function<bool(const std::string&)> answer = [](const std::string&) { return true; };

  bool OnExtGState(IDictionary* object) override { return Record("GS", object); }
  bool OnColorSpace(IObject* object) override {
    // A name such as /DeviceRGB has no object number to tell it by, so its value goes into the
    // entry and the null object keeps Record from adding a number.
    if (object->GetType() == ObjectName)
      return Record("CS /" + std::string(static_cast<IName*>(object)->GetValue()), nullptr);
    return Record("CS", object);
  }
  bool OnPattern(IDictionary* object) override { return Record("Pattern", object); }
  bool OnShading(IDictionary* object) override { return Record("Shading", object); }
  bool OnXObject(IStreamObject* object) override { return Record("XObject", object); }
  bool OnFont(IDictionary* object) override { return Record("Font", object); }
  bool OnResources(IDictionary* object) override { return Record("Res", object); }

 private:
  bool Record(const std::string& kind, IObject* object) {
    // A direct object has number 0, which is why resources written inside a page or form appear as
    // "Res 0" in the expected logs.
    std::string entry = object ? kind + " " + std::to_string(object->GetObjNum()) : kind;
    // Logged before the answer is asked for, so a report that is refused or throws is still the
    // last entry of the log.
    log.push_back(entry);
    return answer(entry);
  }
};

using Log = std::vector<std::string>;

TEST(ResourceWalkerTest, ReportsEachKindInCategoryOrderAndEachObjectOncePerWalker) {
  CWalkDocument doc;
  // Page 2 has no Resources of its own and takes its parent's.
  doc.Add(1, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Resources 20 0 R >>");
  doc.Add(2, "<< /Type /Page /Parent 1 0 R /Resources 10 0 R >>");
  doc.Add(3, "<< /Type /Page /Parent 1 0 R >>");
  // The categories are written in another order than they are reported in: Shading stands first
  // here and comes last in the log, while Font stands last and comes first.
  doc.Add(
      10,
      "<< /Shading << /Sh0 15 0 R >> /Pattern << /P0 14 0 R >> /ColorSpace << /C0 /DeviceRGB /C1 13 0 R >>"
      " /ExtGState << /G0 12 0 R >> /XObject << /Im0 16 0 R >> /Font << /F0 11 0 R /F1 17 0 R >> >>");
  doc.Add(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  doc.Add(12, "<< /Type /ExtGState /CA 0.5 >>");
  // The profile stream 18 behind this colour space is in no expected log: the walk reports the
  // colour space and not what it is built from.
  doc.Add(13, "[/ICCBased 18 0 R]");
  doc.Add(14, "<< /PatternType 2 /Shading 15 0 R >>");
  doc.Add(15, "<< /ShadingType 2 /ColorSpace /DeviceRGB >>");
  doc.Add(16, Form("/Subtype /Image /Width 1 /Height 1"));
  doc.Add(17, "<< /Type /Font /Subtype /TrueType >>");
  doc.Add(18, Form("/N 3"));
  // The parent's resources share the font, image and shading of page 1's.
  doc.Add(20, "<< /Font << /F0 11 0 R /F9 21 0 R >> /XObject << /Im0 16 0 R >> /Shading << /S 15 0 R >> >>");
  doc.Add(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");

  // Page 2 comes twice to show that a repeat adds nothing, not even a second "Res 10". Page 3 then
  // yields just "Res 20" and "Font 21", since font 11, image 16 and shading 15 were marked through
  // page 2.
  IDictionary* pages[] = {doc.Dict(2), doc.Dict(3), doc.Dict(2)};
  const struct {
    uint32_t mask;
    Log expected;
  } cases[] = {
      {0x3F,
       {"Res 10", "Font 11", "Font 17", "XObject 16", "GS 12", "CS /DeviceRGB", "CS 13", "Pattern 14",
        "Shading 15", "Res 20", "Font 21"}},
      // Only fonts: another kind's category is not even entered.
      {0x20, {"Res 10", "Font 11", "Font 17", "Res 20", "Font 21"}},
      {0x00, {"Res 10", "Res 20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    {
      // The inner block ends the walker's life before the marks are checked again. If its
      // destructor left them, the walker for the next mask would take the objects for visited and
      // skip them.
      CRecordingWalker walker(c.mask);
      EXPECT_TRUE(walker.WalkPages(pages, false));
      EXPECT_EQ(walker.log, c.expected);
      // Holds for mask 0x00 too, where nothing but the two resource dictionaries is reported.
      EXPECT_FALSE(doc.Marked().empty());
    }
    EXPECT_EQ(doc.Marked(), std::vector<uint32_t>{});
  }

  // Reset lets the same walker report everything again.
  CRecordingWalker walker(0x20);
  EXPECT_TRUE(walker.WalkPage(doc.Dict(2), false));
  // Marks last from one call to the next, so two WalkPage calls report what one WalkPages over
  // both pages would.
  EXPECT_TRUE(walker.WalkPage(doc.Dict(3), false));
  walker.Reset();
  EXPECT_EQ(doc.Marked(), std::vector<uint32_t>{});
  EXPECT_TRUE(walker.WalkPage(doc.Dict(3), false));
  // Reset clears the marks but not the log, so the entries of both rounds stand here, five and
  // then three. Font 11 returns in the second round because its mark is gone; font 17 does not, as
  // only resources 10 name it.
  EXPECT_EQ(walker.log,
            (Log{"Res 10", "Font 11", "Font 17", "Res 20", "Font 21", "Res 20", "Font 11", "Font 21"}));
}

TEST(ResourceWalkerTest, GlyphProceduresFollowTheXObjectBitAndFontsTheFontBit) {
  CWalkDocument doc;
  doc.Add(1, "<< /Type /Page /Resources << /Font << /T3 2 0 R >> >> >>");
  // Glyphs a and c share stream 3, which must be reported once.
  doc.Add(2, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 3 0 R /b 4 0 R /c 3 0 R >> >>");
  doc.Add(3, Form(""));
  // A glyph that draws with an image of its own resources.
  doc.Add(4, Form("/Resources << /XObject << /I 5 0 R >> >>"));
  doc.Add(5, Form("/Subtype /Image"));
  // Mask 0x10 separates the two entry points. WalkFont goes straight to the glyph procedures and
  // reports them without the font itself, while WalkPage does not enter the Font category without
  // its bit and ends after "Res 0". Reaching glyph procedures from a page takes both bits.
  const struct {
    uint32_t mask;
    Log font;  // WalkFont of the Type 3 font
    Log page;  // WalkPage of a page that uses it
  } cases[] = {
      {0x10, {"XObject 3", "XObject 4", "Res 0", "XObject 5"}, {"Res 0"}},
      {0x20, {"Font 2"}, {"Res 0", "Font 2"}},
      {0x30,
       {"Font 2", "XObject 3", "XObject 4", "Res 0", "XObject 5"},
       {"Res 0", "Font 2", "XObject 3", "XObject 4", "Res 0", "XObject 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    CRecordingWalker fontWalker(c.mask);
    EXPECT_TRUE(fontWalker.WalkFont(doc.Dict(2)));
    EXPECT_EQ(fontWalker.log, c.font);
    CRecordingWalker pageWalker(c.mask);
    // Both walkers mark the same objects. Without this Reset the page walk would find font 2 or
    // its glyph procedures already visited and its log would come out short.
    fontWalker.Reset();
    EXPECT_TRUE(pageWalker.WalkPage(doc.Dict(1), false));
    EXPECT_EQ(pageWalker.log, c.page);
  }
}

TEST(ResourceWalkerTest, WalksSoftMaskGroupsTilingPatternsAndGraphicsStateFonts) {
  CWalkDocument doc;
  doc.Add(1,
          "<< /Type /Page /Resources << /ExtGState << /GS 2 0 R >> /Pattern << /P 5 0 R /S 7 0 R >> >> >>");
  // This graphics state leads to two more objects, the soft mask's group and the font of the Font
  // array. The mask comes first: form 3 and its image 9 are logged before font 4.
  doc.Add(2, "<< /Type /ExtGState /SMask << /S /Luminosity /G 3 0 R >> /Font [4 0 R 12] >>");
  doc.Add(3, Form("/Subtype /Form /Group << /S /Transparency >> /Resources << /XObject << /I 9 0 R >> >>"));
  doc.Add(4, "<< /Type /Font /Subtype /Type1 >>");
  // A tiling pattern is a stream with resources of its own, so with both bits set it is reported
  // twice in a row, as "Pattern 5" and as "XObject 5".
  doc.Add(5, Form("/PatternType 1 /PaintType 1 /Resources << /Font << /F 6 0 R >> >>"));
  doc.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  // A shading pattern's shading is not a resource of the content.
  doc.Add(7, "<< /PatternType 2 /Shading 8 0 R >>");
  doc.Add(8, "<< /ShadingType 2 >>");
  doc.Add(9, Form("/Subtype /Image"));
  // By these logs 0x01 stands for graphics states, 0x04 for patterns, 0x10 for XObjects and 0x20
  // for fonts. Under 0x14 group 3 and image 9 stay out although the XObject bit is set, because
  // the graphics state that leads to them is not entered.
  const struct {
    uint32_t mask;
    Log expected;
  } cases[] = {
      {0x3F,
       {"Res 0", "GS 2", "XObject 3", "Res 0", "XObject 9", "Font 4", "Pattern 5", "XObject 5", "Res 0",
        "Font 6", "Pattern 7"}},
      // Without the XObject bit neither the group nor the pattern is reported as a form, but the
      // pattern's resources still are walked.
      {0x25, {"Res 0", "GS 2", "Font 4", "Pattern 5", "Res 0", "Font 6", "Pattern 7"}},
      {0x14, {"Res 0", "Pattern 5", "XObject 5", "Res 0", "Pattern 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    CRecordingWalker walker(c.mask);
    EXPECT_TRUE(walker.WalkPage(doc.Dict(1), false));
    EXPECT_EQ(walker.log, c.expected);
  }
}

TEST(ResourceWalkerTest, FormsThatNameThemselvesOrEachOtherAreWalkedOnce) {
  CWalkDocument doc;
  doc.Add(1, "<< /Type /Page /Resources << /XObject << /A 2 0 R /B 3 0 R >> >> >>");
  doc.Add(2, Form("/Subtype /Form /Resources 4 0 R"));
  doc.Add(3, Form("/Subtype /Form /Resources << /XObject << /Self 3 0 R /A 2 0 R >> >>"));
  doc.Add(4, "<< /XObject << /Self 2 0 R /B 3 0 R >> >>");
  CRecordingWalker walker(0x10);
  EXPECT_TRUE(walker.WalkPage(doc.Dict(1), false));
  // Form 2 is marked when its resources 4 name it again, so the walk passes on to form 3. Both
  // names in form 3 are then already visited, and so is the page's own entry B.
  EXPECT_EQ(walker.log, (Log{"Res 0", "XObject 2", "Res 4", "XObject 3", "Res 0"}));
}

TEST(ResourceWalkerTest, AStoppingOrThrowingCallbackEndsTheWalk) {
  CWalkDocument doc;
  doc.Add(1, "<< /Type /Page /Resources << /Font << /F 2 0 R >> /XObject << /X 3 0 R /Y 5 0 R >> >> >>");
  doc.Add(2, "<< /Type /Font /Subtype /Type1 >>");
  doc.Add(3, Form("/Subtype /Form /Resources << /XObject << /Z 4 0 R >> >>"));
  doc.Add(4, Form("/Subtype /Form"));
  doc.Add(5, Form("/Subtype /Form"));

  // False from the innermost form ends every walk above it.
  CRecordingWalker stopping(0x30);
  // Form 5 is missing from the log below because the false travels up through form 3 to the page,
  // and WalkPage itself returns false.
  stopping.answer = [](const std::string& entry) { return entry != "XObject 4"; };
  EXPECT_FALSE(stopping.WalkPage(doc.Dict(1), false));
  EXPECT_EQ(stopping.log, (Log{"Res 0", "Font 2", "XObject 3", "Res 0", "XObject 4"}));
  // This walker stays alive to the end of the test, so its marks must be cleared before the next
  // one walks the same objects.
  stopping.Reset();

  // An exception leaves no mark behind, even while the walker lives on, and the walker can walk
  // the same objects again.
  CRecordingWalker throwing(0x30);
  throwing.answer = [](const std::string& entry) -> bool {
    if (entry == "XObject 4") throw std::runtime_error("callback failed");
    return true;
  };
  EXPECT_THROW(throwing.WalkPage(doc.Dict(1), false), std::runtime_error);
  // Checked without calling Reset: the walk itself has to clear the marks while the exception
  // passes through.
  EXPECT_EQ(doc.Marked(), std::vector<uint32_t>{});
  throwing.answer = [](const std::string&) { return true; };
  EXPECT_TRUE(throwing.WalkPage(doc.Dict(1), false));
  EXPECT_EQ(throwing.log.back(), "XObject 5");
  // Five entries up to the throw at form 4, then six from the full second walk, which goes on to
  // form 5.
  EXPECT_EQ(throwing.log.size(), 11u);
}

TEST(ResourceWalkerTest, WalksAnnotationAppearancesAndTheirResources) {
  CWalkDocument doc;
  doc.Add(1, "<< /Type /Page /Resources << >> /Annots [2 0 R 8 0 R 9 0 R] >>");
  // The rollover appearance is the normal one again; the down appearance has two states.
  doc.Add(2, "<< /Type /Annot /Subtype /Widget /AP << /N 3 0 R /R 3 0 R /D << /On 4 0 R /Off 5 0 R >> >> >>");
  doc.Add(3, Form("/Subtype /Form /Resources << /Font << /F 6 0 R >> >>"));
  doc.Add(4, Form("/Subtype /Form /Resources << /Font << /F 7 0 R >> >>"));
  doc.Add(5, Form("/Subtype /Form"));
  doc.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  doc.Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  // Annotation 8 has no appearance and the normal appearance of 9 is a number instead of a stream.
  // Both must be passed over without an entry and without ending the walk.
  doc.Add(8, "<< /Type /Annot /Subtype /Link >>");
  doc.Add(9, "<< /Type /Annot /Subtype /Text /AP << /N 12 >> >>");

  // Appearance states in key order: Off before On.
  CRecordingWalker walker(0x30);
  EXPECT_TRUE(walker.WalkPage(doc.Dict(1), true));
  // Stream 3 appears once although N and R both name it. Form 5 has no Resources, so no "Res"
  // entry follows it.
  EXPECT_EQ(walker.log,
            (Log{"Res 0", "XObject 3", "Res 0", "Font 6", "XObject 5", "XObject 4", "Res 0", "Font 7"}));
  walker.Reset();

  CRecordingWalker withoutAnnotations(0x30);
  EXPECT_TRUE(withoutAnnotations.WalkPage(doc.Dict(1), false));
  EXPECT_EQ(withoutAnnotations.log, Log{"Res 0"});
  withoutAnnotations.Reset();

  // A refused appearance stream keeps only its own resources out; the walk goes on.
  CRecordingWalker refusing(0x30);
  refusing.answer = [](const std::string& entry) { return entry != "XObject 3"; };
  // Returns true although the callback said false, unlike a refused form inside a page's
  // resources, which ends the walk. Stream 3 is not offered again as the rollover appearance, so a
  // refused object counts as visited.
  EXPECT_TRUE(refusing.WalkAnnot(doc.Dict(2)));
  EXPECT_EQ(refusing.log, (Log{"XObject 3", "XObject 5", "XObject 4", "Res 0", "Font 7"}));
}

TEST(ResourceWalkerTest, TenThousandNestedFormsStopAtTheNestingCap) {
  CWalkDocument doc;
  constexpr uint32_t kForms = 10000;
  doc.Add(1, "<< /Type /Page /Resources << /XObject << /X 2 0 R >> >> >>");
  for (uint32_t n = 2; n < kForms + 2; ++n) {
    // Form n names form n + 1, giving a single chain from 2 to 10001. The last one names 10002,
    // which is never added.
    doc.Add(n, Form("/Subtype /Form /Resources << /XObject << /X " + std::to_string(n + 1) + " 0 R >> >>"));
  }
  // Started once the forms are built, so building them is not counted. It is read after the inner
  // block, so clearing the marks on the walker's destruction is.
  const TQ::Testing::TimeBound start;
  {
    CRecordingWalker walker(0x10);
    walker.answer = [](const std::string&) { return true; };
    EXPECT_TRUE(walker.WalkPage(doc.Dict(1), false));
    // Counts the form entries alone, because each form walked may also log a "Res 0".
    const auto forms = std::count_if(walker.log.begin(), walker.log.end(),
                                     [](const std::string& entry) { return entry.starts_with("XObject"); });
    EXPECT_EQ(forms, CResourceWalker::kMaxNesting);
    auto logged = [&walker](uint32_t form) {
      return std::find(walker.log.begin(), walker.log.end(), "XObject " + std::to_string(form)) !=
             walker.log.end();
    };
    // The chain begins at object 2, so the nth form is object n + 1. With a cap of 3, for example,
    // forms 2, 3 and 4 would be logged and 5 would not.
    EXPECT_TRUE(logged(CResourceWalker::kMaxNesting + 1));
    EXPECT_FALSE(logged(CResourceWalker::kMaxNesting + 2));

    // A walk that starts deep has the same budget: the cap counts nesting, not objects.
    walker.Reset();
    walker.log.clear();
    EXPECT_TRUE(walker.WalkXObject(doc.Stream(5000)));
    EXPECT_EQ(walker.log.front(), "XObject 5000");
    // The form the walk starts from counts as the first level, so the total equals the one reached
    // from the page.
    EXPECT_EQ(std::count_if(walker.log.begin(), walker.log.end(),
                            [](const std::string& entry) { return entry.starts_with("XObject"); }),
              CResourceWalker::kMaxNesting);
  }
  EXPECT_TRUE(start.Within(2)) << start.Describe();
  EXPECT_EQ(doc.Marked(), std::vector<uint32_t>{});
}

// Collects the object numbers of the fonts reported.
class CFontCollector final : public IResourceCallback, public CResourceWalker {
 public:
  // The XObject bit is needed even though forms are not collected: without it, fonts used only
  // inside forms or glyph procedures would not be reached.
  CFontCollector() : CResourceWalker(this, KindFont | KindXObject) {}
  bool OnFont(IDictionary* font) override {
    numbers.insert(font->GetObjNum());
    return true;
  }
  // A set, because the peer lists fonts in its own order and the comparison is about which fonts
  // are found.
  std::set<uint32_t> numbers;
};

TEST(ResourceWalkerTest, FindsTheFontsAPeerListsOnInstalledManuals) {
  const char* manuals[] = {
      "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
      "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz",
      "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
  };
  int walked = 0;
  for (const char* manual : manuals) {
    SCOPED_TRACE(manual);
    if (!std::filesystem::exists(manual)) continue;
    // The process id keeps test runs that go on at the same time from overwriting each other's
    // copy.
    const std::string path = "/tmp/tq_resource_walker_" + std::to_string(getpid()) + ".pdf";
    const std::string manualPath = manual;
    const bool zipped = manualPath.ends_with(".gz");
    ASSERT_EQ(RunTool((zipped ? "zcat '" : "cat '") + manualPath + "' > " + path).status, 0);

    // pdffonts: one line per font, ending with its object number and generation.
    std::set<uint32_t> expected;
    std::istringstream lines(RunTool("pdffonts " + path, false).output);
    std::string line;
    bool body = false;
    while (std::getline(lines, line)) {
      // The row of dashes ends the column headings; the lines before it are not fonts.
      if (line.starts_with("----")) {
        body = true;
      } else if (body) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        // Counted from the end, since a type such as "Type 1" splits into two words and shifts the
        // columns from the left. A line ending in "yes yes yes 12 0" gives object 12.
        if (tokens.size() >= 2) expected.insert(static_cast<uint32_t>(std::stoul(tokens[tokens.size() - 2])));
      }
    }

    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
    const std::string data = bytes.str();
    source->Write(data.data(), static_cast<uint32_t>(data.size()));
    // Writing leaves the position at the end, and the document has to be loaded from the first
    // byte.
    source->Rewind();
    CDom dom;
    ISmartPtr<IStream> stream(source);
    dom.Load(stream);
    const tq_vector<IDictionary*>& pages = dom.GetDocProps()->GetPageTree()->GetPageDictionaries();
    ASSERT_FALSE(pages.empty());

    CFontCollector collector;
    EXPECT_TRUE(collector.WalkPages(std::span<IDictionary* const>(pages.data(), pages.size()), true));
    // Keeps the comparison below from passing with two empty sets, as it would if the tool printed
    // no fonts and the walker found none.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(collector.numbers, expected);
    ++walked;
  }
  // One manual present is enough for the test to count; it is skipped only when none of them was
  // found.
  if (walked == 0) GTEST_SKIP() << "no installed manual";
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
