// The PDF/A conversion over documents opened from bytes: the catalog step, action chains, page
// rules, the graphics-state and object walks and the colorant check, each with the codes it
// reports. The files carry their own PDF/A output intent, so no profile is loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/pdfa/convert_pdfa_actions.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Testing::ErrorOf;
namespace Bytes = ::TQ::PDF::Test;

// Stands in for the caller's status object and keeps the report. The two vectors grow together, so
// index i in both belongs to the same message.
class CRecorder final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    objects.push_back(message->GetObjectNumber());
    // Returning false asks the conversion to stop. With stopAt at 0 the answer is true for every
    // message.
    return !stopAt || message->GetCode() != stopAt;
  }
  // The object the first finding of `code` names; -1 when there is none.
  int64_t ObjectOf(int32_t code) const {
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return objects[i];
    // Object numbers are unsigned 32-bit values widened to 64 bits, so -1 cannot collide with one.
    // 0 is a possible answer, for messages that concern no object.
    return -1;
  }
  bool Has(int32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
  int Count(int32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int32_t> codes;
  std::vector<uint32_t> objects;
  int32_t stopAt = 0;
};

// A one-page file with a kept PDF/A intent; `catalogExtra`, `pageExtra` and `more` objects (from
// number 6) change it.
std::string File(const std::string& catalogExtra, const std::string& pageExtra,
                 const std::vector<std::string>& more = {}, const char* version = "1.7") {
  // Object numbers follow the position in this list: 1 is the catalog, 2 the page tree, 3 the
  // page, 4 the profile and 5 the content. Tests rely on these numbers when they write references
  // and when they check which object a finding names.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
      " /DestOutputProfile 4 0 R >>] " +
          catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R " + pageExtra + " >>",
      "<< /N 3 /Length 4 >>\nstream\nicc!\nendstream",
      "<< /Length 11 >>\nstream\n0 0 10 10 re\nendstream",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  std::string pdf = Testing::MakePdf(objects);
  // The header starts with the five characters "%PDF-", so the version occupies bytes 5 to 7. A
  // version of exactly three characters keeps the length of the file, and with it the offsets in
  // the cross-reference table.
  pdf.replace(5, 3, version);
  return pdf;
}

TEST(PDFAConversion, CatalogStepsByLevel) {
  struct Case {
    const char* name;
    // The high digit is the part and the low one the conformance: 0x1B is 1b, 0x2A is 2a, and 3u
    // is written 0x3C.
    int32_t level;
    const char* version;
    const char* catalog;
    std::vector<int32_t> reported;
    // Codes that must not be reported. A code in neither list is not checked by the row.
    std::vector<int32_t> absent;
    const char* versionAfter;
  };
  // Part 1 sets the version to 1.4 from either side, 1.3 as well as 1.7. Part 2 acts as an upper
  // bound, so 1.7 stays and 2.0 drops to 1.7, while part 3 leaves 2.0 alone. 0x2004 is expected in
  // the rows whose version changes and ruled out in four rows where it stays.
  const Case cases[] = {
      {"1b lowers 1.7 and drops MarkInfo even when absent", 0x1B, "1.7", "", {0x2004, 0x200E}, {}, "1.4"},
      {"1b raises 1.3 too", 0x1B, "1.3", "", {0x2004, 0x200E}, {}, "1.4"},
      {"1b leaves 1.4", 0x1B, "1.4", "", {0x200E}, {0x2004}, "1.4"},
      {"2b keeps 1.7", 0x2B, "1.7", "", {0x200E}, {0x2004}, "1.7"},
      {"3u keeps 2.0", 0x3C, "2.0", "", {0x200E}, {0x2004}, "2.0"},
      {"2b lowers 2.0", 0x2B, "2.0", "", {0x2004}, {}, "1.7"},
      {"catalog AA and scripts",
       0x2B,
       "1.7",
       "/AA << /WC << /S /JavaScript /JS (x) >> >> /Names << /JavaScript << /Names [] >> >>",
       {0x2006, 0x200F},
       {},
       "1.7"},
      {"1a sets Lang and keeps a role-mapped type",
       0x1A,
       "1.4",
       "/StructTreeRoot << /Type /StructTreeRoot /RoleMap << /Para /P >> /K [<< /S /Para /Lang (en) >>"
       " << /S /Odd >>] >>",
       {0x200E, 0x2010, 0x202E, 0x202F},
       {0x2011},
       "1.4"},
      {"2a gives a tree without Type its Type",
       0x2A,
       "1.7",
       "/Lang (de) /StructTreeRoot << /K [] >>",
       {0x2011},
       {0x2010},
       "1.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = Bytes::Open(File(c.catalog, "", {}, c.version));
    CRecorder recorder;
    ASSERT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(c.level, 0, &recorder); }), 0);
    for (int32_t code : c.reported) EXPECT_TRUE(recorder.Has(code)) << std::hex << code;
    for (int32_t code : c.absent) EXPECT_FALSE(recorder.Has(code)) << std::hex << code;
    // These two codes frame a successful run: nothing is reported before the first or after the
    // second.
    EXPECT_EQ(recorder.codes.front(), 0x1001);
    EXPECT_EQ(recorder.codes.back(), 0x1002);
    EXPECT_EQ(recorder.Count(0x2012), 0);  // the file's own intent is kept
    ISmartPtr<IStr> version = dom->GetDocProps()->GetVersion();
    // The version text is UTF-16. The iterator pair widens the three ASCII characters of the
    // expected value so that the two can be compared.
    EXPECT_EQ(std::u16string(version->GetText()), std::u16string(c.versionAfter, c.versionAfter + 3));
    // The level is left in the save options only after success; FailuresLeaveNoClaim checks the
    // opposite case.
    EXPECT_EQ(dom->GetDocProps()->GetSaveOptions()->GetPDFAConformance(), c.level);
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    EXPECT_FALSE(catalog->Get("AA"));
    if (c.level == 0x1A) {
      IArray* kids = catalog->GetDictionary("StructTreeRoot")->GetArray("K");
      // Para is mapped to the standard type P by the RoleMap and keeps its name. Odd has no
      // mapping and is no standard type, so it turns into NonStruct.
      EXPECT_EQ(kids->GetDictionaryAt(0)->GetName("S")->GetValue(), "Para");
      EXPECT_EQ(kids->GetDictionaryAt(1)->GetName("S")->GetValue(), "NonStruct");
    }
  }
}

