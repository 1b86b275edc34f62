// The public Office package classes over pandoc's document and presentation, openpyxl's
// workbook and protected packages: states and main parts, property sets against what unzip
// reads from the package's property parts, the getters' refusals, the load-status event, and
// the lifetime of the wrappers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/ooxml/ooxml_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tests/ooxml/office_package_maker.h"
#include "tq/uwp/ooxml/excel_import.h"
#include "tq/uwp/ooxml/excel_workbook.h"
#include "tq/uwp/ooxml/excel_worksheet.h"
#include "tq/uwp/ooxml/i_package_info.h"
#include "tq/uwp/ooxml/p_point_presentation.h"
#include "tq/uwp/ooxml/p_point_section.h"
#include "tq/uwp/ooxml/package.h"
#include "tq/uwp/ooxml/properties.h"
#include "tq/uwp/ooxml/word_import.h"
#include "tq/uwp/ooxml/word_processing.h"

namespace TQ::UWP::OOXML {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;
using ::TQ::Testing::RunProgram;

::TQ::Testing::CTempFolder& Temp() {
  // Built on the first call and kept until the program ends, so the fixture paths cached in the
  // functions below stay usable for every test.
  static ::TQ::Testing::CTempFolder folder("ooxml-public-fixtures");
  return folder;
}

// Gives the folder of package fixtures, filled by two Python scripts on the first call. Later
// calls return the same path without running anything, so tests share these files and must only
// read them.
const std::string& OpcFixtures() {
  // The lambda is called at once and its result initialises the static, which is what limits the
  // scripts to one run per process.
  static const std::string dir = [] {
    const std::string path = Temp().File("opc");
    auto made = RunProgram({"/usr/bin/python3", TQ_OPC_FIXTURES_SCRIPT, path});
    // A fatal ASSERT needs a function returning void, so a failed script is only recorded here and
    // the path is returned all the same. The failure is charged to the test that asked first;
    // later tests just see files that are absent.
    if (made.status != 0) ADD_FAILURE() << made.output;
    // Runs second and receives the filled folder as both of its arguments.
    made = RunProgram({"/usr/bin/python3", TQ_PUBLIC_OFFICE_FIXTURES_SCRIPT, path, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

// Works like OpcFixtures with another script and a folder of its own. Only the test of protected
// packages calls it, so runs that filter that test out don't pay for the script.
const std::string& OfficeFixtures() {
  static const std::string dir = [] {
    const std::string path = Temp().File("office");
    const auto made = RunProgram({"/usr/bin/python3", TQ_OFFICE_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return OpcFixtures() + "/" + name; }

// Wraps the bytes in a memory stream and that in the stream type Package::Open takes. The inner
// temporary lives until the end of the full expression, so its raw pointer is good for the whole
// Create call.
CRuntimePtr<SequentialStream> StreamOfBytes(const std::string& bytes) {
  return SequentialStream::Create(ISmartPtr<IStream>(::TQ::Testing::StreamOf(bytes).Get()));
}

CRuntimePtr<Package> NewPackage() {
  return ::TQ::UWP::Impl::CAppFactory::MakeForSweep()->CreateOOXMLPackage();
}

// Returns the package in whatever state opening left it. A protected file or one of no known kind
// comes back too, with state 2 or 1, so callers check GetState or GetMainPart themselves.
CRuntimePtr<Package> Open(const std::string& path) {
  CRuntimePtr<Package> package = NewPackage();
  package->Open(StreamOfBytes(::TQ::Testing::ReadFileBytes(path)).Get());
  return package;
}

// One line per child of the part's root: local name, tab, text; W3C dates as 100 ns ticks
// since 1601 (what a DateTime holds).
std::map<std::string, std::string> PartValues(const std::string& file, const std::string& part) {
  // Splitting the tag at the closing brace drops the namespace, so a qualified "created" becomes
  // plain "created". The Z suffix is rewritten as +00:00 because older Python versions refuse it
  // in fromisoformat. Fractions of a second are cut before the scaling to ticks.
  static const char* kScript =
      "import sys, zipfile, datetime, xml.etree.ElementTree as ET\n"
      "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n"
      "for e in root:\n"
      "    name, text = e.tag.split('}')[-1], e.text or ''\n"
      "    if e.get('{http://www.w3.org/2001/XMLSchema-instance}type') == 'dcterms:W3CDTF':\n"
      "        t = datetime.datetime.fromisoformat(text.replace('Z', '+00:00'))\n"
      "        text = str(int((t - datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)).total_seconds()) * 10000000)\n"
      "    print(name + '\\t' + text)\n";
  // The script's status is not looked at: when the part is absent, no name and value lines are
  // printed. Callers must therefore check that the map holds something before they trust a
  // comparison with it.
  std::map<std::string, std::string> values;
  std::istringstream in(RunProgram({"/usr/bin/python3", "-c", kScript, file, part}).output);
  for (std::string line; std::getline(in, line);) {
    // The split is at the first tab, so further tabs stay in the value. Lines with no tab are
    // skipped, and for a repeated name emplace keeps the first value.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) values.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return values;
}

// Pins the state numbers of opened packages: 3, 4 and 5 go with the Word, Excel and PowerPoint
// main parts, 1 with a zip that is none of them. The other tests show 0 for a package not yet
// opened and 2 for one waiting for its password.
TEST(OoxmlClassesTest, StatesAndMainPartsByKind) {
  struct {
    const char* file;
    int32_t state;
    // Null marks the row that must have no main part; the loop branches on it before it would be
    // called.
    std::function<bool(IPackageInfo*)> isKind;
  } cases[] = {
      {"pandoc.docx", 3, [](IPackageInfo* p) { return dynamic_cast<WordProcessing*>(p) != nullptr; }},
      {"openpyxl.xlsx", 4, [](IPackageInfo* p) { return dynamic_cast<ExcelWorkbook*>(p) != nullptr; }},
      {"pandoc.pptx", 5, [](IPackageInfo* p) { return dynamic_cast<PPointPresentation*>(p) != nullptr; }},
      {"other.zip", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each row needs a package of its own, since one that is already open refuses a second Open,
    // as the end of the loop checks.
    CRuntimePtr<Package> package = Open(Fixture(c.file));
    EXPECT_EQ(package->GetState(), c.state);
    CRuntimePtr<IPackageInfo> main = package->GetMainPart();
    if (!c.isKind) {
      EXPECT_FALSE(main);
      // A package of no known kind makes no document.
      EXPECT_FALSE(package->CreateDocument());
      continue;
    }
    ASSERT_TRUE(main);
    EXPECT_TRUE(c.isKind(main.Get()));
    // Property kinds run from 1 to 3: core, extended, custom. The values just outside, 0 and 4,
    // answer null and raise no error.
    EXPECT_TRUE(main->GetProperties(1));
    EXPECT_FALSE(main->GetProperties(0));
    EXPECT_FALSE(main->GetProperties(4));
    // The same bytes opened a moment ago, so the refusal comes from the package's state and not
    // from its content.
    EXPECT_EQ(ResultOf([&] { package->Open(StreamOfBytes(::TQ::Testing::ReadFileBytes(Fixture(c.file))).Get()); }),
              Boundary(ErrorInvalidUse));
  }
}

// Builds one map from the part through Python and one through the public getters, then compares
// them whole. Dates meet as tick counts in decimal text, numbers by value, and nested lists only
// by their presence.
TEST(OoxmlClassesTest, CoreAndExtendedPropertiesAreWhatThePartsHold) {
  for (const char* file : {"pandoc.docx", "openpyxl.xlsx", "pandoc.pptx"}) {
    SCOPED_TRACE(file);
    CRuntimePtr<Package> package = Open(Fixture(file));
    CRuntimePtr<IPackageInfo> main = package->GetMainPart();
    ASSERT_TRUE(main);
    struct {
      int32_t kind;
      const char* part;
    } sets[] = {{1, "docProps/core.xml"}, {2, "docProps/app.xml"}};
    for (const auto& set : sets) {
      SCOPED_TRACE(set.part);
      const std::map<std::string, std::string> expected = PartValues(Fixture(file), set.part);
      // Fetched before the presence check because both outcomes need it: null when the part is
      // absent, a filled set otherwise.
      CRuntimePtr<Properties> properties = main->GetProperties(set.kind);
      // A package without the part has no such set.
      if (RunProgram({"unzip", "-l", Fixture(file), set.part}).status != 0) {
        EXPECT_FALSE(properties);
        continue;
      }
      ASSERT_TRUE(properties);
      // Guards the final comparison: if the script had failed, an empty expected map could match
      // an empty set and the test would prove nothing.
      ASSERT_GT(expected.size(), 1u);
      std::map<std::string, std::string> got;
      // Names and types are read by index but values by name, so each round also checks that a
      // listed name can be looked up again.
      for (uint32_t i = 0; i < properties->GetCount(); ++i) {
        const HString name = properties->GetName(i);
        const std::string key = name.ToUtf8();
        // Type codes: 1 text, 2 number, 3 date, 4 boolean. Anything else is taken as a nested set.
        switch (properties->GetType(i)) {
          case 1:
            got[key] = properties->GetText(name).ToUtf8();
            break;
          case 2: {
            // The number as read, held against the part's text read as a number.
            const double number = properties->GetNumber(name);
            // Text forms of a number may differ, "1" against "1.000000" from to_string, so a known
            // name takes over the part's text and the value is judged by the double comparison. A
            // name the part lacks keeps its own entry and makes the maps differ.
            const auto peer = expected.find(key);
            got[key] = peer == expected.end() ? std::to_string(number) : peer->second;
            if (peer != expected.end()) EXPECT_DOUBLE_EQ(number, std::stod(peer->second)) << key;
            break;
          }
          case 3:
            got[key] = std::to_string(properties->GetDate(name).UniversalTime);
            break;
          case 4:
            got[key] = properties->GetBoolean(name) ? "true" : "false";
            break;
          default:
            // Lists (heading pairs, titles of parts) are the nested sets' business.
            got[key] = expected.count(key) ? expected.at(key) : "";
            // The entry above copies the expected text, so the map comparison proves only the name
            // here; this line checks that the nested set exists.
            EXPECT_TRUE(properties->GetProperties(name));
            break;
        }
      }
      // Equality of whole maps catches names missing on either side as well as differing values.
      EXPECT_EQ(got, expected);
    }
  }
}

// A custom property is two levels deep: the outer set gives each name type 10, a list, and the
// list holds a single entry with the real type and value.
TEST(OoxmlClassesTest, CustomPropertiesAreListsOfTypedValues) {
  CRuntimePtr<Package> package = Open(Fixture("custom.docx"));
  CRuntimePtr<Properties> custom = package->GetMainPart()->GetProperties(3);
  ASSERT_TRUE(custom);
  ASSERT_EQ(custom->GetCount(), 4u);
  struct {
    const char* name;
    int32_t type;
    std::string value;
  } cases[] = {
      {"Project", 1, "Grüße"},
      {"Count", 2, "42"},
      // 2021-03-04T05:06:07Z in 100 ns ticks since 1601.
      {"When", 3, std::to_string((int64_t{1614834367} + 11644473600) * 10000000)},
      {"Flag", 4, "false"},
  };
  // Lookup by name keeps the cases independent of the order in which the set lists its properties.
  std::map<std::string, uint32_t> index;
  for (uint32_t i = 0; i < custom->GetCount(); ++i) index[custom->GetName(i).ToUtf8()] = i;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must stop the test on failure: operator[] would insert index 0 for an absent name, and the
    // checks below would then judge some other property.
    ASSERT_EQ(index.count(c.name), 1u);
    EXPECT_EQ(custom->GetType(index[c.name]), 10);
    // Even "Project", whose inner value is text, is refused here, because the outer entry is a
    // list. The value is reached only through GetProperties.
    EXPECT_EQ(ResultOf([&] { custom->GetText(HString::FromUtf8(c.name)); }), Boundary(ErrorInvalidUse));
    CRuntimePtr<Properties> value = custom->GetProperties(HString::FromUtf8(c.name));
    ASSERT_TRUE(value);
    ASSERT_EQ(value->GetCount(), 1u);
    EXPECT_EQ(value->GetType(0), c.type);
    // The inner entry's name is taken from the set itself, so the test assumes nothing about what
    // it is called.
    const HString entry = value->GetName(0);
    std::string got;
    switch (c.type) {
      case 1: got = value->GetText(entry).ToUtf8(); break;
      // The cast drops the decimals to_string would print for a double, giving "42" and not
      // "42.000000".
      case 2: got = std::to_string(static_cast<int64_t>(value->GetNumber(entry))); break;
      // For "When" the sum is 1614834367 + 11644473600 = 13259307967 seconds, so both sides read
      // 132593079670000000. That is far beyond 32 bits, hence the int64_t in the table.
      case 3: got = std::to_string(value->GetDate(entry).UniversalTime); break;
      default: got = value->GetBoolean(entry) ? "true" : "false"; break;
    }
    EXPECT_EQ(got, c.value);
  }
}

// Separates three refusals: a present name read as another type is ErrorInvalidUse, an absent or
// null name is ErrorInvalidParam, and an index equal to the count is ErrorOutOfRange. Names match
// exactly, so "Created" counts as absent.
TEST(OoxmlClassesTest, GettersRefuseOtherTypesAbsentNamesAndIndexesPastTheEnd) {
  CRuntimePtr<Package> package = Open(Fixture("pandoc.docx"));
  CRuntimePtr<Properties> core = package->GetMainPart()->GetProperties(1);
  CRuntimePtr<Properties> app = package->GetMainPart()->GetProperties(2);
  // The calls in the table dereference both sets, so the test must end here if either is null.
  ASSERT_TRUE(core && app);
  const struct {
    const char* what;
    EngineErrorCode code;
    // Each call is stored and runs only inside ResultOf in the loop, where its refusal can be
    // compared with the expected code.
    std::function<void()> call;
  } cases[] = {
      {"text of a date", ErrorInvalidUse, [&] { core->GetText(HString(u"created")); }},
      {"number of a date", ErrorInvalidUse, [&] { core->GetNumber(HString(u"created")); }},
      {"date of a text", ErrorInvalidUse, [&] { core->GetDate(HString(u"title")); }},
      {"boolean of a number", ErrorInvalidUse, [&] { app->GetBoolean(HString(u"Words")); }},
      {"list of a text", ErrorInvalidUse, [&] { app->GetProperties(HString(u"Application")); }},
      {"number of an absent name", ErrorInvalidParam, [&] { core->GetNumber(HString(u"absent")); }},
      {"text of an absent name", ErrorInvalidParam, [&] { core->GetText(HString(u"absent")); }},
      {"names differ in case", ErrorInvalidParam, [&] { core->GetDate(HString(u"Created")); }},
      {"null name", ErrorInvalidParam, [&] { core->GetText(HString()); }},
      {"name past the end", ErrorOutOfRange, [&] { core->GetName(core->GetCount()); }},
      {"type past the end", ErrorOutOfRange, [&] { core->GetType(core->GetCount()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResultOf(c.call), Boundary(c.code));
  }
}

// Every refused call must leave the package as new, which the state check at the end confirms
// after all the failures.
TEST(OoxmlClassesTest, NewAndBrokenPackages) {
  CRuntimePtr<Package> package = NewPackage();
  EXPECT_EQ(package->GetState(), 0);
  EXPECT_FALSE(package->GetMainPart());
  // A package with nothing opened refuses CreateDocument, whereas an opened one of no known kind
  // returns null from it.
  EXPECT_EQ(ResultOf([&] { package->CreateDocument(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { package->OpenProtected(HString(u"x")); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { package->Open(nullptr); }), Boundary(ErrorInvalidParam));
  // The stream itself is valid and not empty; only its content is no package, hence
  // ErrorInvalidFormat and not ErrorInvalidParam.
  EXPECT_EQ(ResultOf([&] { package->Open(StreamOfBytes(std::string(600, 'x')).Get()); }),
            Boundary(ErrorInvalidFormat));
  EXPECT_EQ(package->GetState(), 0);
}

// Walks each file from state 2 to an opened state. The steps depend on their order: the refusals
// are tried while the package is still locked, and the right password comes last.
TEST(OoxmlClassesTest, ProtectedPackagesOpenWithTheirPasswordOnly) {
  struct {
    std::string path;
    const char16_t* password;
    // -1 marks rows whose final state isn't pinned; for them the loop checks only that the package
    // has left states 0 and 2.
    int32_t state;
  } cases[] = {
      {Fixture("protected.docx"), u"secret", 3},
      {OfficeFixtures() + "/agile-aes256-sha512.docx", u"Secret-512", -1},
      {OfficeFixtures() + "/standard-aes128.docx", u"Standard-128", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CRuntimePtr<Package> package = Open(c.path);
    EXPECT_EQ(package->GetState(), 2);
    EXPECT_FALSE(package->GetMainPart());
    EXPECT_EQ(ResultOf([&] { package->CreateDocument(); }), Boundary(ErrorInvalidUse));
    // A null password is a bad argument and is refused with an error, while a wrong one is an
    // ordinary answer of false.
    EXPECT_EQ(ResultOf([&] { package->OpenProtected(HString()); }), Boundary(ErrorInvalidParam));
    EXPECT_FALSE(package->OpenProtected(HString(u"wrong password")));
    // A failed try keeps the package waiting, so the right password can follow on the same object
    // without opening the file again.
    EXPECT_EQ(package->GetState(), 2);
    EXPECT_TRUE(package->OpenProtected(HString(c.password)));
    if (c.state > 0) {
      EXPECT_EQ(package->GetState(), c.state);
    } else {
      EXPECT_NE(package->GetState(), 2);
      EXPECT_NE(package->GetState(), 0);
    }
    // Once unlocked, the package no longer accepts a password, not even the correct one.
    EXPECT_EQ(ResultOf([&] { package->OpenProtected(HString(c.password)); }), Boundary(ErrorInvalidUse));
  }
  // The decrypted document holds pandoc's properties.
  CRuntimePtr<Package> package = Open(Fixture("protected.docx"));
  // Has to be fatal: a package still locked has no main part, and the next statement dereferences
  // it.
  ASSERT_TRUE(package->OpenProtected(HString(u"secret")));
  CRuntimePtr<Properties> core = package->GetMainPart()->GetProperties(1);
  ASSERT_TRUE(core);
  EXPECT_EQ(std::to_string(core->GetDate(HString(u"created")).UniversalTime),
            PartValues(Fixture("pandoc.docx"), "docProps/core.xml").at("created"));
}

// Handlers run in the order they were added and the last one's answer is returned; with none left
// the answer is true. The numbers passed in rise from call to call, so the record shows which call
// reached which handler.
TEST(OoxmlClassesTest, LoadStatusAnswersWithTheLastHandler) {
  CRuntimePtr<Package> package = NewPackage();
  ::TQ::OOXML::ILoadStatus* status = package->GetImplementation()->GetLoadStatus();
  ASSERT_TRUE(status);
  // No handler: the laying out goes on.
  EXPECT_TRUE(status->OnLoadStatus(1));
  // The first handler records the number as given and the second its negative, which tells the two
  // apart in one list.
  std::vector<int32_t> seen;
  auto first = package->AddLoadStatus([&](int32_t pages) {
    seen.push_back(pages);
    return false;
  });
  // Declared before the handler is added because the lambda captures it by reference. It is read
  // only when the handler is called, and by then the assignment below has stored the real token.
  Platform::EventRegistrationToken second{};
  second = package->AddLoadStatus([&](int32_t pages) {
    seen.push_back(-pages);
    // A handler may take itself off while it is called.
    package->RemoveLoadStatus(second);
    return true;
  });
  // The first handler says false and the second true, so true shows that the later one decides.
  // The second removes itself during this call, and its answer still counts.
  EXPECT_TRUE(status->OnLoadStatus(2));
  EXPECT_EQ(seen, (std::vector<int32_t>{2, -2}));
  // Only the first handler is left, so its false is now the last answer.
  EXPECT_FALSE(status->OnLoadStatus(3));
  package->RemoveLoadStatus(first);
  EXPECT_TRUE(status->OnLoadStatus(4));
  // Neither -3 nor 4 is recorded: the second handler was gone before call 3 and the first before
  // call 4.
  EXPECT_EQ(seen, (std::vector<int32_t>{2, -2, 3}));
  // Once the package is closed its handlers are gone.
  package->AddLoadStatus([](int32_t) { return false; });
  package->Close();
  // The handler added just before Close would have answered false, so true means it wasn't called.
  EXPECT_TRUE(status->OnLoadStatus(5));
}

TEST(OoxmlClassesTest, PropertySetsKeepTheirPartAlive) {
  // Declared outside the block so that it is the only reference held here once the package and the
  // temporary main part wrapper have been released.
  CRuntimePtr<Properties> core;
  {
    CRuntimePtr<Package> package = Open(Fixture("pandoc.docx"));
    core = package->GetMainPart()->GetProperties(1);
  }
  ASSERT_TRUE(core);
  // Reading a value, and not just testing the pointer, shows that the set still works after its
  // package is gone.
  EXPECT_EQ(std::to_string(core->GetDate(HString(u"modified")).UniversalTime),
            PartValues(Fixture("pandoc.docx"), "docProps/core.xml").at("modified"));
}

std::string Text(const HString& text) {
  std::string out;
  for (char16_t c : text.View()) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Opens a package put together in memory, which lets a test state the main part's XML itself and
// needs no fixture script.
CRuntimePtr<Package> OpenMade(const ::TQ::Testing::COfficePackageMaker& maker) {
  CRuntimePtr<Package> package = NewPackage();
  package->Open(SequentialStream::Create(maker.Bytes()).Get());
  return package;
}

// Compares the workbook's sheet list with Python's reading of the same part, then checks lookup by
// index and by name and the sharing of import options between wrappers.
TEST(OoxmlClassesTest, WorkbookSheetsAreWhatTheWorkbookPartLists) {
  CRuntimePtr<Package> package = Open(Fixture("openpyxl.xlsx"));
  CRuntimePtr<IPackageInfo> main = package->GetMainPart();
  // A plain pointer into the object that main holds; it is good only while main lives.
  auto book = dynamic_cast<ExcelWorkbook*>(main.Get());
  ASSERT_TRUE(book);
  // The sheet names and active tab as Python reads them from the workbook part.
  const auto listed = RunProgram(
      {"/usr/bin/python3", "-c",
       "import sys, zipfile, xml.etree.ElementTree as ET\n"
       "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
       "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml'))\n"
       "views = root.find(ns + 'bookViews')\n"
       "print(views[0].get('activeTab', '0') if views is not None else '0')\n"
       "for s in root.find(ns + 'sheets'): print(s.get('name'))\n",
       Fixture("openpyxl.xlsx")});
  ASSERT_EQ(listed.status, 0) << listed.output;
  // Laid out exactly as the script prints: the active sheet's index on the first line, then one
  // name per line in workbook order. A single comparison thus covers names, order, count and
  // active sheet.
  std::string ours = std::to_string(book->GetActiveSheet()) + "\n";
  for (uint32_t i = 0; i < book->GetSheetCount(); ++i) ours += Text(book->GetSheet(i)->GetName()) + "\n";
  EXPECT_EQ(ours, listed.output);
  // Fatal because the import checks below use sheets 0 and 1.
  ASSERT_GE(book->GetSheetCount(), 2u);
  // An index past the end is an error, while a name that isn't found, in the wrong case or null,
  // gives a null sheet.
  EXPECT_EQ(ResultOf([&] { book->GetSheet(book->GetSheetCount()); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(Text(book->FindSheet(HString(u"Zweites"))->GetName()), "Zweites");
  EXPECT_FALSE(book->FindSheet(HString(u"zweites")));
  EXPECT_FALSE(book->FindSheet(HString()));
  // The import options are the sheet's own and outlive the wrappers that set them.
  CRuntimePtr<ExcelImport> import = book->GetSheet(1)->GetImport();
  // Both flags start as true, so the later false can only come from the Put call below.
  EXPECT_TRUE(import->GetImportFlag1() && import->GetImportFlag5());
  import->PutImportFlag5(false);
  // Reads the flag back through a fresh sheet wrapper found by name; this also relies on "Zweites"
  // being sheet 1. Sheet 0 keeps its true, so the option is held per sheet and not per workbook.
  EXPECT_FALSE(book->FindSheet(HString(u"Zweites"))->GetImport()->GetImportFlag5());
  EXPECT_TRUE(book->GetSheet(0)->GetImport()->GetImportFlag5());
}

TEST(OoxmlClassesTest, SectionsAndImportSettingsLiveWithTheirMainPart) {
  ::TQ::Testing::COfficePackageMaker slides;
  // The sections are listed with "Zeta" before "Alpha" on purpose, so that the index checks can
  // tell the part's order from the order the class gives.
  slides.Main("ppt/presentation.xml",
              "<p:presentation xmlns:p=\"urn:p\" xmlns:p14=\"urn:p14\"><p:extLst>"
              "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst><p14:section name=\"Zeta\"/>"
              "<p14:section name=\"Alpha\"/></p14:sectionLst></p:ext></p:extLst></p:presentation>",
              ::TQ::Testing::kSlidesMainType);
  // Outlives the block below, where the package, the main part and the presentation pointer all
  // end.
  CRuntimePtr<PPointSection> kept;
  {
    CRuntimePtr<Package> package = OpenMade(slides);
    EXPECT_EQ(package->GetState(), 5);
    CRuntimePtr<IPackageInfo> main = package->GetMainPart();
    auto presentation = dynamic_cast<PPointPresentation*>(main.Get());
    ASSERT_TRUE(presentation);
    ASSERT_EQ(presentation->GetSectionCount(), 2u);
    // "Alpha" is listed second in the part yet has index 0, so an index must not be taken for a
    // position in the XML.
    EXPECT_EQ(Text(presentation->GetSection(0)->GetName()), "Alpha");
    EXPECT_EQ(Text(presentation->FindSection(HString(u"Zeta"))->GetName()), "Zeta");
    EXPECT_FALSE(presentation->FindSection(HString(u"zeta")));
    EXPECT_EQ(ResultOf([&] { presentation->GetSection(2); }), Boundary(ErrorOutOfRange));
    // With "Alpha" at index 0 this is "Zeta", the name expected after the block.
    kept = presentation->GetSection(1);
  }
  // The section holds its presentation: it answers after the package and main part are gone.
  EXPECT_EQ(Text(kept->GetName()), "Zeta");

  ::TQ::Testing::COfficePackageMaker word;
  word.Main("word/document.xml", "<w:document xmlns:w=\"urn:w\"><w:body/></w:document>",
            ::TQ::Testing::kWordMainType);
  CRuntimePtr<Package> package = OpenMade(word);
  CRuntimePtr<IPackageInfo> main = package->GetMainPart();
  auto document = dynamic_cast<WordProcessing*>(main.Get());
  ASSERT_TRUE(document);
  CRuntimePtr<WordImport> import = document->GetImport();
  // This flag starts as false, unlike the sheet import flags, so the test turns it on to see a
  // change.
  EXPECT_FALSE(import->GetImportFlag());
  import->PutImportFlag(true);
  // GetImport is called anew, so the value must come from the document's settings and not from the
  // import pointer kept above.
  EXPECT_TRUE(document->GetImport()->GetImportFlag());
  // Another main part wrapper reaches the same settings.
  CRuntimePtr<IPackageInfo> again = package->GetMainPart();
  EXPECT_TRUE(dynamic_cast<WordProcessing*>(again.Get())->GetImport()->GetImportFlag());
}

}  // namespace
}  // namespace TQ::UWP::OOXML
