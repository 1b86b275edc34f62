// Fonts for layout: metrics kept per family and packed style, font files fetched once per target
// and checked as font programs, registered fonts made from their streams, the per-character
// fallback, the plain-text font, and the providers' choice of a family from a list.

#include "engine/xhtml/layout/layout_fonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/content/text/rich_font_stream.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/css_font_finder.h"
#include "engine/xhtml/xhtml_style.h"
#include "tests/common/engine_error.h"
#include "tests/common/logged_at.h"
#include "tests/xhtml/layout/resource_fixtures.h"

namespace TQ::XHTML {
namespace {

using Testing::CFileLoader;
using Testing::CStoreOwner;

// Drives CLayoutFonts, the fallback search, the plain-text settings and the HTML provider against
// real font programs read from disk. CLayoutFonts instances in a test are built over one store,
// whose resource cache carries fonts and remembered failures from one instance to the next.
// CFileLoader serves bytes from an in-memory map and counts requests, so a count that stays at 1
// shows that a later answer came from the cache. The provider tests reach the same code through
// CStoreFontFinder. They collect the stylesheets first and then walk the entities to read the
// family and font each style ended with.
const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class LayoutFonts : public ::testing::Test {
 protected:
  // Must stay above store, because members are initialised in declaration order and store is taken
  // from owner.
  ISmartPtr<CStoreOwner> owner = MakeRef<CStoreOwner>();
  Content::CRCDocProvider* store = owner->Store();
  CFileLoader loader;
  std::string sans = Testing::ReadFile(kFontFolder + "DejaVuSans.ttf");

  // A fatal failure here keeps the test body from running, so a machine without the font reports
  // the missing file instead of a string of unrelated failures.
  void SetUp() override { ASSERT_FALSE(sans.empty()); }
};

TEST_F(LayoutFonts, StylesOfOneFamilyAndPackedStyleShareOneCachedFont) {
  StyleRootSettings settings;
  settings.fontName = u"DejaVu Sans";
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(settings, 0);
  root->SetProperty("font-weight", "bold");
  root->SetProperty("font-style", "italic");
  // The child sets nothing itself. Weight and slant reach it by inheritance, so both styles ask
  // for the same family and packed style.
  ISmartPtr<IStyle> child = root->CreateChildStyle();
  CLayoutFonts fonts(store, &loader, u"a.html");

  ISmartPtr<Graphics::IFontMetrics> first = fonts.GetStyleFont(root.Get());
  ISmartPtr<Graphics::IFontMetrics> second = fonts.GetStyleFont(child.Get());
  ASSERT_TRUE(first);
  // Comparing pointers rather than values shows that the second style got the cached object and
  // not an equal copy.
  EXPECT_EQ(first.Get(), second.Get());
  // The low byte is the weight in steps of 50, 700 / 50 = 14. The next byte is the stretch 5 with
  // the slant 2 shifted up to 0x20, giving 0x25. Together 0x250E = 9486.
  EXPECT_EQ(PackFontStyle(700, 5, 2), 9486u);
  auto& cache = store->GetResourceCache();
  // Metrics are kept under the family, a hyphen and the packed style in decimal.
  ASSERT_EQ(cache.count(u"DejaVu Sans-9486"), 1u);
  EXPECT_EQ(cache.at(u"DejaVu Sans-9486").Get(), first.Get());

  // A family no font has is remembered as missing.
  settings.fontName = u"No Such Family Anywhere";
  ISmartPtr<IStyle> missing = CXHTMLStyle::CreateRootStyle(settings, 0);
  // Bold and italic are set again so that the key of the missing family ends in the same 9486.
  missing->SetProperty("font-weight", "bold");
  missing->SetProperty("font-style", "italic");
  // The result is left unchecked. What matters is the cache entry that the lookup leaves behind.
  fonts.GetStyleFont(missing.Get());
  EXPECT_EQ(cache.count(u"No Such Family Anywhere-9486"), 1u);
}

TEST_F(LayoutFonts, AFontFaceFontIsMeasuredFromItsOwnProgram) {
  loader.files[u"face.ttf"] = Testing::ReadFile(kFontFolder + "DejaVuSans-Bold.ttf");
  CLayoutFonts fonts(store, &loader, u"a.html");
  ISmartPtr<Content::IRichFontStream> face = fonts.FindFontFile(u"face.ttf");
  ASSERT_TRUE(face);
  ISmartPtr<IStyle> style = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  // The family name is made up, so the metrics can only come from the face attached here.
  style->SetFont(u"Webby", face.Get());
  ISmartPtr<Graphics::IFontMetrics> metrics = fonts.GetStyleFont(style.Get());
  ASSERT_TRUE(metrics);
  // The low byte holds the weight in steps of 50, and 14 × 50 = 700.
  EXPECT_EQ(metrics->GetStyle() & 0xFF, 14u);  // the program is bold, whatever the style says
  EXPECT_TRUE(metrics->HasCharacter(u'A'));
  // The first metrics are still held by the local pointer, so an equal address means the same
  // object and not a new one in reused memory.
  EXPECT_EQ(fonts.GetStyleFont(style.Get()).Get(), metrics.Get());
}

TEST_F(LayoutFonts, AFontFileIsFetchedOnceAndAFailureIsLoggedOnce) {
  loader.files[u"good.ttf"] = sans;
  loader.files[u"bad.ttf"] = "this is not a font program at all, just text";
  // A truncated program: the table directory promises more than there is.
  loader.files[u"cut.ttf"] = sans.substr(0, 600);
  CLayoutFonts fonts(store, &loader, u"a.html");

  ISmartPtr<Content::IRichFontStream> good = fonts.FindFontFile(u"good.ttf");
  ASSERT_TRUE(good);
  EXPECT_EQ(loader.lastMediaType, u"*/*");
  // A second document of the same target finds it again.
  EXPECT_EQ(CLayoutFonts(store, &loader, u"b.html").FindFontFile(u"good.ttf").Get(), good.Get());
  // Still one request after lookups from two CLayoutFonts instances, because they share the
  // store's cache.
  EXPECT_EQ(loader.Requests(u"good.ttf"), 1);

  // Three ways to fail: bytes that are no font, a font cut short, and an address the loader has no
  // file for.
  for (const char16_t* url : {u"bad.ttf", u"cut.ttf", u"absent.ttf"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(url)));
    // Both lookups run inside one capture, so the single message counted below also proves that
    // the second lookup was silent.
    const std::string log = TQ::Testing::LoggedAt(4, [&] {
      EXPECT_FALSE(fonts.FindFontFile(url));
      EXPECT_FALSE(fonts.FindFontFile(url));
    });
    // The failure itself is remembered, which is why even the absent file is asked for only once.
    EXPECT_EQ(loader.Requests(url), 1);
    EXPECT_EQ(Count(log, "TQ: XHTML font is wrong: "), 1u) << log;
  }
}

TEST_F(LayoutFonts, FontFilesAreHeldToASizeAndARequestBudgetPerDocument) {
  // Past the size limit a valid program is refused all the same.
  std::string large = sans;
  // Padding with zero bytes brings the length to one past the limit and leaves the program at the
  // front as it was, so size is the reason for the refusal.
  large.resize(CLayoutFonts::kMaxFontFileBytes + 1, '\0');
  loader.files[u"large.ttf"] = large;
  CLayoutFonts fonts(store, &loader, u"a.html");
  EXPECT_FALSE(fonts.FindFontFile(u"large.ttf"));

  // Starts at 1 because large.ttf has already used one request. The names differ (fB.ttf, fC.ttf
  // and so on), so none is answered from the cache, and though all of them fail they still use up
  // the budget.
  for (uint32_t i = 1; i < CLayoutFonts::kMaxFontFilesPerDocument; ++i)
    fonts.FindFontFile(u"f" + WString(1, static_cast<char16_t>(u'A' + i)) + u".ttf");
  // The file is present and valid, so only the spent budget can explain the refusal that follows.
  loader.files[u"late.ttf"] = sans;
  EXPECT_FALSE(fonts.FindFontFile(u"late.ttf"));
  EXPECT_EQ(loader.Requests(u"late.ttf"), 0);
  // The refusal is this document's: another document of the target may still load the font.
  EXPECT_TRUE(CLayoutFonts(store, &loader, u"b.html").FindFontFile(u"late.ttf"));
  // The request is made now, so running out of budget left no failure in the shared cache, unlike
  // a bad file.
  EXPECT_EQ(loader.Requests(u"late.ttf"), 1);
}

TEST_F(LayoutFonts, ARegisteredFontIsMadeFromItsStreamOnlyWhenOneIsGiven) {
  // No loader is given: registered fonts come from the streams passed in.
  CLayoutFonts fonts(store, nullptr, u"a.html");
  auto& cache = store->GetResourceCache();
  // Asking without a stream is only a question. It gives nothing and leaves no entry, so a stream
  // supplied later can still make the font.
  EXPECT_FALSE(fonts.AddFontStream(u"Mine1288", nullptr));
  EXPECT_EQ(cache.count(u"Mine1288"), 0u);
  ISmartPtr<Content::IRichFontStream> made = fonts.AddFontStream(u"Mine1288", Testing::StreamOf(sans).Get());
  ASSERT_TRUE(made);
  // The name is now cached, so no stream is needed to get the same object back.
  EXPECT_EQ(fonts.AddFontStream(u"Mine1288", nullptr).Get(), made.Get());

  const std::string log = TQ::Testing::LoggedAt(
      6, [&] { EXPECT_FALSE(fonts.AddFontStream(u"Broken1288", Testing::StreamOf("no font").Get())); });
  // The message carries the full name passed in, packed style included.
  EXPECT_EQ(Count(log, "TQ: XHTML - custom font err: Broken1288"), 1u) << log;
  // Remembered as missing: a good stream later does not replace it.
  EXPECT_FALSE(fonts.AddFontStream(u"Broken1288", Testing::StreamOf(sans).Get()));
}

TEST(LayoutFallbackFonts, ACharacterFindsAFontThatHasIt) {
  // Greek, Cyrillic and Chinese characters, so the machine running the test needs an installed
  // font for each of these scripts.
  for (const char32_t c : {U'\u03A9', U'\u0416', U'\u4E2D'}) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    ISmartPtr<Graphics::IFontMetrics> metrics = FindFallbackFont(c, 0);
    ASSERT_TRUE(metrics);
    EXPECT_TRUE(metrics->HasCharacter(c));
  }
  // Nothing installed draws a private-use character of the last plane.
  EXPECT_FALSE(FindFallbackFont(U'\U0010FFFD', PackFontStyle(700, 5, 0)));
}