TEST(PDFAConversion, FailuresLeaveNoClaim) {
  struct Case {
    const char* name;
    int32_t level;
    std::string file;
    int32_t stopAt;
    EngineErrorCode error;
  };
  // Each row ends the conversion for another reason. Only the first is stopped by the caller; the
  // others fail on content that cannot be mended without changing its meaning, such as a page
  // scale of 2, missing structure, or a signature, which covers the bytes of the file as signed.
  const Case cases[] = {
      {"a stop on the first message", 0x2B, File("", ""), 0x1001, ErrorBreakProcessing},
      {"UserUnit above 1", 0x2B, File("", "/UserUnit 2"), 0, ErrorNonConform},
      {"an untagged file at a level a", 0x2A, File("", ""), 0, ErrorInvalidUse},
      {"a signed field", 0x2B,
       File("/AcroForm << /Fields [6 0 R] >>", "", {"<< /FT /Sig /T (s) /V << /ByteRange [0 1 2 3] >> >>"}),
       0, ErrorInvalidUse},
      {"a Crypt filter", 0x2B, File("/X 6 0 R", "", {"<< /Filter /Crypt /Length 1 >>\nstream\nx\nendstream"}),
       0, ErrorNonConform},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = Bytes::Open(c.file);
    // The options start out claiming 1b. Finding 0 afterwards shows that a failed run withdraws an
    // older claim as well, not merely that it adds no new one.
    dom->GetDocProps()->GetSaveOptions()->SetPDFAConformance(0x1B);
    CRecorder recorder;
    recorder.stopAt = c.stopAt;
    EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(c.level, 0, &recorder); }), c.error);
    EXPECT_EQ(dom->GetDocProps()->GetSaveOptions()->GetPDFAConformance(), 0);
    // The stop must take effect at once, so the message that was refused is also the last one.
    if (c.stopAt) EXPECT_EQ(recorder.codes, std::vector<int32_t>{0x1001});
  }
  // A UserUnit of 2 stays where it was: the report comes before the removal.
  auto dom = Bytes::Open(File("", "/UserUnit 2"));
  // The error is ignored here because the table has checked it. The call also shows that the
  // conversion runs without a status object.
  ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(0x2B, 0, nullptr); });
  EXPECT_TRUE(dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->Get("UserUnit"));
}

