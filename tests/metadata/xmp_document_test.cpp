// XMP packets: the shapes a packet is taken in, the schemes over it, custom-scheme listing and
// hostile text. Saved packets are checked with xmllint.

#include "engine/metadata/xmp/xmp_document.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/metadata/xmp/xmp_text.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XMP {
namespace {

using Testing::ErrorOf;

// Writing leaves the position behind the last byte, so the stream is rewound before a reader gets
// it. Callers pass StreamOf(...).Get() straight into Load: the temporary pointer lives until the
// end of that full expression, which covers the call.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// The descriptions go in unescaped and only the prefixes x and rdf are declared around them. A
// caller must supply well-formed XML that declares its other prefixes itself.
std::string Packet(const std::string& descriptions) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

std::string Utf8(const char16_t* text) {
  const AString bytes = WideToUtf8Text(text);
  return std::string(bytes.begin(), bytes.end());
}

// The size is taken while the stream still stands at the end of the written data, and the rewind
// comes before reading. Save's result is not looked at, so a document without a packet simply
// gives an empty string.
std::string SavedBytes(CDocument* document) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  document->Save(out.Get());
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  if (!bytes.empty()) out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Checks that the bytes are well-formed XML, not that they are valid XMP; --nonet keeps xmllint
// off the network. The temporary folder is a local object, so the file exists for as long as the
// program runs.
bool PassesXmllint(const std::string& bytes) {
  Testing::CTempFolder folder("xmp-test");
  const std::string path = folder.Write("packet.xml", bytes);
  return Testing::RunProgram({"xmllint", "--noout", "--nonet", path}).status == 0;
}

// The return code and the document's state must agree: whatever is not LoadDone leaves no packet,
// so SaveString gives null and Save reports 0 bytes. The root is judged by its namespace and not
// its prefix, which is why x:xmpmeta bound to urn:other is LoadNotXmpMeta.
TEST(XmpDocument, LoadResultsFollowThePacketShape) {
  struct Case {
    const char* name;
    std::string text;
    int32_t result;
  } cases[] = {
      {"empty rdf:RDF", Packet(""), LoadBadStructure},
      {"root in another namespace", "<x:xmpmeta xmlns:x=\"urn:other\"><rdf:RDF/></x:xmpmeta>",
       LoadNotXmpMeta},
      {"element beside rdf:RDF",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
       "<rdf:Description/></rdf:RDF><extra/></x:xmpmeta>",
       LoadBadStructure},
      {"text in rdf:RDF", Packet("loose text<rdf:Description/>"), LoadBadStructure},
      {"other element in rdf:RDF", Packet("<rdf:Bag/>"), LoadBadStructure},
      {"comment and a description", Packet("<!-- note --><rdf:Description rdf:about=\"\"/>"), LoadDone},
      {"unknown namespace without validation",
       Packet("<rdf:Description rdf:about=\"\" xmlns:my=\"urn:mine\"><my:x>1</my:x></rdf:Description>"),
       LoadDone},
      // x:xmpmeta is optional around rdf:RDF.
      {"rdf:RDF as the root",
       "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
       "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>1</pdfaid:part></rdf:Description>"
       "</rdf:RDF><?xpacket end=\"r\"?>",
       LoadDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = MakeRef<CDocument>();
    EXPECT_EQ(document->Load(StreamOf(c.text).Get(), 1), c.result);
    EXPECT_EQ(document->HasPacket(), c.result == LoadDone);
    if (c.result != LoadDone) {
      EXPECT_EQ(document->SaveString(), nullptr);
      EXPECT_EQ(document->Save(CMemoryStream::Create().Get()), 0u);
    }
  }
  // The packet without x:xmpmeta keeps its values and is written with the element.
  auto document = MakeRef<CDocument>();
  // Takes the last row of the table, the packet with rdf:RDF as its root. New cases have to go in
  // before that row, or this part tests something else.
  ASSERT_EQ(document->Load(StreamOf(cases[std::size(cases) - 1].text).Get(), 1), LoadDone);
  EXPECT_EQ(static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId))->GetPart(), 1);
  const std::string saved = SavedBytes(document.Get());
  EXPECT_NE(saved.find("x:xmpmeta"), std::string::npos);
  EXPECT_TRUE(PassesXmllint(saved));
}

