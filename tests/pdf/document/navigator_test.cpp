// Navigators: packages made by zip read and written back for zipinfo, unzip and xmllint, a
// package copied into a portfolio and out again, the navigator dictionary's rules, and hostile
// package XML.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/navigator/nav_description.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/document/files/navigator/pdf_navigator.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ::NAV {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Both statics are set up on the first call, so the script runs once for the whole program. The
// folder is declared first and so outlives the path into it, and it stays until the program ends.
// A failing script is reported in whichever test came first, and the path is returned all the
// same.
const std::string& Fixtures() {
  static Testing::CTempFolder folder("navigator-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"python3", TQ_ZIP_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

// A null text gets a visible marker, so that Describe tells a missing text from an empty one.
std::string Utf8(IStr* text) {
  return text ? std::string(PDF::WideToUtf8(WString(text->GetText())).c_str()) : "<null>";
}

// The stream is rewound first because a stream that was just written stands at its end, and a read
// from there would give nothing. Null gives an empty string, and an empty stream skips the read.
std::string Bytes(IStream* stream) {
  std::string bytes(stream ? stream->GetSize() : 0, '\0');
  if (!stream) return bytes;
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

ISmartPtr<CPackageImpl> LoadPackage(const std::string& path) {
  ISmartPtr<CPackageImpl> package = MakeRef<CPackageImpl>();
  package->Load(Testing::StreamOf(Testing::ReadFileBytes(path)).Get());
  return package;
}

// The raw pointer is adopted at once, so callers need not release it by hand. Repeated calls on
// one package work on the same description: the rules test changes it in one place and asks a new
// navigator for the result.
ISmartPtr<INavigator> NavigatorOf(CPackageImpl* package) {
  return ISmartPtr<INavigator>::Adopt(package->GetNavigator());
}

// Everything a navigator says, one line per fact, for comparing two navigators. A portfolio keeps
// fields and strings in key order, with each field's place in its order number: compare sorted.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Display names and texts come out in the default locale, so two navigators compare as equal only
// if their default locales agree too. The lines follow the navigator's own order, which is why a
// comparison across a portfolio goes through Sorted.
std::vector<std::string> Describe(INavigator* navigator) {
  std::vector<std::string> lines = {"name " + Utf8(navigator->GetName().Get()),
                                    "description " + Utf8(navigator->GetDescription().Get()),
                                    "id " + Utf8(navigator->GetID().Get()),
                                    "version " + Utf8(navigator->GetVersion().Get()),
                                    "api " + Utf8(navigator->GetAPIVersion().Get()),
                                    "load " + std::to_string(navigator->GetLoadType()),
                                    "source " + Utf8(navigator->GetSource().Get()),
                                    "icon " + Utf8(navigator->GetIcon().Get())};
  IFields* fields = navigator->GetFields();
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    // Fields have no access by index other than their names, so each is looked up in two steps,
    // index to name and name to field.
    ISmartPtr<IStr> name = fields->GetName(i);
    ISmartPtr<IField> field = fields->GetField(name->GetText());
    lines.push_back("field " + Utf8(name.Get()) + " " + std::to_string(field->GetFieldType()) + " " +
                    Utf8(field->GetDisplayName().Get()) + " " + (field->IsVisible() ? "visible" : "hidden") +
                    " " + (field->IsEditable() ? "editable" : "fixed") + " " +
                    std::to_string(field->GetOrder()));
  }
  ISmartPtr<ILocale> locale = navigator->GetLocales()->GetDefault();
  lines.push_back("locale " + (locale ? Utf8(locale->GetName().Get()) : std::string("none")));
  // The null test stands in the loop condition, so a navigator without a default locale adds just
  // the line "locale none".
  for (uint32_t i = 0; locale && i < locale->GetCount(); ++i) {
    ISmartPtr<IStr> key = locale->GetKey(i);
    lines.push_back("string " + Utf8(key.Get()) + " " + Utf8(locale->GetString(key->GetText()).Get()));
  }
  IResources* resources = navigator->GetResources();
  for (uint32_t i = 0; i < resources->GetCount(); ++i) {
    ISmartPtr<IStr> name = resources->GetName(i);
    // Resources are compared by name and size alone. The test of saved packages compares the
    // contents byte for byte.
    lines.push_back("resource " + Utf8(name.Get()) + " " +
                    std::to_string(Bytes(resources->Get(name->GetText()).Get()).size()));
  }
  return lines;
}

TEST(NavigatorPackage, APackageOfTheZipProgramReadsWhole) {
  ISmartPtr<CPackageImpl> package = LoadPackage(Fixture("grid.navigator"));
  EXPECT_FALSE(package->IsModified());
  ISmartPtr<INavigator> navigator = NavigatorOf(package.Get());
  // A field line gives name, type number, display name, visibility, editability and order. "field
  // Size 8 Size hidden fixed 1" is thus the hidden, fixed field Size of type 8 in second place.
  EXPECT_EQ(Describe(navigator.Get()),
            (std::vector<std::string>{
                "name Grid view", "description A grid of cards — with ümlauts", "id com.example.grid",
                "version 1.2", "api 9.0", "load 2", "source grid.swf", "icon images/icon.png",
                "field FileName 4 Name visible fixed 0", "field Size 8 Size hidden fixed 1",
                "field Company 1 Company visible editable 2", "field Due 2 Due visible fixed 3",
                "locale en_US", "string title Grid view", "string sizeLabel Size", "resource grid.swf 603",
                "resource images/icon.png 263"}));
  // The second locale, made the default, localises the texts.
  ILocales* locales = navigator->GetLocales();
  EXPECT_EQ(locales->GetCount(), 2u);
  // The change acts on the navigator already in hand: its name and the display names of its fields
  // are looked up in the default locale at the time of each call.
  locales->SetDefault(u"de_DE");
  EXPECT_EQ(Utf8(navigator->GetName().Get()), "Rasteransicht");
  EXPECT_EQ(Utf8(navigator->GetFields()->GetField(u"Size")->GetDisplayName().Get()), "Größe");
  // Setting a localised name changes the string, not the element.
  navigator->SetName(u"Kacheln");
  EXPECT_EQ(Utf8(locales->Find(u"de_DE")->GetString(u"title").Get()), "Kacheln");
  EXPECT_TRUE(package->IsModified());
  // A package takes one Load. The refusal comes before the data matters: "x" is no archive, yet
  // the error is the one for wrong use and not the one for a bad format.
  EXPECT_EQ(ErrorOf([&] { package->Load(Testing::StreamOf("x").Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { locales->SetDefault(u"fr_FR"); }), ErrorInvalidParam);
}

TEST(NavigatorPackage, SavedPackagesPassZipinfoUnzipAndXmllint) {
  Testing::CTempFolder folder("navigator-save");
  ISmartPtr<CPackageImpl> package = LoadPackage(Fixture("grid.navigator"));
  ISmartPtr<INavigator> navigator = NavigatorOf(package.Get());
  // One locale, one field and one resource are added, so that each kind of content is written anew
  // next to what was loaded. The resource begins with a zero byte, so its string needs the
  // explicit length of 4; without it the text would end at once.
  navigator->GetLocales()->Add(u"fr_FR")->SetString(u"title", u"Vue en grille");
  navigator->GetFields()->AddField(u"Notes", NavFieldDescription)->SetDisplayName(u"Remarques");
  package->Add(u"images/extra.bin", Testing::StreamOf(std::string("\0\1\2\3", 4)).Get());
  const std::string path = folder.File("saved.navigator");
  package->SaveToFile(PDF::Utf8ToWide(AString(path.c_str())).c_str());
  // Saving clears the mark that the three additions set.
  EXPECT_FALSE(package->IsModified());

  const std::string info = RunProgram({"zipinfo", path}).output;
  // zipinfo prints two heading lines before the entries. The inner find gives the end of the
  // first, the outer one the end of the second, and the character after that begins the first
  // entry.
  const size_t first = info.find('\n', info.find('\n') + 1) + 1;
  const std::string firstEntry = info.substr(first, info.find('\n', first) - first);
  // The 35 is the entry's uncompressed size, the length of the media type text, and "stor" is
  // zipinfo's word for an entry kept without compression.
  EXPECT_NE(firstEntry.find(" 35 "), std::string::npos) << info;
  EXPECT_NE(firstEntry.find(" stor "), std::string::npos) << info;
  EXPECT_NE(firstEntry.find(" mimetype"), std::string::npos) << info;
  // A local file header in a zip has 30 fixed bytes, followed directly by the entry's name, so the
  // first name of the archive stands at offset 30.
  EXPECT_EQ(Testing::ReadFileBytes(path).substr(30, 8), "mimetype");
  const auto tested = RunProgram({"unzip", "-t", path});
  EXPECT_EQ(tested.status, 0) << tested.output;
  // unzip warns when entry names use backslashes as separators, and the exit status need not be
  // the only sign of it, so the output is searched as well.
  EXPECT_EQ(tested.output.find("backslash"), std::string::npos) << tested.output;
  // Each locale has a strings file of its own under its identifier, including fr_FR, which did not
  // exist before this save.
  for (const char* entry : {"navigator.xml", "locales.xml", "strings/en_US/strings.asfx",
                            "strings/de_DE/strings.asfx", "strings/fr_FR/strings.asfx"}) {
    Testing::CTempFolder xml("navigator-xml");
    const std::string file = xml.Write("entry.xml", RunProgram({"unzip", "-p", path, entry}, false).output);
    const auto lint = RunProgram({"xmllint", "--noout", file});
    EXPECT_EQ(lint.status, 0) << entry << ": " << lint.output;
  }
  // unzip unpacks the entries independently of the engine, and they are compared with the files
  // from which the fixture was made.
  EXPECT_EQ(RunProgram({"unzip", "-p", path, "grid.swf"}, false).output,
            Testing::ReadFileBytes(Fixtures() + "/nav/grid.swf"));
  EXPECT_EQ(RunProgram({"unzip", "-p", path, "images/icon.png"}, false).output,
            Testing::ReadFileBytes(Fixtures() + "/nav/images/icon.png"));
  // The new locale is listed, and everything reads back.
  ISmartPtr<CPackageImpl> reread = LoadPackage(path);
  ISmartPtr<INavigator> again = NavigatorOf(reread.Get());
  EXPECT_EQ(again->GetLocales()->GetCount(), 3u);
  EXPECT_EQ(Utf8(again->GetLocales()->Find(u"fr_FR")->GetString(u"title").Get()), "Vue en grille");
  EXPECT_EQ(Utf8(again->GetFields()->GetField(u"Notes")->GetDisplayName().Get()), "Remarques");
  // The three are grid.swf, images/icon.png and images/extra.bin. The media type, the description,
  // the locale list and the strings files are not counted as resources.
  EXPECT_EQ(reread->GetCount(), 3u);
}

TEST(NavigatorPackage, APackageCopiedIntoAPortfolioAndOutKeepsEverything) {
  ISmartPtr<CPackageImpl> package = LoadPackage(Fixture("grid.navigator"));
  ISmartPtr<INavigator> source = NavigatorOf(package.Get());
  // The facts are taken down before any copying, so both later comparisons are made against the
  // package as it was loaded.
  const std::vector<std::string> expected = Describe(source.Get());

  auto dom = PDF::Test::Open(
      Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}));
  // The plain one-page document has no collection, so both getters are called with true here.
  // After reopening they are called with false, so what is found then came from the file.
  ISmartPtr<CNavigator> inPdf = dom->GetDocProps()->GetPortfolio(true)->GetNavigator(true);
  source->CopyTo(inPdf.Get());
  // Copying twice: the destination has its module now.
  EXPECT_EQ(ErrorOf([&] { source->CopyTo(inPdf.Get()); }), ErrorInvalidUse);
  auto reopened = PDF::Test::Open(PDF::Test::Saved(*dom));
  ISmartPtr<CNavigator> stored = reopened->GetDocProps()->GetPortfolio(false)->GetNavigator(false);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetType(), kPdfNavigatorKind);
  EXPECT_EQ(Sorted(Describe(stored.Get())), Sorted(expected));

  // The way back starts from an empty package. The result is saved and loaded again before it is
  // compared, so the check covers the written XML and the archive and not just the objects in
  // memory.
  ISmartPtr<CPackageImpl> back = MakeRef<CPackageImpl>();
  ISmartPtr<INavigator> target = NavigatorOf(back.Get());
  stored->CopyTo(target.Get());
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  back->Save(saved.Get());
  ISmartPtr<CPackageImpl> reread = MakeRef<CPackageImpl>();
  reread->Load(Testing::StreamOf(Bytes(saved.Get())).Get());
  EXPECT_EQ(Sorted(Describe(NavigatorOf(reread.Get()).Get())), Sorted(expected));
  // Back in a package, the fields stand in their order again.
  EXPECT_EQ(Utf8(NavigatorOf(reread.Get())->GetFields()->GetName(0).Get()), "FileName");
}

TEST(NavigatorPackage, PackageAndDescriptionRules) {
  // A new package: "mimetype" first and stored, then the description with its namespace.
  ISmartPtr<CPackageImpl> fresh = MakeRef<CPackageImpl>();
  ISmartPtr<INavigator> navigator = NavigatorOf(fresh.Get());
  EXPECT_EQ(navigator->GetLoadType(), NavLoadDefault);
  EXPECT_EQ(ErrorOf([&] { navigator->SetLoadType(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { navigator->SetSource(u""); }), ErrorInvalidParam);
  EXPECT_EQ(navigator->GetLocales()->GetDefault().Get(), nullptr);
  // Copying a navigator onto itself is a bad parameter. Two different navigators get past that
  // test, and the copy below is refused as wrong use; neither of them has been given a source.
  EXPECT_EQ(ErrorOf([&] { navigator->CopyTo(navigator.Get()); }), ErrorInvalidParam);
  ISmartPtr<CPackageImpl> other = MakeRef<CPackageImpl>();
  ISmartPtr<INavigator> otherNavigator = NavigatorOf(other.Get());
  EXPECT_EQ(ErrorOf([&] { navigator->CopyTo(otherNavigator.Get()); }), ErrorInvalidUse);
  // A locale's identifier becomes a folder name in the archive, as in strings/en_US/strings.asfx.
  // With "../x" the path would climb out of the strings folder, so separators are refused, as are
  // line breaks and an empty name. An expected error of 0 means that the call succeeds.
  struct IdCase {
    const char16_t* id;
    EngineErrorCode error;
  } ids[] = {{u"../x", ErrorInvalidParam}, {u"a\\b", ErrorInvalidParam}, {u"a/b", ErrorInvalidParam},
             {u"x\ny", ErrorInvalidParam}, {u"", ErrorInvalidParam},     {u"en_GB", 0}};
  for (const IdCase& c : ids) EXPECT_EQ(ErrorOf([&] { navigator->GetLocales()->Add(c.id); }), c.error);
  // The last row of the table has just added en_GB, so this second attempt is refused as a
  // duplicate.
  EXPECT_EQ(ErrorOf([&] { navigator->GetLocales()->Add(u"en_GB"); }), ErrorInvalidParam);
  IFields* fields = navigator->GetFields();
  fields->AddField(u"a", NavFieldSize);
  EXPECT_EQ(ErrorOf([&] { fields->AddField(u"a", NavFieldText); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fields->AddField(u"b", 0); }), ErrorInvalidParam);
  // Type 0 is refused, but 10 is accepted and reads back as a text field.
  EXPECT_EQ(fields->AddField(u"ten", 10)->GetFieldType(), NavFieldText);
  EXPECT_EQ(ErrorOf([&] { fields->RemoveField(u"missing"); }), ErrorInvalidParam);
  // Adding under a name in use replaces the resource and gives no error: the count stays at 1 and
  // the second content wins. Fields and locales refuse a duplicate instead.
  fresh->Add(u"r.bin", Testing::StreamOf("one").Get());
  fresh->Add(u"r.bin", Testing::StreamOf("two").Get());
  EXPECT_EQ(fresh->GetCount(), 1u);
  EXPECT_EQ(Bytes(fresh->Get(u"r.bin").Get()), "two");
  // The description is an entry of the archive but not a resource, so it cannot be removed by its
  // name.
  EXPECT_EQ(ErrorOf([&] { fresh->Remove(u"navigator.xml"); }), ErrorInvalidParam);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  fresh->Save(saved.Get());
  const std::string bytes = Bytes(saved.Get());
  // The name takes bytes 30 to 37, and the content follows at once at 38, which holds only if the
  // header has no extra field and the entry is not compressed. A program can then tell the file's
  // type from fixed offsets.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 35), kNavigatorMimeType);

  // Attributes read by their length alone, and the load type's case.
  Testing::CTempFolder folder("navigator-rules");
  ISmartPtr<CPackageImpl> reread = MakeRef<CPackageImpl>();
  reread->Load(Testing::StreamOf(bytes).Get());
  // The XML tree is edited directly to plant values for the readers to interpret, without going
  // through the navigator's setters.
  XML::Node* root = reread->GetDescription()->Root();
  root->SetAttribute(u"loadAs", u"Module");
  // With a capital M the value is not recognised and reads as 0, a load type that SetLoadType
  // refuses above.
  EXPECT_EQ(NavigatorOf(reread.Get())->GetLoadType(), 0);
  XML::Node* field = root->FindChild(u"initialFields", UINT32_MAX)->GetFirstChild();
  // The field is fetched before its attributes change and still reports the new values below, so
  // it reads the element on each call and keeps no copy.
  ISmartPtr<IField> a = NavigatorOf(reread.Get())->GetFields()->GetField(u"a");
  for (const auto& [visible, expected] : {std::pair{u"FALSE", false}, std::pair{u"no", true}}) {
    field->SetAttribute(u"visible", visible);
    EXPECT_EQ(a->IsVisible(), expected);
  }
  field->SetAttribute(u"editable", u"TRUE");
  EXPECT_TRUE(a->IsEditable());
  // Names are listed by order number and not by the place of the elements: once a has order 1,
  // "ten" comes first.
  a->SetOrder(1);
  EXPECT_EQ(Utf8(NavigatorOf(reread.Get())->GetFields()->GetName(0).Get()), "ten");

  // No description: not a package.
  ZIP::Archive plain;
  plain.WriteEntry(plain.FindEntry("mimetype", true), Testing::StreamOf(kNavigatorMimeType).Get(), false);
  ISmartPtr<IStream> archive;
  plain.Save(archive);
  ISmartPtr<CPackageImpl> empty = MakeRef<CPackageImpl>();
  // The archive is a proper zip with the right media type, so the format error comes from the
  // absence of the description.
  EXPECT_EQ(ErrorOf([&] { empty->Load(Testing::StreamOf(Bytes(archive.Get())).Get()); }), ErrorInvalidFormat);
}

TEST(PdfNavigator, DictionaryRules) {
  // The fields dictionary also holds /Type /Fields, which is a name and not a field. It sits
  // between the two real entries, so the count of 2 and the names at index 0 and 1 show that it is
  // skipped.
  auto dom = PDF::Test::Open(Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R /Collection << /Navigator 4 0 R >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
       "<< /InitialFields << /One 5 0 R /Type /Fields /Two 6 0 R >> >>", "<< /Subtype /Status >>",
       "<< /Subtype /S /N (Two) >>"}));
  ISmartPtr<CNavigator> navigator = dom->GetDocProps()->GetPortfolio(false)->GetNavigator(false);
  PDF::IDictionary* dictionary = navigator->GetDictionary();
  EXPECT_EQ(navigator->GetLoadType(), NavLoadDefault);
  // Unlike a package's navigator, this one does not refuse a number it does not know: 1 leaves the
  // dictionary without an entry, 2 writes Module, and 7 is written as Default.
  navigator->SetLoadType(1);
  EXPECT_EQ(dictionary->Get("LoadType"), nullptr);
  navigator->SetLoadType(2);
  EXPECT_EQ(dictionary->GetName("LoadType")->GetValue(), "Module");
  navigator->SetLoadType(7);
  EXPECT_EQ(dictionary->GetName("LoadType")->GetValue(), "Default");

  IFields* fields = navigator->GetFields();
  EXPECT_EQ(fields->GetCount(), 2u);
  EXPECT_EQ(Utf8(fields->GetName(0).Get()), "One");
  EXPECT_EQ(Utf8(fields->GetName(1).Get()), "Two");
  EXPECT_EQ(ErrorOf([&] { fields->GetName(2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { fields->GetField(u"Type"); }), ErrorInvalidParam);
  ISmartPtr<IField> one = fields->GetField(u"One");
  EXPECT_EQ(one->GetFieldType(), NavFieldSize);
  // The dictionary of One has neither a visibility, an editing nor an order entry, so these three
  // checks show the defaults.
  EXPECT_TRUE(one->IsVisible());
  EXPECT_FALSE(one->IsEditable());
  EXPECT_EQ(one->GetOrder(), 0u);
  ISmartPtr<IField> created = fields->AddField(u"Created", NavFieldCreationDate);
  // The cast to CField gives access to the dictionary behind the interface, so that the name
  // written to the file is checked and not just the number read back.
  auto* createdDictionary = dynamic_cast<CField*>(created.Get())->GetDictionary();
  EXPECT_EQ(createdDictionary->GetName("Subtype")->GetValue(), "CreationDate");
  // No display name was set, so this is the one the field gets from its own name.
  EXPECT_EQ(Utf8(created->GetDisplayName().Get()), "Created");
  // Removing the last field takes the whole InitialFields entry away, although its /Type entry was
  // still there.
  for (const char16_t* name : {u"One", u"Two", u"Created"}) fields->RemoveField(name);
  EXPECT_EQ(dictionary->Get("InitialFields"), nullptr);

  ILocales* locales = navigator->GetLocales();
  EXPECT_EQ(locales->GetCount(), 0u);
  ISmartPtr<ILocale> locale = locales->Add(u"en_US");
  locale->SetString(u"title", u"Title");
  // The navigator in a PDF holds the strings of one locale. Adding a second gives null and no
  // error, removing it does nothing, and the strings of the first stay as they were.
  EXPECT_FALSE(locales->Add(u"de_DE"));
  locales->Remove(u"de_DE");
  EXPECT_EQ(Utf8(locales->GetAt(0)->GetString(u"title").Get()), "Title");
  EXPECT_EQ(ErrorOf([&] { locale->RemoveString(u"missing"); }), ErrorInvalidParam);

  IResources* resources = navigator->GetResources();
  // Ten bytes are stored as they are and eleven are compressed, so the two resources stand on
  // either side of the limit.
  resources->Add(u"ten", Testing::StreamOf("0123456789").Get());
  resources->Add(u"eleven", Testing::StreamOf("0123456789A").Get());
  // A new tree is attached for each lookup, so it sees the dictionary as it is at that moment. The
  // cast is unchecked and holds because the names looked up belong to resources, which are stored
  // as streams.
  auto streamOf = [&](const char* name) {
    PDF::NameTree tree;
    tree.Attach(dictionary->GetDictionary("Resources"));
    return static_cast<PDF::IStreamObject*>(tree.Lookup(PDF::Utf8ToWide(AString(name))));
  };
  EXPECT_EQ(streamOf("ten")->Get("Filter"), nullptr);
  EXPECT_EQ(streamOf("ten")->GetNumeric("Length")->GetInt(), 10);
  EXPECT_EQ(streamOf("eleven")->GetName("Filter")->GetValue(), "FlateDecode");
  // The name is in use, so the content is replaced and the count stays at 2. Both the plain and
  // the compressed resource must then survive the save with their own bytes.
  resources->Add(u"ten", Testing::StreamOf("replaced").Get());
  EXPECT_EQ(resources->GetCount(), 2u);
  auto reopened = PDF::Test::Open(PDF::Test::Saved(*dom));
  IResources* stored = reopened->GetDocProps()->GetPortfolio(false)->GetNavigator(false)->GetResources();
  EXPECT_EQ(Bytes(stored->Get(u"ten").Get()), "replaced");
  EXPECT_EQ(Bytes(stored->Get(u"eleven").Get()), "0123456789A");
}

TEST(NavigatorPackage, HostileXmlEndsQuicklyAndReadsNothingFromOutside) {
  struct Case {
    const char* file;
  } cases[] = {{"laughs.navigator"}, {"external.navigator"}, {"nested.navigator"}, {"badlocales.navigator"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file is read before the measuring starts, so neither building the fixtures nor reading
    // the file counts towards the time and the memory.
    const std::string bytes = Testing::ReadFileBytes(Fixture(c.file));
    // This text stays when loading fails, and it passes the checks on the name below: refusing a
    // package is as good an outcome as reading it.
    std::string name = "<unread>";
    EngineErrorCode error = 0;
    const double seconds = Testing::CpuSeconds([&] {
      const int64_t peak = Testing::HeapPeak::Of([&] {
        // The inner ErrorOf turns a refusal into a code, so no error leaves the measured functions
        // and the limits are checked for refused packages too.
        error = ErrorOf([&] {
          ISmartPtr<CPackageImpl> package = MakeRef<CPackageImpl>();
          package->Load(Testing::StreamOf(bytes).Get());
          ISmartPtr<INavigator> navigator = NavigatorOf(package.Get());
          name = Utf8(navigator->GetName().Get());
          ILocales* locales = navigator->GetLocales();
          // Errors are caught for each locale separately, so one that cannot be read does not end
          // the walk, and the package is still saved afterwards.
          for (uint32_t i = 0; i < locales->GetCount(); ++i) ErrorOf([&] { locales->GetAt(i); });
          EXPECT_EQ(ErrorOf([&] { locales->Add(u"../x"); }), ErrorInvalidParam);
          ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
          package->Save(out.Get());
        });
      });
      // The limit is 64 MiB, 64 shifted left by 20 bits, or 67,108,864 bytes. Entities that expand
      // into one another would soon pass it if they were written out in full.
      EXPECT_LT(peak, int64_t{64} << 20);
    });
    // Processor time is measured, so a busy machine does not fail the test, and the limit of one
    // second is stretched by a factor for sanitizer builds.
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    // Lines of a Unix password file contain such text, so finding it in the name would mean that
    // an external entity had pulled in a local file.
    EXPECT_EQ(name.find("root:"), std::string::npos) << name;
    // The length is checked for packages that went through without an error, where a very long
    // name would show that nested entities had been expanded.
    if (!error) EXPECT_LT(name.size(), 100000u);
  }
}

}  // namespace
}  // namespace TQ::NAV