TEST(PDFAConversion, ActionChainsKeepNavigation) {
  struct Case {
    const char* name;
    const char* action;
    int removed;
    std::vector<const char*> kept;
  };
  // A removed action is cut out of its chain and its followers move up: GoTo, script, GoTo becomes
  // GoTo, GoTo with one removal. Print goes but NextPage stays, though both are Named actions. In
  // the last row object 6 names itself as Next; the way back is cut, which leaves one GoTo and
  // does not count as a removal.
  const Case cases[] = {
      {"GoTo, script, GoTo",
       "<< /S /GoTo /D [3 0 R /Fit] /Next << /S /JavaScript /JS (x) /Next << /S /GoTo /D [3 0 R /FitH 5] >> "
       ">> >>",
       1,
       {"GoTo", "GoTo"}},
      {"Named Print then NextPage",
       "<< /S /Named /N /Print /Next << /S /Named /N /NextPage >> >>",
       1,
       {"Named"}},
      {"URI and GoToR stay",
       "<< /S /URI /URI (http://a) /Next << /S /GoToR /F (b.pdf) /D [0 /Fit] >> >>",
       0,
       {"URI", "GoToR"}},
      {"a launch alone", "<< /S /Launch /F (x.exe) >>", 1, {}},
      {"a chain that loops", "6 0 R", 0, {"GoTo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = Bytes::Open(
        File(std::string("/OpenAction ") + c.action, "", {"<< /S /GoTo /D [3 0 R /Fit] /Next 6 0 R >>"}));
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    CRecorder recorder;
    CConvert2PDFAContext context(0x2B, 0, &recorder);
    // The step gets the owner and the key, not the action, since it may have to replace the first
    // action or drop the entry, as for the lone launch.
    ConvertActionsForPDFA(catalog, "OpenAction", &context);
    EXPECT_EQ(recorder.Count(0x2014), c.removed);
    std::vector<std::string> kinds;
    // The bound of five ends the loop if a chain still leads back to itself. The list then has
    // five entries and the comparison fails instead of the test hanging.
    for (IDictionary* action = catalog->GetDictionary("OpenAction"); action && kinds.size() < 5;
         action = action->GetDictionary("Next"))
      kinds.emplace_back(action->GetName("S")->GetValue().data(), action->GetName("S")->GetValue().size());
    EXPECT_EQ(kinds, std::vector<std::string>(c.kept.begin(), c.kept.end()));
  }
}

TEST(PDFAConversion, GraphicsStatesByPart) {
  struct Case {
    int32_t level;
    const char* state;
    // The complete set of keys that survive; the entry count is compared with its size below.
    std::vector<const char*> left;
    std::vector<int32_t> reported;
  };
  // At 1b the blend mode and everything to do with transparency go, even the harmless CA 1.0 and
  // SMask /None, and OPM is left. The same blend mode and opacities pass at 2b without a message.
  // In the last two rows a transfer function of Identity is removed but Default stays, and the
  // rendering intent Perceptual stays where the unknown Fancy goes. A blend mode in an array is
  // not kept even at 2b.
  const Case cases[] = {
      {0x1B, "<< /BM /Multiply /CA 1.0 /ca 0.5 /SMask /None /OPM 1 >>", {"OPM"}, {0x2028, 0x2021, 0x2022}},
      {0x2B, "<< /BM /Multiply /CA 1.0 /ca 0.5 /OPM 1 >>", {"BM", "CA", "ca", "OPM"}, {}},
      {0x3B, "<< /BM /Multiply /OPM 1 /RI /Fancy /TR /Identity >>", {"BM"}, {0x2040, 0x201C, 0x2028}},
      {0x2B, "<< /BM [/Multiply] /RI /Perceptual /TR /Default >>", {"RI", "TR"}, {0x2028}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    auto dom = Bytes::Open(File("/X 6 0 R", "", {c.state}));
    IDictionary* state = dom->GetDocProps()->GetCatalog()->GetDictionary("X");
    CRecorder recorder;
    CConvert2PDFAContext context(c.level, 0, &recorder);
    // The handler is called directly, so the report holds findings on this one state and the
    // catalog steps add nothing to it.
    context.OnExtGState(state);
    for (const char* key : c.left) EXPECT_TRUE(state->Get(key)) << key;
    // Together with the loop above, this rules out a key that should have been removed but was
    // not.
    EXPECT_EQ(state->GetCount(), c.left.size());
    for (int32_t code : c.reported) EXPECT_TRUE(recorder.Has(code)) << std::hex << code;
    // A row without codes demands complete silence, not just the absence of known codes.
    if (c.reported.empty()) EXPECT_TRUE(recorder.codes.empty());
  }
}

TEST(PDFAConversion, ColorantsMustAgree) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    bool error;
  };
  // Two spaces for the same colorant must share the very same tint object; streams with equal
  // bytes do not count as the same, as the second row shows. The alternate space must match too.
  // Gold and Silver are different colorants and so are not compared, although both their alternate
  // space and their tint stream differ.
  const Case cases[] = {
      {"one tint stream shared", "[/Separation /Gold /DeviceRGB 7 0 R]",
       "[/Separation /Gold /DeviceRGB 7 0 R]", false},
      {"equal but distinct streams", "[/Separation /Gold /DeviceRGB 7 0 R]",
       "[/Separation /Gold /DeviceRGB 8 0 R]", true},
      {"other alternate spaces", "[/Separation /Gold /DeviceRGB 7 0 R]",
       "[/Separation /Gold /DeviceGray 7 0 R]", true},
      {"other colorants", "[/Separation /Gold /DeviceRGB 7 0 R]", "[/Separation /Silver /DeviceGray 8 0 R]",
       false},
  };
  // Objects 7 and 8 are both made from this text, so they differ in identity alone.
  const std::string tint =
      "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] /Length 9 >>\nstream\n{dup dup}\nendstream";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom =
        Bytes::Open(File("/X 6 0 R", "", {std::string("[") + c.first + " " + c.second + "]", tint, tint}));
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    IArray* spaces = catalog->GetArray("X");
    CRecorder recorder;
    CConvert2PDFAContext context(0x2B, 0, &recorder);
    context.OnColorSpace(spaces->GetAt(0));
    context.OnColorSpace(spaces->GetAt(1));
    // The error is expected from Finish, once both spaces have been seen; the two calls before it
    // must pass without one.
    EXPECT_EQ(ErrorOf([&] { context.Finish(catalog); }), c.error ? ErrorNonConform : 0);
    EXPECT_EQ(recorder.Has(0x4043), c.error);
  }
}

