// Navigator packages through the public classes: a package made through the factory and the
// navigator classes, saved, read by the sample host's `orvane navigator` and listed by unzip;
// the argument rules of the navigator, field, locale and resource members; and wrappers of
// removed parts, which refuse instead of reaching what was removed.

#include "tq/uwp/nav/navigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/nav/field.h"
#include "tq/uwp/nav/fields.h"
#include "tq/uwp/nav/locale.h"
#include "tq/uwp/nav/locales.h"
#include "tq/uwp/nav/nav_package.h"
#include "tq/uwp/nav/resources.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::NAV {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::ReadFileBytes;
using ::TQ::Testing::RunProgram;

// Asks the process-wide application each time and keeps nothing, so the tests hold no extra
// reference to the factory.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

HString Text(const char* utf8) { return HString::FromUtf8(utf8); }

// Encodes one UTF-16 unit at a time and never joins surrogate pairs, so it is meant for text
// within the Basic Multilingual Plane, such as the names and paths compared here.
std::string Utf8(const HString& text) {
  std::string out;
  for (char16_t c : text.View()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry up to 11 bits: é is 0xE9, so the lead byte is 0xC0 | 3 = 0xC3 and the next
      // is 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes for the rest: a unit of 0x20AC gives 0xE2, 0x82, 0xAC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The string passed in is often a temporary that ends with the caller's statement, so nothing may
// rely on its bytes after that statement.
CRuntimePtr<SequentialStream> BytesStream(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(
      Platform::PassArray<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Every test here doubles as a leak check. The wrappers are locals of the test body, so they are
// gone when TearDown compares the count of live runtime objects with the one SetUp took; a wrapper
// kept in a static or a global would fail it.
class Navigators : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(Platform::GetLiveObjectCount(), m_live); }

  CTempFolder m_folder{"tq-rt-nav"};
  uint64_t m_live = 0;
};

// The summary `orvane navigator` gives of a package, one line per value, as python reads its
// JSON line.
std::string HostSummary(const std::string& package, const CTempFolder& folder) {
  // The checks on the exit status don't stop the function. A failed run is reported together with
  // its output, and the caller's comparison then fails as well.
  const auto listed = RunProgram({TQ_ORVANE, "navigator", package}, false);
  EXPECT_EQ(listed.status, 0) << listed.output;
  const std::string json = folder.Write("listed.json", listed.output);
  // Keys are looked up directly, so a value absent from the JSON ends the script with an error and
  // a non-zero status. Fields keep the order of the JSON, while the strings of a locale are sorted
  // by key so that the line is predictable. The output goes out as UTF-8 bytes, whatever encoding
  // python would choose for its standard output.
  const char* script =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
      "out=[]\n"
      "for k in ('name','description','id','version','apiVersion','loadType','source','icon'):\n"
      "  out.append('%s=%s'%(k,d[k]))\n"
      "for f in d['fields']:\n"
      "  out.append('field %(name)s %(type)s %(displayName)s %(visible)s %(editable)s %(order)s'%f)\n"
      "for l in d['locales']:\n"
      "  out.append('locale %s %s'%(l['id'],' '.join('%s:%s'%kv for kv in sorted(l['strings'].items()))))\n"
      "for r in d['resources']:\n"
      "  out.append('resource %(name)s %(size)s'%r)\n"
      "sys.stdout.buffer.write(('\\n'.join(out)+'\\n').encode('utf-8'))\n";
  const auto summary = RunProgram({"/usr/bin/python3", "-c", script, json}, false);
  EXPECT_EQ(summary.status, 0);
  return summary.output;
}

TEST_F(Navigators, PackageMadeThroughThePublicClassesReadsBackInTheHostAndUnzip) {
  CRuntimePtr<NavPackage> package = Factory()->CreateNavPackage();
  ASSERT_TRUE(package);
  EXPECT_TRUE(package->GetPath().IsEmpty());
  EXPECT_FALSE(package->GetModified());
  // Asking an empty package for its navigator creates one, and that alone marks the package as
  // modified, before any property is set.
  CRuntimePtr<Navigator> navigator = package->GetNavigator();
  ASSERT_TRUE(navigator);
  EXPECT_TRUE(package->GetModified());
  navigator->PutName(Text("Gal\xc3\xa9rie"));
  navigator->PutDescription(Text("Files as cards"));
  navigator->PutId(Text("dev.orvane.cards"));
  navigator->PutVersion(Text("1.2"));
  navigator->PutApiVersion(Text("9.0"));
  navigator->PutLoadType(2);
  navigator->PutModule(Text("cards.swf"));
  navigator->PutIcon(Text("images/icon.png"));
  EXPECT_TRUE(package->GetModified());
  // The refused values lie on either side of the accepted 2, and a refused put leaves the earlier
  // value in place.
  EXPECT_EQ(ResultOf([&] { navigator->PutLoadType(3); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { navigator->PutLoadType(0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(navigator->GetLoadType(), 2);
  // The id and the module can't be emptied once set. The host's summary further down still shows
  // the values put above.
  EXPECT_EQ(ResultOf([&] { navigator->PutId(HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { navigator->PutModule(HString()); }), Boundary(ErrorInvalidParam));

  CRuntimePtr<Fields> fields = navigator->GetFields();
  // The second argument is the field's type, read back later as 8. A new field goes to the end of
  // the list and starts out visible and not editable.
  CRuntimePtr<Field> size = fields->Add(Text("Size"), 8);
  ASSERT_TRUE(size);
  EXPECT_TRUE(size->GetVisible());
  EXPECT_FALSE(size->GetEditable());
  // A display name is a key rather than the text to show: each locale below stores its own string
  // under "sizeLabel".
  size->PutDisplayName(Text("sizeLabel"));
  CRuntimePtr<Field> note = fields->Add(Text("Note"), 1);
  note->PutDisplayName(Text("noteLabel"));
  note->PutEditable(true);
  CRuntimePtr<Field> hidden = fields->Add(Text("Stamp"), 7);
  hidden->PutDisplayName(Text("stampLabel"));
  hidden->PutVisible(false);
  // The order is the position among the fields: the note moves first.
  EXPECT_EQ(note->GetOrder(), 1);
  note->PutOrder(0);
  EXPECT_EQ(note->GetOrder(), 0);
  EXPECT_EQ(size->GetOrder(), 1);
  // Three fields have the positions 0 to 2, so 3 is the first one out of range; it isn't taken as
  // a request to append.
  EXPECT_EQ(ResultOf([&] { note->PutOrder(3); }), Boundary(ErrorInvalidParam));
  // No name or no type adds nothing; an existing name hands out the field that is there.
  EXPECT_FALSE(fields->Add(HString(), 1));
  EXPECT_FALSE(fields->Add(Text("Untyped"), 0));
  // The type asked for here, 1, is ignored: the field keeps its 8 and the count stays at three.
  EXPECT_EQ(fields->Add(Text("Size"), 1)->GetType(), 8);
  // Looking up an absent name answers with null, whereas removing one, or reading a name by an
  // index past the end, is an error.
  EXPECT_FALSE(fields->Find(Text("Absent")));
  EXPECT_EQ(fields->GetCount(), 3);
  EXPECT_EQ(ResultOf([&] { fields->GetName(3); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { fields->Remove(Text("Absent")); }), Boundary(ErrorInvalidParam));

  CRuntimePtr<Locales> locales = navigator->GetLocales();
  CRuntimePtr<Locale> english = locales->Add(Text("en_US"));
  english->SetString(Text("sizeLabel"), Text("Size"));
  english->SetString(Text("noteLabel"), Text("Note"));
  english->SetString(Text("stampLabel"), Text("Modified"));
  CRuntimePtr<Locale> german = locales->Add(Text("de_DE"));
  // The literal is split because a hex escape takes in every hex digit after it: without the
  // break, the "e" would become part of \x9f.
  german->SetString(Text("sizeLabel"), Text("Gr\xc3\xb6\xc3\x9f"
                                            "e"));
  german->SetString(Text("noteLabel"), Text("Notiz"));
  german->SetString(Text("stampLabel"), Text("Ge\xc3\xa4ndert"));
  // A key that is added and removed again must leave no trace; the exact German line expected from
  // the host has only the three labels.
  german->SetString(Text("scratch"), Text("gone soon"));
  german->RemoveString(Text("scratch"));
  // Reading a missing string gives an empty one, but removing it a second time is refused.
  EXPECT_TRUE(german->GetString(Text("scratch")).IsEmpty());
  EXPECT_EQ(ResultOf([&] { german->RemoveString(Text("scratch")); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { german->GetKey(german->GetCount()); }), Boundary(ErrorInvalidParam));
  // Unlike a field, a locale can't be added twice: the existing one isn't handed out.
  EXPECT_EQ(ResultOf([&] { locales->Add(Text("en_US")); }), Boundary(ErrorInvalidParam));
  // The default must be a locale already in the list, which is why it is set only after both have
  // been added.
  EXPECT_EQ(ResultOf([&] { locales->SetDefault(Text("fr_FR")); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { locales->Remove(Text("fr_FR")); }), Boundary(ErrorInvalidParam));
  locales->SetDefault(Text("en_US"));
  EXPECT_EQ(locales->GetDefault()->GetName().View(), u"en_US");
  // Past the end, the locale list answers with null, where the index of a field name or a string
  // key fails.
  EXPECT_FALSE(locales->GetAt(2));
  EXPECT_EQ(locales->GetCount(), 2);

  CRuntimePtr<Resources> resources = navigator->GetResources();
  // The text after the first byte is 24 characters long, so the resource has 25 bytes, the size
  // the host reports.
  const std::string icon = "\x89PNG not really, 24 bytes";
  // The two resource names are the ones given to PutIcon and PutModule, which refer to these files
  // by name.
  resources->Set(Text("images/icon.png"), BytesStream(icon).Get());
  resources->Set(Text("cards.swf"), BytesStream(std::string(1000, 'S')).Get());
  EXPECT_EQ(ResultOf([&] { resources->Set(Text("x"), nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { resources->Set(HString(), BytesStream("x").Get()); }),
            Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { resources->Remove(Text("absent.bin")); }), Boundary(ErrorInvalidParam));
  EXPECT_FALSE(resources->Get(Text("absent.bin")));
  CRuntimePtr<SequentialStream> back = resources->Get(Text("images/icon.png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetSize(), icon.size());

  const std::string path = m_folder.File("cards.navigator");
  package->SaveFile(HString::FromUtf8(path));
  EXPECT_FALSE(package->GetModified());

  // unzip: "mimetype" first, holding the media type; the description, the string files and the
  // resources after it.
  const auto parts = RunProgram({"unzip", "-Z1", path}, false);
  ASSERT_EQ(parts.status, 0) << parts.output;
  EXPECT_EQ(parts.output.substr(0, 9), "mimetype\n") << parts.output;
  for (const char* part : {"navigator.xml\n", "images/icon.png\n", "cards.swf\n"})
    EXPECT_NE(parts.output.find(part), std::string::npos) << part << " in " << parts.output;
  // Only the locale's name is looked for, which leaves the folder and extension of the string
  // files open.
  EXPECT_NE(parts.output.find("en_US"), std::string::npos) << parts.output;
  EXPECT_NE(parts.output.find("de_DE"), std::string::npos) << parts.output;
  // The whole output is compared, so the media type must be stored without a trailing line feed.
  EXPECT_EQ(RunProgram({"unzip", "-p", path, "mimetype"}, false).output,
            "application/vnd.adobe.pdf-navigator");

  // Note comes before Size because of the move to position 0, and Stamp keeps position 2.
  const std::string expected =
      "name=Gal\xc3\xa9rie\ndescription=Files as cards\nid=dev.orvane.cards\nversion=1.2\napiVersion=9.0\n"
      "loadType=2\nsource=cards.swf\nicon=images/icon.png\n"
      "field Note 1 noteLabel True True 0\n"
      "field Size 8 sizeLabel True False 1\n"
      "field Stamp 7 stampLabel False False 2\n";
  const std::string summary = HostSummary(path, m_folder);
  // Only the start is compared, because the locale and resource lines follow. Those are searched
  // for one by one below, so their order doesn't matter.
  EXPECT_EQ(summary.substr(0, std::min(summary.size(), expected.size())), expected) << summary;
  for (const char* line : {"locale en_US noteLabel:Note sizeLabel:Size stampLabel:Modified\n",
                           "locale de_DE noteLabel:Notiz sizeLabel:Gr\xc3\xb6\xc3\x9f"
                           "e stampLabel:Ge\xc3\xa4ndert\n",
                           "resource images/icon.png 25\n", "resource cards.swf 1000\n"})
    EXPECT_NE(summary.find(line), std::string::npos) << line << " in " << summary;

  // Opened again through the public classes, with the path kept.
  CRuntimePtr<NavPackage> reopened = Factory()->CreateNavPackage();
  reopened->OpenFile(HString::FromUtf8(path));
  EXPECT_EQ(Utf8(reopened->GetPath()), path);
  CRuntimePtr<Navigator> read = reopened->GetNavigator();
  EXPECT_EQ(Utf8(read->GetName()), "Gal\xc3\xa9rie");
  EXPECT_EQ(read->GetFields()->GetCount(), 3);
  EXPECT_FALSE(read->GetFields()->Find(Text("Stamp"))->GetVisible());
  EXPECT_EQ(Utf8(read->GetLocales()->Find(Text("de_DE"))->GetString(Text("noteLabel"))), "Notiz");
  EXPECT_EQ(read->GetResources()->GetCount(), resources->GetCount());
  // The file is a good package, so the refusal comes from the state: a package that already has a
  // navigator opens no other, from a path or from a stream.
  EXPECT_EQ(ResultOf([&] { reopened->OpenFile(HString::FromUtf8(path)); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { reopened->Open(BytesStream(ReadFileBytes(path)).Get()); }),
            Boundary(ErrorInvalidUse));

  // Copied into a second package's navigator, which then writes the same description.
  CRuntimePtr<NavPackage> copy = Factory()->CreateNavPackage();
  EXPECT_EQ(ResultOf([&] { read->CopyTo(nullptr); }), Boundary(ErrorInvalidParam));
  read->CopyTo(copy->GetNavigator().Get());
  const std::string copied = m_folder.File("copy.navigator");
  copy->SaveFile(HString::FromUtf8(copied));
  EXPECT_EQ(HostSummary(copied, m_folder).substr(0, expected.size()), expected);
}

TEST_F(Navigators, OpenRefusesStreamsThatAreNoPackage) {
  // A ZIP archive without a description is no package either.
  const std::string noDescription = [] {
    CTempFolder folder("tq-rt-nav-zip");
    folder.Write("readme.txt", "no navigator here");
    // Changing into the folder first stores the entry as plain "readme.txt", without a directory.
    // The bytes are read while the folder object still exists.
    RunProgram({"sh", "-c", "cd '" + folder.Path() + "' && zip -q plain.zip readme.txt"});
    return ReadFileBytes(folder.File("plain.zip"));
  }();
  for (const std::string& bytes : std::vector<std::string>{"plain text, no archive", "", noDescription}) {
    SCOPED_TRACE(bytes.size());
    // Each input gets a new package, so no attempt can depend on what the one before left behind.
    CRuntimePtr<NavPackage> package = Factory()->CreateNavPackage();
    EXPECT_EQ(ResultOf([&] { package->Open(BytesStream(bytes).Get()); }), Boundary(ErrorInvalidFormat));
  }
  // This one package takes all the refusals in turn. That the missing file still gives a parameter
  // error shows that the failed calls before it gave the package no navigator.
  CRuntimePtr<NavPackage> package = Factory()->CreateNavPackage();
  EXPECT_EQ(ResultOf([&] { package->Open(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { package->Save(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { package->OpenFile(Text("/nonexistent/x.navigator")); }),
            Boundary(ErrorInvalidParam));
  // A package given a navigator cannot open another.
  package->GetNavigator();
  // The same missing path now gives the error for wrong use, so the package's state is checked
  // before the file is touched.
  EXPECT_EQ(ResultOf([&] { package->OpenFile(Text("/nonexistent/x.navigator")); }),
            Boundary(ErrorInvalidUse));
  // A locale name is a name inside the package, never a path out of it.
  EXPECT_NE(ResultOf([&] { package->GetNavigator()->GetLocales()->Add(Text("../../etc")); }), 0);
}

// Removing a field or a locale makes the wrappers of that navigator's fields and locales refuse;
// the navigator and its lists stay usable, and so do wrappers that outlive the package wrapper.
TEST_F(Navigators, WrappersOfRemovedPartsRefuse) {
  CRuntimePtr<Navigator> navigator;
  CRuntimePtr<Field> kept, removed;
  CRuntimePtr<Locale> locale;
  {
    // The inner block ends the test's only reference to the package wrapper, while the navigator,
    // field and locale wrappers declared outside stay in use.
    CRuntimePtr<NavPackage> package = Factory()->CreateNavPackage();
    navigator = package->GetNavigator();
    kept = navigator->GetFields()->Add(Text("Kept"), 1);
    removed = navigator->GetFields()->Add(Text("Removed"), 3);
    locale = navigator->GetLocales()->Add(Text("en_US"));
  }
  // The package wrapper is gone; its navigator lives on with it.
  EXPECT_EQ(kept->GetType(), 1);
  EXPECT_EQ(locale->GetName().View(), u"en_US");
  navigator->GetFields()->Remove(Text("Removed"));
  EXPECT_EQ(ResultOf([&] { removed->GetType(); }), Boundary(ErrorInvalidUse));
  // The field that wasn't removed refuses too, so a caller must fetch its wrappers again after a
  // removal, as the next line does by name.
  EXPECT_EQ(ResultOf([&] { kept->GetType(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(navigator->GetFields()->Find(Text("Kept"))->GetType(), 1);
  // Fetched anew because the field removal above also made the earlier locale wrapper refuse; the
  // refusal checked below is then due to the locale's own removal.
  CRuntimePtr<Locale> again = navigator->GetLocales()->Find(Text("en_US"));
  navigator->GetLocales()->Remove(Text("en_US"));
  EXPECT_EQ(ResultOf([&] { again->SetString(Text("k"), Text("v")); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(navigator->GetLocales()->GetCount(), 0);
  // Removing the last locale leaves no default behind.
  EXPECT_FALSE(navigator->GetLocales()->GetDefault());
}

}  // namespace
}  // namespace TQ::UWP::NAV
