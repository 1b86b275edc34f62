// Portfolios: the collection's view, colours and initial file, folders and the files in them,
// read from files made by the raw writer and qpdf and written back for pdfdetach, qpdf and
// mutool; folder trees that loop or run out of IDs.

#include "engine/pdf/document/files/portfolio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ::PDF {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Drives portfolios through CDocProps, CPortfolio, CPortfolioFolder and CEmbeddedFiles and checks
// what ends up in the file. Some documents are made by a fixture script and opened with
// OpenFixture; the others are small PDFs built in the tests around this page object. Dump and Tree
// flatten the folders into "path id" lines, so that whole trees compare as lists of strings. A
// file belongs to a folder through the "<id>" prefix of its key, which ties the folder tests to
// the list of embedded files. Saved documents are read back by outside programs, which have to be
// installed.
const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";

// The script runs once, on the first call, and the tests share its output; both statics live until
// the program ends, so the files stay in place between tests. A failing script is reported with
// ADD_FAILURE because ASSERT macros need a function that returns void.
const std::string& Fixtures() {
  static Testing::CTempFolder folder("portfolio-fixtures");
  static const std::string dir = [] {
    const auto made = RunProgram({"python3", TQ_PORTFOLIO_FIXTURES_SCRIPT, folder.Path()});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return folder.Path();
  }();
  return dir;
}

std::unique_ptr<CDom> OpenFixture(const char* name) {
  return ::TQ::PDF::Test::Open(Testing::ReadFileBytes(Fixtures() + "/" + name));
}

// Null text becomes "", so a missing name shows up as a failed comparison. The result is a copy,
// which lets callers pass Get() of a temporary smart pointer.
std::string Utf8(IStr* text) { return text ? std::string(WideToUtf8(WString(text->GetText())).c_str()) : ""; }

// Every folder below `folder` as "path id", depth first, with its files.
void Dump(CPortfolioFolder* folder, const std::string& path, std::vector<std::string>& lines,
          std::vector<std::string>* files) {
  // The root is dumped with an empty path, so its line is " 0" with a leading space, and a file
  // directly in it is listed as "/name".
  lines.push_back(path + " " + std::to_string(folder->GetID()));
  for (ISmartPtr<CFileRef> file = folder->GetFirstFile(); file; file = folder->GetNextFile(file.Get()))
    if (files) files->push_back(path + "/" + Utf8(file->GetFileName().Get()));
  for (ISmartPtr<CPortfolioFolder> child = folder->GetFirstChild(); child;
       child = folder->GetNextChild(child.Get()))
    Dump(child.Get(), path + "/" + Utf8(child->GetName().Get()), lines, files);
}

// Needs a document that already has a portfolio: GetPortfolio(false) gives null otherwise, and the
// result is used unchecked.
std::vector<std::string> Tree(CDocProps* props, std::vector<std::string>* files = nullptr) {
  std::vector<std::string> lines;
  Dump(props->GetPortfolio(false)->GetFolders().Get(), "", lines, files);
  return lines;
}

// Counts occurrences that don't overlap, not lines, so two in one line count twice. The marker
// must not be empty, because the search moves on by its length.
int CountLines(const std::string& text, const std::string& marker) {
  int count = 0;
  for (size_t at = 0; (at = text.find(marker, at)) != std::string::npos; at += marker.size()) ++count;
  return count;
}