TEST(PDFAConversion, ObjectWalkReencodesLZWAndDropsExternalData) {
  // "-" as LZW: clear code 256, the byte, end code 257 (9-bit codes).
  const std::string lzw = std::string("\x80\x0B\x60\x20", 4);
  auto dom =
      Bytes::Open(File("/X 6 0 R /Y 7 0 R", "",
                       {"<< /Filter [/LZWDecode] /Length 4 >>\nstream\n" + lzw + "\nendstream",
                        "<< /F (outside.bin) /FFilter /FlateDecode /Length 1 >>\nstream\nx\nendstream"}));
  IDictionary* catalog = dom->GetDocProps()->GetCatalog();
  CRecorder recorder;
  {
    // The context lives in a block of its own because the check of the visited marks at the end
    // needs it destroyed. Finish is enough to start the walk over the objects.
    CConvert2PDFAContext context(0x2B, 0, &recorder);
    context.Finish(catalog);
  }
  EXPECT_EQ(recorder.Count(0x2024), 1);
  EXPECT_EQ(recorder.Count(0x2026), 2);
  IStreamObject* reencoded = catalog->GetStream("X");
  IName* filter = reencoded->GetName("Filter");
  // The new stream may be stored plain or with Flate; either will do as long as LZW is gone.
  EXPECT_TRUE(!filter || filter->GetValue() == "FlateDecode");
  ISmartPtr<IStream> data;
  // Reading the decoded byte shows that the content survived the new encoding and not only that
  // the filter name was changed.
  reencoded->GetDecodedData(data, true);
  char byte = 0;
  ASSERT_EQ(data->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, '-');
  // The stream must no longer point to a file outside the document.
  EXPECT_FALSE(catalog->GetStream("Y")->Get("F"));
  // The walk's marks are gone with the context.
  EXPECT_EQ(reencoded->GetFlags() & FlagVisited, 0);
}

TEST(PDFAConversion, PageRulesAndAnnotationKinds) {
  const std::string annots =
      "/Annots [<< /Subtype /Polygon /Rect [0 0 1 1] >> << /Subtype /Text /Rect [0 0 1 1] /IRT 3 0 R >>"
      " << /Subtype /Movie /Rect [0 0 1 1] >>]";
  // Both levels run on the same page. The four page entries go at either level, and what differs
  // is the fate of the annotations.
  for (int32_t level : {0x1B, 0x2B}) {
    SCOPED_TRACE(level);
    auto dom = Bytes::Open(
        File("", "/UserUnit 1.0 /PresSteps << >> /Metadata 4 0 R /AA << /O << /S /JavaScript /JS (x) >> >> " +
                     annots));
    CRecorder recorder;
    CConvert2PDFAContext context(level, 0, &recorder);
    // Only the page tree is converted here. A UserUnit of 1.0 is the default and is simply
    // removed, whereas 2 makes the conversion fail in FailuresLeaveNoClaim.
    dom->GetDocProps()->GetPageTree()->ConvertToPDFA(&context);
    IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
    for (const char* key : {"UserUnit", "PresSteps", "Metadata", "AA"}) EXPECT_FALSE(page->Get(key)) << key;
    EXPECT_TRUE(recorder.Has(0x202C) && recorder.Has(0x2033) && recorder.Has(0x203F));
    // Of three annotations none is left at 1b and one at 2b, so the removal code is expected three
    // times and twice.
    const uint32_t kept = level == 0x1B ? 0u : 1u;
    ASSERT_EQ(page->GetArray("Annots")->GetCount(), kept);
    EXPECT_EQ(recorder.Count(0x2013), static_cast<int>(3 - kept));
    EXPECT_EQ(recorder.Has(0x2018), level != 0x1B);
  }
}

