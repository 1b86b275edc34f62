// OPC packages, the OOXML package object and the ZIP package object against unzip, xmllint and
// pandoc, on the packages of make_opc_fixtures.py (pandoc's docx and pptx, openpyxl's xlsx, and
// copies of them that carry unknown content types, interleaved pieces or hostile relationships).

#include "engine/documents/packages/opc_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/zip_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/properties.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::OPC {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;

const std::string& Fixtures() {
  static Testing::CTempFolder folder("opc-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_OPC_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

std::string Bytes(IStream* stream) { return Testing::StreamBytes(stream); }

std::string PartBytes(Package& package, const char* name) {
  ISmartPtr<Part> part = package.OpenPart(name);
  if (!part) return "<none>";
  ISmartPtr<IStream> data;
  part->GetStream(data, false);
  return Bytes(data.Get());
}

std::string Narrow(const char16_t* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}
std::string Narrow(const WString& text) { return Narrow(text.c_str()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// An entry name as unzip's patterns take it literally.
std::string Literal(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Unzip(const std::string& file, const std::string& entry) {
  return RunProgram({"unzip", "-p", file, Literal(entry)}, false).output;
}

std::vector<std::string> UnzipNames(const std::string& file) {
  auto names = Lines(RunProgram({"unzip", "-Z1", file}).output);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ZipfileNames(const std::string& file) {
  auto names = Lines(
      RunProgram({"/usr/bin/python3", "-c",
                  "import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", file})
          .output);
  std::sort(names.begin(), names.end());
  return names;
}

// xmllint's answer to an XPath expression over one entry.
std::string Xpath(const std::string& file, const std::string& entry, const std::string& expression) {
  std::string answer = RunProgram({"sh", "-c", "unzip -p \"$1\" \"$2\" | xmllint --xpath \"$3\" -", "sh",
                                   file, Literal(entry), expression},
                                  false)
                           .output;
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

class CNames final : public IEnumParts {
 public:
  bool OnPart(const char* name) override {
    names.emplace_back(name);
    return true;
  }
  std::vector<std::string> names;
};

std::vector<std::string> PartNames(Package& package) {
  CNames names;
  package.EnumParts(&names);
  std::sort(names.names.begin(), names.names.end());
  return names.names;
}

// A package over a file's bytes; the stream stays with the package's entries.
void LoadFile(Package& package, const std::string& path) {
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(ReadFileBytes(path));
  package.Load(stream.Get());
}

TEST(OpcPackageTest, OfficeKindFollowsTheMainPartsContentType) {
  struct Case {
    const char* file;
    int32_t kind;
    EngineErrorCode open;
    EngineErrorCode document;  // what CreateDocument raises
    int32_t pages;             // the document's pages, or -1 for no document
  };
  const Case cases[] = {
      // A word-processing package is laid out into a document; spreadsheets and presentations
      // make one without pages.
      {"pandoc.docx", OOXML::PackageWordProcessing, 0, 0, 1},
      {"openpyxl.xlsx", OOXML::PackageSpreadsheet, 0, 0, 0},
      {"pandoc.pptx", OOXML::PackagePresentation, 0, 0, 0},
      {"macro.docm", OOXML::PackageGeneric, 0, 0, -1},
      // No main part named by the package's relationships.
      {"escape_rels.zip", OOXML::PackageGeneric, 0, 0, -1},
      // A compound file waits for its password; it never opens as an empty package.
      {"protected.docx", OOXML::PackageProtected, 0, ErrorInvalidUse, -1},
      // A ZIP without content types is no package and no protected file either.
      {"no_content_types.zip", OOXML::PackageNone, ErrorInvalidFormat, ErrorInvalidUse, -1},
  };
  CAppFactory factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<OOXML::IPackage> package = factory.CreateOOXMLPackage();
    ISmartPtr<CMemoryStream> stream = Testing::StreamOf(ReadFileBytes(Fixture(c.file)));
    EXPECT_EQ(ErrorOf([&] { package->Open(stream.Get()); }), c.open);
    EXPECT_EQ(package->GetKind(), c.kind);
    EXPECT_EQ(ErrorOf([&] {
                ISmartPtr<IRefObject> document = package->CreateDocument(0);
                ASSERT_EQ(static_cast<bool>(document), c.pages >= 0);
                if (!document) return;
                auto* simple = dynamic_cast<Content::ISimpleDocument*>(document.Get());
                ASSERT_TRUE(simple);
                if (c.pages == 0)
                  EXPECT_EQ(simple->GetPageCount(), 0u);
                else
                  EXPECT_GT(simple->GetPageCount(), 0u);
              }),
              c.document);
    EXPECT_EQ(ErrorOf([&] { package->Open(stream.Get()); }), c.open ? ErrorInvalidFormat : ErrorInvalidUse);
    if (c.kind == OOXML::PackageProtected) {
      // A wrong password leaves the package waiting; the right one opens the decrypted package.
      EXPECT_FALSE(package->OpenWithPassword(u"Secret"));
      EXPECT_EQ(ErrorOf([&] { package->OpenWithPassword(nullptr); }), ErrorInvalidParam);
      EXPECT_EQ(package->GetKind(), OOXML::PackageProtected);
      EXPECT_FALSE(package->GetPackageInfo());
      EXPECT_TRUE(package->OpenWithPassword(u"secret"));
      EXPECT_EQ(package->GetKind(), OOXML::PackageWordProcessing);
      EXPECT_TRUE(package->GetPackageInfo());
      EXPECT_EQ(ErrorOf([&] { package->OpenWithPassword(u"secret"); }), ErrorInvalidUse);
    } else if (c.kind != OOXML::PackageNone) {
      EXPECT_EQ(ErrorOf([&] { package->OpenWithPassword(u"secret"); }), ErrorInvalidUse);
      ISmartPtr<OOXML::IPackageInfo> info = package->GetPackageInfo();
      ASSERT_TRUE(info);
      EXPECT_FALSE(info->GetProperties(0));
      EXPECT_FALSE(info->GetProperties(4));
    }
  }
  // A package hands out the property sets it has, the same object each time.
  ISmartPtr<OOXML::IPackage> docx = factory.CreateOOXMLPackage();
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(ReadFileBytes(Fixture("pandoc.docx")));
  docx->Open(stream.Get());
  OOXML::IProperties* core = docx->GetPackageInfo()->GetProperties(OOXML::PropertiesCore);
  ASSERT_TRUE(core);
  EXPECT_EQ(docx->GetPackageInfo()->GetProperties(OOXML::PropertiesCore), core);
  EXPECT_GT(core->GetCount(), 0u);
}

TEST(OpcPackageTest, PartsAndRelationshipsAreWhatUnzipAndXmllintRead) {
  for (const char* file : {"pandoc.docx", "pandoc.pptx", "openpyxl.xlsx", "unknown.docx"}) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    Package package;
    LoadFile(package, path);
    const std::vector<std::string> names = PartNames(package);
    EXPECT_EQ(names, UnzipNames(path));
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(PartBytes(package, name.c_str()), Unzip(path, name));
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
      ISmartPtr<RelsPart> rels = package.OpenRelsPart(name.c_str(), false);
      ASSERT_TRUE(rels);
      const std::string count = Xpath(path, name, "count(/*/*[local-name()='Relationship'])");
      EXPECT_EQ(std::to_string(rels->GetCount()), count);
      const std::vector<std::string> ids = Lines(Xpath(path, name, "/*/*[local-name()='Relationship']/@Id"));
      ASSERT_EQ(ids.size(), rels->GetCount());
      // The source part: "a/_rels/b.xml.rels" belongs to "a/b.xml".
      const size_t slash = name.rfind('/');
      const std::string source = name.substr(0, slash - 5) + name.substr(slash + 1, name.size() - slash - 6);
      for (const std::string& attribute : ids) {
        const std::string id =
            attribute.substr(attribute.find('"') + 1, attribute.rfind('"') - attribute.find('"') - 1);
        const std::string target = Narrow(rels->GetTargetById(OpcWide(id.c_str()).c_str()));
        EXPECT_EQ(target,
                  Xpath(path, name, "string(/*/*[local-name()='Relationship'][@Id='" + id + "']/@Target)"));
        const std::string mode =
            Xpath(path, name, "string(/*/*[local-name()='Relationship'][@Id='" + id + "']/@TargetMode)");
        if (mode == "External") continue;
        // Every internal target names a part of the package.
        const AString resolved = OpcResolvePartName(source.c_str(), target.c_str());
        EXPECT_TRUE(package.HasPart(resolved.c_str())) << id << " -> " << resolved;
      }
    }
  }
}

// The Default and Override entries of a content types part, as xmllint reads them.
std::set<std::string> ContentTypeEntries(const std::string& file) {
  const auto lines =
      Lines(Xpath(file, "[Content_Types].xml", "/*/*[local-name()='Default' or local-name()='Override']/@*"));
  std::set<std::string> entries;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) entries.insert(lines[i] + lines[i + 1]);
  return entries;
}

TEST(OpcPackageTest, EditedPackageSavesWhatThePeersRead) {
  Testing::CTempFolder folder("opc-save");
  const std::string original = Fixture("unknown.docx");
  const std::string saved = folder.File("saved.docx");
  {
    Package package;
    LoadFile(package, original);
    // An XML part changed through its document, a relationship and a part added.
    ISmartPtr<Part> part = package.OpenPart("/docProps/APP.xml");
    ASSERT_TRUE(part && part->IsXml());
    auto* xml = dynamic_cast<XmlPart*>(part.Get());
    xml->GetDocument()->GetRoot()->AppendChild(u"Company", XML::XmlElement)->AppendText(u"Grüße & Co");
    EXPECT_TRUE(package.IsPackageModified());
    ISmartPtr<RelsPart> rels = package.OpenRelsPartFor("word/document.xml", false);
    ASSERT_TRUE(rels);
    const uint32_t before = rels->GetCount();
    XML::Node* added = rels->AddRelationship(u"../custom/new.qqq", u"urn:orvane:added");
    EXPECT_EQ(Narrow(added->GetAttribute(u"Id")), "RL" + std::to_string(before + 1));
    ISmartPtr<IStream> data(Testing::StreamOf("new part").Get());
    package.AddPart("custom/new.qqq", data.Get(), true);
    ISmartPtr<IStream> memory;
    package.Save(memory);
    folder.Write("saved.docx", Bytes(memory.Get()));
  }
  const auto test = RunProgram({"unzip", "-t", saved});
  EXPECT_EQ(test.status, 0) << test.output;
  // Python's zipfile reads the names as UTF-8 by their flag.
  const std::vector<std::string> names = ZipfileNames(saved);
  std::vector<std::string> expected = ZipfileNames(original);
  expected.push_back("custom/new.qqq");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (const std::string& name : names) {
    if (name.size() < 4 ||
        (name.compare(name.size() - 4, 4, ".xml") != 0 && name.compare(name.size() - 5, 5, ".rels") != 0))
      continue;
    SCOPED_TRACE(name);
    const auto lint =
        RunProgram({"sh", "-c", "unzip -p \"$1\" \"$2\" | xmllint --noout -", "sh", saved, Literal(name)});
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
  const auto text = [](const std::string& file) { return RunProgram({"pandoc", file, "-t", "plain"}); };
  const auto before = text(original), after = text(saved);
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_EQ(after.output, before.output);
  // Every default and override stays, the unknown ones with them.
  const std::set<std::string> kept = ContentTypeEntries(saved);
  for (const std::string& entry : ContentTypeEntries(original)) EXPECT_TRUE(kept.count(entry)) << entry;
  EXPECT_TRUE(kept.count(" Extension=\"qqq\" ContentType=\"application/x-orvane-unknown\""));
  // Relationship ids stay as written, the new one beside them.
  const std::string ids = Xpath(saved, "word/_rels/document.xml.rels", "/*/*/@Id");
  EXPECT_NE(ids.find("Id=\"rIdÜber7\""), std::string::npos) << ids;
  for (const std::string& id : Lines(Xpath(original, "word/_rels/document.xml.rels", "/*/*/@Id")))
    EXPECT_NE(ids.find(id), std::string::npos) << id;
  EXPECT_EQ(Xpath(saved, "docProps/app.xml", "string(/*/*[local-name()='Company'])"), "Grüße & Co");
  Package reopened;
  LoadFile(reopened, saved);
  EXPECT_EQ(PartBytes(reopened, "custom/new.qqq"), "new part");
  EXPECT_EQ(reopened.GetContentType("custom/ünknown.bin"), "application/x-orvane-override");
}

TEST(OpcPackageTest, InterleavedPiecesReadAsTheWholePart) {
  const std::string whole = Unzip(Fixture("pandoc.docx"), "word/document.xml");
  ASSERT_FALSE(whole.empty());
  Package package;
  LoadFile(package, Fixture("pieces.docx"));
  std::vector<std::string> names = PartNames(package);
  EXPECT_EQ(std::count(names.begin(), names.end(), "word/document.xml"), 1);
  EXPECT_EQ(
      std::count_if(names.begin(), names.end(), [](auto& n) { return n.find("piece") != std::string::npos; }),
      0);
  EXPECT_TRUE(package.HasPart("/word/document.xml"));
  EXPECT_EQ(PartBytes(package, "word/document.xml"), whole);
  // Its document parses over the joined pieces; saved, it becomes one entry.
  ISmartPtr<Part> part = package.OpenPart("word/document.xml");
  auto* xml = dynamic_cast<XmlPart*>(part.Get());
  ASSERT_TRUE(xml);
  XML::Document* document = xml->GetDocument();
  ASSERT_TRUE(document->GetRoot());
  EXPECT_EQ(Narrow(document->GetRoot()->GetLocalName()), "document");
  package.SavePart(part.Get(), true);
  EXPECT_TRUE(package.LookupEntry("word/document.xml"));
  EXPECT_FALSE(package.LookupEntry("word/document.xml/[0].piece"));
  EXPECT_FALSE(package.LookupEntry("word/document.xml/[2].last.piece"));
}

TEST(OpcPackageTest, PiecesAreOnePartBesideNamesThatShareTheirStart) {
  Package package;
  LoadFile(package, Fixture("prefix_pieces.zip"));
  EXPECT_EQ(PartNames(package), (std::vector<std::string>{"[Content_Types].xml", "a/b", "a/bc.xml"}));
  EXPECT_EQ(PartBytes(package, "a/b"), "<r>one two</r>");
  EXPECT_EQ(PartBytes(package, "a/bc.xml"), "<bc/>");
  // Any child of the types other than "Default" is an override.
  EXPECT_EQ(package.GetContentType("a/bc.xml"), "text/x-foo");
  EXPECT_EQ(package.GetContentType("a/b"), "");
  ISmartPtr<Part> plain = package.OpenPart("a/b");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->IsXml());
}

TEST(OpcPackageTest, NamesTablesAndRelationshipsFollowTheirRules) {
  Package package;
  LoadFile(package, Fixture("pandoc.docx"));
  // A leading "/" and ASCII case address the same part.
  EXPECT_EQ(PartBytes(package, "/WORD/Styles.XML"), PartBytes(package, "word/styles.xml"));
  EXPECT_EQ(package.GetContentType("/Word/Document.xml"), package.GetContentType("word/document.xml"));
  EXPECT_EQ(package.GetContentType("media/image.png"), "");
  // Names a part cannot have.
  ISmartPtr<IStream> data(Testing::StreamOf("x").Get());
  for (const char* bad : {"", "/", "//a", "a/", "a.", "a//b", "a/./b", "word/styles.xml"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { package.AddPart(bad, data.Get(), false); }), ErrorInvalidParam);
  }
  AString unique;
  EXPECT_FALSE(package.MakeUniquePartName("no-hash", unique));
  EXPECT_TRUE(package.MakeUniquePartName("/media/img#.png", unique));
  EXPECT_EQ(unique, "/media/imgX000.png");
  package.AddPart("media/imgX001.png", data.Get(), false);
  EXPECT_TRUE(package.MakeUniquePartName("/media/img#.png", unique));
  EXPECT_EQ(unique, "/media/imgX002.png");
  // A new relationships part starts at RL1; a target already there comes back unchanged.
  ISmartPtr<RelsPart> fresh = package.OpenRelsPartFor("media/imgX001.png", true);
  ASSERT_TRUE(fresh);
  EXPECT_STREQ(fresh->GetName(), "media/_rels/imgX001.png.rels");
  XML::Node* first = fresh->AddRelationship(u"a.xml", u"urn:one");
  EXPECT_EQ(Narrow(first->GetAttribute(u"Id")), "RL1");
  EXPECT_EQ(fresh->AddRelationship(u"A.XML", u"urn:two"), first);
  EXPECT_EQ(Narrow(first->GetAttribute(u"Type")), "urn:one");
  fresh->WriteRelationship(u"urn:one", u"b.xml");
  EXPECT_EQ(Narrow(fresh->GetTargetByType(u"urn:one")), "b.xml");
  EXPECT_EQ(Narrow(fresh->GetTargetByType(u"URN:ONE")), "");
  EXPECT_EQ(Narrow(fresh->GetTargetById(u"rl1")), "b.xml");
  fresh->AddRelationship(u"c.xml", u"urn:two");
  fresh->AddRelationship(u"d.xml", u"urn:two");
  fresh->ReplaceRelationshipType(u"urn:two", u"urn:three");
  fresh->RemoveByType(u"urn:three");
  fresh->RemoveByTarget(u"B.xml");
  EXPECT_EQ(fresh->GetCount(), 1u);
  EXPECT_EQ(Narrow(fresh->GetTargetByType(u"urn:three")), "d.xml");
  // Committed compact, the part is written now, on one line.
  fresh->Commit(true);
  const std::string written = PartBytes(package, "media/_rels/imgX001.png.rels");
  EXPECT_EQ(written.find('\n', written.find("?>") + 3), std::string::npos) << written;
  EXPECT_NE(written.find("Target=\"d.xml\""), std::string::npos) << written;
  // A reset keeps the root and its namespace, nothing under it.
  fresh->ResetDocument();
  EXPECT_EQ(fresh->GetCount(), 0u);
  EXPECT_EQ(Narrow(fresh->GetDocument()->GetRoot()->GetAttribute(u"xmlns")), Narrow(kRelationshipsNamespace));
  // Deleting a part takes its relationships and leaves its content type.
  const AString type = package.GetContentType("word/document.xml");
  package.DeletePart("/word/document.xml");
  EXPECT_FALSE(package.HasPart("word/document.xml"));
  EXPECT_FALSE(package.HasPart("word/_rels/document.xml.rels"));
  EXPECT_EQ(package.GetContentType("word/document.xml"), type);
  // The package saves over the stream it was read from.
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(ReadFileBytes(Fixture("pandoc.docx")));
  Package over;
  over.Load(stream.Get());
  over.AddPart("extra.bin", data.Get(), true);
  over.Save(stream.Get());
  Package again;
  again.Load(stream.Get());
  EXPECT_EQ(PartBytes(again, "extra.bin"), "x");
  EXPECT_EQ(PartBytes(again, "word/document.xml"), Unzip(Fixture("pandoc.docx"), "word/document.xml"));
  EXPECT_EQ(ErrorOf([&] { again.Load(stream.Get()); }), ErrorInvalidUse);
}

TEST(OpcPackageTest, RelationshipTargetsStayInsideThePackage) {
  struct Case {
    const char* source;
    const char* target;
    const char* part;
  };
  const Case cases[] = {
      {"word/document.xml", "styles.xml", "word/styles.xml"},
      {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
      {"word/document.xml", "/word/media/a.png", "word/media/a.png"},
      {"", "word/document.xml", "word/document.xml"},
      {"", "../../../../x", "x"},
      {"a/b/c.xml", "../../../../../etc/passwd", "etc/passwd"},
      {"a/b/c.xml", "./d/./e.xml", "a/b/d/e.xml"},
      {"/a/b.xml", "/../a/./b/../x", "a/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " + " + c.target);
    EXPECT_EQ(OpcResolvePartName(c.source, c.target), c.part);
  }
  Package package;
  LoadFile(package, Fixture("escape_rels.zip"));
  ISmartPtr<RelsPart> rels = package.OpenRelsPartFor("", false);
  ASSERT_TRUE(rels);
  EXPECT_EQ(OpcResolvePartName("", OpcNarrow(rels->GetTargetById(u"r1").c_str()).c_str()), "x");
  EXPECT_EQ(OpcResolvePartName("", OpcNarrow(rels->GetTargetById(u"r2").c_str()).c_str()), "a/x");
}

TEST(OpcPackageTest, HostilePackagesEndQuicklyInSmallMemory) {
  struct Case {
    const char* file;
    EngineErrorCode relationships;  // what reading the package's relationships raises
    uint32_t count;                 // relationships read
  };
  const Case cases[] = {
      {"many_rels.zip", 0, 100000},
      // Nested entities past the reader's amplification limit: a clean format error.
      {"laughs_rels.zip", ErrorInvalidFormat, 0},
      // The external entity is never loaded: no file is read for it.
      {"xxe_rels.zip", ErrorInvalidFormat, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFileBytes(Fixture(c.file));
    EngineErrorCode error = 0;
    uint32_t count = 0;
    std::string target;
    const double seconds = Testing::CpuSeconds([&] {
      const int64_t peak = Testing::HeapPeak::Of([&] {
        Package package;
        ISmartPtr<CMemoryStream> stream = Testing::StreamOf(bytes);
        package.Load(stream.Get());
        error = ErrorOf([&] {
          ISmartPtr<RelsPart> rels = package.OpenRelsPartFor("", false);
          count = rels->GetCount();
          target = Narrow(rels->GetTargetById(u"r1"));
          Narrow(rels->GetTargetById(u"r99999"));
        });
        // The OOXML object over the same bytes ends as cleanly.
        auto office = MakeRef<OOXML::CPackage>();
        const EngineErrorCode open = ErrorOf([&] { office->Open(stream.Get()); });
        EXPECT_EQ(open, c.relationships);
      });
      EXPECT_LT(peak, int64_t{64} << 20);
    });
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    EXPECT_EQ(error, c.relationships);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(target.find("root:"), std::string::npos);
  }
  // Pieces without their last piece read as the pieces there are.
  const std::string whole = Unzip(Fixture("pandoc.docx"), "word/document.xml");
  Package package;
  LoadFile(package, Fixture("pieces_nolast.docx"));
  EXPECT_EQ(PartBytes(package, "word/document.xml"), whole.substr(0, 2 * (whole.size() / 3)));
}

class CEventSpy final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t code, int32_t) override {
    codes.push_back(code);
    return true;
  }
  std::vector<int32_t> codes;
};

TEST(OpcPackageTest, NewPackageWritesItsContentTypesRelationshipsAndLaterChanges) {
  Testing::CTempFolder folder("opc-new");
  ISmartPtr<IStream> saved;
  CEventSpy events;
  {
    Package package;
    package.SetChangeListener(&events);
    package.AddContentType("/doc/main.xml",
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
                           false);
    ISmartPtr<XmlPart> main = package.CreateXmlPart("/doc/main.xml");
    main->GetDocument()->CreateRoot(u"document")->AppendText(u"first");
    ISmartPtr<RelsPart> rels = package.OpenRelsPartFor("", true);
    rels->AddRelationship(u"doc/main.xml", OOXML::kOfficeDocumentRelationship);
    // One event for the first change of the package, none for the later ones.
    EXPECT_EQ(events.codes, std::vector<int32_t>{IBaseDocEvents::EventModified});
    package.Save(saved);
    EXPECT_FALSE(package.IsPackageModified());
    // A part saved once and changed again is written by the next save.
    main->GetDocument()->GetRoot()->AppendText(u" second");
    EXPECT_TRUE(package.IsPackageModified());
    saved = nullptr;
    package.Save(saved);
  }
  const std::string file = folder.Write("new.docx", Bytes(saved.Get()));
  EXPECT_EQ(RunProgram({"unzip", "-t", file}).status, 0);
  EXPECT_EQ(UnzipNames(file),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "doc/main.xml"}));
  EXPECT_EQ(Xpath(file, "doc/main.xml", "string(/document)"), "first second");
  EXPECT_EQ(Xpath(file, "_rels/.rels", "string(/*/*/@Id)"), "RL1");
  EXPECT_EQ(Xpath(file, "[Content_Types].xml", "string(/*/*[@Extension='rels']/@ContentType)"),
            kRelationshipsContentType);
  EXPECT_EQ(Xpath(file, "[Content_Types].xml", "string(/*/*[@Extension='xml']/@ContentType)"),
            "application/xml");
  auto office = MakeRef<OOXML::CPackage>();
  office->Open(saved.Get());
  EXPECT_EQ(office->GetKind(), OOXML::PackageWordProcessing);
  // Without its own relationships a package is of no known kind.
  Package bare;
  bare.AddContentType("xml", "application/xml", true);
  bare.AddPart("a.xml", Testing::StreamOf("<a/>").Get(), true);
  ISmartPtr<IStream> bareBytes;
  bare.Save(bareBytes);
  auto generic = MakeRef<OOXML::CPackage>();
  generic->Open(bareBytes.Get());
  EXPECT_EQ(generic->GetKind(), OOXML::PackageGeneric);
}

// --- The ZIP package object ---

void Walk(ZIP::IFolder* folder, const std::string& path, std::vector<std::string>& out) {
  for (ZIP::IStream* s = folder->GetStream(nullptr); s; s = folder->GetStream(s))
    out.push_back(path + Narrow(s->GetName()));
  for (ZIP::IFolder* f = folder->GetFolder(nullptr); f; f = folder->GetFolder(f))
    Walk(f, path + Narrow(f->GetName()) + "/", out);
}

ISmartPtr<ZIP::IPackage> OpenZip(const std::string& file, ISmartPtr<CMemoryStream>& stream) {
  CAppFactory factory;
  ISmartPtr<ZIP::IPackage> package = factory.CreateZipPackage();
  stream = Testing::StreamOf(ReadFileBytes(file));
  package->Open(stream.Get());
  return package;
}

TEST(ZipPackageTest, FoldersAndStreamsAreTheNamesUnzipLists) {
  for (const char* file : {"pandoc.docx", "pandoc.pptx", "openpyxl.xlsx"}) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    ISmartPtr<CMemoryStream> stream;
    ISmartPtr<ZIP::IPackage> package = OpenZip(path, stream);
    ZIP::IFolder* root = package->GetRootFolder();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), nullptr);
    std::vector<std::string> paths;
    Walk(root, "", paths);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, UnzipNames(path));
    for (ZIP::IFolder* f = root->GetFolder(nullptr); f; f = root->GetFolder(f))
      for (ZIP::IStream* s = f->GetStream(nullptr); s; s = f->GetStream(s))
        EXPECT_EQ(Bytes(s->OpenStream().Get()),
                  Unzip(path, Narrow(f->GetName()) + "/" + Narrow(s->GetName())));
    EXPECT_EQ(ErrorOf([&] { package->Open(stream.Get()); }), ErrorInvalidUse);
  }
  CAppFactory factory;
  EXPECT_EQ(ErrorOf([&] { factory.CreateZipPackage()->Open(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { factory.CreateOOXMLPackage()->Open(nullptr); }), ErrorInvalidParam);
  // A file that is no archive leaves the package without a tree.
  ISmartPtr<ZIP::IPackage> broken = factory.CreateZipPackage();
  EXPECT_EQ(ErrorOf([&] { broken->Open(Testing::StreamOf(std::string(64, 'x')).Get()); }),
            ErrorInvalidFormat);
  EXPECT_EQ(broken->GetRootFolder(), nullptr);
}

TEST(ZipPackageTest, NamesThatLookLikePathsStayNames) {
  Testing::CTempFolder folder("zip-names");
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  ISmartPtr<CMemoryStream> stream;
  ISmartPtr<ZIP::IPackage> package = OpenZip(Fixture("names.zip"), stream);
  std::vector<std::string> paths;
  Walk(package->GetRootFolder(), "", paths);
  // Entry order is the archive's case-folded order; folders that differ in case merge into the
  // first met, and an empty segment is a folder with an empty name.
  const std::vector<std::string> expected = {"a\\b", "empty.txt", "../x", "/x", "a/c.txt", "a/d.txt", "a//b"};
  EXPECT_EQ(paths, expected);
  ZIP::IFolder* root = package->GetRootFolder();
  for (ZIP::IStream* s = root->GetStream(nullptr); s; s = root->GetStream(s)) {
    ISmartPtr<IStream> data = s->OpenStream();
    ASSERT_TRUE(data);
    if (Narrow(s->GetName()) == "empty.txt") {
      EXPECT_EQ(data->GetSize(), 0u);
    }
  }
  ZIP::IFolder* dots = root->GetFolder(nullptr);
  EXPECT_EQ(Narrow(dots->GetName()), "..");
  EXPECT_EQ(Bytes(dots->GetStream(nullptr)->OpenStream().Get()), "up");
  EXPECT_EQ(root->GetFolder(dots)->GetName(), nullptr);
  // Nothing was written anywhere for them.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace TQ::OPC