TEST(Portfolio, AFilesFoldersThreeDeepReadAndWriteBackForThePeers) {
  Testing::CTempFolder folder("portfolio");
  auto dom = OpenFixture("portfolio.pdf");
  CDocProps* props = dom->GetDocProps();
  CPortfolio* portfolio = props->GetPortfolio(false);
  ASSERT_NE(portfolio, nullptr);
  EXPECT_EQ(portfolio->GetView(), PortfolioViewTiles);
  EXPECT_EQ(Utf8(portfolio->GetInitialFile()->GetFileName().Get()), "file-01.txt");
  ColorRecord background = portfolio->GetColors()->GetBackground();
  EXPECT_FLOAT_EQ(background.GetFloat(2), 0.3f);

  std::vector<std::string> files;
  const std::vector<std::string> tree = Tree(props, &files);
  EXPECT_EQ(tree, (std::vector<std::string>{" 0", "/A 1", "/A/A1 3", "/A/A1/A1x 5", "/B 2", "/B/B1 4"}));
  EXPECT_EQ(files.size(), 20u);
  // rfind with position 0 can match only at the start, so this is a prefix test: 8 of the 20 files
  // lie in the deepest folder.
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.rfind("/A/A1/A1x/", 0) == 0; }),
            8);
  // Fields of each kind.
  ISmartPtr<CFileRef> first = props->GetEmbeddedFiles()->GetFile(u"<0>file-00.txt");
  // GetFileFields returns a more general type; the cast gives null if the object has no
  // IFileFields, which the next check catches before the fields are read.
  auto fields = ISmartPtr<IFileFields>(dynamic_cast<IFileFields*>(first->GetFileFields().Get()));
  ASSERT_TRUE(fields);
  EXPECT_EQ(Utf8(fields->GetText(u"Company").Get()), "Firma 0");
  EXPECT_EQ(fields->GetNumber(u"Amount"), 100);
  EXPECT_EQ(fields->GetDate(u"Due").month, 1);
  // Fields are not converted between kinds: asking for a text field as a number is an error, not
  // 0.
  EXPECT_EQ(ErrorOf([&] { fields->GetNumber(u"Company"); }), ErrorInvalidParam);

  // Edits: a new folder with a file moved into it, view, colours, initial file.
  ISmartPtr<CPortfolioFolder> root = portfolio->GetFolders();
  ISmartPtr<CPortfolioFolder> added = root->CreateChild(u"Neu Ω", nullptr);
  // The highest ID in the tree is 5, so a CreateChild that simply took the highest ID plus one
  // would give 6 and fail here.
  EXPECT_EQ(added->GetID(), 20u);
  // Moving the file changes its key from "<0>file-00.txt" to "<20>file-00.txt", which the check of
  // the collection's /D entry relies on.
  added->AddFile(first.Get());
  portfolio->SetView(PortfolioViewHidden);
  portfolio->GetColors()->SetCardBorder(MakeRGBColor(0.25f, 0.5f, 1));
  portfolio->SetInitialFile(first.Get());
  const std::string saved = folder.Write("saved.pdf", ::TQ::PDF::Test::Saved(*dom));

  const std::string listed = RunProgram({"pdfdetach", "-list", saved}).output;
  EXPECT_EQ(listed.rfind("20 embedded files", 0), 0u) << listed;
  // The numbers are padded to two digits: 9 gives "file-09.txt" and 10 gives "file-10.txt".
  for (int i = 0; i < 14; ++i) {
    const std::string name = (i < 10 ? "file-0" : "file-") + std::to_string(i) + ".txt";
    EXPECT_NE(listed.find(name), std::string::npos) << name;
  }
  EXPECT_NE(listed.find("deep-5.txt"), std::string::npos);
  const std::string collection = RunProgram({"mutool", "show", saved, "Root/Collection"}).output;
  EXPECT_NE(collection.find("/View /H"), std::string::npos) << collection;
  EXPECT_NE(collection.find("/D (<20>file-00.txt)"), std::string::npos) << collection;
  const std::string colors = RunProgram({"mutool", "show", saved, "Root/Collection/Colors"}).output;
  EXPECT_NE(colors.find("/CardBorder [ .25 .5 1 ]"), std::string::npos) << colors;

  // Folder prefixes off and on: 20 distinct keys each time, kept as they are when switched on.
  for (bool on : {false, true}) {
    if (on) {
      props->GetPortfolio(true);
    } else {
      props->RemovePortfolio();
    }
    EXPECT_EQ(props->IsPortfolio(), on);
    const std::string path = folder.Write("switched.pdf", ::TQ::PDF::Test::Saved(*dom));
    const std::string keys = RunProgram({"qpdf", "--list-attachments", path}).output;
    EXPECT_EQ(CountLines(keys, " -> "), 20) << keys;
    // After the first pass no key may keep its "<id>" prefix; after the second none may have
    // gained one again.
    EXPECT_EQ(CountLines(keys, "<"), 0) << keys;
  }
}