TEST(LayoutPlainTextFont, TheSettingsFontIsResolvedOrRefused) {
  struct Case {
    const char16_t* family;
    int32_t weight;
    double size;
    bool valid;
  };
  // The first four cases each spoil one setting: a weight too low, a weight too high, an empty
  // family and a zero size. The last is valid and goes on to the checks below the loop's continue.
  for (const Case& c :
       {Case{u"DejaVu Sans", 50, 12, false}, Case{u"DejaVu Sans", 1000, 12, false}, Case{u"", 400, 12, false},
        Case{u"DejaVu Sans", 400, 0, false}, Case{u"DejaVu Sans", 700, 12, true}}) {
    SCOPED_TRACE(c.weight);
    ISmartPtr<CImportProps> props = CImportProps::Create();
    props->SetFontName(c.family);
    props->SetWeight(c.weight);
    props->SetFontSize(c.size);
    props->SetItalic(true);
    if (!c.valid) {
      EXPECT_EQ(TQ::Testing::ErrorOf([&] { props->ResolveFont(); }), ErrorInvalidParam);
      continue;
    }
    // These values are chosen to be changed: the checks below expect different ones back after the
    // font is resolved.
    props->SetFlags(ImportWrap | ImportJustify | ImportRightToLeft);
    props->SetTextAlign(3);
    props->SetLineHeight(0);
    props->ResolveFont();
    // Bold italic at normal stretch: 700 / 50 = 14 in the low byte and 5 | 0x20 in the next, the
    // same 9486 that PackFontStyle(700, 5, 2) gives.
    EXPECT_EQ(props->GetResolvedFontBits(), 14u | (5u | 0x20u) << 8);
    EXPECT_EQ(props->GetWeight(), 700);
    EXPECT_TRUE(props->IsItalic());
    EXPECT_EQ(props->GetStretch(), 5);
    // The alignment 3 set above reads back as 1.
    EXPECT_EQ(props->GetTextAlign(), 1);
    // Wrapping and justification are gone, and only the right-to-left flag is left.
    EXPECT_EQ(props->GetFlags(), uint32_t{ImportRightToLeft});
    // The line height of 0 set above reads back as 1.
    EXPECT_EQ(props->GetLineHeightValue(), 1);
  }
}

