// The shared reading helpers: relationship targets, names without prefixes, markup-compatibility
// branches, hexadecimal and integer text, and the one route that opens XML parts of a package.

#include <gtest/gtest.h>

#include <string>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/ooxml/ooxml_xml.h"
#include "tests/common/engine_error.h"
#include "tests/ooxml/docx/model_fixture.h"

namespace TQ::OOXML {
namespace {

using TQ::Testing::ErrorOf;
using namespace Testing;

// The folder may come with or without its closing slash. A target that starts with a slash ignores
// the folder and keeps that slash. Each ".." removes one folder: from ppt/slides/ the target
// ../media/a.png gives ppt/media/a.png.
TEST(OoxmlXml, ResolvesTargetsAgainstTheirFolder) {
  const struct {
    const char* folder;
    const char* target;
    const char* name;
  } cases[] = {
      {"word", "styles.xml", "word/styles.xml"},
      {"word/", "media/image1.png", "word/media/image1.png"},
      {"word/", "../media/image1.png", "media/image1.png"},
      {"ppt/slides/", "../media/a.png", "ppt/media/a.png"},
      {"/word/", "/customXml/item1.xml", "/customXml/item1.xml"},
      // ".." never climbs above the root; steps after other text resolve the usual way.
      {"word/", "../../../etc/passwd", "etc/passwd"},
      {"word/", "media/../x.png", "word/x.png"},
      {"word/", "./theme/./theme1.xml", "word/theme/theme1.xml"},
      {"", "word/document.xml", "word/document.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.target);
    EXPECT_EQ(std::string(OpcResolvePartName(c.folder, c.target).c_str()), c.name);
  }
  // A null target is a caller's error and throws, unlike odd paths, which are resolved as far as
  // they go.
  EXPECT_EQ(ErrorOf([] { OpcResolvePartName("word/", nullptr); }), ErrorInvalidParam);
}

TEST(OoxmlXml, TellsTargetsWithASchemeFromPartNames) {
  // A drive letter counts as a one-letter scheme, so Windows paths are kept out of part names too.
  // The message narrows the first three characters, so a target added here needs at least three.
  for (const char16_t* t :
       {u"http://127.0.0.1:8080/x.png", u"file:///etc/passwd", u"C:\\x.png", u"mailto:a@b"})
    EXPECT_TRUE(OpcTargetHasScheme(t)) << std::string(t, t + 3);
  // A colon alone is not enough: after a slash it belongs to a file name, and a scheme cannot
  // begin with a digit.
  for (const char16_t* t : {u"media/image1.png", u"../a:b.png", u"/word/x.xml", u"", u"1abc:x"})
    EXPECT_FALSE(OpcTargetHasScheme(t));
}

// Lookups take the bare local name: "id" finds r:id, and passing a prefix, as in "w:rPr", finds
// nothing.
TEST(OoxmlXml, FindsAttributesAndChildrenByLocalName) {
  CElement e(W("<w:r r:id=\"rId7\" xmlns:r=\"urn:r\" w:val=\"12\" bad=\"x\"><w:t>hi</w:t><w:rPr/></w:r>"));
  EXPECT_EQ(U16(XmlGetAttributeText(e.Get(), u"id", nullptr)), u"rId7");
  EXPECT_EQ(XmlGetIntAttribute(e.Get(), u"val", -1), 12);
  // The default stands in only for a missing attribute. One that is present but holds no number
  // reads as 0, so -1 does not come back here.
  EXPECT_EQ(XmlGetIntAttribute(e.Get(), u"bad", -1), 0);
  EXPECT_EQ(XmlGetIntAttribute(e.Get(), u"none", -1), -1);
  EXPECT_EQ(U16(XmlGetAttributeText(e.Get(), u"none", u"dflt")), u"dflt");
  EXPECT_EQ(U16(XmlGetFirstChildText(XmlFindChildByName(e.Get(), u"t"))), u"hi");
  EXPECT_NE(XmlFindChildByName(e.Get(), u"rPr"), nullptr);
  EXPECT_EQ(XmlFindChildByName(e.Get(), u"w:rPr"), nullptr);
}

// The flag asks for the Choice branch when true and the Fallback when false, and the result is the
// element inside the branch, not the branch itself. There is no switch to the other branch: asking
// for a Choice that is absent gives null.
TEST(OoxmlXml, PicksTheAskedBranchOfAlternateContent) {
  CElement both(
      "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice><a/></mc:Choice>"
      "<mc:Fallback><b/></mc:Fallback></mc:AlternateContent>");
  EXPECT_EQ(U16(XmlAlternateContentPick(both.Get(), true)->GetName()), u"a");
  EXPECT_EQ(U16(XmlAlternateContentPick(both.Get(), false)->GetName()), u"b");
  CElement fallbackOnly(
      "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Fallback><b/></mc:Fallback></mc:AlternateContent>");
  EXPECT_EQ(XmlAlternateContentPick(fallbackOnly.Get(), true), nullptr);
}

TEST(OoxmlXml, ReadsHexadecimalAndIntegerText) {
  uint8_t bytes[4] = {};
  // Only whole pairs are converted: the last digit of "0A1" has no partner and is dropped, leaving
  // one byte.
  EXPECT_EQ(HexPairsToBytes(u"0A1", bytes, 4), 1u);
  EXPECT_EQ(bytes[0], 0x0A);
  // Reading stops at the first pair with a bad digit, without an error, so the valid "12" after it
  // is not reached.
  EXPECT_EQ(HexPairsToBytes(u"0G12", bytes, 4), 0u);
  // The capacity limits the output: three pairs are given, two are written. Upper and lower case
  // digits both work.
  EXPECT_EQ(HexPairsToBytes(u"FFeeDD", bytes, 2), 2u);
  EXPECT_EQ(bytes[1], 0xEE);
  EXPECT_EQ(HexToUIntLowFirst(u"F"), 15u);
  // The first digit is the lowest four bits, the reverse of normal notation: "10" is 1 and "1A" is
  // 0xA1. Only eight digits fit, so the ninth in the longer text below is ignored.
  EXPECT_EQ(HexToUIntLowFirst(u"10"), 1u);
  EXPECT_EQ(HexToUIntLowFirst(u"1A"), 0xA1u);
  EXPECT_EQ(HexToUIntLowFirst(u"123456789"), 0x87654321u);
  EXPECT_EQ(HexToUIntLowFirst(nullptr), 0u);
  // The low 8 bits decide: U+0141 reads as 'A'.
  EXPECT_EQ(HexDigitValue(u'\u0141'), 10u);
  // A single bad digit throws here, while the pair reader above just stops.
  EXPECT_EQ(ErrorOf([] { HexDigitValue(u'g'); }), ErrorInvalidFormat);

  // Leading space and a sign are accepted, reading ends at the first character that is no digit,
  // and text without digits gives 0. Numbers too large for 32 bits stop at the nearest limit and
  // do not wrap.
  const struct {
    const char16_t* text;
    int32_t value;
  } ints[] = {
      {u" -12x", -12}, {u"+7", 7}, {u"abc", 0}, {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN}};
  for (const auto& c : ints) EXPECT_EQ(XmlTextToInt(c.text), c.value);
}

// The listed words behave as if only their opening mattered: "onward" passes like "on" and "t"
// like "true". Case counts, so "True" is off.
TEST(OoxmlXml, OnOffWords) {
  for (const char16_t* on : {u"1", u"true", u"t", u"on", u"onward"}) EXPECT_TRUE(XmlOnOffText(on));
  for (const char16_t* off : {u"0", u"false", u"off", u"", u"o", u"True"}) EXPECT_FALSE(XmlOnOffText(off));
  EXPECT_FALSE(XmlOnOffText(nullptr));
  CElement bare(W("<w:b/>")), zero(W("<w:b w:val=\"0\"/>"));
  // An element without w:val is on, because its presence is the switch, although null text passed
  // to XmlOnOffText is off.
  EXPECT_TRUE(XmlOnOffElement(bare.Get()));
  EXPECT_FALSE(XmlOnOffElement(zero.Get()));
}

// The smallest main part; the test below only needs it to exist and open.
constexpr char kDoc[] = "<w:document xmlns:w=\"urn:w\"><w:body/></w:document>";

// Builds one package whose main part has a relationship of every sort to be told apart: a normal
// part, a file address, an external address, an external target that matches a real part, and a
// path climbing above the root. Those that cannot be opened give null and do not throw.
TEST(OoxmlXmlParts, OpensPartsOnlyInsideThePackage) {
  CTestPackage files;
  files.Part("_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml")))
      .Part("word/document.xml", kDoc)
      .Part("word/_rels/document.xml.rels",
            Rels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "image", "file:///etc/passwd") +
                 Rel("rId3", "image", "http://127.0.0.1:9/x.png", true) +
                 Rel("rId4", "image", "media/a.png", true) + Rel("rId5", "image", "../../word/styles.xml")))
      .Part("word/styles.xml", "<w:styles xmlns:w=\"urn:w\"/>")
      .Part("word/media/a.png", "png");
  auto package = files.Open();

  // An empty source name means the relationships of the package itself, which is how the main part
  // is found. The type must be given in full, although the Rel calls above write only its last
  // word.
  ISmartPtr<OPC::XmlPart> main = OpenRelatedXmlPart(package.get(), "",
                                                    u"http://schemas.openxmlformats.org/"
                                                    u"officeDocument/2006/relationships/officeDocument");
  ASSERT_TRUE(main);
  EXPECT_STREQ(main->GetName(), "word/document.xml");
  ISmartPtr<OPC::XmlPart> styles = OpenRelatedXmlPart(package.get(), "word/document.xml",
                                                      u"http://schemas.openxmlformats.org/"
                                                      u"officeDocument/2006/relationships/styles");
  ASSERT_TRUE(styles);
  EXPECT_NE(styles->GetDocument()->GetRoot(), nullptr);

  Relationship r;
  // The relationship is still found, but its target has a scheme, so the part name stays empty and
  // there is nothing to open.
  ASSERT_TRUE(FindRelationshipById(package.get(), "word/document.xml", u"rId2", r));
  EXPECT_TRUE(r.PartName.empty());
  EXPECT_FALSE(OpenRelatedPartById(package.get(), "word/document.xml", u"rId2"));
  EXPECT_FALSE(OpenRelatedPartById(package.get(), "word/document.xml", u"rId3"));
  // An External target is never a part, even when a part of that name exists.
  ASSERT_TRUE(FindRelationshipById(package.get(), "word/document.xml", u"rId4", r));
  EXPECT_TRUE(r.External);
  EXPECT_FALSE(OpenRelatedPartById(package.get(), "word/document.xml", u"rId4"));
  // The first ".." leaves word/ and the second has nothing left to remove, so the target comes
  // back to word/styles.xml.
  ISmartPtr<OPC::Part> clamped = OpenRelatedPartById(package.get(), "word/document.xml", u"rId5");
  ASSERT_TRUE(clamped);
  EXPECT_STREQ(clamped->GetName(), "word/styles.xml");
  EXPECT_FALSE(OpenRelatedPartById(package.get(), "word/document.xml", u"rId9"));
  // A part that is missing gives null, while one that exists but cannot be accepted throws, as the
  // next test shows.
  EXPECT_FALSE(OpenXmlPart(package.get(), "word/missing.xml"));
}