TEST(Portfolio, ViewColoursInitialFileAndFieldRules) {
  // The entry is pasted into the /Collection dictionary as it stands. Without /View the view is
  // Details, while an unlisted name or a value that isn't a name reads as Unknown and raises no
  // error.
  struct ViewCase {
    const char* entry;
    int32_t view;
  } views[] = {{"", PortfolioViewDetails},
               {"/View /Hidden", PortfolioViewHidden},
               {"/View /Xyz", PortfolioViewUnknown},
               {"/View /Custom", PortfolioViewCustom},
               {"/View 3", PortfolioViewUnknown}};
  for (const ViewCase& c : views) {
    SCOPED_TRACE(c.entry);
    auto dom = ::TQ::PDF::Test::Open(
        Testing::MakePdf({std::string("<< /Type /Catalog /Pages 2 0 R /Collection << ") + c.entry + " >> >>",
                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage}));
    EXPECT_EQ(dom->GetDocProps()->GetPortfolio(false)->GetView(), c.view);
  }
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage}));
  CDocProps* props = dom->GetDocProps();
  EXPECT_EQ(props->GetPortfolio(false), nullptr);
  CPortfolio* portfolio = props->GetPortfolio(true);
  EXPECT_EQ(ErrorOf([&] { portfolio->SetView(5); }), ErrorInvalidParam);
  ISmartPtr<IPortfolioColors> colors = portfolio->GetColors();
  // The dictionary has to exist as soon as the colours have been asked for, although none is set
  // yet; the malformed arrays further down are put straight into it.
  EXPECT_NE(portfolio->GetDictionary()->GetDictionary("Colors"), nullptr);
  // A colour that was never set is an error to read; there is no default to fall back on.
  EXPECT_EQ(ErrorOf([&] { colors->GetBackground(); }), ErrorInvalidUse);
  // Comparisons with NaN are false, so a range check written as "below 0 or above 1" would let it
  // through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct ColorCase {
    float red;
    EngineErrorCode error;
  } components[] = {{1.0f, 0},
                    {0.0f, 0},
                    {1.01f, ErrorInvalidParam},
                    {-0.01f, ErrorInvalidParam},
                    {nan, ErrorInvalidParam}};
  for (const ColorCase& c : components) {
    SCOPED_TRACE(c.red);
    // Starting each case from 0.5 shows that a refused colour changes nothing: after 1.01 the
    // second component still reads 0.5, while after 1.0 it reads 1.0.
    colors->SetPrimaryText(MakeRGBColor(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(ErrorOf([&] { colors->SetPrimaryText(MakeRGBColor(0.5f, c.red, 0.5f)); }), c.error);
    EXPECT_FLOAT_EQ(colors->GetPrimaryText().GetFloat(1), c.error ? 0.5f : c.red);
  }
  IDictionary* entries = portfolio->GetDictionary()->GetDictionary("Colors");
  IObjectFactory* factory = entries->GetObjectFactory();
  // Surplus components are tolerated: of 0.1, 0.2, 0.3, 0.4 the third still reads as 0.3. Two
  // components are too few and give ErrorInvalidFormat. The arrays are set behind the back of the
  // colours object, so it must read the dictionary afresh.
  IArray* four = factory->CreateArray(false);
  for (double v : {0.1, 0.2, 0.3, 0.4}) four->Add(factory->CreateNumeric(v, true, false));
  entries->Set("Background", four);
  EXPECT_FLOAT_EQ(colors->GetBackground().GetFloat(2), 0.3f);
  IArray* two = factory->CreateArray(false);
  for (double v : {0.1, 0.2}) two->Add(factory->CreateNumeric(v, true, false));
  entries->Set("CardBackground", two);
  EXPECT_EQ(ErrorOf([&] { colors->GetCardBackground(); }), ErrorInvalidFormat);

  // The initial file and a file's fields.
  CEmbeddedFiles* files = props->GetEmbeddedFiles();
  ISmartPtr<CFileRef> file = files->AddFile(u"<0>report.pdf");
  EXPECT_EQ(ErrorOf([&] { portfolio->SetInitialFile(nullptr); }), ErrorInvalidParam);
  portfolio->SetInitialFile(file.Get());
  EXPECT_EQ(portfolio->GetInitialFile().Get(), file.Get());
  files->RemoveFile(u"<0>report.pdf");
  // Removing the file doesn't make the portfolio forget it, so asking for the initial file now
  // fails instead of returning null.
  EXPECT_EQ(ErrorOf([&] { portfolio->GetInitialFile(); }), ErrorInvalidParam);
  // The file reference stays usable after its removal from the list. It has no fields until a "CI"
  // dictionary exists, and an empty one is enough.
  EXPECT_FALSE(file->GetFileFields());
  file->GetDictionary()->Set("CI", factory->CreateDictionary(nullptr, false));
  auto fields = ISmartPtr<IFileFields>(dynamic_cast<IFileFields*>(file->GetFileFields().Get()));
  fields->SetText(u"Société", u"Grüße");
  // The field's name is stored as a key in UTF-8, where é is the two bytes C3 A9.
  EXPECT_NE(file->GetDictionary()->GetDictionary("CI")->Get("Soci\xc3\xa9t\xc3\xa9"), nullptr);
  EXPECT_EQ(Utf8(fields->GetText(u"Société").Get()), "Grüße");
  EXPECT_EQ(ErrorOf([&] { fields->GetNumber(u"Société"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fields->GetText(u""); }), ErrorInvalidParam);
  fields->SetNumber(u"Amount", 12.5);
  EXPECT_EQ(fields->GetNumber(u"Amount"), 12.5);
  // The fourth value is the day, as the check below shows. 29 February is valid because 2024 is a
  // leap year.
  DateRecord date{2024, 2, 0, 29, 13, 45, 10, 0};
  fields->SetDate(u"Due", date);
  EXPECT_EQ(fields->GetDate(u"Due").day, 29);
}

TEST(PortfolioFolders, IDsNamesAndMoves) {
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage}));
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<CPortfolioFolder> root = props->GetPortfolio(true)->GetFolders();
  EXPECT_EQ(root->GetID(), 0u);
  // The root has ID 0 and no name of its own, so reading its name is an error and not an empty
  // string.
  EXPECT_EQ(ErrorOf([&] { root->GetName(); }), ErrorInvalidUse);
  ISmartPtr<CPortfolioFolder> a = root->CreateChild(u"a_b", nullptr);
  ISmartPtr<CPortfolioFolder> b = root->CreateChild(u"second", nullptr);
  ISmartPtr<CPortfolioFolder> c = root->CreateChild(u"third", nullptr);
  EXPECT_EQ(a->GetID(), 1u);
  EXPECT_EQ(b->GetID(), 2u);
  // The first number in the root's "Free" is the next ID to hand out: after 1, 2 and 3 it is 4,
  // which "deep" then gets.
  EXPECT_EQ(root->GetDictionary()->GetArray("Free")->GetNumericAt(0)->GetInt(), 4);
  EXPECT_EQ(ErrorOf([&] { root->CreateChild(u"a:b", nullptr); }), ErrorInvalidParam);
  ISmartPtr<CPortfolioFolder> deep = a->CreateChild(u"deep", nullptr);
  ISmartPtr<CPortfolioFolder> deeper = deep->CreateChild(u"deeper", nullptr);

  // Files kept move to the parent; deleted ones leave the tree.
  CEmbeddedFiles* files = props->GetEmbeddedFiles();
  // The prefix alone places a file: "<5>" is the folder "deeper" and "<3>" the folder "third". No
  // AddFile on a folder is needed.
  ISmartPtr<CFileRef> kept = files->AddFile(u"<5>kept.txt");
  kept->SetFileName(u"kept.txt");
  files->AddFile(u"<3>gone.txt");

  // Each call must be refused and leave the tree as it was. A null second argument means the end
  // of the parent's list, so a move that would change nothing, such as the last folder to the end,
  // counts as an error too.
  struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode error;
  } cases[] = {
      {"below its own subfolder", [&] { a->MoveTo(deeper.Get(), nullptr); }, ErrorInvalidUse},
      {"below itself", [&] { a->MoveTo(a.Get(), nullptr); }, ErrorInvalidUse},
      {"the last one to the end", [&] { c->MoveTo(root.Get(), nullptr); }, ErrorInvalidParam},
      {"before the one that follows it", [&] { a->MoveTo(root.Get(), b.Get()); }, ErrorInvalidParam},
      {"before a folder of another parent", [&] { b->MoveTo(root.Get(), deep.Get()); }, ErrorInvalidParam},
      {"the root", [&] { root->MoveTo(a.Get(), nullptr); }, ErrorInvalidUse},
      {"a null parent", [&] { b->MoveTo(nullptr, nullptr); }, ErrorInvalidParam},
      {"next to a folder of its name",
       [&] {
         // The twin is created before the move fails, so this case does change the tree. That is
         // why the loop skips its comparison, and why "/a_b/deep/second 6" appears in the tree
         // further down.
         ISmartPtr<CPortfolioFolder> twin = deep->CreateChild(u"second", nullptr);
         b->MoveTo(deep.Get(), nullptr);
       },
       ErrorInvalidParam},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::vector<std::string> before = Tree(props);
    EXPECT_EQ(ErrorOf(test.call), test.error);
    if (std::string(test.what) != "next to a folder of its name") EXPECT_EQ(Tree(props), before);
  }
  // The order goes from a_b, second, third to second, third, a_b; the subfolders move along and
  // all IDs stay the same.
  a->MoveTo(root.Get(), nullptr);
  EXPECT_EQ(Tree(props), (std::vector<std::string>{" 0", "/second 2", "/third 3", "/a_b 1", "/a_b/deep 4",
                                                   "/a_b/deep/deeper 5", "/a_b/deep/second 6"}));
  // This removes folders 4, 5 and 6 together. The kept file was in folder 5, two levels down, and
  // ends up in folder 1, the parent that remains, so its key changes from "<5>" to "<1>".
  a->RemoveChild(deep.Get(), false);
  EXPECT_EQ(files->GetCount(), 2u);
  EXPECT_EQ(Utf8(files->GetKey(0).Get()), "<1>kept.txt");
  // With true the files go as well: gone.txt was in folder 3, so one file is left.
  root->RemoveChild(c.Get(), true);
  EXPECT_EQ(files->GetCount(), 1u);
  EXPECT_EQ(Tree(props), (std::vector<std::string>{" 0", "/second 2", "/a_b 1"}));
}

