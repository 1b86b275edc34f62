// Document properties, scripts, viewer and save options and raw views over real files, checked
// against qpdf, pdfinfo and exiftool on what the engine saves.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/action_j_script.h"

namespace TQ::UWP::PDF::Test {
namespace {

using Platform::HString;
using Platform::Test::RaisedBy;
using Properties = PdfRuntimeTest;

// In these tests kInvalidParam answers a bad argument, kInvalidUse a call that the object's state
// or an entry's type forbids, kOutOfRange a bad index, and kInvalidFormat a date that is not there
// to read.
constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);
constexpr Platform::HResult kOutOfRange = static_cast<Platform::HResult>(0x80074003u);
constexpr Platform::HResult kInvalidFormat = static_cast<Platform::HResult>(0x80074005u);

std::string Utf8(const HString& text) { return text.ToUtf8(); }

// Compares code units directly. Building the string from the view keeps zero units, which the
// identifier tests need for bytes such as 0x00.
std::u16string Units(const HString& text) { return std::u16string(text.View()); }

TEST_F(Properties, InfoSetHereIsWhatPdfinfoAndExiftoolRead) {
  TQ_REQUIRE_TOOL("pdfinfo");
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto props = MakeDocProperties(doc.Get());
  // The Japanese and Greek characters do not exist in PDFDocEncoding, so this title can survive
  // only if it is stored as Unicode text.
  const std::u16string title = u"Caf\u00e9 \u65e5\u672c \u2014 \u03a9";
  props->PutTitle(HString(title));
  props->PutAuthor(HString(u"Ada Lovelace"));
  props->PutSubject(HString(u"Subject to change"));
  props->PutCreator(HString(u"props test"));
  // Goes through the general setter, so that both it and the named setters are checked against
  // pdfinfo.
  props->SetInfo(HString(u"Keywords"), HString(u"alpha, beta"));
  // The producer is the engine's, by either route.
  EXPECT_EQ(RaisedBy([&] { props->PutProducer(HString(u"me")); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { props->SetInfo(HString(u"Producer"), HString(u"me")); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { props->SetInfo(HString(), HString(u"x")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { props->GetInfo(HString()); }), kInvalidParam);
  // Setting the empty (null) string removes the entry.
  props->SetInfo(HString(u"Trapped"), HString(u"x"));
  // The entry is set first so that there is something to remove. Reading a key that is gone gives
  // an empty string, not an error.
  props->SetInfo(HString(u"Trapped"), HString());
  EXPECT_TRUE(props->GetInfo(HString(u"Trapped")).IsEmpty());
  EXPECT_EQ(Units(props->GetTitle()), title);

  const std::string saved = SaveDoc(doc.Get(), "info.pdf");
  const std::string info = RunPeer("pdfinfo -enc UTF-8 '" + saved + "'");
  // pdfinfo pads its labels to a fixed column, which the literals copy. The line break at the end
  // makes sure that nothing follows the value.
  EXPECT_NE(info.find("Title:           " + Utf8(HString(title)) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Ada Lovelace\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         Subject to change\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Keywords:        alpha, beta\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         props test\n"), std::string::npos) << info;
  // The save writes the engine's own producer, and neither of the refused values got through.
  EXPECT_NE(info.find("Producer:        PDF Orvane (UWP), Version 13.4.1\n"), std::string::npos) << info;
  // With -s3 exiftool prints bare values, one on each line, in the order in which the tags were
  // asked for.
  if (HasTool("exiftool")) {
    const std::string exif = RunPeer("exiftool -s3 -Title -Author '" + saved + "'");
    EXPECT_EQ(exif, Utf8(HString(title)) + "\nAda Lovelace\n");
  }

  // Read back through a new document, as the app would after reopening.
  auto reopened = OpenDoc(saved);
  auto again = MakeDocProperties(reopened.Get());
  EXPECT_EQ(Units(again->GetTitle()), title);
  EXPECT_EQ(Units(again->GetProducer()), u"PDF Orvane (UWP), Version 13.4.1");
  // The fixture brings no modification date, as the save options test shows, so the date read here
  // was written by the save.
  EXPECT_NO_THROW(again->GetModDate());
}

// An empty platform string arrives as null: each member that takes a string does with "" what it
// does with null, refusal or removal alike.
TEST_F(Properties, EmptyStringsActAsNull) {
  // Three ways to make an empty string: no text at all, an empty literal, and a literal with an
  // explicit length of 0.
  const HString empties[] = {HString(), HString(u""), HString(u"", 0)};
  for (const HString& empty : empties) EXPECT_TRUE(empty.IsEmpty());
  using Call = std::function<std::string(DocProperties*, const HString&)>;
  const HString x(u"x");
  struct Case {
    // Each call passes the string to one member and returns what can be seen afterwards, so a
    // removal and a stored empty value give different results.
    const char* name;
    Call call;
  } cases[] = {
      {"GetInfo key", [](DocProperties* p, const HString& s) { return Utf8(p->GetInfo(s)); }},
      {"SetInfo key",
       [&](DocProperties* p, const HString& s) {
         // Returns nothing of interest, because a refused key shows in the result code.
         p->SetInfo(s, x);
         return std::string();
       }},
      {"SetInfo value",
       [](DocProperties* p, const HString& s) {
         // The count is appended because the text alone reads as empty both for a removed entry
         // and for an entry with an empty value.
         p->SetInfo(HString(u"Keywords"), s);
         return Utf8(p->GetInfo(HString(u"Keywords"))) + std::to_string(p->GetInfoCount());
       }},
      {"Title",
       [](DocProperties* p, const HString& s) {
         p->PutTitle(s);
         return Utf8(p->GetTitle()) + std::to_string(p->GetInfoCount());
       }},
      {"BaseURI",
       [](DocProperties* p, const HString& s) {
         p->PutBaseURI(s);
         return Utf8(p->GetBaseURI());
       }},
      {"Metadata",
       [](DocProperties* p, const HString& s) {
         p->PutMetadata(s);
         return Utf8(p->GetMetadata());
       }},
      {"Version",
       [](DocProperties* p, const HString& s) {
         p->PutVersion(s);
         return Utf8(p->GetVersion());
       }},
      {"extension prefix",
       [](DocProperties* p, const HString& s) { return Utf8(p->GetExtensionBaseVersion(s)); }},
      {"extension base version",
       [](DocProperties* p, const HString& s) {
         // The extension exists with level 8 beforehand, so the level read back tells whether the
         // call removed it, changed it to 3 or left it alone.
         p->SetExtension(HString(u"ADBE"), s, 3);
         return std::to_string(p->GetExtensionLevel(HString(u"ADBE")));
       }},
      {"piece info application",
       [](DocProperties* p, const HString& s) {
         // Passes true, the flag for creating a missing entry, so an empty name that was accepted
         // would show as a non-null result.
         return std::to_string(static_cast<bool>(p->GetPieceInfo(s, true)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<Platform::HResult, std::string>> outcomes;
    for (const HString& empty : empties) {
      // Each run opens the document anew, because the calls change it and one run must not affect
      // the next.
      auto doc = OpenDoc(Fixture("props_info.pdf"));
      auto props = MakeDocProperties(doc.Get());
      // The entries were there before: removal shows.
      props->SetInfo(HString(u"Keywords"), x);
      props->PutBaseURI(HString(u"https://example.org/"));
      props->PutMetadata(HString(u"<x/>"));
      props->SetExtension(HString(u"ADBE"), HString(u"1.7"), 8);
      std::string value;
      // If the call raises, value stays empty, so the pair holds the error code and an empty text.
      const Platform::HResult result = RaisedBy([&] { value = c.call(props.Get(), empty); });
      outcomes.emplace_back(result, value);
    }
    // The first outcome, from the string made without text, is the measure for the other two.
    // Which outcome is right for each member is left to the other tests; this one only demands
    // that they agree.
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
  }
}

TEST_F(Properties, InfoOfAFileReadsWithItsKeysDatesAndIdentifier) {
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto props = MakeDocProperties(doc.Get());
  EXPECT_EQ(Units(props->GetTitle()), u"Caf\u00e9 \u65e5\u672c");
  EXPECT_EQ(props->GetInfoCount(), 5);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < props->GetInfoCount(); ++i) keys.push_back(Utf8(props->GetInfoKey(i)));
  // In ascending byte order, as the engine keeps dictionary keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"Author", "CreationDate", "Keywords", "Subject", "Title"}));
  // The fixture has five entries, so 5 is the first index past the end.
  EXPECT_EQ(RaisedBy([&] { props->GetInfoKey(5); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { props->GetInfoKey(-1); }), kOutOfRange);
  // 2024-02-29 13:30 UTC, in ticks since 1601.
  EXPECT_EQ(props->GetCreationDate().UniversalTime, (int64_t{1709213400} + 11644473600) * 10000000);
  // The key list above contains no ModDate, and a missing date raises an error because there is no
  // time value that could stand for "none".
  EXPECT_EQ(RaisedBy([&] { props->GetModDate(); }), kInvalidFormat);
  // One code unit per byte of the identifier.
  EXPECT_EQ(Units(props->GetFileID()), (std::u16string{0x0A, 0x1B, 0x2C, 0x3D}));
  EXPECT_EQ(Units(props->GetChangingID()), (std::u16string{0x0A, 0x1B, 0x2C, 0x3D}));
  EXPECT_EQ(Utf8(props->GetVersion()), "1.4");
  EXPECT_EQ(props->GetRevisionCount(), 1);
  // Revisions are counted from 0, so a file with a single revision stands at 0 with a count of 1.
  EXPECT_EQ(props->GetCurrentRevision(), 0);
  EXPECT_FALSE(props->GetIsLinearized());
  EXPECT_EQ(props->GetXFAKind(), 0);

  // A new document has no Info, no dates and no identifier.
  auto fresh = ::TQ::PDF::CDoc::CreateNew();
  auto empty = MakeDocProperties(fresh.Get());
  EXPECT_EQ(empty->GetInfoCount(), 0);
  // With no Info at all, index 0 gives an empty string, unlike the index error for a document that
  // has entries. A caller has to expect both.
  EXPECT_TRUE(empty->GetInfoKey(0).IsEmpty());
  EXPECT_EQ(RaisedBy([&] { empty->GetCreationDate(); }), kInvalidFormat);
  EXPECT_TRUE(empty->GetFileID().IsEmpty());
  EXPECT_TRUE(empty->GetTitle().IsEmpty());
}

TEST_F(Properties, AFileIdentifierOfBadTextIsRefusedAndTheDocumentStaysUsable) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto props = MakeDocProperties(doc.Get());
  struct Case {
    const char16_t* text;
    const char* why;
  };
  // Only pairs of ASCII hex digits are accepted. The table covers an odd count, a wrong letter, a
  // space, digits of another script, an empty string and a 0x prefix, and it is run through the
  // setters of both halves.
  for (const Case& c :
       {Case{u"ABC", "odd count"}, Case{u"0G", "not a hex digit"}, Case{u"0a 1b", "blank"},
        Case{u"\u0661\u0662", "digits of another script"}, Case{u"", "null"}, Case{u"0x1F", "a prefix"}}) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RaisedBy([&] { props->PutFileID(HString(c.text)); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { props->PutChangingID(HString(c.text)); }), kInvalidParam);
    // A refused text must leave the stored identifier as it was.
    EXPECT_EQ(Units(props->GetFileID()), (std::u16string{0x0A, 0x1B, 0x2C, 0x3D}));
  }
  // Upper and lower case may be mixed: ff00Aa becomes the three bytes FF 00 AA, and the zero byte
  // in the middle does not cut the value short.
  props->PutFileID(HString(u"ff00Aa"));
  EXPECT_EQ(Units(props->GetFileID()), (std::u16string{0xFF, 0x00, 0xAA}));
  // Kept by the save only when the save options say so.
  MakeSaveOptions(doc.Get())->PutUpdateFileID(false);
  const std::string saved = SaveDoc(doc.Get(), "fileid.pdf");
  // PutFileID replaces the first half only, so the second still shows the fixture's 0a1b2c3d. qpdf
  // prints the bytes in lower case.
  EXPECT_NE(RunPeer("qpdf --show-object=trailer '" + saved + "'").find("/ID [ <ff00aa> <0a1b2c3d> ]"),
            std::string::npos)
      << RunPeer("qpdf --show-object=trailer '" + saved + "'");
  EXPECT_NE(RunPeer("qpdf --check '" + saved + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);

  // On a document without identifier, the changing half alone gives both.
  auto fresh = ::TQ::PDF::CDoc::CreateNew();
  auto other = MakeDocProperties(fresh.Get());
  // Reading the first half back as 00FF shows that no identifier is left with just one half.
  other->PutChangingID(HString(u"00FF"));
  EXPECT_EQ(Units(other->GetFileID()), (std::u16string{0x00, 0xFF}));
  EXPECT_EQ(Units(other->GetChangingID()), (std::u16string{0x00, 0xFF}));
}

TEST_F(Properties, XmpTextRoundTripsThroughTheSavedFile) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto props = MakeDocProperties(doc.Get());
  EXPECT_NE(Utf8(props->GetMetadata()).find("adobe:ns:meta/"), std::string::npos);
  // The text holds two things that are easily lost: a byte order mark inside the packet header,
  // and U+1F600, which takes a surrogate pair in UTF-16 and four bytes in UTF-8.
  const std::u16string xmp =
      u"<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
      u" xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>"
      u"\u00c5ngstr\u00f6m \U0001F600</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
      u"</x:xmpmeta><?xpacket end='w'?>";
  props->PutMetadata(HString(xmp));
  EXPECT_EQ(Units(props->GetMetadata()), xmp);
  const std::string saved = SaveDoc(doc.Get(), "xmp.pdf");
  std::smatch number;
  const std::string catalog = CatalogByQpdf(saved);
  // The catalog only refers to the metadata, so its object number is picked out for the next qpdf
  // call. The match points into the catalog string, which therefore has to stay alive as a
  // variable.
  ASSERT_TRUE(std::regex_search(catalog, number, std::regex(R"(/Metadata (\d+) 0 R)"))) << catalog;
  // qpdf decodes the stream's filters here, so its output must equal the UTF-8 form of the text
  // byte for byte.
  EXPECT_EQ(RunPeer("qpdf --show-object=" + number[1].str() + " --filtered-stream-data '" + saved + "'"),
            Utf8(HString(xmp)));
  // The temporary document lives until the end of the full expression, which is long enough for
  // the read.
  EXPECT_EQ(Units(MakeDocProperties(OpenDoc(saved).Get())->GetMetadata()), xmp);
  // Null removes the stream.
  props->PutMetadata(HString());
  EXPECT_TRUE(props->GetMetadata().IsEmpty());
}

TEST_F(Properties, VersionExtensionsAndBaseAddressReachTheCatalog) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto props = MakeDocProperties(doc.Get());
  auto options = MakeSaveOptions(doc.Get());
  // Only known versions in the form "major.minor" pass: 1.8 and 3.0 do not exist in the engine's
  // list, 1.7.1 has a part too many, and the others are no version at all.
  for (const char16_t* bad : {u"1.8", u"3.0", u"", u"1.7.1", u"abc"}) {
    SCOPED_TRACE(Utf8(HString(bad)));
    EXPECT_EQ(RaisedBy([&] { props->PutVersion(HString(bad)); }), kInvalidParam);
  }
  // A PDF/A-1 claim cannot stand on 1.5; 2.0 drops any claim.
  options->PutDeclaredPDFALevel(0x1B);
  props->PutVersion(HString(u"1.5"));
  // The claim falls to 0 as a side effect of setting the version. Below, 0x2A survives the change
  // to 1.6, so the outcome depends on the claim and not on the mere fact of a change.
  EXPECT_EQ(options->GetDeclaredPDFALevel(), 0);
  options->PutDeclaredPDFALevel(0x2A);
  props->PutVersion(HString(u"1.6"));
  EXPECT_EQ(options->GetDeclaredPDFALevel(), 0x2A);
  // Withdrawn so that the save below carries no claim.
  options->PutDeclaredPDFALevel(0);
  EXPECT_EQ(Utf8(props->GetVersion()), "1.6");

  EXPECT_EQ(RaisedBy([&] { props->SetExtension(HString(), HString(u"1.7"), 3); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { props->GetExtensionBaseVersion(HString()); }), kInvalidParam);
  props->SetExtension(HString(u"ADBE"), HString(u"1.7"), 3);
  props->SetExtension(HString(u"TQX"), HString(u"1.6"), 1);
  // A null base version removes the extension that the line before has set, whatever level is
  // passed with it.
  props->SetExtension(HString(u"TQX"), HString(), 0);
  EXPECT_EQ(Utf8(props->GetExtensionBaseVersion(HString(u"ADBE"))), "1.7");
  EXPECT_EQ(props->GetExtensionLevel(HString(u"ADBE")), 3);
  // For an extension that is not there the getters give an empty string and level 0, whereas an
  // empty prefix is refused.
  EXPECT_TRUE(props->GetExtensionBaseVersion(HString(u"TQX")).IsEmpty());
  EXPECT_EQ(props->GetExtensionLevel(HString(u"TQX")), 0);

  props->PutBaseURI(HString(u"https://example.org/d\u00e9j\u00e0/"));
  EXPECT_EQ(Units(props->GetBaseURI()), u"https://example.org/d\u00e9j\u00e0/");
  const std::string saved = SaveDoc(doc.Get(), "version.pdf");
  const std::string catalog = CatalogByQpdf(saved);
  EXPECT_NE(catalog.find("/Version /1.6"), std::string::npos) << catalog;
  // The literal relies on qpdf printing dictionary keys in sorted order.
  EXPECT_NE(catalog.find("/ADBE << /BaseVersion /1.7 /ExtensionLevel 3 /Type /DeveloperExtensions >>"),
            std::string::npos)
      << catalog;
  EXPECT_EQ(catalog.find("/TQX"), std::string::npos) << catalog;
  // Only the start of the entry is compared, since the way the accented letters are printed is not
  // the point here.
  EXPECT_NE(catalog.find("/URI << /Base"), std::string::npos) << catalog;
  props->PutBaseURI(HString());
  EXPECT_TRUE(props->GetBaseURI().IsEmpty());
}

TEST_F(Properties, ViewerOptionsReadAndWriteTheCatalogEntries) {
  TQ_REQUIRE_TOOL("qpdf");
  // Read: a full-screen file whose other panel is the layers, toolbar hidden, fit window; and a
  // file with neither entry.
  EXPECT_EQ(MakeViewerOptions(OpenDoc(Fixture("props_viewer.pdf")).Get())->GetViewerFlags(), 0x5A4u);
  EXPECT_EQ(MakeViewerOptions(OpenDoc(Fixture("props_viewer.pdf")).Get())->GetPageLayout(), 6);
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto viewer = MakeDocProperties(doc.Get())->GetViewerOptions();
  // With neither entry in the file the flags read as 0xE0, not 0, while the layout reads as 0.
  EXPECT_EQ(viewer->GetViewerFlags(), 0xE0u);
  EXPECT_EQ(viewer->GetPageLayout(), 0);

  // Replaces the whole set of flags. The three default bits of 0xE0 are missing from 0x201, and
  // the saved file then has three Hide entries, so those bits mark parts that are shown rather
  // than hidden.
  viewer->PutViewerFlags(0x201);
  EXPECT_EQ(viewer->GetViewerFlags(), 0x201u);
  viewer->PutPageLayout(3);
  EXPECT_EQ(viewer->GetPageLayout(), 3);
  std::string catalog = CatalogByQpdf(SaveDoc(doc.Get(), "viewer.pdf"));
  EXPECT_NE(catalog.find("/PageMode /UseOutlines"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/PageLayout /TwoPageLeft"), std::string::npos) << catalog;
  for (const char* entry :
       {"/CenterWindow true", "/HideToolbar true", "/HideMenubar true", "/HideWindowUI true"})
    EXPECT_NE(catalog.find(entry), std::string::npos) << entry << "\n" << catalog;

  // The defaults remove both entries; an unknown layout removes the layout.
  viewer->PutViewerFlags(0xE0);
  // 7 is not a known layout and is not refused either: it acts like the default, and the layout
  // reads as 0 again.
  viewer->PutPageLayout(7);
  EXPECT_EQ(viewer->GetPageLayout(), 0);
  catalog = CatalogByQpdf(SaveDoc(doc.Get(), "viewer_defaults.pdf"));
  // The earlier save of the same document wrote these entries, so their absence now shows a real
  // removal and not just that they were never set.
  for (const char* gone : {"/PageMode", "/ViewerPreferences", "/PageLayout"})
    EXPECT_EQ(catalog.find(gone), std::string::npos) << gone << "\n" << catalog;
}

TEST_F(Properties, DocumentScriptsListAndRemoveByName) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto scripts = MakeDocProperties(doc.Get())->GetScripts();
  ASSERT_EQ(scripts->GetCount(), 2);
  EXPECT_EQ(Utf8(scripts->GetName(0)), "alpha");
  EXPECT_EQ(Utf8(scripts->GetName(1)), "beta");
  EXPECT_EQ(RaisedBy([&] { scripts->GetName(2); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { scripts->GetName(-1); }), kOutOfRange);
  // Each entry is handed out as its script action.
  EXPECT_EQ(Utf8(scripts->GetScript(HString(u"alpha"))->GetScript()), "app.alert(1)");
  scripts->RemoveScript(HString());
  // Neither a null name nor an unknown one is an error here, and the count shows that nothing was
  // removed.
  scripts->RemoveScript(HString(u"gamma"));
  EXPECT_EQ(scripts->GetCount(), 2);
  scripts->RemoveScript(HString(u"alpha"));
  EXPECT_EQ(scripts->GetCount(), 1);
  // Positions move up after a removal, so beta is now at index 0. An index kept from before a
  // removal may point to another script.
  EXPECT_EQ(Utf8(scripts->GetName(0)), "beta");
  const std::string saved = SaveDoc(doc.Get(), "scripts.pdf");
  const std::string text = QdfText(saved);
  // Searches the file's uncompressed form, so that a removed name left behind in the name tree
  // would be found.
  EXPECT_EQ(text.find("(alpha)"), std::string::npos);
  EXPECT_NE(text.find("(beta)"), std::string::npos);
  EXPECT_EQ(MakeDocScripts(OpenDoc(saved).Get())->GetCount(), 1);
}

TEST_F(Properties, SaveOptionsTakeEffectOnTheNextSave) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto props = MakeDocProperties(doc.Get());
  auto options = props->GetSaveOptions();
  // The actual values are read while the table is built, before any setter runs, so they are the
  // defaults of an untouched document.
  struct Default {
    const char* name;
    bool value;
    bool actual;
  };
  for (const Default& d : {Default{"UpdateFileID", true, options->GetUpdateFileID()},
                           Default{"UpdateModDate", true, options->GetUpdateModDate()},
                           Default{"UpdateMetadata", false, options->GetUpdateMetadata()},
                           Default{"EncryptMetadata", true, options->GetEncryptMetadata()},
                           Default{"ClearRevisionBlock", true, options->GetClearRevisionBlock()},
                           Default{"Linearize", false, options->GetLinearize()}}) {
    EXPECT_EQ(d.actual, d.value) << d.name;
  }
  EXPECT_EQ(options->GetDeclaredPDFALevel(), 0);

  // Without the date update the saved Info has no modification date; with it, it has one.
  options->PutUpdateModDate(false);
  // This save comes first, while Info holds no date: once a save has written one, its absence
  // could no longer be expected.
  std::string saved = SaveDoc(doc.Get(), "nodate.pdf");
  EXPECT_EQ(RunPeer("pdfinfo '" + saved + "'").find("ModDate:"), std::string::npos);
  options->PutUpdateModDate(true);
  saved = SaveDoc(doc.Get(), "date.pdf");
  EXPECT_NE(RunPeer("pdfinfo '" + saved + "'").find("ModDate:"), std::string::npos);

  // The metadata follows Info only when asked.
  if (HasTool("exiftool")) {
    props->PutTitle(HString(u"\u00c5ngstr\u00f6m"));
    saved = SaveDoc(doc.Get(), "nometa.pdf");
    // exiftool prints nothing for a tag that is missing, so the empty output means that the new
    // title did not reach the metadata.
    EXPECT_EQ(RunPeer("exiftool -s3 -XMP-dc:Title '" + saved + "'"), "");
    // The option stays set, so it holds for the later saves of this document too.
    options->PutUpdateMetadata(true);
    saved = SaveDoc(doc.Get(), "meta.pdf");
    EXPECT_EQ(RunPeer("exiftool -s3 -XMP-dc:Title '" + saved + "'"), "\u00c5ngstr\u00f6m\n");
  }

  // Linearized on request; the document then says so.
  options->PutLinearize(true);
  saved = SaveDoc(doc.Get(), "linear.pdf");
  // A linearized file has its parameter dictionary as the first object, within the first 1024
  // bytes, so only this part is searched.
  EXPECT_NE(ReadFile(saved).substr(0, 1024).find("/Linearized 1"), std::string::npos);
  EXPECT_NE(RunPeer("qpdf --check-linearization '" + saved + "' 2>&1").find("no linearization errors"),
            std::string::npos);
  // The property is read from the document that was saved, not from a reopened one, so the save
  // must have updated its state.
  EXPECT_TRUE(props->GetIsLinearized());
  EXPECT_FALSE(props->GetRevisionSelectionBlocked());
}

TEST_F(Properties, RawViewsReadAndWriteEntriesOfDictionariesAndArrays) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto props = MakeDocProperties(doc.Get());
  // An empty application name is refused even when nothing is to be created. An unknown name with
  // false just gives null, so the pointer must be tested.
  EXPECT_EQ(RaisedBy([&] { props->GetPieceInfo(HString(), false); }), kInvalidParam);
  EXPECT_EQ(props->GetPieceInfo(HString(u"Other"), false).Get(), nullptr);
  EXPECT_EQ(props->GetLegal(false).Get(), nullptr);
  auto piece = props->GetPieceInfo(HString(u"Orvane"), false);
  ASSERT_NE(piece.Get(), nullptr);
  ASSERT_EQ(piece->GetCount(), 1u);
  EXPECT_EQ(Utf8(piece->GetKeyAt(0)), "Private");
  EXPECT_EQ(piece->GetKind(HString(u"Private")), 5);
  EXPECT_EQ(piece->GetProps(HString(u"Private"))->GetNumber(HString(u"Level")), 3);
  // A missing key raises kInvalidParam and an entry of another type kInvalidUse, so a caller can
  // tell them apart. This differs from GetInfo, which returns an empty string for a missing key.
  EXPECT_EQ(RaisedBy([&] { piece->GetKind(HString(u"Missing")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { piece->GetNumber(HString(u"Private")); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { piece->GetKind(HString()); }), kInvalidParam);

  // With true the missing dictionary is created and attached to the catalog; the same call with
  // false gave null above.
  auto legal = props->GetLegal(true);
  // The last argument selects the type: true stores a PDF name, which reads back as kind 1, and
  // false stores a string, which reads back as kind 2.
  legal->SetString(HString(u"Name"), HString(u"Zo\u00eb"), true);
  legal->SetString(HString(u"Text"), HString(u"\u65e5\u672c"), false);
  // A null text is stored as an empty string and does not remove the entry, unlike in SetInfo.
  // Removing takes a call to Remove.
  legal->SetString(HString(u"Empty"), HString(), false);
  legal->SetBool(HString(u"Flag"), true);
  legal->SetNumber(HString(u"Ratio"), 0.25);
  EXPECT_EQ(legal->GetKind(HString(u"Name")), 1);
  EXPECT_EQ(legal->GetKind(HString(u"Text")), 2);
  EXPECT_EQ(Units(legal->GetString(HString(u"Text"))), u"\u65e5\u672c");
  EXPECT_TRUE(legal->GetString(HString(u"Empty")).IsEmpty());
  EXPECT_EQ(legal->GetKind(HString(u"Empty")), 2);
  EXPECT_TRUE(legal->GetBool(HString(u"Flag")));

  // An array: keys are indexes; one past the end appends, further is refused.
  legal->AddProps(HString(u"List"), false);
  auto list = legal->GetProps(HString(u"List"));
  // The new array is empty, so at each step the key equals the current count and the number is
  // appended.
  for (const char16_t* key : {u"0", u"1", u"2"}) list->SetNumber(HString(key), 7);
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < list->GetCount(); ++i) keys.push_back(Utf8(list->GetKeyAt(i)));
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(RaisedBy([&] { list->GetKeyAt(3); }), kOutOfRange);
  // The array has three items, so key 4 would leave a gap at 3. The two setters refuse it with
  // different codes: SetNumber with kInvalidParam and SetString with kOutOfRange.
  EXPECT_EQ(RaisedBy([&] { list->SetNumber(HString(u"4"), 1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { list->SetString(HString(u"4"), HString(u"x"), false); }), kOutOfRange);
  // Key 3 is exactly one past the end and so is still allowed; the count goes from 3 to 4.
  list->SetNumber(HString(u"3"), 8);
  EXPECT_EQ(list->GetCount(), 4u);

  // A stream entry: stored compressed, read back decoded.
  const std::string bytes(3000, 'q');
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto data = SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
  legal->SetStream(HString(u"Data"), data.Get());
  EXPECT_EQ(RaisedBy([&] { legal->SetStream(HString(u"Data2"), nullptr); }), kInvalidParam);
  // The key already holds a name, and SetStream does not replace an entry of another type.
  EXPECT_EQ(RaisedBy([&] { legal->SetStream(HString(u"Name"), data.Get()); }), kInvalidUse);
  EXPECT_EQ(legal->GetKind(HString(u"Data")), 7);
  auto back = legal->GetStream(HString(u"Data"));
  // 3000 equal bytes compress to far fewer, so a size of 3000 shows that the stream handed back is
  // the decoded one.
  EXPECT_EQ(back->GetSize(), bytes.size());
  legal->Remove(HString(u"Ratio"));

  const std::string saved = SaveDoc(doc.Get(), "raw.pdf");
  const std::string catalog = CatalogByQpdf(saved);
  EXPECT_NE(catalog.find("/Legal << /Data"), std::string::npos) << catalog;
  // The letter ë is written as the single byte EB, which qpdf shows as #eb; in UTF-8 it would be
  // two bytes. The numbers 7 and 8 appear without a decimal part.
  for (const char* entry : {"/Empty ()", "/Flag true", "/List [ 7 7 7 8 ]", "/Name /Zo#eb"})
    EXPECT_NE(catalog.find(entry), std::string::npos) << entry << "\n" << catalog;
  EXPECT_EQ(catalog.find("/Ratio"), std::string::npos) << catalog;
  EXPECT_NE(RunPeer("qpdf --check '" + saved + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
}

TEST_F(Properties, WrappersGoStaleWhenTheDocumentReplacesItsContentAndCloseSeparately) {
  auto doc = OpenDoc(Fixture("props_info.pdf"));
  auto props = MakeDocProperties(doc.Get());
  auto scripts = props->GetScripts();
  auto viewer = props->GetViewerOptions();
  auto options = props->GetSaveOptions();
  auto piece = props->GetPieceInfo(HString(u"Orvane"), false);
  auto child = piece->GetProps(HString(u"Private"));
  // Marks the wrappers made so far as out of date. It comes before the reload, so they do not
  // still count as current once their objects are gone.
  CAnchor::Bump(doc.Get());
  // Reloading frees the objects behind the views; each member now refuses, never reads them.
  doc->OpenFile(Wide(Fixture("props_plain.pdf")).c_str(), 0);
  EXPECT_EQ(RaisedBy([&] { props->GetTitle(); }), kInvalidUse);
  // "00" is a valid identifier, so the kInvalidUse comes from the stale wrapper and not from a
  // check of the argument.
  EXPECT_EQ(RaisedBy([&] { props->PutFileID(HString(u"00")); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { scripts->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { viewer->GetViewerFlags(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { options->GetLinearize(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { piece->GetCount(); }), kInvalidUse);
  // The child was obtained through another view and not from the document, yet it goes stale with
  // the rest.
  EXPECT_EQ(RaisedBy([&] { child->GetNumber(HString(u"Level")); }), kInvalidUse);
  // A wrapper made now stands over the new content.
  auto fresh = MakeDocProperties(doc.Get());
  EXPECT_TRUE(fresh->GetTitle().IsEmpty());
  // These wrappers keep the closed check of the boundary.
  fresh->Close();
  // A closed wrapper answers with its own code, so callers can tell it from one made stale by a
  // reload, which gives kInvalidUse.
  EXPECT_EQ(RaisedBy([&] { fresh->GetTitle(); }), Platform::kObjectClosed);
}

}  // namespace
}  // namespace TQ::UWP::PDF::Test