TEST(PDFAConversion, KeptAnnotationsConvertThemselves) {
  // Kept annotations get the Print flag and lose their opacity.
  auto dom = Bytes::Open(File("",
                              "/Annots [<< /Subtype /Square /Rect [0 0 10 10] /F 2 /CA 0.5 /C [1 0 0] >>"
                              " << /Subtype /Circle /Rect [0 0 10 10] >>]"));
  CRecorder recorder;
  CConvert2PDFAContext context(0x1B, 0, &recorder);
  dom->GetDocProps()->GetPageTree()->ConvertToPDFA(&context);
  IArray* annots = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots");
  ASSERT_EQ(annots->GetCount(), 2u);
  // The square starts with F 2, which lacks the Print bit of value 4, and the circle has no F at
  // all. For the circle the entry has to be created, or GetNumeric would find nothing.
  for (uint32_t i = 0; i < 2; ++i)
    EXPECT_EQ(annots->GetDictionaryAt(i)->GetNumeric("F")->GetInt() & 0x4, 0x4);
  EXPECT_EQ(annots->GetDictionaryAt(0)->Get("CA"), nullptr);

  // A widget without an appearance gets one drawn by its field, and the conversion reports it.
  auto widgets = Bytes::Open(File("", "/Annots [<< /Subtype /Widget /Rect [0 0 10 10] /FT /Tx /V (x) >>]"));
  CRecorder widgetRecorder;
  CConvert2PDFAContext widgetContext(0x1B, 0, &widgetRecorder);
  EXPECT_EQ(ErrorOf([&] { widgets->GetDocProps()->GetPageTree()->ConvertToPDFA(&widgetContext); }), 0);
  EXPECT_TRUE(widgetRecorder.Has(0x200A));
  IDictionary* widget =
      widgets->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots")->GetDictionaryAt(0);
  ASSERT_NE(widget->GetDictionary("AP"), nullptr);
  EXPECT_NE(widget->GetDictionary("AP")->GetStream("N"), nullptr);
}

TEST(PDFAConversion, AttachmentsByPart) {
  // One plain PDF named ".pdf", one PDF that declares PDF/A, one XML file.
  const std::string plain = "%PDF-1.4 no claim";
  const std::string claimed = "%PDF-1.7 <pdfaid:part>2</pdfaid:part>";
  // Length is taken from the data, so the texts above can be changed without adjusting a number.
  auto embedded = [](const std::string& data) {
    return "<< /Type /EmbeddedFile /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  };
  // Objects 6 to 8 are the file specifications and 9 to 11 their embedded streams, in the same
  // order. The first specification lacks UF, Desc and AFRelationship, the second is complete, and
  // the third has a relationship that is not a standard one.
  const std::string file =
      File("/Names << /EmbeddedFiles << /Names [(a.pdf) 6 0 R (b.pdf) 7 0 R (c.xml) 8 0 R] >> >>", "",
           {"<< /Type /Filespec /F (a.pdf) /EF << /F 9 0 R >> >>",
            "<< /Type /Filespec /F (b.pdf) /UF (b.pdf) /Desc (kept) /AFRelationship /Source /EF << /F 10 0 R "
            ">> >>",
            "<< /Type /Filespec /F (c.xml) /AFRelationship /Odd /EF << /F 11 0 R >> >>", embedded(plain),
            embedded(claimed), embedded("<x/>")});
  struct Case {
    int32_t level;
    std::vector<const char*> kept;
  };
  // Part 1 allows no attachments, part 2 those that are PDF/A themselves, part 3 files of whatever
  // kind.
  for (const Case& c : {Case{0x1B, {}}, Case{0x2B, {"b.pdf"}}, Case{0x3B, {"a.pdf", "b.pdf", "c.xml"}}}) {
    SCOPED_TRACE(c.level);
    auto dom = Bytes::Open(file);
    CRecorder recorder;
    ASSERT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(c.level, 0, &recorder); }), 0);
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    IArray* associated = catalog->GetArray("AF");
    std::vector<std::string> names;
    // Where nothing is kept AF may be missing. The loop then does not run and the empty list of
    // names is what the row expects.
    for (uint32_t i = 0; associated && i < associated->GetCount(); ++i) {
      IDictionary* spec = associated->GetDictionaryAt(i);
      const AString& name = spec->GetString("F")->GetValue();
      names.emplace_back(name.data(), name.size());
      // The specifications of a.pdf and c.xml came without UF and Desc, so the conversion must
      // have filled them in.
      EXPECT_TRUE(spec->GetString("UF") && spec->GetString("Desc"));
      IName* relationship = spec->GetName("AFRelationship");
      ASSERT_TRUE(relationship);
      // A standard relationship is kept. A missing one, as for a.pdf, and the unknown Odd of c.xml
      // both become Unspecified.
      EXPECT_EQ(relationship->GetValue(), name == "b.pdf" ? "Source" : "Unspecified");
      IStreamObject* data = spec->GetDictionary("EF")->GetStream("F");
      // Part 3 wants a media type on the embedded stream, and none of the three streams was
      // written with one.
      if (c.level == 0x3B) EXPECT_TRUE(data->GetName("Subtype"));
    }
    EXPECT_EQ(names, std::vector<std::string>(c.kept.begin(), c.kept.end()));
    // Removed attachments are reported under one of two codes, and the test accepts either. At 3b
    // nothing is removed, so neither may appear.
    EXPECT_EQ(recorder.Has(0x200C) || recorder.Has(0x2030), c.level != 0x3B);
  }
}