TEST(XmpDocument, DublinCoreTitleIsADefaultLanguageAlternativeThatSurvivesSaving) {
  // The texts cover different encodings and escapes: two-byte and three-byte UTF-8, U+1F600, which
  // is a surrogate pair in UTF-16 and four bytes in UTF-8, and the characters & and <, which XML
  // text must escape.
  const char16_t* titles[] = {u"Plain title", u"Ελληνικός τίτλος", u"日本語のタイトル",
                              u"Emoji \U0001F600 & <tags>"};
  for (const char16_t* title : titles) {
    SCOPED_TRACE(Utf8(title));
    auto document = MakeRef<CDocument>();
    document->CreateNew();
    auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
    // Set twice on purpose: the second call has to overwrite the x-default item. If it added
    // another one, the count of 1 below would fail.
    dc->SetTitle(u"first");
    dc->SetTitle(title);
    // With false the accessor looks for an existing array and gives null when there is none; with
    // true, as used in other tests, it creates the array.
    IRdfContainer* alt = dc->GetTitleArray(false);
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->GetKind(), ContainerAlt);
    ASSERT_EQ(alt->GetCount(), 1);
    EXPECT_EQ(WString(alt->GetItem(0)->GetLang()), u"x-default");

    const std::string saved = SavedBytes(document.Get());
    EXPECT_TRUE(PassesXmllint(saved)) << saved;
    EXPECT_NE(saved.find("<?xpacket begin=''"), std::string::npos) << saved;
    auto reloaded = MakeRef<CDocument>();
    ASSERT_EQ(reloaded->Load(StreamOf(saved).Get(), 1), LoadDone);
    auto* dc2 = static_cast<CDublinCoreScheme*>(reloaded->GetSchemeBorrowed(SchemeDublinCore));
    ASSERT_NE(dc2->GetTitle(), nullptr);
    EXPECT_EQ(WString(dc2->GetTitle()), title);

    dc2->SetTitle(nullptr);
    EXPECT_EQ(dc2->GetTitle(), nullptr);
    // Null removes the whole property, element and value together. For the first text the search
    // also covers the value, since "Plain title" contains the word itself.
    EXPECT_EQ(SavedBytes(reloaded.Get()).find("title"), std::string::npos);
  }
}