TEST(PortfolioFolders, AFolderMovedBelowItsOwnChildLeavesTheFileAsItWas) {
  Testing::CTempFolder folder("portfolio-move");
  auto dom = OpenFixture("portfolio.pdf");
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<CPortfolioFolder> root = props->GetPortfolio(false)->GetFolders();
  ISmartPtr<CPortfolioFolder> a = root->GetFirstChild();
  ISmartPtr<CPortfolioFolder> deepest = a->GetFirstChild()->GetFirstChild();
  // Saved before the refused move, because a link changed halfway could go unnoticed in a walk
  // through the tree but not in the stored dictionaries.
  const std::string before = folder.Write("before.pdf", ::TQ::PDF::Test::Saved(*dom));
  EXPECT_EQ(ErrorOf([&] { a->MoveTo(deepest.Get(), nullptr); }), ErrorInvalidUse);
  const std::string after = folder.Write("after.pdf", ::TQ::PDF::Test::Saved(*dom));
  // The folder dictionaries as qpdf reads them from both files.
  const char* script =
      "import json, subprocess, sys\n"
      "def folders(path):\n"
      "    out = subprocess.run(['qpdf', '--json=1', '--json-key=objects', path], "
      "capture_output=True).stdout\n"
      "    objects = json.loads(out)['objects']\n"
      "    return sorted(json.dumps(v, sort_keys=True) for v in objects.values()\n"
      "                  if isinstance(v, dict) and '/ID' in v and ('/Name' in v or '/Free' in v))\n"
      "a, b = folders(sys.argv[1]), folders(sys.argv[2])\n"
      "print(len(a), a == b)\n";
  // The 6 are the root, recognised by /Free, and five named folders; the count keeps two empty
  // lists from passing as equal. The lists are sorted, so the order of the objects doesn't matter.
  EXPECT_EQ(RunProgram({"python3", "-c", script, before, after}).output, "6 True\n");
}