TEST(PDFAConversion, LayersAtPartOneAndOutlineLasts) {
  // The outline says that its last item is object 8, yet that item has a Next, object 9. The true
  // last item is therefore the one titled two.
  const std::string file =
      File("/OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >> /Outlines 7 0 R", "",
           {"<< /Type /OCG /Name (hidden) >>", "<< /First 8 0 R /Last 8 0 R >>",
            "<< /Title (one) /Parent 7 0 R /Next 9 0 R >>", "<< /Title (two) /Parent 7 0 R /Prev 8 0 R >>"});
  for (int32_t level : {0x1B, 0x2B}) {
    SCOPED_TRACE(level);
    auto dom = Bytes::Open(file);
    CRecorder recorder;
    ASSERT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(level, 0, &recorder); }), 0);
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    EXPECT_EQ(recorder.Has(0x2007), level == 0x1B);
    // The saved file has optional content only where the level allows it.
    auto reopened = Bytes::Open(Bytes::Saved(*dom));
    // The level decides what a saved file holds, so the check reads the bytes back instead of
    // looking at the catalog in memory.
    EXPECT_EQ(reopened->GetDocProps()->GetCatalog()->Get("OCProperties") != nullptr, level != 0x1B);
    IDictionary* last = catalog->GetDictionary("Outlines")->GetDictionary("Last");
    ASSERT_TRUE(last);
    // The outline object repairs the chain when it attaches; the conversion then finds it right.
    EXPECT_EQ(last->GetString("Title")->GetValue(), "two");
  }
}

TEST(PDFAConversion, FindingsNameTheirObject) {
  // The page's metadata (page 3), a blend mode of graphics state 6, a font of the page's
  // resources (7) and the catalog's script names (1); a direct graphics state names the page.
  auto dom = Bytes::Open(File(
      "/Names << /JavaScript << /Names [] >> >>",
      "/Metadata 4 0 R /Resources << /ExtGState << /G 6 0 R /H << /TR /Identity >> >> "
      "/Font << /F 7 0 R >> >>",
      {"<< /Type /ExtGState /BM /Multiply >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  CRecorder recorder;
  EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(0x1B, 0, &recorder); }), 0);
  EXPECT_EQ(recorder.ObjectOf(0x200F), 1);
  EXPECT_EQ(recorder.ObjectOf(0x203F), 3);
  // H yields this code as well, through its transfer function, and would name page 3. ObjectOf
  // returns the first match, so the result of 6 depends on G being visited before H.
  EXPECT_EQ(recorder.ObjectOf(0x2028), 6);
  EXPECT_EQ(recorder.ObjectOf(0x201D), 7);
  // The walk names the owner of a direct object: the transfer function of H is the page's.
  auto direct = Bytes::Open(File("", "/Resources << /ExtGState << /H << /TR /Identity >> >> >>"));
  CRecorder second;
  EXPECT_EQ(ErrorOf([&] { direct->GetDocProps()->ConvertToPDFA(0x2B, 0, &second); }), 0);
  EXPECT_EQ(second.ObjectOf(0x2028), 3);
  // The opening message is about the conversion as a whole and carries object number 0.
  EXPECT_EQ(second.ObjectOf(0x1001), 0);
}