// Schemes find their properties by namespace URI. This packet binds Dublin Core to d and Adobe PDF
// to p, and what the schemes write later has to use those prefixes instead of bringing their own.
TEST(XmpDocument, SchemesTakeOverThePacketsPrefixesAndAttributes) {
  auto document = MakeRef<CDocument>();
  ASSERT_EQ(
      document->Load(
          StreamOf(Packet("<rdf:Description rdf:about=\"\" xmlns:d=\"http://purl.org/dc/elements/1.1/\" "
                          "xmlns:p=\"http://ns.adobe.com/pdf/1.3/\" p:Producer=\"Old\">"
                          "<d:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq>"
                          "</d:creator><d:coverage><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></d:coverage>"
                          "</rdf:Description>"))
              .Get(),
          1),
      LoadDone);
  auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
  auto* pdf = static_cast<CAdobePDFScheme*>(document->GetSchemeBorrowed(SchemeAdobePdf));
  // Both accessors give the same object for an id, so a change made through one pointer is seen
  // through the other. An id without a scheme, such as 4, gives null and does not raise.
  EXPECT_EQ(document->GetScheme(SchemeDublinCore).Get(), dc);
  EXPECT_EQ(document->GetScheme(4), nullptr);
  EXPECT_TRUE(dc->Exists());
  // The single-text getter on an array property returns its first item, here Ann out of Ann and
  // Bo.
  EXPECT_EQ(WString(dc->GetCreator()), u"Ann");
  dc->SetFormat(u"application/pdf");
  // A single-valued setter replaces an array stored under its name.
  dc->SetCoverage(u"world");
  EXPECT_EQ(WString(dc->GetCoverage()), u"world");
  // The coverage array was the packet's one rdf:Bag (creator is an rdf:Seq), so finding no Bag
  // shows that the old container went away with its items.
  EXPECT_EQ(SavedBytes(document.Get()).find("rdf:Bag"), std::string::npos);
  // An attribute property stays an attribute; null removes it.
  pdf->SetProducer(u"New");
  EXPECT_EQ(WString(pdf->GetProducer()), u"New");
  const std::string saved = SavedBytes(document.Get());
  EXPECT_NE(saved.find("p:Producer=\"New\""), std::string::npos) << saved;
  // A property that was not in the packet is added as a child element, although Producer next to
  // it is an attribute.
  EXPECT_NE(saved.find("<d:format>application/pdf</d:format>"), std::string::npos) << saved;
  EXPECT_TRUE(PassesXmllint(saved)) << saved;
  pdf->SetProducer(nullptr);
  EXPECT_EQ(pdf->GetProducer(), nullptr);

  auto* basic = static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic));
  // Advisory cannot be set as one plain text: the setter raises instead of storing something that
  // would read back wrongly.
  EXPECT_EQ(ErrorOf([&] { basic->SetAdvisory(u"x"); }), ErrorInvalidUse);
  // Writing and reading happen under the same application zone, so the fields come back unchanged
  // whatever that zone is. 29 February 2024 is a real leap day.
  basic->SetCreateDate(MakeDate(2024, 2, 29, 13, 5, 9));
  const DateRecord date = basic->GetCreateDate();
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.hour, 13);
  dc->SetDate(MakeDate(1899, 1, 1, 0, 0, 0));
  // A date in 1899 does not come back; the caller gets a record whose year is 0.
  EXPECT_EQ(dc->GetDate().year, 0);

  // Remove clears the scheme's properties but leaves the scheme object usable: its getters then
  // give null, and the rest of the packet must still be well-formed.
  dc->Remove();
  EXPECT_FALSE(dc->Exists());
  EXPECT_EQ(dc->GetCreator(), nullptr);
  EXPECT_TRUE(PassesXmllint(SavedBytes(document.Get())));
}

TEST(XmpDocument, PdfaIdentificationAndExtensionSchemas) {
  auto document = MakeRef<CDocument>();
  document->CreateNew();
  auto* id = static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId));
  struct Case {
    const char16_t* stored;
    int32_t part;
  } cases[] = {{u"2", 2}, {u"3b", 3}, {u"x", 0}, {u"-1", -1}, {u"99999999999", 0}};
  // GetPart reads leading digits with an optional sign: 3b gives 3 and -1 gives -1. Text without
  // digits gives 0, and so does 99999999999, which is above the int32_t maximum of 2147483647; it
  // is not clamped.
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.stored));
    // Writes the text directly into the tree, past SetPart, which takes a number and so could not
    // store values such as 3b or x.
    SetSimpleValue(document->GetRdf(), kPdfaIdNamespace, u"pdfaid", u"part", c.stored, false);
    EXPECT_EQ(id->GetPart(), c.part);
  }
  // The setter has no range check, so a negative part is stored and read back as it is.
  id->SetPart(-7);
  EXPECT_EQ(WString(id->GetPart() == -7 ? u"ok" : u"no"), u"ok");
  id->SetConformance(u"B");
  EXPECT_EQ(WString(id->GetConformance()), u"B");

  auto* extension = static_cast<CPDFAExtScheme*>(document->GetSchemeBorrowed(SchemePdfaExtension));
  // Asking for a schema in a packet without extension schemas gives null and does not raise.
  EXPECT_EQ(extension->FindSchema(u"urn:a"), nullptr);
  IRdfContainer* schemas = extension->GetSchemas(true);
  ASSERT_NE(schemas, nullptr);
  // The first schema gets no namespace URI, so FindSchema has to step over an entry that lacks the
  // field and go on to the second.
  auto* first = static_cast<CPDFASchemaScheme*>(schemas->AddItem()->GetStructure());
  first->SetSchema(u"No namespace here");
  auto* second = static_cast<CPDFASchemaScheme*>(schemas->AddItem()->GetStructure());
  second->SetNamespaceURI(u"urn:a");
  second->SetPrefix(u"a");
  // The second call must find the still empty sequence made by the first. The count at the end of
  // the test would be 2 if an empty array were taken for a missing one.
  second->GetPropertyArray(true);
  second->GetPropertyArray(true);
  EXPECT_EQ(extension->FindSchema(u"urn:a"), second);
  // Namespace URIs are compared exactly, case included.
  EXPECT_EQ(extension->FindSchema(u"URN:A"), nullptr);
  const std::string saved = SavedBytes(document.Get());
  EXPECT_TRUE(PassesXmllint(saved)) << saved;
  EXPECT_NE(saved.find("rdf:parseType=\"Resource\""), std::string::npos) << saved;
  // One property element with one empty sequence.
  size_t properties = 0;
  // The searched text begins with the opening bracket, so closing tags, which begin with a slash,
  // are not counted. Searching on from at + 1 keeps the loop from finding the same place again.
  for (size_t at = saved.find("<pdfaSchema:property"); at != std::string::npos;
       at = saved.find("<pdfaSchema:property", at + 1))
    ++properties;
  EXPECT_EQ(properties, 1u) << saved;
}