// Every refused part ends in the same format error, whatever the reason. The document type is
// refused as such: f.xml declares no entity and is otherwise well formed, yet it fails like a.xml,
// which points an entity at a file.
TEST(OoxmlXmlParts, RefusesDocumentTypesMalformedAndOversizedParts) {
  const std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
      "<w:styles xmlns:w=\"urn:w\">&x;</w:styles>";
  std::string deep;
  // Ten thousand levels of nesting, never closed, must end in an error and not exhaust the stack.
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  // The spaces alone reach the size limit, so the surrounding tags push the part over it while the
  // XML stays well formed.
  const std::string big = "<w:styles xmlns:w=\"urn:w\">" + std::string(kMaxXmlPartSize, ' ') + "</w:styles>";
  CTestPackage files;
  files.Part("a.xml", doctype).Part("b.xml", "<w:styles><unclosed></w:styles>").Part("c.xml", deep);
  files.Part("d.xml", big).Part("e.xml", "<ok/>").Part("f.xml", "<!DOCTYPE ok><ok/>");
  auto package = files.Open();
  for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml", "f.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([&] { OpenXmlPart(package.get(), name); }), ErrorInvalidFormat);
  }
  // A plain part in the same package still opens after the failures before it.
  EXPECT_TRUE(OpenXmlPart(package.get(), "e.xml"));
}

}  // namespace
}  // namespace TQ::OOXML