TEST(PortfolioFolders, DamagedTreesAreRepairedOrRefusedQuickly) {
  {
    // IDs up to 40 with "Free" at 12, and a child whose "Parent" is wrong.
    auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(
        {"<< /Type /Catalog /Pages 2 0 R /Collection << /Folders 4 0 R >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage, "<< /ID 0 /Free [12 2147483646] /Child 5 0 R >>",
         "<< /ID 40 /Name (x) /Parent 6 0 R /Next 6 0 R >>", "<< /ID 7 /Name (y) /Parent 4 0 R >>"}));
    ISmartPtr<CPortfolioFolder> root = dom->GetDocProps()->GetPortfolio(false)->GetFolders();
    IArray* free = root->GetDictionary()->GetArray("Free");
    // "Free" starts at 12, but ID 40 is in use, so handing out from 12 would in time reach a taken
    // ID. The start is raised to 40 + 1 = 41 and the upper end is kept.
    EXPECT_EQ(free->GetNumericAt(0)->GetInt(), 41);
    EXPECT_EQ(free->GetNumericAt(1)->GetInt(), 2147483646);
    // The first child named its own sibling as its parent; reading the tree has to point it back
    // to the root.
    EXPECT_EQ(root->GetFirstChild()->GetDictionary()->GetDictionary("Parent"), root->GetDictionary());
    EXPECT_EQ(root->CreateChild(u"z", nullptr)->GetID(), 41u);
  }
  // An error of 0 means that the call succeeds. With no ID left a new folder is refused, yet that
  // file must still be readable and can be saved.
  struct Case {
    const char* file;
    EngineErrorCode create;
  } cases[] = {{"loops.pdf", 0}, {"duplicate-ids.pdf", 0}, {"free-at-end.pdf", ErrorInvalidUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const double seconds = Testing::CpuSeconds([&] {
      auto dom = OpenFixture(c.file);
      CDocProps* props = dom->GetDocProps();
      std::vector<std::string> files;
      std::vector<std::string> tree;
      // A loop through "Child" may show a folder twice by name; each walk still ends.
      EXPECT_EQ(ErrorOf([&] { tree = Tree(props, &files); }), 0);
      EXPECT_LT(tree.size(), 20u);
      ISmartPtr<CPortfolioFolder> root = props->GetPortfolio(false)->GetFolders();
      EXPECT_EQ(ErrorOf([&] { root->CreateChild(u"new", nullptr); }), c.create);
      if (!c.create) {
        std::set<uint32_t> ids;
        // Goes through the stored child dictionaries, a second way to the children, and checks
        // that the first child found by GetNextChild(nullptr) is among them.
        for (auto dictionary : root->ChildDictionaries())
          ids.insert(CPortfolioFolder::FromDictionary(dictionary)->GetID());
        EXPECT_EQ(ids.count(root->GetNextChild(nullptr)->GetID()), 1u);
      }
      EXPECT_EQ(::TQ::PDF::Test::Saved(*dom).empty(), false);
    });
    // The limit is on processor time, so a busy machine doesn't fail the test, and it is widened
    // for slower sanitizer builds.
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
  }
}

}  // namespace
}  // namespace TQ::PDF