// The layouter's part of the font finder, over the same page store.
class CStoreFontFinder final : public ICssFontFinder {
 public:
  // One CLayoutFonts serves the finder for its whole life, so its request budget covers the whole
  // page.
  CStoreFontFinder(Content::CRCDocProvider* store, ILoadProvider* loader)
      : m_fonts(store, loader, u"page.html") {}

  ISmartPtr<Content::IRichFontStream> FindFontFile(const WString& url) override {
    return m_fonts.FindFontFile(url);
  }
  ISmartPtr<Content::IRichFontStream> AddFontStream(const WString& name, IStream* stream) override {
    return m_fonts.AddFontStream(name, stream);
  }

 private:
  CLayoutFonts m_fonts;
};

TEST_F(LayoutFonts, TheProviderTakesTheFirstAvailableFamilyOfAList) {
  // Without a document path the face's source resolves to the root of the loader.
  loader.files[u"\\webby.ttf"] = sans;
  CStoreFontFinder finder(store, &loader);
  const std::string html =
      "<html><head><style>@font-face { font-family: Webby; src: url(webby.ttf) }"
      "#a { font-family: 'Nowhere Sans', Webby } #b { font-family: Nowhere, 'DejaVu Serif' }"
      "#c { font-family: Nowhere, Elsewhere } #d { font-family: Nowhere, Webby }</style></head>"
      "<body><p id='a'>a</p><p id='b'>b</p><p id='c'>c</p><p id='d'>d</p></body></html>";
  CHtmlDocument document;
  document.Parse(Testing::StreamOf(html).Get());
  StyleRootSettings settings;
  // The family expected for #c, where no name in the list can be found.
  settings.fontName = u"Liberation Serif";
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(settings, 0);
  CGumboProvider provider(document.GetRoot(), root.Get(), nullptr, &finder);
  ISmartPtr<CEntity> entity, body;
  WString title;
  // Must come before the walk: it reads the style rules and sets entity, which is empty until
  // then, to where the loop starts.
  provider.CollectStylesheets(entity, &loader, body, title);

  std::map<std::string, IStyle*> styles;
  tq_vector<ISmartPtr<CEntity>> kept;
  for (; entity; provider.NextEntity(entity)) {
    // The map holds bare style pointers, so the entities they came from are kept alive until the
    // checks are done.
    kept.push_back(entity);
    const WString id = entity->GetAttributeText(u"id");
    if (!id.empty() && !entity->IsClosedContainer())
      styles[std::string(id.begin(), id.end())] = entity->GetStyle();
  }
  // Fatal on purpose: operator[] would insert a null pointer for an absent id and the checks below
  // would dereference it.
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles["a"]->GetFontFamily(), u"Webby");
  ASSERT_TRUE(Content::AsRichFontStream(styles["a"]->GetFont()));
  EXPECT_EQ(styles["b"]->GetFontFamily(), u"DejaVu Serif");
  // An installed family is chosen by name alone, so no font object is attached to the style.
  EXPECT_FALSE(styles["b"]->GetFont());
  EXPECT_EQ(styles["c"]->GetFontFamily(), u"Liberation Serif");
  // One fetch serves every style that names the face.
  EXPECT_EQ(styles["d"]->GetFont(), styles["a"]->GetFont());
  EXPECT_EQ(loader.Requests(u"\\webby.ttf"), 1);
}

