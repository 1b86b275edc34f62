// The XMP classes over the engine's XMP model: loading and its results, schemes by identifier,
// custom schemes, RDF containers and their items, the accessor shapes of the standard schemes,
// stale parts, and packets read and written through the classes against exiftool's reading of
// the same packets (and xmllint's well-formedness check of ours).

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_time.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xmp/xmp_impl.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::XMP {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::IRuntimeObject;
using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::RunProgram;

// GetCustomScheme refuses this namespace even in a loaded packet, because a scheme class of its
// own stands for it.
constexpr char16_t kDc[] = u"http://purl.org/dc/elements/1.1/";

// The factory comes from the process-wide application object, so the tests share one application
// while creating their own documents and streams.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// The tool's name is pasted into a shell command unquoted, so it has to be a plain program name.
// Exit status 0 means the shell found it.
bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

std::string Utf8(const HString& text) { return text.IsEmpty() ? std::string() : text.ToUtf8(); }

// Gives an empty pointer both for an empty argument and for an object of another class, so a wrong
// class shows as a failed expectation instead of an exception.
template <class T>
CRuntimePtr<T> As(const CRuntimePtr<IRuntimeObject>& object) {
  return CRuntimePtr<T>(dynamic_cast<T*>(object.Get()));
}

// Combines two ways to fail: GetScheme may give nothing for the identifier, or the object may not
// be a T. Both end as an empty pointer, so callers that dereference at once rely on a loaded
// packet and a matching pair of id and class.
template <class T>
CRuntimePtr<T> SchemeOf(Document* document, int32_t id) {
  return As<T>(document->GetScheme(id));
}

// Wraps rdf:Description elements into a whole packet. The wrapper declares just the x and rdf
// prefixes, so the descriptions must declare the other prefixes they use.
std::string Packet(const std::string& descriptions) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
         descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed load is
// therefore recorded and the document is still handed back, with 5 being the result for a packet
// that was read and kept.
CRuntimePtr<Document> Loaded(const std::string& descriptions) {
  auto document = Factory()->CreateXMPDocument();
  EXPECT_EQ(document->LoadString(HString::FromUtf8(Packet(descriptions)), 1), 5);
  return document;
}

Platform::DateTime Utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                       uint16_t second) {
  // Value-initialised so that fields not set below are zero and do not leak random parts into the
  // time.
  OS::SystemTime time{};
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  // The same 0 is passed as the last argument here and in IsoUtc, so a time made by one is shown
  // unchanged by the other.
  return Helpers::DateTimeFromSystemTime(time, 0);
}

// Must print exactly the form that the Python script in ExiftoolReading prints, since the two
// texts are compared as strings: 2024-05-06T07:08:09Z for the time used in the write test.
std::string IsoUtc(const Platform::DateTime& time) {
  const OS::SystemTime t = Helpers::SystemTimeFromDateTime(time, 0);
  // The normal form takes 20 characters and the terminator; snprintf cuts longer output at the
  // buffer's end.
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// Every test here is also a leak check: the number of live runtime objects after the body must
// equal the number before it. Locals of the body are destroyed before TearDown runs, so a pointer
// kept in a static or in a fixture member would fail the test.
class Xmp : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(Platform::GetLiveObjectCount(), m_live); }

  // gtest builds a new fixture for each test, so file names may repeat between tests without
  // clashing.
  CTempFolder m_folder{"tq-rt-xmp"};
  uint64_t m_live = 0;
};

TEST_F(Xmp, LoadResultsKeepOnlyAWellFormedPacket) {
  struct Case {
    const char* text;
    int32_t result;
  };
  // The results rise with how far the text gets: 1 for text that is not well-formed XML, 2 for XML
  // with another root, 3 for an RDF element holding a Bag and no Description, 5 for a packet that
  // is kept.
  const Case cases[] = {
      {"just text", 1},
      {"<x:xmpmeta xmlns:x='adobe:ns:meta/'><unclosed></x:xmpmeta>", 1},
      {"<root xmlns='urn:other'/>", 2},
      {"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
       "<rdf:Bag/></rdf:RDF></x:xmpmeta>",
       3},
      {"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
       "<rdf:Description rdf:about=''/></rdf:RDF></x:xmpmeta>",
       5},
  };
  auto document = Factory()->CreateXMPDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Gives the document an empty but savable packet before each load. The checks below thus prove
    // that a failed load also drops the packet that was there, not merely that nothing was added.
    document->New();
    EXPECT_EQ(document->LoadString(HString::FromUtf8(c.text), 1), c.result);
    // Both sides are booleans: for result 2 the saved text must be empty (true == true), for
    // result 5 it must not be (false == false). The scheme check below works the same way.
    EXPECT_EQ(document->SaveString().IsEmpty(), c.result != 5);
    EXPECT_EQ(!document->GetScheme(1), c.result != 5);
  }
  // An empty string and a null stream are refused with an error at the boundary, unlike unreadable
  // text, which comes back as a result number.
  EXPECT_EQ(ResultOf([&] { document->LoadString(HString(), 1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->Load(nullptr, 1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->Save(nullptr); }), Boundary(ErrorInvalidParam));

  // A packet kept is written through a stream and read back from one.
  document->LoadString(
      HString::FromUtf8(Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/"
                               "1.1/'><dc:format>text/plain</dc:format></rdf:Description>")),
      1);
  auto stream = Factory()->CreateStream();
  EXPECT_GT(document->Save(stream.Get()), 0);
  // Load reads the very stream that Save has just written, so the position has to go back to the
  // start first.
  stream->GetEngineStream()->Rewind();
  auto again = Factory()->CreateXMPDocument();
  EXPECT_EQ(again->Load(stream.Get(), 1), 5);
  EXPECT_EQ(Utf8(SchemeOf<DublinCoreScheme>(again.Get(), 1)->GetFormat()), "text/plain");
}