// RDF can write a structure item in two ways: with rdf:parseType="Resource" on the rdf:li, the
// fields directly inside it, or with an rdf:Description inside the rdf:li that holds the fields.
// This packet mixes both, and readers and writers have to agree on the level they work at.
TEST(XmpDocument, StructuresInTheInnerDescriptionFormKeepOneSearchListForFieldsAndArrays) {
  const std::string text = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
      "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\"><pdfaExtension:schemas><rdf:Bag>"
      "<rdf:li><rdf:Description><pdfaSchema:schema>S</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>urn:inner#</pdfaSchema:namespaceURI><pdfaSchema:property><rdf:Seq>"
      "<rdf:li><rdf:Description><pdfaProperty:name>A</pdfaProperty:name></rdf:Description></rdf:li>"
      "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>B</pdfaProperty:name></rdf:li>"
      "</rdf:Seq></pdfaSchema:property></rdf:Description></rdf:li></rdf:Bag></pdfaExtension:schemas>"
      "</rdf:Description>");
  auto document = MakeRef<CDocument>();
  ASSERT_EQ(document->Load(StreamOf(text).Get(), 1), LoadDone);
  auto* extension = static_cast<CPDFAExtScheme*>(document->GetSchemeBorrowed(SchemePdfaExtension));
  // The URI sits one level deeper than in the parseType form, so a search among the direct
  // children of the rdf:li would give null here.
  IPDFASchemaScheme* schema = extension->FindSchema(u"urn:inner#");
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(WString(schema->GetSchema()), u"S");
  // The property sequence inside the inner description is found, items of both forms read.
  IRdfContainer* properties = schema->GetPropertyArray(false);
  ASSERT_NE(properties, nullptr);
  ASSERT_EQ(properties->GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // Item 0 uses the inner description and item 1 the parseType form; the same accessor must
    // serve both, giving A and then B.
    auto* property = static_cast<CPDFAPropScheme*>(properties->GetItem(i)->GetStructure());
    EXPECT_EQ(WString(property->GetName()), i ? u"B" : u"A");
  }
  // New fields and arrays go where they are read: into the inner description, once.
  schema->SetPrefix(u"in");
  // Called twice for the same reason as with the property array: the second call has to find the
  // empty sequence inside the inner description, otherwise the count below would be 2.
  schema->GetValueTypeArray(true);
  schema->GetValueTypeArray(true);
  EXPECT_EQ(WString(schema->GetPrefix()), u"in");
  EXPECT_NE(schema->GetValueTypeArray(false), nullptr);
  const std::string saved = SavedBytes(document.Get());
  EXPECT_TRUE(PassesXmllint(saved)) << saved;
  EXPECT_NE(saved.find("<pdfaSchema:prefix>in</pdfaSchema:prefix>"), std::string::npos) << saved;
  size_t types = 0;
  for (size_t at = saved.find("<pdfaSchema:valueType"); at != std::string::npos;
       at = saved.find("<pdfaSchema:valueType", at + 1))
    ++types;
  EXPECT_EQ(types, 1u) << saved;
  // The structure stays one of the inner form: no parseType on its item.
  EXPECT_EQ(saved.find("<rdf:li rdf:parseType=\"Resource\"><rdf:Description>"), std::string::npos) << saved;
}

