// Schema sets: one compilation per key, files served by the callback only, and the same verdict
// as xmllint --schema on the same texts, whether a text is validated on its own or while a
// document is loaded from it.

#include "engine/foundation/xml/xml_schema_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

using namespace TQ;
using namespace TQ::XML;
using TQ::Testing::ErrorOf;

namespace {

constexpr char kSchemaA[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:b="urn:b"
           targetNamespace="urn:a" elementFormDefault="qualified">
  <xs:import namespace="urn:b" schemaLocation="sub/b.xsd"/>
  <xs:element name="r">
    <xs:complexType><xs:sequence>
      <xs:element name="n" type="xs:int" maxOccurs="unbounded"/>
      <xs:element ref="b:s" minOccurs="0"/>
    </xs:sequence></xs:complexType>
    <xs:unique name="distinct"><xs:selector xpath="*"/><xs:field xpath="."/></xs:unique>
  </xs:element>
</xs:schema>)";

constexpr char kSchemaB[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:b">
  <xs:element name="s" type="xs:boolean"/>
</xs:schema>)";

// Collects the diagnostics and serves schemas by file name from a table, noting every request.
class Callback final : public IXmlCallback {
 public:
  void OnError(IXmlError* error) override {
    texts.emplace_back(error->GetText());
    if (failOnError) ThrowEngineError(ErrorBreakProcessing);
  }
  void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) override {
    asked.emplace_back(systemId);
    auto found = schemas.find(systemId);
    if (found == schemas.end()) return;
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    bytes->Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
    stream = bytes;  // left at its end: the set reads from the start
  }

  std::map<std::u16string, std::string> schemas{{u"a.xsd", kSchemaA}, {u"sub/b.xsd", kSchemaB}};
  std::vector<std::u16string> texts;
  std::vector<std::u16string> asked;
  bool failOnError = false;
};

const CSchemaSet::Locations kLocations{{u"urn:a", u"a.xsd"}};

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }
uint32_t Count(const std::string& text) { return static_cast<uint32_t>(text.size()); }

TEST(XmlSchemaSet, GivesXmllintsVerdictOnItsOwnAndWhileLoading) {
  const Testing::CTempFolder folder("tq-schema-set");
  ASSERT_TRUE(folder.Ok());
  folder.Write("a.xsd", kSchemaA);
  std::filesystem::create_directories(folder.File("sub"));
  folder.Write("sub/b.xsd", kSchemaB);
  Callback files;
  const auto set = CSchemaSet::Get(u"test:verdicts", kLocations, &files);
  ASSERT_NE(set, nullptr);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"valid", R"(<r xmlns="urn:a" xmlns:b="urn:b"><n>42</n><n>7</n><b:s>true</b:s></r>)"},
      {"not an integer", R"(<r xmlns="urn:a"><n>abc</n></r>)"},
      {"imported type", R"(<r xmlns="urn:a" xmlns:b="urn:b"><n>1</n><b:s>maybe</b:s></r>)"},
      {"unknown element", R"(<r xmlns="urn:a"><n>1</n><x/></r>)"},
      {"order", R"(<r xmlns="urn:a" xmlns:b="urn:b"><b:s>true</b:s><n>1</n></r>)"},
      {"repeated key", R"(<r xmlns="urn:a"><n>1</n><n>1</n></r>)"},
      {"other root", R"(<q xmlns="urn:a"/>)"},
      {"with blanks and a comment", "<r xmlns=\"urn:a\">\n  <!-- c --><n> 5 </n>\n</r>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("text.xml", c.text);
    const bool lint =
        Testing::RunProgram({"xmllint", "--noout", "--nonet", "--schema", folder.File("a.xsd"), path})
            .status == 0;
    Callback alone;
    set->Validate(Bytes(c.text), Count(c.text), &alone);
    EXPECT_EQ(alone.texts.empty(), lint);
    Callback loading;
    Document document;
    set->LoadAndValidate(document, Bytes(c.text), Count(c.text), &loading);
    EXPECT_EQ(loading.texts.size(), alone.texts.size());
    ASSERT_NE(document.GetRoot(), nullptr);
    EXPECT_NE(document.GetRoot()->GetName(), nullptr);
    // Nothing but the compilation asks for files.
    EXPECT_TRUE(alone.asked.empty());
    EXPECT_TRUE(loading.asked.empty());
  }
}