TEST(PDFAConversion, ValuesBeyondTheLevelsLimits) {
  std::string longArray = "[";
  // Part 1 limits arrays to 8191 elements, so 9000 is too many there; the later parts have no such
  // limit.
  for (int i = 0; i < 9000; ++i) longArray += std::to_string(i % 10) + " ";
  longArray += "]";
  // The limit for strings is 65535 bytes in part 1 and 32767 from part 2 on. 40,000 lies between
  // the two and 70,000 is above both.
  const std::string string40k = "(" + std::string(40000, 'a') + ")";
  const std::string string70k = "(" + std::string(70000, 'a') + ")";
  // Names may have up to 127 bytes at each level. The test uses this one as a key, so keys must be
  // measured as well as values.
  const std::string longName = "/" + std::string(130, 'n');
  std::string deviceN9 = "[/DeviceN [";
  // Part 1 allows eight colorants in a DeviceN space and part 2 raises that to 32, so nine, C0 to
  // C8, tells them apart.
  for (int i = 0; i < 9; ++i) deviceN9 += "/C" + std::to_string(i) + " ";
  deviceN9 += "] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>]";
  struct Case {
    const char* name;
    std::string pageExtra;
    int32_t level;
    int32_t code;  // the finding; 0 for none
    bool converts;
  };
  // The same long array is handled in two ways: inside PieceInfo it is private data and can be
  // removed, while directly on the page it cannot be dropped and the conversion fails. 3000000000
  // exceeds the largest signed 32-bit integer, 2147483647.
  const Case cases[] = {
      {"a long array of private data goes at part 1", "/PieceInfo << /X << /Private " + longArray + " >> >>",
       0x1B, PDFAPrivateDataRemoved, true},
      {"and stays from part 2 on", "/PieceInfo << /X << /Private " + longArray + " >> >>", 0x2B, 0, true},
      {"a long array of the page itself", "/X " + longArray, 0x1B, PDFABeyondLimits, false},
      {"a 40,000-byte string at part 1", "/X " + string40k, 0x1B, 0, true},
      {"is too long from part 2 on", "/X " + string40k, 0x2B, PDFABeyondLimits, false},
      {"a 70,000-byte string", "/X " + string70k, 0x1B, PDFABeyondLimits, false},
      {"a name of 130 bytes as a key", longName + " 1", 0x3B, PDFABeyondLimits, false},
      {"an integer beyond 32 bits", "/X 3000000000", 0x2B, PDFABeyondLimits, false},
      {"a real beyond 32767 at part 1", "/X 40000.5", 0x1B, PDFABeyondLimits, false},
      {"is allowed from part 2 on", "/X 40000.5", 0x2B, 0, true},
      {"nine colorants at part 1", "/Resources << /ColorSpace << /N " + deviceN9 + " >> >>", 0x1B,
       PDFABeyondLimits, false},
      {"are allowed from part 2 on", "/Resources << /ColorSpace << /N " + deviceN9 + " >> >>", 0x2B, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = Bytes::Open(File("", c.pageExtra));
    CRecorder recorder;
    const int32_t error = ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(c.level, 0, &recorder); });
    EXPECT_EQ(error, c.converts ? 0 : ErrorNonConform);
    // The values are all written directly inside the page, so the finding has to name object 3,
    // their nearest numbered owner.
    if (c.code) EXPECT_EQ(recorder.ObjectOf(c.code), 3);
    // A value beyond the limits and a successful conversion exclude each other, also in rows that
    // expect no finding.
    EXPECT_FALSE(recorder.Has(PDFABeyondLimits) && c.converts);
    IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
    if (c.code == PDFAPrivateDataRemoved) EXPECT_FALSE(page->Get("PieceInfo"));
  }
}

TEST(PDFAConversion, StreamFiltersTheLevelAllows) {
  struct Case {
    const char* filter;
    int32_t level;
    bool allowed;
  };
  // JPXDecode came with PDF 1.5 and so is out of reach for part 1, which builds on 1.4. Fl is a
  // short form meant for inline images and is refused on a stream object. In the last row one
  // filter that is not allowed spoils a list that starts with one that is.
  const Case cases[] = {{"/FlateDecode", 0x1B, true}, {"[/ASCIIHexDecode /RunLengthDecode]", 0x1B, true},
                        {"/JPXDecode", 0x2B, true},   {"/JPXDecode", 0x1B, false},
                        {"/Fl", 0x2B, false},         {"[/FlateDecode /BrotliDecode]", 0x3B, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    auto dom = Bytes::Open(File(
        "/X 6 0 R", "", {std::string("<< /Filter ") + c.filter + " /Length 1 >>\nstream\nx\nendstream"}));
    CRecorder recorder;
    const int32_t error = ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(c.level, 0, &recorder); });
    EXPECT_EQ(error, c.allowed ? 0 : ErrorNonConform);
    // The stream is object 6. For allowed filters the -1 shows that no such finding was recorded.
    EXPECT_EQ(recorder.ObjectOf(PDFAFilterNotAllowed), c.allowed ? -1 : 6);
  }
}