TEST(XmpDocument, HistoryEventsInvoiceSchemesAndCustomStructures) {
  auto document = MakeRef<CDocument>();
  document->CreateNew();
  auto* mm = static_cast<CXMPMMScheme*>(document->GetSchemeBorrowed(SchemeXmpMM));
  IRdfContainer* history = mm->GetHistoryArray(true);
  ASSERT_EQ(history->GetKind(), ContainerSeq);
  IRdfProperty* item = history->AddItem();
  // Which accessor fits an item depends on its array. History items are structures of a known
  // type, so GetStructure works, while GetValue and GetCustomStructure raise ErrorInvalidUse.
  EXPECT_EQ(ErrorOf([&] { item->GetValue(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { item->GetCustomStructure(u"urn:x"); }), ErrorInvalidUse);
  auto* event = static_cast<CResEventScheme*>(item->GetStructure());
  EXPECT_EQ(event->GetSchemeId(), StructureResourceEvent);
  event->SetAction(u"converted");
  // The time is passed and returned as text, so it keeps its Z and is not moved into the
  // application's zone as a DateRecord would be.
  event->SetWhen(u"2024-05-06T07:08:09Z");
  EXPECT_EQ(WString(event->GetWhen()), u"2024-05-06T07:08:09Z");
  // Repeated calls give the same structure object, so pointers kept from an earlier call stay in
  // step with the item.
  EXPECT_EQ(item->GetStructure(), event);
  // Removing a structure empties its fields but keeps its rdf:li. The history still counts 1 item,
  // and the same pointer can fill it again.
  event->Remove();
  EXPECT_EQ(event->GetAction(), nullptr);
  EXPECT_EQ(history->GetCount(), 1);
  event->SetAction(u"saved");

  // The two ZUGFeRD schemes write their own descriptions, each declaring "zf" for its namespace.
  static_cast<CZUGFeRDScheme*>(document->GetSchemeBorrowed(SchemeZugferd))->SetVersion(u"1.0");
  // An XML element can bind a prefix to one namespace only. With zf used for both URIs, the two
  // versions cannot share one description element.
  static_cast<CZUGFeRD2Scheme*>(document->GetSchemeBorrowed(SchemeZugferd2))->SetVersion(u"2p0");
  const std::string saved = SavedBytes(document.Get());
  EXPECT_TRUE(PassesXmllint(saved)) << saved;
  EXPECT_NE(saved.find("xmlns:zf=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\""), std::string::npos);
  EXPECT_NE(saved.find("xmlns:zf=\"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#\""),
            std::string::npos);
  EXPECT_NE(saved.find("<stEvt:action>saved</stEvt:action>"), std::string::npos) << saved;
  auto again = MakeRef<CDocument>();
  ASSERT_EQ(again->Load(StreamOf(saved).Get(), 1), LoadDone);
  // After reloading, both schemes meet the prefix zf, so only the URI tells them apart. Matching
  // by prefix would mix up 1.0 and 2p0.
  EXPECT_EQ(WString(static_cast<CZUGFeRDScheme*>(again->GetSchemeBorrowed(SchemeZugferd))->GetVersion()),
            u"1.0");
  EXPECT_EQ(WString(static_cast<CZUGFeRD2Scheme*>(again->GetSchemeBorrowed(SchemeZugferd2))->GetVersion()),
            u"2p0");
  EXPECT_EQ(again->GetScheme(4), nullptr);
  EXPECT_EQ(again->GetScheme(SchemeDublinCore), again->GetScheme(SchemeDublinCore));

  // A custom scheme's arrays hold custom structures, which know their namespace and no fields.
  auto custom = MakeRef<CCustomScheme>(again->GetRdf(), u"urn:example:c#");
  custom->Declare(u"c", nullptr);
  IRdfContainer* list = custom->GetOrCreateArray(u"list", ContainerBag);
  ASSERT_NE(list, nullptr);
  IRdfProperty* entry = list->AddItem();
  // The reverse of the history items: under a custom scheme there is no known structure type, so
  // GetStructure raises and the caller names a namespace instead.
  EXPECT_EQ(ErrorOf([&] { entry->GetStructure(); }), ErrorInvalidUse);
  ICustomScheme* structure = entry->GetCustomStructure(u"urn:example:s#");
  // The first call fixes the namespace of the item's structure. A later call with another URI
  // gives the same object, still in urn:example:s#.
  EXPECT_EQ(entry->GetCustomStructure(u"urn:other"), structure);
  EXPECT_EQ(WString(structure->GetNamespaceURI()), u"urn:example:s#");
  EXPECT_EQ(structure->GetSchemeId(), StructureCustom);
  // The call neither raises nor stores: the getters after it give null. A caller must not take the
  // silent return as success.
  structure->SetProperty(u"a", u"b");
  EXPECT_EQ(structure->GetProperty(u"a"), nullptr);
  EXPECT_EQ(structure->GetArray(u"a"), nullptr);
  // Another kind empties and renames the array.
  list = custom->GetOrCreateArray(u"list", ContainerSeq);
  EXPECT_EQ(list->GetKind(), ContainerSeq);
  // The entry added to the bag above is gone after the change of kind, so entry and structure are
  // not used from here on.
  EXPECT_EQ(list->GetCount(), 0);
  // Asking for ContainerNone takes the array away and returns null, which is why the lookup that
  // follows finds nothing.
  EXPECT_EQ(custom->GetOrCreateArray(u"list", ContainerNone), nullptr);
  EXPECT_EQ(custom->GetArray(u"list"), nullptr);
}

TEST(XmpDocument, CustomSchemesAreListedOnceInUriOrderExceptDescribedValueTypes) {
  // urn:z is declared on two descriptions and must be listed once, and it comes before urn:a in
  // the text although the list starts with urn:a. urn:type is declared too, but the extension
  // schema describes it as the namespace of a value type, so it is left out.
  const std::string text = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:z=\"urn:z\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><z:p>1</z:p>"
      "<z:list><rdf:Bag><rdf:li>q</rdf:li></rdf:Bag></z:list>"
      "</rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:z=\"urn:z\" xmlns:a=\"urn:a\" xmlns:t=\"urn:type\"><a:p>2</a:p>"
      "</rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
      "xmlns:pdfaType=\"http://www.aiim.org/pdfa/ns/type#\">"
      "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">"
      "<pdfaSchema:namespaceURI>urn:a</pdfaSchema:namespaceURI><pdfaSchema:valueType><rdf:Seq>"
      "<rdf:li rdf:parseType=\"Resource\"><pdfaType:namespaceURI>urn:type</pdfaType:namespaceURI></rdf:li>"
      "</rdf:Seq></pdfaSchema:valueType></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>");
  auto document = MakeRef<CDocument>();
  ASSERT_EQ(document->Load(StreamOf(text).Get(), 1), LoadDone);
  // Null starts the walk, the previous result continues it, and null at the end stops it. The
  // argument has to be a scheme the document gave out itself.
  ICustomScheme* first = document->NextCustomScheme(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(WString(first->GetNamespaceURI()), u"urn:a");
  ICustomScheme* second = document->NextCustomScheme(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WString(second->GetNamespaceURI()), u"urn:z");
  EXPECT_EQ(document->NextCustomScheme(second), nullptr);
  EXPECT_EQ(document->GetCustomScheme(u"urn:type"), nullptr);
  // A namespace with a built-in scheme is refused with an error, whereas the value type above just
  // gives null; callers have to expect both outcomes.
  EXPECT_EQ(ErrorOf([&] { document->GetCustomScheme(u"http://purl.org/dc/elements/1.1/"); }),
            ErrorInvalidParam);
  // This scheme works on the same tree but did not come from the document's list, so the walk has
  // no place to continue from and raises.
  auto stranger = MakeRef<CCustomScheme>(document->GetRdf(), u"urn:q");
  EXPECT_EQ(ErrorOf([&] { document->NextCustomScheme(stranger.Get()); }), ErrorInvalidParam);
  // Custom property access needs the packet's prefix, which Exists finds.
  EXPECT_EQ(ErrorOf([&] { second->GetProperty(u"p"); }), ErrorInvalidUse);
  // This call is needed and not just a check: it finds the prefix z in the packet, and without it
  // the GetProperty below would raise like the one above.
  ASSERT_TRUE(second->Exists());
  EXPECT_EQ(WString(second->GetProperty(u"p")), u"1");
  // An array of structures gives no text, whichever accessor found it first.
  ASSERT_NE(second->GetArray(u"list"), nullptr);
  EXPECT_EQ(second->GetArray(u"list")->GetCount(), 1);
  EXPECT_EQ(second->GetProperty(u"list"), nullptr);
  auto* extension = static_cast<CPDFAExtScheme*>(document->GetSchemeBorrowed(SchemePdfaExtension));
  // Being described as a schema does not hide a namespace: urn:a is both found here and listed
  // above. urn:z has no description, so it is listed but not found.
  EXPECT_NE(extension->FindSchema(u"urn:a"), nullptr);
  EXPECT_EQ(extension->FindSchema(u"urn:z"), nullptr);
}

TEST(XmpDocument, PdfExtensionNamesWithSpacesRoundTrip) {
  auto document = MakeRef<CDocument>();
  document->CreateNew();
  auto* pdfx = static_cast<CPDFExtScheme*>(document->GetSchemeBorrowed(SchemePdfExt));
  // XML names cannot hold a space, so the scheme has to encode the name when writing and apply the
  // same encoding when looking it up.
  pdfx->SetProperty(u"Cost Centre", u"42");
  pdfx->SetProperty(u"Department", u"Sales");
  EXPECT_EQ(WString(pdfx->GetProperty(u"Cost Centre")), u"42");
  const std::string saved = SavedBytes(document.Get());
  EXPECT_TRUE(PassesXmllint(saved)) << saved;
  // A leading digit is not encoded like a space: the name is refused with ErrorInvalidFormat.
  EXPECT_EQ(ErrorOf([&] { pdfx->SetProperty(u"1st", u"x"); }), ErrorInvalidFormat);
}

TEST(XmpDocument, HostilePacketsEndCleanly) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY a \"aaaaaaaaaa\">";
  // Entity a is 10 characters long and each later one refers ten times to the one before, so b
  // stands for 100 and j, reached at i = 9, for 10 to the power of 10 characters. Expanding it
  // fully would exhaust memory.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "]>" + Packet(
                       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:format>&j;</dc:format></rdf:Description>");
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
      Packet(
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
          "<dc:format>&e;</dc:format></rdf:Description>");
  // 50 MiB of spaces stay below the 64 MiB limit, so this text gets past the size check and
  // reaches the parser.
  std::string blank(50u << 20, ' ');
  std::string unclosed = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:format>x</dc:format></rdf:Description>");
  // Cuts off the closing tags of rdf:RDF and x:xmpmeta, while the description before them stays
  // complete.
  unclosed.resize(unclosed.find("</rdf:RDF>"));
  // The list holds pointers so that the 50 MiB text is not copied once more. The const_cast only
  // gives the four pointers one type; the loop does not change the texts.
  for (std::string* text : {&laughs, const_cast<std::string*>(&external), &blank, &unclosed}) {
    auto document = MakeRef<CDocument>();
    int32_t result = 0;
    // Both outcomes are accepted: an error, which must be ErrorInvalidFormat and leave no packet,
    // or a normal return, after which the values are examined if there is a packet.
    const EngineErrorCode error = ErrorOf([&] { result = document->Load(StreamOf(*text).Get(), 1); });
    if (error) {
      EXPECT_EQ(error, ErrorInvalidFormat);
      EXPECT_FALSE(document->HasPacket());
      continue;
    }
    // Whatever was read stays small and holds nothing from outside.
    if (document->HasPacket()) {
      auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
      const char16_t* format = dc->GetFormat();
      const WString value = format ? WString(format) : WString();
      // 1048576 characters is far below the 10 billion of a full expansion, yet leaves room for a
      // parser that keeps or drops the reference.
      EXPECT_LT(value.size(), 1u << 20);
      EXPECT_EQ(value.find(u"root:"), WString::npos);
    }
  }
  // Packets above 64 MiB are refused before they are parsed.
  auto document = MakeRef<CDocument>();
  // 64 << 20 is 67108864, so the text is one byte above the limit.
  EXPECT_EQ(ErrorOf([&] { document->Load(StreamOf(std::string((64u << 20) + 1, ' ')).Get(), 1); }),
            ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::XMP