TEST(XmlSchemaSet, CompilesOnceAKeyFromTheCallbacksFilesAndIgnoresHints) {
  Callback files;
  const auto set = CSchemaSet::Get(u"test:once", kLocations, &files);
  EXPECT_EQ(files.asked, (std::vector<std::u16string>{u"a.xsd", u"sub/b.xsd"}));
  EXPECT_EQ(CSchemaSet::Find(u"test:once"), set);
  EXPECT_EQ(CSchemaSet::Find(u"test:never"), nullptr);
  Callback again;
  EXPECT_EQ(CSchemaSet::Get(u"test:once", {{u"urn:z", u"z.xsd"}}, &again), set);
  EXPECT_TRUE(again.asked.empty());
  // The text's own hints name other files (a path, a scheme): none is asked for, and the text is
  // checked against the set's schemas alone.
  const std::string hinted =
      R"(<r xmlns="urn:a" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
      R"(xsi:schemaLocation="urn:a http://127.0.0.1:9/a.xsd urn:c ../c.xsd"><n>1</n></r>)";
  Callback checking;
  set->Validate(Bytes(hinted), Count(hinted), &checking);
  Document document;
  set->LoadAndValidate(document, Bytes(hinted), Count(hinted), &checking);
  EXPECT_TRUE(checking.texts.empty());
  EXPECT_TRUE(checking.asked.empty());
}

TEST(XmlSchemaSet, SchemasThatDoNotCompileFailEveryText) {
  Callback files;
  files.schemas.erase(u"sub/b.xsd");
  files.schemas[u"bad.xsd"] =
      R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element/></xs:schema>)";
  const std::string text = R"(<r xmlns="urn:a"><n>1</n></r>)";
  for (const CSchemaSet::Locations& locations :
       {CSchemaSet::Locations{{u"urn:a", u"a.xsd"}}, CSchemaSet::Locations{{u"urn:a", u"bad.xsd"}},
        CSchemaSet::Locations{{u"urn:a", u"missing.xsd"}}}) {
    const auto set = CSchemaSet::Get(u"test:broken:" + locations[0].second, locations, &files);
    Callback alone;
    set->Validate(Bytes(text), Count(text), &alone);
    EXPECT_EQ(alone.texts.size(), 1u);
    Callback loading;
    Document document;
    set->LoadAndValidate(document, Bytes(text), Count(text), &loading);
    EXPECT_EQ(loading.texts.size(), 1u);
    EXPECT_NE(document.GetRoot(), nullptr);
  }
}

TEST(XmlSchemaSet, AnErrorTheCallbackRaisesComesOutAfterTheText) {
  Callback files;
  const auto set = CSchemaSet::Get(u"test:raise", kLocations, &files);
  const std::string invalid = R"(<r xmlns="urn:a"><n>x</n><n>y</n></r>)";
  Callback raising;
  raising.failOnError = true;
  EXPECT_EQ(ErrorOf([&] { set->Validate(Bytes(invalid), Count(invalid), &raising); }), ErrorBreakProcessing);
  // Only the first diagnostic reached it.
  EXPECT_EQ(raising.texts.size(), 1u);
  Document document;
  EXPECT_EQ(ErrorOf([&] { set->LoadAndValidate(document, Bytes(invalid), Count(invalid), &raising); }),
            ErrorBreakProcessing);
  // The document was read to its end first.
  ASSERT_NE(document.GetRoot(), nullptr);
  EXPECT_NE(document.GetRoot()->GetFirstChild(), nullptr);
}

// Last of the file: a malformed text that breaks off inside an element with an identity
// constraint leaves the thread's kept validation state holding that constraint's state, which
// must not be lost when the thread ends (the leak check would report it).
TEST(XmlSchemaSet, MalformedTextsAreNeverValid) {
  Callback files;
  const auto set = CSchemaSet::Get(u"test:verdicts", kLocations, &files);
  for (const std::string& malformed :
       {std::string(R"(<r xmlns="urn:a"><n>1</r>)"), std::string(R"(<r xmlns="urn:a"><n>1</n>)")}) {
    Callback alone;
    set->Validate(Bytes(malformed), Count(malformed), &alone);
    EXPECT_FALSE(alone.texts.empty());
    // Loading may keep what was read before the fault; the text is never valid.
    Callback loading;
    Document document;
    try {
      set->LoadAndValidate(document, Bytes(malformed), Count(malformed), &loading);
      EXPECT_FALSE(loading.texts.empty());
    } catch (const IException&) {
    }
  }
}

}  // namespace
