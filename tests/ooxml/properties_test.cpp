// Document properties of Office packages over small parts written here: the date reader, the
// variant codes, and the lookups, types and failures of the core, extended and custom sets and
// of vectors.

#include "engine/ooxml/properties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/property_date.h"
#include "engine/ooxml/property_sets.h"
#include "tests/common/engine_error.h"
#include "tests/ooxml/scoped_date_zone.h"

namespace TQ::OOXML {
namespace {

using Testing::ErrorOf;
using Testing::ScopedDateZone;

// Puts the whole record on one line, so a mismatch shows all the fields at once. The usual result,
// such as "2020-05-06 11:00:00.000 w3", has 26 characters; snprintf would cut a longer one at the
// buffer's end.
std::string Fields(const DateRecord& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", r.year, r.month, r.day, r.hour,
                r.minute, r.second, r.milliseconds, r.dayOfWeek);
  return text;
}

// Widens byte by byte without decoding UTF-8, so it is for ASCII names only.
std::u16string Wide(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// One XML part of a package in memory.
class CPartOf {
 public:
  // The XML is loaded straight into the part's document, so no zip, content type list or
  // relationship is needed.
  explicit CPartOf(const std::string& xml) {
    m_part = m_package.CreateXmlPart("docProps/p.xml");
    m_part->GetDocument()->LoadFromText(xml.data(), static_cast<uint32_t>(xml.size()));
  }
  OPC::XmlPart* Get() const { return m_part.Get(); }

 private:
  // Declared before the part, so it is destroyed after the part's reference has been released.
  OPC::Package m_package;
  ISmartPtr<OPC::XmlPart> m_part;
};

// Goes into the root element of a test document, so that the vt: prefix of the values inside it is
// declared.
constexpr char kVt[] = "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"";

// The zone is in minutes to add to UTC. With zone 60, "10:00:00+02:00" is 08:00 UTC and becomes
// 09:00. The weekday counts from Sunday as 0, but 0 also stands for a weekday that was not worked
// out: dates without a time and days missing from the calendar have it. Clamping reaches down to
// the smaller fields: hour 25 gives 23:59:59, not 23:10:10, and minute 70 gives 59:59.
TEST(PropertyDate, ClampsFieldsMovesTimesIntoTheZoneAndKeepsDaysAsWritten) {
  const struct {
    const char16_t* text;
    int32_t zone;
    const char* fields;
  } cases[] = {
      // Out-of-range fields are clamped; a day the calendar lacks is kept, never shifted.
      {u"2020-02-30", 60, "2020-02-30 00:00:00.000 w0"},
      {u"2020-02-30T10:00:00Z", 60, "2020-02-30 10:00:00.000 w0"},
      {u"2020-13-40", 0, "2020-12-31 00:00:00.000 w0"},
      {u"1899", 0, "0000-00-00 00:00:00.000 w0"},
      {u"2020", 0, "2020-01-01 00:00:00.000 w0"},
      {u"0123-05-06", 0, "0123-05-06 00:00:00.000 w0"},
      {u"", 0, "0000-00-00 00:00:00.000 w0"},
      {u"not a date", 0, "0000-00-00 00:00:00.000 w0"},
      {u"2020-05-06T25:10:10Z", 0, "2020-05-06 23:59:59.000 w3"},
      {u"2020-05-06T10:70:00Z", 0, "2020-05-06 10:59:59.000 w3"},
      {u"2020-05-06T10:10:75Z", 0, "2020-05-06 10:10:59.000 w3"},
      // "Z", "+00:00" and no designator are UTC; each moves into the zone.
      {u"2020-05-06T10:00:00Z", 60, "2020-05-06 11:00:00.000 w3"},
      {u"2020-05-06T10:00:00+00:00", 60, "2020-05-06 11:00:00.000 w3"},
      {u"2020-05-06T10:00:00", 60, "2020-05-06 11:00:00.000 w3"},
      {u"2020-05-06T10:00:00+02:00", 60, "2020-05-06 09:00:00.000 w3"},
      {u"2024-03-05T10:07:09-05:30", 0, "2024-03-05 15:37:09.000 w2"},
      // Across midnight and the year.
      {u"2020-12-31T23:30:00Z", 90, "2021-01-01 01:00:00.000 w5"},
      {u"2021-01-01T00:10:00+01:00", 0, "2020-12-31 23:10:00.000 w4"},
      // A date without a time names a day: it stays on it whatever the zone.
      {u"2020-05-06", 60, "2020-05-06 00:00:00.000 w0"},
      {u"2020-05-06", -600, "2020-05-06 00:00:00.000 w0"},
      // The fraction of a second is decimal.
      {u"2020-05-06T10:00:00.5Z", 0, "2020-05-06 10:00:00.500 w3"},
      {u"2020-05-06T10:00:00.25+01:00", 0, "2020-05-06 09:00:00.250 w3"},
      {u"2020-05-06T10:00:00.123456Z", 0, "2020-05-06 10:00:00.123 w3"},
      // A time without seconds keeps its designator.
      {u"2020-05-06T10:00+02:00", 0, "2020-05-06 08:00:00.000 w3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // A fixed zone keeps the expected values independent of the zone of the machine that runs the
    // test.
    EXPECT_EQ(Fields(ParsePropertyDate(c.text, DateZone::Fixed(c.zone))), c.fields);
  }
  // Null reads like text that is not a date: every field is zero and nothing is raised.
  EXPECT_EQ(Fields(ParsePropertyDate(nullptr, DateZone::Fixed(0))), "0000-00-00 00:00:00.000 w0");
}

// Names must match exactly: "Vector" with a capital and "lpwstr " with a trailing space are both
// unknown. The second step maps the code to the kind of request that can read it, so several codes
// share a type; blob, cy and clsid are all read as strings.
TEST(PropertyTypes, VariantNamesAndTheirPropertyTypes) {
  const struct {
    const char16_t* name;
    int32_t code;
    int32_t type;
  } cases[] = {
      {u"vector", VariantVector, PropertyNested},   {u"array", VariantArray, PropertyNested},
      {u"blob", VariantBlob, PropertyString},       {u"oblob", VariantOBlob, PropertyString},
      {u"empty", VariantEmpty, PropertyBool},       {u"null", VariantNull, PropertyBool},
      {u"i1", VariantI1, PropertyNumber},           {u"decimal", VariantDecimal, PropertyNumber},
      {u"r8", VariantR8, PropertyNumber},           {u"lpstr", VariantLPStr, PropertyString},
      {u"bstr", VariantBStr, PropertyString},       {u"date", VariantDate, PropertyDate},
      {u"filetime", VariantFileTime, PropertyDate}, {u"bool", VariantBool, PropertyBool},
      {u"cy", VariantCy, PropertyString},           {u"clsid", VariantClsid, PropertyString},
      {u"variant", VariantVariant, PropertyNone},   {u"Vector", VariantUnknown, PropertyNone},
      {u"lpwstr ", VariantUnknown, PropertyNone},   {u"", VariantUnknown, PropertyNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(VariantTypeFromName(c.name), c.code);
    EXPECT_EQ(PropertyTypeOfVariant(c.code), c.type);
  }
  EXPECT_EQ(VariantTypeFromName(nullptr), VariantUnknown);
  // Codes outside the table have no type; asking for one does not raise.
  EXPECT_EQ(PropertyTypeOfVariant(35), PropertyNone);
  EXPECT_EQ(PropertyTypeOfVariant(-1), PropertyNone);
  EXPECT_EQ(CorePropertyFromName(u"lastModifiedBy"), CoreLastModifiedBy);
  EXPECT_EQ(CorePropertyFromName(u"LastModifiedBy"), CoreUnknown);
  EXPECT_EQ(CorePropertyType(CoreLastPrinted), PropertyDate);
  // An unknown core or extended name counts as a string, unlike an unknown variant, which has no
  // type. This is what lets the invented elements in the tests below be read as text.
  EXPECT_EQ(CorePropertyType(CoreUnknown), PropertyString);
  EXPECT_EQ(AppPropertyFromName(u"TitlesOfParts"), AppTitlesOfParts);
  EXPECT_EQ(AppPropertyType(AppHyperlinksChanged), PropertyBool);
  EXPECT_EQ(AppPropertyType(AppWords), PropertyNumber);
  EXPECT_EQ(AppPropertyType(AppUnknown), PropertyString);
}

TEST(CoreSettings, LooksUpTheFirstElementByLocalNameAndTypesItsRequests) {
  // GetDate takes no zone, so the zone is set for the length of this test. Without it the expected
  // times would depend on the machine.
  ScopedDateZone zone(90);
  const CPartOf part(
      "<cp:coreProperties xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\" xmlns:dcterms=\"urn:dcterms\" "
      "xmlns:x=\"urn:x\">\n"
      "  <dc:title>T\xC3\xBCtel</dc:title>\n  <cp:keywords/>\n"
      "  <dcterms:created>2020-05-06T10:00:00+02:00</dcterms:created>\n"
      "  <dcterms:created>1999-01-01T00:00:00Z</dcterms:created>\n"
      "  <cp:lastPrinted/>\n  <!-- not a property -->\n  <x:made-up>U</x:made-up>\n"
      "</cp:coreProperties>");
  CCoreSettings core(part.Get());
  // The repeated "created" counts twice by index; the comment and the white space between elements
  // do not count.
  ASSERT_EQ(core.GetCount(), 6u);
  const char* names[] = {"title", "keywords", "created", "created", "lastPrinted", "made-up"};
  const int32_t types[] = {PropertyString, PropertyString, PropertyDate,
                           PropertyDate,   PropertyDate,   PropertyString};
  for (uint32_t i = 0; i < 6; ++i) {
    // Names are given without their prefix: "dc:title" is "title" and "x:made-up" is "made-up".
    EXPECT_EQ(std::u16string(core.GetName(i)), Wide(names[i]));
    EXPECT_EQ(core.GetType(i), types[i]);
  }
  EXPECT_EQ(ErrorOf([&] { core.GetName(6); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { core.GetType(6); }), ErrorOutOfRange);

  // The bytes C3 BC are UTF-8 for U+00FC, so the text is decoded and not widened byte by byte.
  EXPECT_EQ(std::u16string(core.GetString(u"title")), u"T\u00FCtel");
  // A string request takes any element, a date too.
  EXPECT_EQ(std::u16string(core.GetString(u"created")), u"2020-05-06T10:00:00+02:00");
  // An element that is present but empty answers null, the same as an absent one, so a caller
  // can't tell them apart by this request.
  EXPECT_EQ(core.GetString(u"keywords"), nullptr);
  EXPECT_EQ(core.GetString(u"Title"), nullptr);
  EXPECT_EQ(core.GetString(u"absent"), nullptr);
  EXPECT_EQ(core.GetString(nullptr), nullptr);

  // The first of the two "created" elements is used: 10:00+02:00 is 08:00 UTC, and 90 minutes more
  // make 09:30.
  EXPECT_EQ(Fields(core.GetDate(u"created")), "2020-05-06 09:30:00.000 w3");
  // An empty date element gives a zero record, while an absent one raises, as the table below
  // shows.
  EXPECT_EQ(Fields(core.GetDate(u"lastPrinted")), "0000-00-00 00:00:00.000 w0");
  // Two kinds of failure are kept apart. ErrorInvalidParam means that the named property is absent
  // or has another type; ErrorInvalidUse means that this set does not answer such a request,
  // whatever the name.
  const struct {
    const char* what;
    EngineErrorCode code;
    std::function<void()> call;
  } failures[] = {
      {"date of a string", ErrorInvalidParam, [&] { core.GetDate(u"title"); }},
      {"absent date", ErrorInvalidParam, [&] { core.GetDate(u"modified"); }},
      {"null date", ErrorInvalidParam, [&] { core.GetDate(nullptr); }},
      {"number of a string", ErrorInvalidParam, [&] { core.GetNumber(u"title"); }},
      {"number of a date", ErrorInvalidParam, [&] { core.GetNumber(u"created"); }},
      {"boolean", ErrorInvalidUse, [&] { core.GetBool(u"title"); }},
      {"nested", ErrorInvalidUse, [&] { core.GetNested(u"title"); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(ErrorOf(f.call), f.code);
  }
}

// Covers the extended set, where the type of a property follows from its element name and not from
// its content. The nested vectors declare sizes that differ from their number of children on
// purpose, to show which of the two limits the count.
TEST(AppSettings, TypesNumbersBooleansAndCachesNestedVectors) {
  const CPartOf part(
      std::string("<Properties xmlns=\"urn:ep\" ") + kVt +
      "><Pages>3</Pages><Words/><Company>C &amp; Co</Company>"
      "<ScaleCrop>1</ScaleCrop><LinksUpToDate>false</LinksUpToDate><SharedDoc>true</SharedDoc>"
      "<HyperlinksChanged>yes</HyperlinksChanged><DigSig/><Invented>x</Invented>"
      "<HeadingPairs><vt:vector size=\"4\" baseType=\"variant\">"
      "<vt:variant><vt:lpstr>Title</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant>"
      "<vt:variant/></vt:vector></HeadingPairs>"
      "<TitlesOfParts><vt:vector size=\"11\" baseType=\"lpstr\">"
      "<vt:lpstr>t0</vt:lpstr><vt:lpstr>t1</vt:lpstr><vt:lpstr>t2</vt:lpstr><vt:lpstr>t3</vt:lpstr>"
      "<vt:lpstr>t4</vt:lpstr><vt:lpstr>t5</vt:lpstr><vt:lpstr>t6</vt:lpstr><vt:lpstr>t7</vt:lpstr>"
      "<vt:lpstr>t8</vt:lpstr><vt:lpstr>t9</vt:lpstr><vt:lpstr>t10</vt:lpstr><vt:lpstr>t11</vt:lpstr>"
      "</vt:vector></TitlesOfParts>"
      "<HLinks><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>a</vt:lpstr><vt:lpstr>b</vt:lpstr>"
      "</vt:vector></HLinks></Properties>");
  CAppSettings app(part.Get());
  ASSERT_EQ(app.GetCount(), 12u);
  // The indexes follow the markup: 0 is Pages, 3 is ScaleCrop, 8 is the unknown element Invented
  // and 9 is HeadingPairs.
  EXPECT_EQ(app.GetType(0), PropertyNumber);
  EXPECT_EQ(app.GetType(3), PropertyBool);
  EXPECT_EQ(app.GetType(8), PropertyString);
  EXPECT_EQ(app.GetType(9), PropertyNested);

  EXPECT_EQ(app.GetNumber(u"Pages"), 3);
  // An empty number element reads as 0 and does not raise.
  EXPECT_EQ(app.GetNumber(u"Words"), 0);
  // A string request also takes a number and gives its text as written; for an element that holds
  // a vector it gives null.
  EXPECT_EQ(std::u16string(app.GetString(u"Pages")), u"3");
  EXPECT_EQ(std::u16string(app.GetString(u"Company")), u"C & Co");
  EXPECT_EQ(app.GetString(u"HeadingPairs"), nullptr);
  // The schema's boolean words: "1" is true, anything but them is false here.
  EXPECT_TRUE(app.GetBool(u"ScaleCrop"));
  EXPECT_FALSE(app.GetBool(u"LinksUpToDate"));
  EXPECT_TRUE(app.GetBool(u"SharedDoc"));
  EXPECT_FALSE(app.GetBool(u"HyperlinksChanged"));

  // The second request must give the same pointer, so the set keeps the nested object and callers
  // only borrow it. Don't use it after `app` is gone.
  IProperties* pairs = app.GetNested(u"HeadingPairs");
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(app.GetNested(u"HeadingPairs"), pairs);
  // Variants answer as the value they wrap; an empty one has no type.
  ASSERT_EQ(pairs->GetCount(), 3u);
  // The vector declares size 4 but has three children, so the count above is 3.
  EXPECT_EQ(pairs->GetType(0), PropertyString);
  EXPECT_EQ(pairs->GetType(1), PropertyNumber);
  EXPECT_EQ(ErrorOf([&] { pairs->GetType(2); }), ErrorInvalidFormat);
  // A key is the element's local name followed by its position among the children, here "variant"
  // and 0.
  EXPECT_EQ(std::u16string(pairs->GetString(u"variant0")), u"Title");
  EXPECT_EQ(pairs->GetNumber(u"variant1"), 1);
  // Vector values are stricter than the set itself: the i4 is refused as a string, although Pages
  // could be read as "3".
  EXPECT_EQ(ErrorOf([&] { pairs->GetString(u"variant1"); }), ErrorInvalidUse);
  // An empty variant has a key and is counted; it is only reading its value or type that fails.
  EXPECT_EQ(ErrorOf([&] { pairs->GetString(u"variant2"); }), ErrorInvalidFormat);

  // Keys in code-unit order; no more entries than "size" and than children.
  IProperties* titles = app.GetNested(u"TitlesOfParts");
  // There are twelve children but the declared size is 11, so "t11" gets no key; the table below
  // asks for it and fails.
  ASSERT_EQ(titles->GetCount(), 11u);
  const char* keys[] = {"lpstr0", "lpstr1", "lpstr10", "lpstr2"};
  // "lpstr10" sorts before "lpstr2" because '1' is less than '2'. An index into a vector is
  // therefore not the position of the child: index 2 is the eleventh one.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(std::u16string(titles->GetName(i)), Wide(keys[i]));
  EXPECT_EQ(std::u16string(titles->GetString(u"lpstr10")), u"t10");
  EXPECT_EQ(titles->GetType(10), PropertyString);
  EXPECT_EQ(ErrorOf([&] { titles->GetName(11); }), ErrorOutOfRange);
  // Two children, but the declared size of 1 wins.
  EXPECT_EQ(app.GetNested(u"HLinks")->GetCount(), 1u);
  // DigSig may hold a nested value but is empty here, so the answer is null; Pages in the table
  // below is of another type and raises.
  EXPECT_EQ(app.GetNested(u"DigSig"), nullptr);

  // In the set a wrong type is ErrorInvalidParam, the same as an absent name. In a vector the two
  // differ: a wrong type is ErrorInvalidUse and an absent key ErrorInvalidParam.
  const struct {
    const char* what;
    EngineErrorCode code;
    std::function<void()> call;
  } failures[] = {
      {"number of a string", ErrorInvalidParam, [&] { app.GetNumber(u"Company"); }},
      {"number of nothing", ErrorInvalidParam, [&] { app.GetNumber(nullptr); }},
      {"any date", ErrorInvalidParam, [&] { app.GetDate(u"Pages"); }},
      {"boolean of a number", ErrorInvalidParam, [&] { app.GetBool(u"Pages"); }},
      {"absent boolean", ErrorInvalidParam, [&] { app.GetBool(u"Absent"); }},
      {"nested of a number", ErrorInvalidParam, [&] { app.GetNested(u"Pages"); }},
      {"nested of nothing", ErrorInvalidParam, [&] { app.GetNested(nullptr); }},
      {"vector value of another type", ErrorInvalidUse, [&] { titles->GetNumber(u"lpstr0"); }},
      {"absent vector key", ErrorInvalidParam, [&] { titles->GetString(u"lpstr11"); }},
      {"null vector key", ErrorInvalidParam, [&] { titles->GetString(nullptr); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(ErrorOf(f.call), f.code);
  }
}

// Custom properties are read in two steps: the set finds the property by name, and the nested
// object then finds the typed value by a key made of element name and position.
TEST(CustomSettings, NamesPropertiesInCodeUnitOrderAndTypesTheirValues) {
  ScopedDateZone zone(90);
  // Writes one property element around ready-made XML. A null name leaves the attribute out
  // altogether, which the set lists under the empty name.
  auto property = [](const char* name, const std::string& values) {
    return std::string("<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\"") +
           (name ? std::string(" name=\"") + name + "\"" : std::string()) + ">" + values + "</property>";
  };
  const CPartOf part(
      std::string("<Properties xmlns=\"urn:cp\" ") + kVt + ">" + property("alpha", "<vt:i4>5</vt:i4>") +
      property("Zeta", "<vt:lpwstr>z</vt:lpwstr>") + property("alpha", "<vt:lpwstr>dropped</vt:lpwstr>") +
      property("flag", "<vt:bool>0</vt:bool>") + property("flag2", "<vt:bool>yes</vt:bool>") +
      property("flag3", "<vt:bool/>") +
      property("when", "<vt:filetime>2025-01-15T12:00:00-05:30</vt:filetime>") +
      property("list",
               "<vt:vector size=\"2\" baseType=\"lpwstr\"><vt:lpwstr>x</vt:lpwstr>"
               "<vt:lpwstr>y</vt:lpwstr></vt:vector>") +
      property("odd", "<vt:unheard>?</vt:unheard>") +
      property("two", "<vt:lpwstr>w</vt:lpwstr><vt:i4>2</vt:i4>") + property("empty", "<vt:lpwstr/>") +
      property(nullptr, "<vt:r8>2.5</vt:r8>") + "</Properties>");
  CCustomSettings custom(part.Get());
  // Twelve properties are written but eleven are listed, because the second "alpha" is dropped.
  // "Zeta" comes before "alpha" since capitals have smaller code units than small letters.
  const char* names[] = {"",      "Zeta", "alpha", "empty", "flag", "flag2",
                         "flag3", "list", "odd",   "two",   "when"};
  ASSERT_EQ(custom.GetCount(), std::size(names));
  for (uint32_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(std::u16string(custom.GetName(i)), Wide(names[i]));
    // At this level each property is nested, whatever value it holds; the value's own type is
    // found one step down.
    EXPECT_EQ(custom.GetType(i), PropertyNested);
  }
  EXPECT_EQ(ErrorOf([&] { custom.GetType(std::size(names)); }), ErrorOutOfRange);

  IProperties* alpha = custom.GetNested(u"alpha");
  ASSERT_EQ(alpha->GetCount(), 1u);
  // The key is "i4" followed by position 0, not the number forty.
  EXPECT_EQ(std::u16string(alpha->GetName(0)), u"i40");
  EXPECT_EQ(alpha->GetType(0), PropertyNumber);
  EXPECT_EQ(alpha->GetNumber(u"i40"), 5);
  // The property without a name is found under "", and "r80" is its r8 at position 0.
  EXPECT_EQ(custom.GetNested(u"")->GetNumber(u"r80"), 2.5);
  // Keys count the children of their property: the second child, an i4, is "i41".
  IProperties* two = custom.GetNested(u"two");
  ASSERT_EQ(two->GetCount(), 2u);
  // The keys are sorted, so the i4 comes first although it is the second child; its key still
  // carries its position 1.
  EXPECT_EQ(std::u16string(two->GetName(0)), u"i41");
  EXPECT_EQ(std::u16string(two->GetName(1)), u"lpwstr0");
  // A value written false or 0 is false; anything else, and nothing, is true here.
  EXPECT_FALSE(custom.GetNested(u"flag")->GetBool(u"bool0"));
  // The same word "yes" is false in the extended set above, so the two boolean readers can't be
  // swapped.
  EXPECT_TRUE(custom.GetNested(u"flag2")->GetBool(u"bool0"));
  EXPECT_TRUE(custom.GetNested(u"flag3")->GetBool(u"bool0"));
  // 12:00 at -05:30 is 17:30 UTC, and the 90 minutes of the zone make 19:00.
  EXPECT_EQ(Fields(custom.GetNested(u"when")->GetDate(u"filetime0")), "2025-01-15 19:00:00.000 w3");
  // The key exists, so this does not raise; the empty element just has no text to give.
  EXPECT_EQ(custom.GetNested(u"empty")->GetString(u"lpwstr0"), nullptr);
  // A vector inside a property takes one more step: "vector0" names the vector, and its own
  // children are numbered from 0 again.
  IProperties* list = custom.GetNested(u"list")->GetNested(u"vector0");
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(std::u16string(list->GetString(u"lpwstr1")), u"y");
  EXPECT_EQ(std::u16string(custom.GetNested(u"Zeta")->GetString(u"lpwstr0")), u"z");

  IProperties* odd = custom.GetNested(u"odd");
  // Asking the set itself for a plain value is ErrorInvalidUse, even for a property that exists.
  // An element with an unknown type is still listed under its key, and fails with
  // ErrorInvalidFormat when its type or value is asked for.
  const struct {
    const char* what;
    EngineErrorCode code;
    std::function<void()> call;
  } failures[] = {
      {"set string", ErrorInvalidUse, [&] { custom.GetString(u"alpha"); }},
      {"set number", ErrorInvalidUse, [&] { custom.GetNumber(u"alpha"); }},
      {"set date", ErrorInvalidUse, [&] { custom.GetDate(u"alpha"); }},
      {"set boolean", ErrorInvalidUse, [&] { custom.GetBool(u"alpha"); }},
      {"absent property", ErrorInvalidParam, [&] { custom.GetNested(u"beta"); }},
      {"null property", ErrorInvalidParam, [&] { custom.GetNested(nullptr); }},
      {"value of another type", ErrorInvalidUse, [&] { alpha->GetString(u"i40"); }},
      {"absent key", ErrorInvalidParam, [&] { alpha->GetNumber(u"i41"); }},
      {"null key", ErrorInvalidParam, [&] { alpha->GetNumber(nullptr); }},
      {"unknown element type", ErrorInvalidFormat, [&] { odd->GetType(0); }},
      {"unknown element value", ErrorInvalidFormat, [&] { odd->GetString(u"unheard0"); }},
      {"index past the values", ErrorOutOfRange, [&] { alpha->GetName(1); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(ErrorOf(f.call), f.code);
  }
}

// A null part is allowed: the set then works on a root element of its own, so the lookups below
// behave as they do for a part without properties.
TEST(PropertySets, WithoutAPartStartFromAnEmptyPropertiesRoot) {
  CCoreSettings core(nullptr);
  CAppSettings app(nullptr);
  CCustomSettings custom(nullptr);
  EXPECT_EQ(core.GetCount(), 0u);
  EXPECT_EQ(app.GetCount(), 0u);
  EXPECT_EQ(custom.GetCount(), 0u);
  EXPECT_EQ(std::u16string(custom.GetRoot()->GetName()), u"Properties");
  EXPECT_EQ(std::u16string(custom.GetRoot()->GetAttribute(u"xmlns")), kCustomPropertiesNamespace);
  // The extended root declares the vt prefix for the vectors it may hold; the core root does not
  // have it.
  EXPECT_EQ(std::u16string(app.GetRoot()->GetAttribute(u"xmlns:vt")), kVariantTypesNamespace);
  EXPECT_EQ(core.GetRoot()->GetAttribute(u"xmlns:vt"), nullptr);
  // The failures are the same as with a part: a missing nested property or date raises, while a
  // missing string gives null.
  EXPECT_EQ(ErrorOf([&] { custom.GetNested(u"a"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { core.GetDate(u"created"); }), ErrorInvalidParam);
  EXPECT_EQ(core.GetString(u"title"), nullptr);
}

// Bounds are inclusive, so 1 to 3 makes three elements, and each dimension multiplies: "0,0" to
// "1,1" is 2 times 2, or 4. Children beyond that number are left out. Reversed bounds, missing
// bounds, and a missing or negative size all count as nothing. A huge size is cut down to the two
// children that exist, so the declared number alone never sets the count.
TEST(PropertyValues, ArraysCountTheirBoundsAndOtherElementsAreEmpty) {
  const struct {
    const char* xml;
    uint32_t count;
  } cases[] = {
      {"<vt:array lBounds=\"1\" uBounds=\"3\" "
       "baseType=\"i4\"><vt:i4>1</vt:i4><vt:i4>2</vt:i4><vt:i4>3</vt:i4>"
       "<vt:i4>4</vt:i4></vt:array>",
       3},
      {"<vt:array lBounds=\"0,0\" uBounds=\"1,1\" "
       "baseType=\"i4\"><vt:i4>1</vt:i4><vt:i4>2</vt:i4><vt:i4>3</vt:i4>"
       "<vt:i4>4</vt:i4><vt:i4>5</vt:i4></vt:array>",
       4},
      {"<vt:array lBounds=\"3\" uBounds=\"1\" baseType=\"i4\"><vt:i4>1</vt:i4></vt:array>", 0},
      {"<vt:array baseType=\"i4\"><vt:i4>1</vt:i4></vt:array>", 0},
      {"<vt:vector baseType=\"i4\"><vt:i4>1</vt:i4></vt:vector>", 0},
      {"<vt:vector size=\"-4\" baseType=\"i4\"><vt:i4>1</vt:i4></vt:vector>", 0},
      {"<vt:vector size=\"2147483647\" baseType=\"i4\"><vt:i4>1</vt:i4><vt:i4>2</vt:i4></vt:vector>", 2},
      {"<vt:lpwstr>not a vector</vt:lpwstr>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    XML::Document document;
    // The wrapper element is there to declare the vt prefix, so the element under test is its
    // first child.
    const std::string xml = std::string("<r ") + kVt + ">" + c.xml + "</r>";
    document.LoadFromText(xml.data(), static_cast<uint32_t>(xml.size()));
    // `document` is declared earlier in the loop body and so outlives `values`, which is built
    // over one of its elements.
    auto values = MakeRef<CProperties>(document.GetRoot()->GetFirstChild());
    EXPECT_EQ(values->GetCount(), c.count);
    // Every counted child is an i4, so its type must be a number; for the empty cases the loop
    // does not run.
    for (uint32_t i = 0; i < values->GetCount(); ++i) EXPECT_EQ(values->GetType(i), PropertyNumber);
  }
}

}  // namespace
}  // namespace TQ::OOXML