TEST(PDFAConversion, RepairsOtherReadersNeed) {
  // A page without resources, an Info date written with a zone other readers read otherwise and
  // one nobody can read, an outline whose items are written in place of their links.
  auto dom = Bytes::Open(File("/Outlines << /First << /Title (one) >> >> /X 6 0 R", "",
                              {"<< /CreationDate (D:20200102030405Z00'00') /ModDate (yesterday) >>"}));
  IDictionary* catalog = dom->GetDocProps()->GetCatalog();
  IDictionary* info = catalog->GetDictionary("X");
  ASSERT_TRUE(info);
  // The helper can add entries to the catalog and the page but not to the trailer. The Info
  // dictionary is therefore parsed as object 6 and linked into the trailer here, which has to
  // happen before the conversion.
  dom->GetDocProps()->GetDictionary()->Set("Info", catalog->GetObjectFactory()->CreateReference(info));
  CRecorder recorder;
  ASSERT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(0x1B, 0, &recorder); }), 0);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  EXPECT_TRUE(page->GetDictionary("Resources"));
  EXPECT_EQ(recorder.ObjectOf(PDFAPageResourcesAdded), 3);
  ASSERT_TRUE(info->GetString("CreationDate"));
  const AString& created = info->GetString("CreationDate")->GetValue();
  // The expected text is made by parsing the same moment with a plain Z and formatting it again,
  // so the test does not depend on how the zone is written.
  EXPECT_EQ(created, FormatDateString(ParseDateString("D:20200102030405Z"), true));
  EXPECT_FALSE(info->Get("ModDate"));
  // The unreadable ModDate is removed and the CreationDate rewritten; both are reported under this
  // one code.
  EXPECT_EQ(recorder.Count(PDFAInfoDateRewritten), 2);
  IObject* first = catalog->GetDictionary("Outlines")->Get("First");
  ASSERT_TRUE(first);
  // Get returns the entry as it is stored, so a reference can be told from a dictionary written in
  // place, which is how the item came in the file.
  EXPECT_EQ(first->GetType(), ObjectIndirect);
}

TEST(PDFAConversion, WidgetsKeepTheirNormalAppearanceOnly) {
  const std::string form = "<< /Subtype /Form /BBox [0 0 10 10] /Length 3 >>\nstream\n0 g\nendstream";
  struct Case {
    const char* name;
    const char* widget;
    const char* state;  // the state the normal appearance shows afterwards; null for a stream
  };
  // A text field keeps its single stream. Buttons need a dictionary of states instead, so their
  // stream is moved under a state name: the check box uses Yes from its AS, and the push button
  // (flag 65536, bit 17), which has no AS, gets On.
  const Case cases[] = {
      {"text field with a down appearance", "/FT /Tx /V (x) /AP << /N 6 0 R /D 7 0 R >>", nullptr},
      {"push button drawn by one stream", "/FT /Btn /Ff 65536 /AP << /N 6 0 R >>", "On"},
      {"check box drawn by one stream", "/FT /Btn /AS /Yes /AP << /N 6 0 R /D << /Yes 7 0 R >> >>", "Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = Bytes::Open(
        File("", std::string("/Annots [<< /Subtype /Widget /Rect [0 0 10 10] ") + c.widget + " >>]",
             {form, form}));
    CRecorder recorder;
    ASSERT_EQ(ErrorOf([&] { dom->GetDocProps()->ConvertToPDFA(0x1B, 0, &recorder); }), 0);
    IDictionary* widget =
        dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots")->GetDictionaryAt(0);
    IDictionary* ap = widget->GetDictionary("AP");
    ASSERT_TRUE(ap);
    // The normal appearance is the one entry left, so the down appearance D must be gone.
    EXPECT_EQ(ap->GetCount(), 1u);
    if (!c.state) {
      EXPECT_TRUE(ap->GetStream("N"));
      continue;
    }
    IDictionary* states = ap->GetDictionary("N");
    ASSERT_TRUE(states && !ap->GetStream("N"));
    EXPECT_TRUE(states->GetStream(c.state));
    // AS must name the state that holds the stream, since a viewer uses it to choose what to draw.
    // The push button had no AS and must have been given one.
    EXPECT_EQ(widget->GetName("AS")->GetValue(), c.state);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