// A copy of a program whose names say `family` (as long as "DejaVu Sans"), so that no installed
// font has its family.
std::string Renamed(std::string program, const std::string& family) {
  // The new family is read at the same indexes as this name, so it must have at least as many
  // characters, and exactly as many to keep its full text.
  const std::string from = "DejaVu Sans";
  std::string wideFrom, wideTo;
  // Builds the two-byte big-endian form beside the plain one: 'D' becomes 00 44.
  for (size_t i = 0; i < from.size(); ++i) {
    wideFrom += std::string(1, '\0') + from[i];
    wideTo += std::string(1, '\0') + family[i];
  }
  // Both spellings are replaced wherever they occur, also inside longer names. The replacement has
  // the same length, so the offsets in the font's table directory still hold.
  for (const auto& [a, b] : {std::pair{from, family}, std::pair{wideFrom, wideTo}})
    for (size_t at = program.find(a); at != std::string::npos; at = program.find(a, at + 1))
      program.replace(at, a.size(), b);
  return program;
}

TEST_F(LayoutFonts, AFamilyTheApplicationRegistersIsMadeFromItsStreamOnce) {
  // Settings belong to the application instance, not to the fixture, and nothing here takes the
  // font out again, so the family name should not be reused by another test.
  CApp::Instance()->Settings().AddCustomFont(u"Zqxtst Sans",
                                             Testing::StreamOf(Renamed(sans, "Zqxtst Sans")).Get());
  CStoreFontFinder finder(store, &loader);
  const std::string html =
      "<html><head><style>p { font-family: Nowhere, 'Zqxtst Sans' }</style></head>"
      "<body><p>a</p><p>b</p></body></html>";
  CHtmlDocument document;
  document.Parse(Testing::StreamOf(html).Get());
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  CGumboProvider provider(document.GetRoot(), root.Get(), nullptr, &finder);
  ISmartPtr<CEntity> entity, body;
  WString title;
  provider.CollectStylesheets(entity, &loader, body, title);
  tq_vector<IStyle*> paragraphs;
  tq_vector<ISmartPtr<CEntity>> kept;
  for (; entity; provider.NextEntity(entity)) {
    // Keeps the entities alive, since only bare style pointers are stored.
    kept.push_back(entity);
    if (entity->GetTagName() == "p" && !entity->IsClosedContainer()) paragraphs.push_back(entity->GetStyle());
  }
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[0]->GetFontFamily(), u"Zqxtst Sans");
  Content::IRichFontStream* font = Content::AsRichFontStream(paragraphs[0]->GetFont());
  ASSERT_TRUE(font);
  // Two paragraphs naming the family share one font object, so the stream was turned into a font
  // once.
  EXPECT_EQ(paragraphs[1]->GetFont(), paragraphs[0]->GetFont());
  // Kept under the family and packed style, the only entry the question without a stream left.
  auto& cache = store->GetResourceCache();
  // Here the key has no hyphen: the family is followed directly by 1288, which is 400 / 50 = 8 in
  // the low byte and the stretch 5 in the next (5 × 256 + 8).
  ASSERT_EQ(cache.count(u"Zqxtst Sans1288"), 1u);
  // The cast brings both sides to the same base class, because the address of a base can differ
  // from that of the derived interface.
  EXPECT_EQ(cache.at(u"Zqxtst Sans1288").Get(), static_cast<IRefObject*>(font));
}

}  // namespace
}  // namespace TQ::XHTML