// Before New or a load the document has no packet: saving gives empty text and even the known
// scheme identifier 1 gives nothing. New changes both.
TEST_F(Xmp, NewGivesAnEmptyRdfThatXmllintAccepts) {
  auto document = Factory()->CreateXMPDocument();
  EXPECT_TRUE(document->SaveString().IsEmpty());
  EXPECT_FALSE(document->GetScheme(1));
  document->New();
  const std::string text = Utf8(document->SaveString());
  EXPECT_NE(text.find("<x:xmpmeta"), std::string::npos);
  // The searched text includes the double quotes, so this also fixes which quotes the writer puts
  // around namespace declarations.
  EXPECT_NE(text.find("xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""), std::string::npos)
      << text;
  // Without xmllint the test still passes on the string checks above; the file is written just for
  // the tool.
  if (Have("xmllint")) {
    const std::string path = m_folder.Write("new.xmp", text);
    EXPECT_EQ(RunProgram({"xmllint", "--noout", path}).status, 0);
  }
}

TEST_F(Xmp, SchemesComeAsTheClassOfTheirIdentifier) {
  auto document = Factory()->CreateXMPDocument();
  document->New();
  struct Case {
    int32_t id;
    const char16_t* name;  // null: no scheme
  };
  // The null rows cover different cases: 0 is what custom schemes report, 4 and 11 are reported by
  // classes that SchemesWithoutEngineSchemeHoldNothing builds directly, and 101 lies past the
  // listed range. GetScheme gives nothing for these.
  const Case cases[] = {
      {0, nullptr},
      {1, u"TQ.UWP.XMP.DublinCoreScheme"},
      {2, u"TQ.UWP.XMP.XMPBasicScheme"},
      {3, u"TQ.UWP.XMP.XMPMMScheme"},
      {4, nullptr},
      {10, u"TQ.UWP.XMP.AdobePDFScheme"},
      {11, nullptr},
      {12, u"TQ.UWP.XMP.PDFExtScheme"},
      {20, u"TQ.UWP.XMP.PDFAIdentScheme"},
      {21, u"TQ.UWP.XMP.PDFAExtScheme"},
      {30, u"TQ.UWP.XMP.ZUGFeRDScheme"},
      {31, u"TQ.UWP.XMP.ZUGFeRD2Scheme"},
      {32, u"TQ.UWP.XMP.FacturXScheme"},
      {101, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CRuntimePtr<IRuntimeObject> scheme = document->GetScheme(c.id);
    if (!c.name) {
      EXPECT_FALSE(scheme);
      continue;
    }
    ASSERT_TRUE(scheme);
    const char16_t* name = nullptr;
    ASSERT_EQ(scheme->GetRuntimeClassName(&name), Platform::kOk);
    // Compared as string views because EXPECT_EQ on two char16_t pointers would compare addresses,
    // not characters.
    EXPECT_EQ(std::u16string_view(name), std::u16string_view(c.name));
    auto* common = dynamic_cast<IScheme*>(scheme.Get());
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetSchemeId(), c.id);
    // The packet is empty, so this separates two questions: GetScheme gives an object for a known
    // identifier, while GetIsPresent tells whether the packet holds anything of it.
    EXPECT_FALSE(common->GetIsPresent());
  }
}

TEST_F(Xmp, CustomSchemesTakeThePrefixTheyAreFoundUnder) {
  auto document = Factory()->CreateXMPDocument();
  // With no packet the call is an invalid use. Once a packet is loaded, the same method answers
  // bad arguments with an invalid-parameter error and an unknown namespace with an empty pointer.
  EXPECT_EQ(ResultOf([&] { document->GetCustomScheme(HString(u"urn:a:")); }), Boundary(ErrorInvalidUse));
  document = Loaded(
      "<rdf:Description rdf:about='' xmlns:b='urn:b:' xmlns:a='urn:a:'><a:note>hello</a:note>"
      "<b:n>1</b:n></rdf:Description>");
  EXPECT_EQ(ResultOf([&] { document->GetCustomScheme(HString(kDc)); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->GetCustomScheme(HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->GetNextCustomScheme(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_FALSE(document->GetCustomScheme(HString(u"urn:none:")));

  // The scheme is found by namespace alone; its prefix is not looked up yet.
  auto a = document->GetCustomScheme(HString(u"urn:a:"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetSchemeId(), 0);
  // The order of the next lines matters. Until GetIsPresent is called the prefix is empty and
  // GetText raises an invalid use; that call finds the prefix "a" in the packet, and reading and
  // writing work from then on.
  EXPECT_TRUE(a->GetPrefix().IsEmpty());
  EXPECT_EQ(ResultOf([&] { a->GetText(HString(u"note")); }), Boundary(ErrorInvalidUse));
  EXPECT_TRUE(a->GetIsPresent());
  EXPECT_EQ(Utf8(a->GetPrefix()), "a");
  EXPECT_EQ(Utf8(a->GetText(HString(u"note"))), "hello");
  // Once a prefix has been found in the packet, declaring another one is refused.
  EXPECT_EQ(ResultOf([&] { a->Declare(HString(u"z"), HString()); }), Boundary(ErrorInvalidUse));
  a->SetText(HString(u"note"), HString(u"changed"));
  EXPECT_EQ(Utf8(a->GetText(HString(u"note"))), "changed");
  // Kind 0 is refused. The kinds seen in these tests are 1 for Bag, 2 for Seq and 3 for Alt.
  EXPECT_EQ(ResultOf([&] { a->CreateContainer(HString(u"list"), 0); }), Boundary(ErrorInvalidParam));

  // In namespace order, whatever order the packet declares them in.
  auto first = document->GetNextCustomScheme(a.Get());
  // The packet declares xmlns:b before xmlns:a, so a walk in declaration order would have ended at
  // "a" and given nothing here.
  ASSERT_TRUE(first);
  EXPECT_EQ(Utf8(first->GetNamespaceUri()), "urn:b:");
  // The end of the walk is an empty pointer, not an error. Passing that empty pointer on would
  // raise one, so loops must test it first.
  EXPECT_FALSE(document->GetNextCustomScheme(first.Get()));
}

TEST_F(Xmp, ContainersAndTheirItems) {
  auto document = Factory()->CreateXMPDocument();
  document->New();
  auto dc = SchemeOf<DublinCoreScheme>(document.Get(), 1);
  // With false an absent container is reported as an empty pointer and not created; with true it
  // is created empty, as the next lines show.
  EXPECT_FALSE(dc->GetCreatorContainer(false));
  auto creators = dc->GetCreatorContainer(true);
  ASSERT_TRUE(creators);
  EXPECT_EQ(creators->GetKind(), 2);
  EXPECT_EQ(creators->GetCount(), 0u);

  // On an Alt property the first put makes an item with the language x-default. The second does
  // not replace it but appends an item without a language, so GetTitle still gives "First".
  dc->PutTitle(HString(u"First"));
  dc->PutTitle(HString(u"Second"));
  auto titles = dc->GetTitleContainer(false);
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->GetKind(), 3);
  ASSERT_EQ(titles->GetCount(), 2u);
  EXPECT_EQ(Utf8(titles->GetItem(0)->GetLanguage()), "x-default");
  EXPECT_TRUE(titles->GetItem(1)->GetLanguage().IsEmpty());
  EXPECT_EQ(Utf8(dc->GetTitle()), "First");
  // Asking for the container with `create` keeps the items it has.
  EXPECT_EQ(dc->GetTitleContainer(true)->GetCount(), 2u);

  auto rights = dc->GetRightsContainer(true);
  // AddItem follows the same language rule as the text setter: x-default for the first item of an
  // Alt, none for later ones.
  EXPECT_EQ(Utf8(rights->AddItem()->GetLanguage()), "x-default");
  EXPECT_TRUE(rights->AddItem()->GetLanguage().IsEmpty());

  auto subjects = dc->GetSubjectContainer(true);
  for (const char16_t* word : {u"a", u"b", u"c"}) {
    auto item = subjects->AddItem();
    // A subject item is plain text. GetStructure answers that with an empty pointer, whereas
    // GetCustomStructure raises an error.
    EXPECT_FALSE(item->GetStructure());
    EXPECT_EQ(ResultOf([&] { item->GetCustomStructure(HString(u"urn:x:")); }), Boundary(ErrorInvalidUse));
    // Asking for the container again must not make the first pointer stale: the next round adds
    // its item through `subjects` once more.
    dc->GetSubjectContainer(false);
    (void)word;
  }
  EXPECT_EQ(subjects->GetCount(), 3u);
  subjects->MoveItem(2, 0);
  // The target must be an existing index. With three items, 3 is one past the last and is refused,
  // while RemoveItem and GetItem below accept such an index quietly.
  EXPECT_EQ(ResultOf([&] { subjects->MoveItem(0, 3); }), Boundary(ErrorInvalidParam));
  subjects->RemoveItem(7);  // none there: nothing happens
  EXPECT_EQ(subjects->GetCount(), 3u);
  EXPECT_FALSE(subjects->GetItem(3));

  // A container of another kind is re-tagged, its items kept before the new one.
  auto other = Loaded(
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n <dc:language>\n  "
      "<rdf:Seq>\n"
      "   <rdf:li>en</rdf:li>\n   <rdf:li>de</rdf:li>\n  </rdf:Seq>\n </dc:language>\n</rdf:Description>");
  auto otherDc = SchemeOf<DublinCoreScheme>(other.Get(), 1);
  // Reading accepts a Seq where the property's own kind is Bag, and gives the first item.
  EXPECT_EQ(Utf8(otherDc->GetLanguage()), "en");
  // The line breaks and spaces between the li elements are not counted as items.
  EXPECT_EQ(otherDc->GetLanguageContainer(false)->GetCount(), 2u);
  // The put turns the Seq (kind 2) into a Bag (kind 1) and appends "fr" at index 2, after "en" at
  // 0 and "de" at 1. The container is fetched again afterwards, since the element it stood for was
  // changed.
  otherDc->PutLanguage(HString(u"fr"));
  auto languages = otherDc->GetLanguageContainer(false);
  EXPECT_EQ(languages->GetKind(), 1);
  ASSERT_EQ(languages->GetCount(), 3u);
  EXPECT_EQ(Utf8(languages->GetItem(1)->GetValue()), "de");
  EXPECT_EQ(Utf8(languages->GetItem(2)->GetValue()), "fr");

  dc->PutCoverage(HString(u"world"));
  EXPECT_EQ(Utf8(dc->GetCoverage()), "world");
  // Putting an empty string removes the property altogether. The saved text is searched for the
  // bare name, so an empty element left behind would also fail.
  dc->PutCoverage(HString());
  EXPECT_TRUE(dc->GetCoverage().IsEmpty());
  EXPECT_EQ(Utf8(document->SaveString()).find("coverage"), std::string::npos);
}

TEST_F(Xmp, AccessorShapesOfTheStandardSchemes) {
  auto document = Loaded(
      "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Advisory='kept'/>"
      "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
      " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'><pdfaExtension:schemas><rdf:Bag>"
      "<rdf:li rdf:parseType='Resource'><pdfaSchema:namespaceURI>urn:Case#</pdfaSchema:namespaceURI></rdf:li>"
      "</rdf:Bag></pdfaExtension:schemas></rdf:Description>");
  auto basic = SchemeOf<XMPBasicScheme>(document.Get(), 2);
  // The property is written as an attribute here, and the getter reads it all the same. The setter
  // takes just an empty string, which removes it; other text is refused and leaves the old value
  // in place.
  EXPECT_EQ(Utf8(basic->GetAdvisory()), "kept");
  EXPECT_EQ(ResultOf([&] { basic->PutAdvisory(HString(u"x")); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(Utf8(basic->GetAdvisory()), "kept");
  basic->PutAdvisory(HString());
  EXPECT_TRUE(basic->GetAdvisory().IsEmpty());
  // Some accessors give an empty pointer even when asked to create, so callers cannot take true as
  // a promise of a container.
  EXPECT_FALSE(basic->GetContainer1(true));

  auto mm = SchemeOf<XMPMMScheme>(document.Get(), 3);
  EXPECT_FALSE(mm->GetStructure1());
  EXPECT_FALSE(mm->GetContainer3(true));

  auto id = SchemeOf<PDFAIdentScheme>(document.Get(), 20);
  // A missing part number reads as 0, not as an error. OurReading depends on this when it leaves
  // out "0".
  EXPECT_EQ(id->GetPart(), 0);
  id->PutPart(3);
  EXPECT_EQ(id->GetPart(), 3);

  auto ext = SchemeOf<PDFAExtScheme>(document.Get(), 21);
  // Schemas are found by exact namespace text: urn:Case# matches and urn:case# does not.
  EXPECT_TRUE(As<PDFASchemaScheme>(ext->FindSchema(HString(u"urn:Case#"))));
  EXPECT_FALSE(ext->FindSchema(HString(u"urn:case#")));
  auto item = ext->GetSchemasContainer(false)->GetItem(0);
  // The opposite of a plain item: an item that is a structure has no text value, so GetValue
  // raises an error and GetStructure gives the object to read from.
  EXPECT_EQ(ResultOf([&] { item->GetValue(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(Utf8(As<PDFASchemaScheme>(item->GetStructure())->GetNamespaceURI()), "urn:Case#");

  auto pdfx = SchemeOf<PDFExtScheme>(document.Get(), 12);
  // An XML name cannot contain a space, yet the property must come back under the name it was
  // given.
  pdfx->SetText(HString(u"Job Name"), HString(u"j"));
  EXPECT_EQ(Utf8(pdfx->GetText(HString(u"Job Name"))), "j");
}

// Parts that a call through these classes took away raise the invalid-use error; the scheme
// objects stay usable while the packet does, and go with it.
TEST_F(Xmp, PartsTakenAwayGoStale) {
  auto document = Factory()->CreateXMPDocument();
  document->New();
  auto mm = SchemeOf<XMPMMScheme>(document.Get(), 3);
  auto history = mm->GetHistoryContainer(true);
  // Items added to a history are structures from the start, so the event can be filled at once,
  // unlike the plain items of a subject container.
  auto event = As<ResEventScheme>(history->AddItem()->GetStructure());
  ASSERT_TRUE(event);
  event->PutAction(HString(u"created"));
  event->PutWhen(HString(u"2024-01-02T03:04:05Z"));  // the event stays usable after its own setters
  auto second = history->AddItem();
  // Adding a second item leaves the first event usable; appending does not disturb what is already
  // held.
  EXPECT_EQ(Utf8(event->GetAction()), "created");

  history->RemoveItem(0);
  // Removing item 0 makes its own event stale, and also the second item, which is still in the
  // packet. After a removal, items must be fetched again from the container.
  EXPECT_EQ(ResultOf([&] { event->GetAction(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { second->GetLanguage(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(history->GetCount(), 1u);  // the container that removed it moves on

  auto dc = SchemeOf<DublinCoreScheme>(document.Get(), 1);
  auto titles = dc->GetTitleContainer(true);
  auto title = titles->AddItem();
  // The new title goes into an item of its own, so the item added just before stays valid and
  // empty.
  dc->PutTitle(HString(u"appended"));
  EXPECT_TRUE(title->GetValue().IsEmpty());
  // An empty put takes the whole property away, container included, so both the item and the
  // container held here go stale.
  dc->PutTitle(HString());
  EXPECT_EQ(ResultOf([&] { title->GetValue(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { titles->GetCount(); }), Boundary(ErrorInvalidUse));
  dc->Remove();
  // Removing the properties does not spoil the scheme object: it still answers, and can create
  // containers again.
  EXPECT_FALSE(dc->GetIsPresent());

  // A new packet: the old one's schemes and parts refuse.
  auto fresh = dc->GetSubjectContainer(true);
  document->New();
  // New replaces the packet the scheme belongs to. Even a read through the old scheme is refused,
  // so schemes must be fetched again after New.
  EXPECT_EQ(ResultOf([&] { dc->GetTitle(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { fresh->AddItem(); }), Boundary(ErrorInvalidUse));

  // A scheme holds its document: it works when the Document object is gone.
  auto kept = SchemeOf<AdobePDFScheme>(document.Get(), 10);
  // This scheme was fetched after New, so it belongs to the current packet. Dropping the last
  // Document pointer of the test must leave that packet writable through the scheme.
  document = nullptr;
  kept->PutProducer(HString(u"p"));
  EXPECT_EQ(Utf8(kept->GetProducer()), "p");
}

// These objects have no packet behind them. Reads give empty values or false, asking for a
// container gives nothing even with create, putting an empty string is accepted as nothing to do,
// and putting text raises an invalid use.
TEST_F(Xmp, SchemesWithoutEngineSchemeHoldNothing) {
  auto photoshop = Impl::SamplePhotoshopScheme();
  EXPECT_EQ(photoshop->GetSchemeId(), 11);
  EXPECT_TRUE(photoshop->GetCity().IsEmpty());
  photoshop->PutCity(HString());
  EXPECT_EQ(ResultOf([&] { photoshop->PutCity(HString(u"x")); }), Boundary(ErrorInvalidUse));
  auto rights = Impl::SampleXMPRMScheme();
  EXPECT_EQ(rights->GetSchemeId(), 4);
  EXPECT_FALSE(rights->GetMarked());
  EXPECT_FALSE(rights->GetOwnerContainer(true));
}

// ---- against exiftool ----

// exiftool's JSON of a packet (groups, structures, no print conversion), flattened to one entry
// per value: "XMP-dc:Subject[1]" = "b"; dates as UTC ISO text.
std::map<std::string, std::string> ExiftoolReading(const std::string& path) {
  // Times with an offset are moved to UTC, those without one are taken as UTC: 2023:02:03
  // 04:05:06+02:00 becomes 2023-02-03T02:05:06Z. Lists and structures add [i] and .name to the
  // key, and numbers are printed as JSON text, so 12 becomes "12".
  static const char kFlatten[] = R"PY(
import json, re, subprocess, sys, datetime
out = subprocess.run(["exiftool", "-xmp:all", "-j", "-G1", "-struct", "-n", sys.argv[1]],
                     capture_output=True, text=True, check=True).stdout
date = re.compile(r"^(\d{4}):(\d\d):(\d\d) (\d\d):(\d\d):(\d\d)(Z|[+-]\d\d:\d\d)?$")
def text(v):
    if isinstance(v, bool): return "True" if v else "False"
    if not isinstance(v, str): return json.dumps(v)
    m = date.match(v)
    if m:
        y, mo, d, h, mi, s, z = m.groups()
        t = datetime.datetime(int(y), int(mo), int(d), int(h), int(mi), int(s))
        if z and z != "Z":
            sign = 1 if z[0] == "+" else -1
            t -= sign * datetime.timedelta(hours=int(z[1:3]), minutes=int(z[4:6]))
        return t.strftime("%Y-%m-%dT%H:%M:%SZ")
    return v
def walk(key, v):
    if isinstance(v, list):
        for i, x in enumerate(v): walk(f"{key}[{i}]", x)
    elif isinstance(v, dict):
        for k, x in v.items(): walk(f"{key}.{k}", x)
    else:
        print(key + "\t" + text(v))
for k, v in json.loads(out)[0].items():
    if k != "SourceFile": walk(k, v)
)PY";
  std::map<std::string, std::string> result;
  const std::string out = RunProgram({"python3", "-c", kFlatten, path}).output;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t tab = line.find('\t');
    // Splits at the first tab, so a value may hold further tabs. Lines without a tab are dropped,
    // and a repeated key keeps its last value.
    if (tab != std::string::npos) result[line.substr(0, tab)] = line.substr(tab + 1);
    // The last line may lack a newline; it has been stored above, and the loop must stop before
    // `at` is computed from npos.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return result;
}

// Decides which accessors of a Property are used and how its keys are built. FirstItem is written
// like Simple but appears in the packet as a list, so its key gets [0]. Integer goes through text
// as well, but that text has to be a number.
enum Shape { Simple, Date, Bag, Seq, Alt, FirstItem, Integer };

// One property of a standard scheme as exiftool names it, with the public accessors behind it.
struct Property {
  // The group and tag name as ExiftoolReading reports them. The write test also takes the part
  // after the colon as the value's text.
  std::string key;
  Shape shape;
  // Set for all shapes but Date. Calling an empty std::function throws, so code must switch on the
  // shape before it calls an accessor.
  std::function<HString()> get;
  std::function<void(const HString&)> put;
  // Set for Bag, Seq and Alt; the argument is the create flag of the container getter.
  std::function<CRuntimePtr<RdfContainer>(bool)> container;
  std::function<Platform::DateTime()> getDate;
  std::function<void(const Platform::DateTime&)> putDate;
};

// The container getter may be left out for shapes that have a single value.
Property Make(std::string key, Shape shape, std::function<HString()> get,
              std::function<void(const HString&)> put,
              std::function<CRuntimePtr<RdfContainer>(bool)> container = nullptr) {
  Property p;
  p.key = std::move(key);
  p.shape = shape;
  p.get = std::move(get);
  p.put = std::move(put);
  p.container = std::move(container);
  return p;
}

// Leaves the text accessors and the container empty; dates go through getDate and putDate alone.
Property MakeDate(std::string key, std::function<Platform::DateTime()> get,
                  std::function<void(const Platform::DateTime&)> put) {
  Property p;
  p.key = std::move(key);
  p.shape = Date;
  p.getDate = std::move(get);
  p.putDate = std::move(put);
  return p;
}

// Expands to two lambdas separated by a comma, so it fits just where two arguments are expected.
// The capture copies the smart pointer, so a Property keeps its scheme object alive after
// StandardProperties returns.
#define TQ_TEXT(obj, Name) [=] { return obj->Get##Name(); }, [=](const HString& v) { obj->Put##Name(v); }
#define TQ_CONT(obj, Name) [=](bool c) { return obj->Get##Name##Container(c); }
#define TQ_DATE(obj, Name) \
  [=] { return obj->Get##Name(); }, [=](const Platform::DateTime& v) { obj->Put##Name(v); }

// One table serves both the writing test and OurReading, so a property added here is checked in
// both directions. The document must have a packet: without one GetScheme gives nothing and the
// accessors would go through empty pointers.
std::vector<Property> StandardProperties(Document* document) {
  auto dc = SchemeOf<DublinCoreScheme>(document, 1);
  auto xmp = SchemeOf<XMPBasicScheme>(document, 2);
  auto mm = SchemeOf<XMPMMScheme>(document, 3);
  auto pdf = SchemeOf<AdobePDFScheme>(document, 10);
  auto id = SchemeOf<PDFAIdentScheme>(document, 20);
  auto zf = SchemeOf<ZUGFeRD2Scheme>(document, 31);
  auto fx = SchemeOf<FacturXScheme>(document, 32);
  // The key of dc:Date ends in [0] because it is a list in the packet, while the xmp dates are
  // single values. The part number is turned into text and back so that it fits the string
  // accessors.
  std::vector<Property> p = {
      Make("XMP-dc:Contributor", Bag, TQ_TEXT(dc, Contributor), TQ_CONT(dc, Contributor)),
      Make("XMP-dc:Coverage", Simple, TQ_TEXT(dc, Coverage)),
      Make("XMP-dc:Creator", Seq, TQ_TEXT(dc, Creator), TQ_CONT(dc, Creator)),
      MakeDate("XMP-dc:Date[0]", TQ_DATE(dc, Date)),
      Make("XMP-dc:Description", Alt, TQ_TEXT(dc, Description), TQ_CONT(dc, Description)),
      Make("XMP-dc:Format", Simple, TQ_TEXT(dc, Format)),
      Make("XMP-dc:Identifier", Simple, TQ_TEXT(dc, Identifier)),
      Make("XMP-dc:Language", Bag, TQ_TEXT(dc, Language), TQ_CONT(dc, Language)),
      Make("XMP-dc:Publisher", Bag, TQ_TEXT(dc, Publisher), TQ_CONT(dc, Publisher)),
      Make("XMP-dc:Relation", Bag, TQ_TEXT(dc, Relation), TQ_CONT(dc, Relation)),
      Make("XMP-dc:Rights", Alt, TQ_TEXT(dc, Rights), TQ_CONT(dc, Rights)),
      Make("XMP-dc:Source", Simple, TQ_TEXT(dc, Source)),
      Make("XMP-dc:Subject", Bag, TQ_TEXT(dc, Subject), TQ_CONT(dc, Subject)),
      Make("XMP-dc:Title", Alt, TQ_TEXT(dc, Title), TQ_CONT(dc, Title)),
      Make("XMP-dc:Type", Bag, TQ_TEXT(dc, Type), TQ_CONT(dc, Type)),
      Make("XMP-xmp:BaseURL", Simple, TQ_TEXT(xmp, BaseURL)),
      MakeDate("XMP-xmp:CreateDate", TQ_DATE(xmp, CreateDate)),
      Make("XMP-xmp:CreatorTool", Simple, TQ_TEXT(xmp, CreatorTool)),
      Make("XMP-xmp:Identifier", FirstItem, TQ_TEXT(xmp, Identifier)),
      Make("XMP-xmp:Label", Simple, TQ_TEXT(xmp, Label)),
      MakeDate("XMP-xmp:MetadataDate", TQ_DATE(xmp, MetadataDate)),
      MakeDate("XMP-xmp:ModifyDate", TQ_DATE(xmp, ModifyDate)),
      Make("XMP-xmp:Nickname", Simple, TQ_TEXT(xmp, Nickname)),
      Make("XMP-xmp:Rating", Simple, TQ_TEXT(xmp, Rating)),
      Make("XMP-xmpMM:DocumentID", Simple, TQ_TEXT(mm, DocumentID)),
      Make("XMP-xmpMM:InstanceID", Simple, TQ_TEXT(mm, InstanceID)),
      Make("XMP-xmpMM:Manager", Simple, TQ_TEXT(mm, Manager)),
      Make("XMP-xmpMM:ManageTo", Simple, TQ_TEXT(mm, ManageTo)),
      Make("XMP-xmpMM:ManageUI", Simple, TQ_TEXT(mm, ManageUI)),
      Make("XMP-xmpMM:ManagerVariant", Simple, TQ_TEXT(mm, ManagerVariant)),
      Make("XMP-xmpMM:OriginalDocumentID", Simple, TQ_TEXT(mm, OriginalDocumentID)),
      Make("XMP-xmpMM:RenditionClass", Simple, TQ_TEXT(mm, RenditionClass)),
      Make("XMP-xmpMM:RenditionParams", Simple, TQ_TEXT(mm, RenditionParams)),
      Make("XMP-xmpMM:VersionID", Simple, TQ_TEXT(mm, VersionID)),
      Make("XMP-pdf:Keywords", Simple, TQ_TEXT(pdf, Keywords)),
      Make("XMP-pdf:PDFVersion", Simple, TQ_TEXT(pdf, PDFVersion)),
      Make("XMP-pdf:Producer", Simple, TQ_TEXT(pdf, Producer)),
      Make("XMP-pdf:Trapped", Simple, TQ_TEXT(pdf, Trapped)),
      Make("XMP-pdfaid:Amd", Simple, TQ_TEXT(id, Amd)),
      Make("XMP-pdfaid:Conformance", Simple, TQ_TEXT(id, Conformance)),
      Make(
          "XMP-pdfaid:Part", Integer, [=] { return HString::FromUtf8(std::to_string(id->GetPart())); },
          [=](const HString& v) { id->PutPart(std::stoi(v.ToUtf8())); }),
      Make("XMP-zf:DocumentType", Simple, TQ_TEXT(zf, DocumentType)),
      Make("XMP-zf:DocumentFileName", Simple, TQ_TEXT(zf, DocumentFileName)),
      Make("XMP-zf:Version", Simple, TQ_TEXT(zf, Version)),
      Make("XMP-zf:ConformanceLevel", Simple, TQ_TEXT(zf, ConformanceLevel)),
      Make("XMP-fx:DocumentType", Simple, TQ_TEXT(fx, DocumentType)),
      Make("XMP-fx:DocumentFileName", Simple, TQ_TEXT(fx, DocumentFileName)),
      Make("XMP-fx:Version", Simple, TQ_TEXT(fx, Version)),
      Make("XMP-fx:ConformanceLevel", Simple, TQ_TEXT(fx, ConformanceLevel)),
  };
  return p;
}

// What the classes read of a packet, in exiftool's terms.
std::map<std::string, std::string> OurReading(Document* document) {
  std::map<std::string, std::string> result;
  for (const Property& p : StandardProperties(document)) {
    switch (p.shape) {
      case Simple:
      case Integer:
        // An absent part number reads as 0 and must not be reported, hence the test for "0". It
        // applies to Simple properties too, so a text of exactly "0" is left out as well.
        if (HString v = p.get(); !v.IsEmpty() && Utf8(v) != "0") result[p.key] = Utf8(v);
        break;
      case FirstItem:
        if (HString v = p.get(); !v.IsEmpty()) result[p.key + "[0]"] = Utf8(v);
        break;
      case Date:
        // A time value of zero stands for a missing date.
        if (Platform::DateTime v = p.getDate(); v.UniversalTime != 0) result[p.key] = IsoUtc(v);
        break;
      case Bag:
      case Seq:
      case Alt: {
        // Read without create, so that reading does not add empty containers to the packet. The
        // loop condition tests the pointer first, so a missing container means no rounds.
        auto container = p.container(false);
        for (uint32_t i = 0; container && i < container->GetCount(); ++i) {
          auto item = container->GetItem(i);
          const std::string lang = Utf8(item->GetLanguage());
          // Bag and Seq items are keyed by position, Alt items by language: XMP-dc:Subject[0],
          // XMP-dc:Title for x-default and XMP-dc:Title-de for German.
          const std::string key = p.shape != Alt        ? p.key + "[" + std::to_string(i) + "]"
                                  : lang == "x-default" ? p.key
                                                        : p.key + "-" + lang;
          result[key] = Utf8(item->GetValue());
        }
        break;
      }
    }
  }
  auto mm = SchemeOf<XMPMMScheme>(document, 3);
  auto history = mm->GetHistoryContainer(false);
  for (uint32_t i = 0; history && i < history->GetCount(); ++i) {
    // Relies on each history item being a structure, whether written with parseType='Resource' or
    // with an inner rdf:Description; a plain text item would give an empty pointer here.
    auto event = As<ResEventScheme>(history->GetItem(i)->GetStructure());
    const std::string at = "XMP-xmpMM:History[" + std::to_string(i) + "].";
    // Empty values are skipped because exiftool does not list properties that are absent.
    auto put = [&](const char* name, const HString& v) {
      if (!v.IsEmpty()) result[at + name] = Utf8(v);
    };
    put("Action", event->GetAction());
    put("InstanceID", event->GetInstanceID());
    put("Parameters", event->GetParameters());
    put("SoftwareAgent", event->GetSoftwareAgent());
    put("When", event->GetWhen());
  }
  auto ext = SchemeOf<PDFAExtScheme>(document, 21);
  auto schemas = ext->GetSchemasContainer(false);
  for (uint32_t i = 0; schemas && i < schemas->GetCount(); ++i) {
    auto schema = As<PDFASchemaScheme>(schemas->GetItem(i)->GetStructure());
    const std::string at = "XMP-pdfaExtension:Schemas[" + std::to_string(i) + "].";
    auto put = [&](const std::string& name, const HString& v) {
      if (!v.IsEmpty()) result[at + name] = Utf8(v);
    };
    put("NamespaceURI", schema->GetNamespaceURI());
    put("Prefix", schema->GetPrefix());
    put("Schema", schema->GetSchema());
    auto properties = schema->GetPropertyContainer(false);
    for (uint32_t j = 0; properties && j < properties->GetCount(); ++j) {
      auto property = As<PDFAPropScheme>(properties->GetItem(j)->GetStructure());
      // Keys grow with the nesting; with the schema's start included, a field's name ends up as
      // XMP-pdfaExtension:Schemas[0].ValueType[0].Field[0].Name.
      const std::string in = "Property[" + std::to_string(j) + "].";
      put(in + "Category", property->GetCategory());
      put(in + "Description", property->GetDescription());
      put(in + "Name", property->GetName());
      put(in + "ValueType", property->GetValueType());
    }
    auto types = schema->GetValueTypeContainer(false);
    for (uint32_t j = 0; types && j < types->GetCount(); ++j) {
      auto type = As<PDFAValTypeScheme>(types->GetItem(j)->GetStructure());
      const std::string in = "ValueType[" + std::to_string(j) + "].";
      put(in + "Description", type->GetDescription());
      put(in + "NamespaceURI", type->GetNamespaceURI());
      put(in + "Prefix", type->GetPrefix());
      put(in + "Type", type->GetType());
      auto fields = type->GetFieldContainer(false);
      for (uint32_t k = 0; fields && k < fields->GetCount(); ++k) {
        auto field = As<PDFAFieldScheme>(fields->GetItem(k)->GetStructure());
        const std::string f = in + "Field[" + std::to_string(k) + "].";
        put(f + "Description", field->GetDescription());
        put(f + "Name", field->GetName());
        put(f + "ValueType", field->GetValueType());
      }
    }
  }
  // Starts at one known namespace and goes on to those sorted after it. If that namespace is
  // missing the loop does not run at all, and the condition keeps an empty pointer from reaching
  // GetNextCustomScheme.
  for (auto custom = document->GetCustomScheme(HString(u"urn:example:custom#")); custom;
       custom = document->GetNextCustomScheme(custom.Get())) {
    // More than a filter: this call finds the scheme's prefix, and GetText would raise an invalid
    // use without it.
    if (!custom->GetIsPresent()) continue;
    // exiftool begins tag names with a capital letter, so "note" under the prefix c is stored as
    // XMP-c:Note.
    for (const char16_t* name : {u"note", u"count"})
      if (HString v = custom->GetText(HString(name)); !v.IsEmpty())
        result["XMP-" + Utf8(custom->GetPrefix()) + ":" + (name[0] == u'n' ? "Note" : "Count")] = Utf8(v);
  }
  return result;
}

// Failures are added without stopping, so one run lists all the differences. The first loop finds
// missing keys and differing values; the second needs to look just for keys the other side lacks.
void ExpectSameReading(const std::map<std::string, std::string>& ours,
                       const std::map<std::string, std::string>& theirs) {
  for (const auto& [key, value] : theirs) {
    auto found = ours.find(key);
    if (found == ours.end()) {
      ADD_FAILURE() << key << " = " << value << " is read by exiftool only";
    } else {
      EXPECT_EQ(found->second, value) << key;
    }
  }
  for (const auto& [key, value] : ours)
    if (!theirs.count(key)) ADD_FAILURE() << key << " = " << value << " is read by us only";
}

// Every standard property written through the classes (containers with two items, Alt with
// x-default first), a history event and an extension schema: exiftool reads what was written,
// xmllint finds the packet well-formed, and a fresh document reads it as exiftool does.
TEST_F(Xmp, WrittenPacketsReadAsExiftoolReadsThem) {
  if (!Have("exiftool") || !Have("xmllint")) GTEST_SKIP() << "exiftool or xmllint missing";
  // The description is empty but declares the custom namespace, which is what lets GetCustomScheme
  // find it later under the prefix c.
  auto document = Loaded("<rdf:Description rdf:about='' xmlns:c='urn:example:custom#'/>");
  std::map<std::string, std::string> expected;
  // The fields all differ, so a swapped day and month or hour and minute would show.
  const Platform::DateTime when = Utc(2024, 5, 6, 7, 8, 9);
  for (const Property& p : StandardProperties(document.Get())) {
    const std::string tag = p.key.substr(p.key.find(':') + 1);
    switch (p.shape) {
      case Simple:
      case FirstItem:
        // The value names its tag: XMP-dc:Format gets "v Format". A value that lands under another
        // tag is easy to spot in the failure text.
        p.put(HString::FromUtf8("v " + tag));
        expected[p.shape == Simple ? p.key : p.key + "[0]"] = "v " + tag;
        break;
      case Integer:
        p.put(HString(u"3"));
        expected[p.key] = "3";
        break;
      case Date:
        p.putDate(when);
        expected[p.key] = "2024-05-06T07:08:09Z";
        break;
      case Bag:
      case Seq:
        // Setters of list properties append, so two puts give two items, in the order in which
        // they were put.
        p.put(HString::FromUtf8("a " + tag));
        p.put(HString::FromUtf8("b " + tag));
        expected[p.key + "[0]"] = "a " + tag;
        expected[p.key + "[1]"] = "b " + tag;
        break;
      case Alt:
        // Put once on purpose: a second put would append an item without a language, which has no
        // plain key to expect.
        p.put(HString::FromUtf8("t " + tag));
        expected[p.key] = "t " + tag;
        break;
    }
  }
  auto mm = SchemeOf<XMPMMScheme>(document.Get(), 3);
  auto event = As<ResEventScheme>(mm->GetHistoryContainer(true)->AddItem()->GetStructure());
  event->PutAction(HString(u"saved"));
  event->PutSoftwareAgent(HString(u"Agent 1"));
  expected["XMP-xmpMM:History[0].Action"] = "saved";
  expected["XMP-xmpMM:History[0].SoftwareAgent"] = "Agent 1";
  auto ext = SchemeOf<PDFAExtScheme>(document.Get(), 21);
  auto schema = As<PDFASchemaScheme>(ext->GetSchemasContainer(true)->AddItem()->GetStructure());
  schema->PutSchema(HString(u"Custom schema"));
  schema->PutNamespaceURI(HString(u"urn:example:custom#"));
  schema->PutPrefix(HString(u"c"));
  auto property = As<PDFAPropScheme>(schema->GetPropertyContainer(true)->AddItem()->GetStructure());
  property->PutName(HString(u"note"));
  property->PutValueType(HString(u"Text"));
  property->PutCategory(HString(u"external"));
  property->PutDescription(HString(u"a note"));
  for (const char* f :
       {"Schema=Custom schema", "NamespaceURI=urn:example:custom#", "Prefix=c", "Property[0].Name=note",
        "Property[0].ValueType=Text", "Property[0].Category=external", "Property[0].Description=a note"}) {
    const std::string s = f;
    // Splits at the first equals sign: "Prefix=c" gives the key
    // XMP-pdfaExtension:Schemas[0].Prefix with the value "c".
    expected["XMP-pdfaExtension:Schemas[0]." + s.substr(0, s.find('='))] = s.substr(s.find('=') + 1);
  }
  auto custom = document->GetCustomScheme(HString(u"urn:example:custom#"));
  // Also makes the scheme look up its prefix, which the SetText below needs.
  ASSERT_TRUE(custom->GetIsPresent());
  custom->SetText(HString(u"note"), HString(u"custom text"));
  expected["XMP-c:Note"] = "custom text";

  const std::string path = m_folder.Write("written.xmp", Utf8(document->SaveString()));
  EXPECT_EQ(RunProgram({"xmllint", "--noout", path}).status, 0);
  const auto theirs = ExiftoolReading(path);
  // Checks the writer against exiftool, using values known from the code above. The comparison at
  // the end checks our reader against the same output, so a failure in just one of them tells
  // which side is wrong.
  ExpectSameReading(expected, theirs);

  auto again = Factory()->CreateXMPDocument();
  // Asserts, since OurReading would go through empty pointers if no packet had been kept.
  ASSERT_EQ(
      again->Load(Factory()->GetImplementation()->CreateStreamFromPath(HString::FromUtf8(path), false).Get(),
                  1),
      5);
  ExpectSameReading(OurReading(again.Get()), theirs);
}

// A packet of another writer's habits: properties as attributes and as elements in several
// descriptions, languages after x-default, other prefixes, structures with an inner description.
TEST_F(Xmp, OtherWritersPacketsReadAsExiftoolReadsThem) {
  if (!Have("exiftool")) GTEST_SKIP() << "exiftool missing";
  // Some pairs worth knowing: the creation date carries +02:00 and must come out as 02:05:06Z,
  // Dublin Core stands under the prefix d but keeps its XMP-dc keys, and the two history items use
  // the two ways of writing a structure.
  const std::string text = Packet(
      "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:CreatorTool='Tool 9'"
      " xmp:CreateDate='2023-02-03T04:05:06+02:00' xmlns:pdf='http://ns.adobe.com/pdf/1.3/' "
      "pdf:Producer='P'/>"
      "<rdf:Description rdf:about='' xmlns:d='http://purl.org/dc/elements/1.1/'>"
      "<d:title><rdf:Alt><rdf:li xml:lang='x-default'>Main</rdf:li><rdf:li xml:lang='de'>Haupt</rdf:li>"
      "</rdf:Alt></d:title><d:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo &amp; Co</rdf:li></rdf:Seq>"
      "</d:creator><d:subject><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></d:subject>"
      "<d:date><rdf:Seq><rdf:li>2022-12-31T23:00:00Z</rdf:li></rdf:Seq></d:date><d:format>application/pdf</"
      "d:format>"
      "</rdf:Description>"
      "<rdf:Description rdf:about='' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'"
      " xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'><xmpMM:DocumentID>uuid:d</"
      "xmpMM:DocumentID>"
      "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:action>created</stEvt:action>"
      "<stEvt:instanceID>uuid:i</stEvt:instanceID></rdf:li><rdf:li><rdf:Description><stEvt:action>saved"
      "</stEvt:action></rdf:Description></rdf:li></rdf:Seq></xmpMM:History></rdf:Description>"
      "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' pdfaid:part='2'"
      " pdfaid:conformance='U'/>"
      "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
      " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'"
      " xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'><pdfaExtension:schemas><rdf:Bag>"
      "<rdf:li rdf:parseType='Resource'><pdfaSchema:schema>S</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>urn:example:custom#</pdfaSchema:namespaceURI><pdfaSchema:prefix>c</"
      "pdfaSchema:prefix>"
      "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'><pdfaType:type>Pair</pdfaType:type>"
      "<pdfaType:namespaceURI>urn:example:pair#</pdfaType:namespaceURI><pdfaType:prefix>pr</pdfaType:prefix>"
      "<pdfaType:description>two</pdfaType:description><pdfaType:field><rdf:Seq><rdf:li "
      "rdf:parseType='Resource'>"
      "<pdfaField:name>left</pdfaField:name><pdfaField:valueType>Text</pdfaField:valueType>"
      "<pdfaField:description>l</pdfaField:description></rdf:li></rdf:Seq></pdfaType:field></rdf:li></"
      "rdf:Seq>"
      "</pdfaSchema:valueType></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>"
      "<rdf:Description rdf:about='' xmlns:c='urn:example:custom#' c:count='12'><c:note>n</c:note>"
      "</rdf:Description>");
  const std::string path = m_folder.Write("other.xmp", text);
  auto document = Factory()->CreateXMPDocument();
  ASSERT_EQ(
      document->Load(
          Factory()->GetImplementation()->CreateStreamFromPath(HString::FromUtf8(path), false).Get(), 1),
      5);
  // No expected values are listed here: the two readings are compared with each other, so text
  // added to the packet needs accessors in OurReading as well.
  ExpectSameReading(OurReading(document.Get()), ExiftoolReading(path));
}

// ---- hostile packets ----

long PeakKilobytes() {
  // Linux gives ru_maxrss in kilobytes. It is the highest value since the process began and does
  // not fall when memory is freed, so a difference of two calls shows just growth beyond the
  // earlier peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A million structures nested in one another, and a hundred thousand side by side in one Seq:
// each packet is refused or read within the time and memory it may take, and what was read is
// walked and written again.
TEST_F(Xmp, AMillionNestedStructuresEndInTimeAndMemory) {
  constexpr int kCount = 1000000;
  constexpr int kSideBySide = 100000;
  const std::string open = "<c:s rdf:parseType='Resource'>";
  const std::string close = "</c:s>";
  std::string nested = "<rdf:Description rdf:about='' xmlns:c='urn:c:'>";
  // The opening tag has 30 characters and the closing one 6, so a million pairs take 36 million
  // bytes. Reserving them at once avoids repeated copying while the text grows.
  nested.reserve(kCount * (open.size() + close.size()) + 200);
  for (int i = 0; i < kCount; ++i) nested += open;
  for (int i = 0; i < kCount; ++i) nested += close;
  nested += "</rdf:Description>";
  std::string wide =
      "<rdf:Description rdf:about='' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'"
      " xmlns:e='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'><xmpMM:History><rdf:Seq>";
  for (int i = 0; i < kSideBySide; ++i)
    wide += "<rdf:li rdf:parseType='Resource'><e:action>a</e:action></rdf:li>";
  wide += "</rdf:Seq></xmpMM:History></rdf:Description>";

  // Goes over pointers, which avoids copying the large texts and lets the body below tell them
  // apart by address.
  for (const std::string* body : {&nested, &wide}) {
    const std::string path = m_folder.Write("hostile.xmp", Packet(*body));
    // Taken after both texts are built and the file is written, so the memory and time of making
    // the test data are not charged to the load.
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    auto document = Factory()->CreateXMPDocument();
    // An error raised anywhere inside becomes the result, while a refusal by result number returns
    // early and counts as 0.
    const Platform::HResult result = ResultOf([&] {
      const int32_t loaded = document->Load(
          Factory()->GetImplementation()->CreateStreamFromPath(HString::FromUtf8(path), false).Get(), 1);
      // The wide packet has to be read. The nested one may be refused, by a result number or by
      // one of the errors accepted below.
      if (body == &wide) EXPECT_EQ(loaded, 5);
      if (loaded != 5) return;
      auto history = SchemeOf<XMPMMScheme>(document.Get(), 3)->GetHistoryContainer(false);
      uint32_t actions = 0;
      const uint32_t count = history ? history->GetCount() : 0;
      // Looks at every thousandth item, 100 of the 100000, and adds 1 for each action that is not
      // empty. The nested packet has no history, so its count is 0 and the loop is skipped.
      for (uint32_t i = 0; i < count; i += 1000)
        actions += !As<ResEventScheme>(history->GetItem(i)->GetStructure())->GetAction().IsEmpty();
      if (history) EXPECT_EQ(actions, kSideBySide / 1000);
      auto custom = document->GetCustomScheme(HString(u"urn:c:"));
      // The value does not matter; reading the outermost structure just has to come to an end.
      if (custom && custom->GetIsPresent()) (void)custom->GetText(HString(u"s"));
      (void)document->SaveString();
    });
    // Released before the clock is read, so that taking down a million nested elements counts
    // towards the time limit and is exercised by the test as well.
    document = nullptr;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(result == 0 || result == Boundary(ErrorInvalidFormat) || result == Boundary(ErrorOutOfMemory))
        << std::hex << result;
    EXPECT_LT(seconds, 5.0);
    // The limit is 256 MiB above the earlier peak. The second packet is measured against the peak
    // the first one left, so memory it reuses below that mark does not count.
    EXPECT_LT(PeakKilobytes() - before, 256L * 1024);
  }
}

}  // namespace
}  // namespace TQ::UWP::XMP
