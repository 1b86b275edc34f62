// Portfolios through the public classes: the collection, its folder tree, files as members and
// their field values, against pdfdetach, qpdf and the host command, with edits saved and read
// back, and hostile folder trees.

#include "tq/uwp/pdf/portfolio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/portfolio_impl.h"
#include "tests/common/cpu_time.h"
#include "tests/common/run_program.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/files_fixture_support.h"
#include "tq/uwp/nav/navigator.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/file_fields.h"
#include "tq/uwp/pdf/portfolio_colors.h"
#include "tq/uwp/pdf/portfolio_file.h"
#include "tq/uwp/pdf/portfolio_folder.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP::PDF::Testing {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;

// The tests compare these codes with what RaisedBy returns for a call, and a result of 0 from it
// means that nothing was raised. The literals have their top bit set and are unsigned, hence the
// explicit cast to HResult.
constexpr Platform::HResult kInvalidFormat = static_cast<Platform::HResult>(0x80074005u);
constexpr Platform::HResult kNotImplemented = static_cast<Platform::HResult>(0x80074006u);
constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);

std::string Utf8(const HString& s) { return s.ToUtf8(); }
HString Text(const char* utf8) { return HString::FromUtf8(utf8); }

// The tree as "path" lines and the files as "path: file name" lines, walked through the public
// classes in order.
void Walk(PortfolioFolder* folder, const std::string& path, std::vector<std::string>& folders,
          std::vector<std::string>& files, int depth = 0) {
  // Each folder's line comes before its files, and those before its subfolders, so the order of
  // both lists is part of what the comparisons check. The root is walked with an empty path, which
  // makes its line " #0".
  folders.push_back(path + " #" + std::to_string(folder->GetID()));
  // The current file is the cursor for the next one, so the loop's pointer has to hold it until
  // NextFile has returned.
  for (CRuntimePtr<PortfolioFile> file = folder->FirstFile(); file; file = folder->NextFile(file.Get()))
    files.push_back(path + ": " + Utf8(file->GetFileName()));
  // Bounds the recursion if a tree leads back into itself. The check stands after the files, so a
  // folder at depth 33 is still listed with its files, but its subfolders are not entered.
  if (depth > 32) return;
  for (CRuntimePtr<PortfolioFolder> child = folder->GetFirstChild(); child;
       child = folder->NextFolder(child.Get()))
    Walk(child.Get(), path + "/" + Utf8(child->GetName()), folders, files, depth + 1);
}

// The same lines from `orvane portfolio`.
void HostWalk(const std::string& pdf, std::vector<std::string>& folders, std::vector<std::string>& files) {
  // A failed ASSERT returns from this helper only. The caller then goes on with empty lists, which
  // its own comparisons against Walk report.
  const ::TQ::Testing::ProgramResult host = ::TQ::Testing::RunProgram({TQ_ORVANE, "portfolio", pdf});
  ASSERT_EQ(host.status, 0) << host.output;
  for (const std::string& line : Lines(host.output)) {
    // Takes a value out of one output line by text search, without a JSON parser. From {"folder":
    // "/Alpha", "id": 1} the key folder gives /Alpha and the key id gives 1; a key that is not in
    // the line gives an empty string.
    const auto field = [&](const std::string& key) {
      const std::string marker = "\"" + key + "\": ";
      size_t at = line.find(marker);
      if (at == std::string::npos) return std::string();
      at += marker.size();
      // Numbers carry no quotes, so the value ends at the next comma or closing brace.
      if (line[at] != '"') return line.substr(at, line.find_first_of(",}", at) - at);
      return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    };
    // rfind with position 0 tests only the start of the line, so the first key decides which kind
    // of line it is. In a file line "file" holds the folder's path and "name" the file's own name,
    // which gives the same form as Walk.
    if (line.rfind("{\"folder\": ", 0) == 0) folders.push_back(field("folder") + " #" + field("id"));
    if (line.rfind("{\"file\": ", 0) == 0) files.push_back(field("file") + ": " + field("name"));
  }
}

// Returns a set, because pdfdetach lists files without regard to folders and its order is not
// compared. Equal names would fall together, so callers also check the number of names.
std::set<std::string> PdfdetachNames(const std::string& pdf) {
  std::string out;
  RunPeer("pdfdetach -list '" + pdf + "'", out);
  std::set<std::string> names;
  for (const std::string& line : Lines(out)) {
    // A list line such as "1: plan.txt" is cut at its first ": ", which leaves plan.txt. The
    // heading that counts the embedded files is passed over.
    const size_t colon = line.find(": ");
    if (colon != std::string::npos && line.find("embedded files") == std::string::npos)
      names.insert(line.substr(colon + 2));
  }
  return names;
}

// Looks at direct subfolders only and returns the first match, or null if there is none. Some
// tests call through the result at once, so they depend on the fixture having that folder.
CRuntimePtr<PortfolioFolder> ChildNamed(PortfolioFolder* folder, const char* name) {
  for (CRuntimePtr<PortfolioFolder> child = folder->GetFirstChild(); child;
       child = folder->NextFolder(child.Get()))
    if (Utf8(child->GetName()) == name) return child;
  return nullptr;
}

// The key is the name in the document's list of embedded files, including the "<folder ID>" in
// front. The result is null when the file found is not a PortfolioFile.
CRuntimePtr<PortfolioFile> FileOf(::TQ::PDF::CDoc* doc, const char* key) {
  CRuntimePtr<IFileRef> file = MakeEmbeddedFiles(doc)->Find(Text(key));
  return CRuntimePtr<PortfolioFile>(dynamic_cast<PortfolioFile*>(file.Get()));
}

// Prints the view, the initial file's key and the folder tree ("path #ID", children through
// "Child" and "Next") of the collection in qpdf's JSON on standard input.
constexpr const char* kQpdfFolderTree = R"(import json, sys
d = json.load(sys.stdin)["qpdf"][1]
def val(x):
    return d["obj:" + x]["value"] if isinstance(x, str) and x.endswith(" R") else x
def text(s):
    if s.startswith("b:"):
        raw = bytes.fromhex(s[2:])
        # PDFDocEncoding agrees with Latin-1 on the letters these names use.
        return raw[2:].decode("utf-16-be") if raw[:2] == b"\xfe\xff" else raw.decode("latin-1")
    return s[2:] if s.startswith("u:") else s
col = val(val(d["trailer"]["value"]["/Root"])["/Collection"])
print("view", col.get("/View"), "initial", text(col.get("/D", "")))
def walk(f, path, depth):
    print(path + " #" + str(f["/ID"]))
    c = f.get("/Child")
    while c and depth < 40:
        child = val(c)
        walk(child, path + "/" + text(child["/Name"]), depth + 1)
        c = child.get("/Next")
walk(val(col["/Folders"]), "", 0)
)";

class PortfolioTest : public RuntimeFilesTest {};

TEST_F(PortfolioTest, TreeFilesAndValuesReadAsPdfdetachAndTheHostCommandSeeThem) {
  // The outside tools read the file by this path while the engine opens the same fixture itself,
  // so both sides see the same bytes.
  const std::string path = FixturePath("portfolio_tree.pdf");
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("portfolio_tree.pdf");
  CRuntimePtr<Portfolio> portfolio = MakePortfolio(doc.Get(), false);
  ASSERT_TRUE(portfolio);
  EXPECT_EQ(portfolio->GetView(), 2);

  // Every file reference the lists hand out is a portfolio member.
  CRuntimePtr<IFileRef> listed = MakeEmbeddedFiles(doc.Get())->Find(Text("<2>beta notes.txt"));
  ASSERT_TRUE(listed);
  EXPECT_TRUE(dynamic_cast<PortfolioFile*>(listed.Get()));
  // The "<2>" in the key ties the file to the folder with ID 2 and is no part of the file name
  // that users see.
  EXPECT_EQ(Utf8(listed->GetFileName()), "beta notes.txt");

  CRuntimePtr<PortfolioFile> initial = portfolio->GetInitialFile();
  ASSERT_TRUE(initial);
  EXPECT_EQ(Utf8(initial->GetFileName()), "plan.txt");
  CRuntimePtr<FileFields> values = initial->GetFields();
  ASSERT_TRUE(values);
  EXPECT_EQ(Utf8(values->GetText(Text("project"))), "Plan");
  EXPECT_EQ(values->GetNumber(Text("budget")), 99);
  // A field that does not exist and an empty field name are both refused with kInvalidParam; no
  // zero or empty text stands in for the missing value.
  EXPECT_EQ(RaisedBy([&] { values->GetNumber(Text("absent")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { values->GetText(HString()); }), kInvalidParam);
  // A file that carries no field values gives null here, not an empty set, so callers must test
  // the pointer before using it.
  EXPECT_FALSE(listed.Get() && dynamic_cast<PortfolioFile*>(listed.Get())->GetFields());

  CRuntimePtr<PortfolioColors> colors = portfolio->GetColors();
  CRuntimePtr<tq_color_i_rgb> background = colors->GetBackground();
  ASSERT_TRUE(background);
  // The components come back on a scale of 0 to 255: 51, 102 and 153 are 0.2, 0.4 and 0.6 of 255.
  EXPECT_EQ((std::vector<int>{background->GetR(), background->GetG(), background->GetB()}),
            (std::vector<int>{51, 102, 153}));
  // A colour that the collection does not set raises an error instead of returning null. The
  // editing test below sets this same colour and can then read it.
  EXPECT_EQ(RaisedBy([&] { colors->GetSecondaryText(); }), kInvalidUse);

  // The navigator answers through the navigator classes.
  CRuntimePtr<NAV::Navigator> navigator = portfolio->GetNavigator(false);
  ASSERT_TRUE(navigator);
  // Only the absence of an error is checked here, not the name itself.
  EXPECT_EQ(RaisedBy([&] { navigator->GetName(); }), 0);
  EXPECT_EQ(RaisedBy([&] { navigator->PutLoadType(3); }), kInvalidParam);

  CRuntimePtr<PortfolioFolder> root = portfolio->GetFolders();
  // The root is the one folder without a name and without a parent. Asking for its name is an
  // error, while asking for its parent just gives null.
  EXPECT_EQ(RaisedBy([&] { root->GetName(); }), kInvalidUse);
  EXPECT_FALSE(root->GetParent());
  // Null is no request for the first item: the walks start with GetFirstChild and FirstFile, and
  // the Next calls need a real member of this folder.
  EXPECT_EQ(RaisedBy([&] { root->NextFolder(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { root->NextFile(nullptr); }), kInvalidParam);
  CRuntimePtr<PortfolioFolder> alpha = ChildNamed(root.Get(), "Alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(Utf8(alpha->GetDescription()), "First folder");
  EXPECT_EQ(alpha->GetParent()->GetID(), 0);
  EXPECT_GT(alpha->GetModDate().UniversalTime, alpha->GetCreationDate().UniversalTime);
  EXPECT_EQ(Utf8(alpha->GetFields()->GetText(Text("project"))), "Orvane");
  // 1250.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(alpha->GetFields()->GetNumber(Text("budget")), 1250.5);
  EXPECT_NE(alpha->GetFields()->GetDate(Text("due")).UniversalTime, 0);
  // Gamma yields no modification date, and the getter raises kInvalidFormat instead of returning a
  // zero time. Its missing field values, in contrast, come back as null.
  EXPECT_EQ(RaisedBy([&] { ChildNamed(root.Get(), "Gamma")->GetModDate(); }), kInvalidFormat);
  EXPECT_FALSE(ChildNamed(root.Get(), "Gamma")->GetFields());
  // A subfolder of another folder is no child of this one.
  CRuntimePtr<PortfolioFolder> beta = alpha->GetFirstChild();
  // The bytes C4 9B are the UTF-8 form of ě, so the name is Běta and shows that names outside
  // Latin-1 are read correctly.
  EXPECT_EQ(Utf8(beta->GetName()), "B\xC4\x9Bta");
  EXPECT_EQ(RaisedBy([&] { root->NextFolder(beta.Get()); }), kInvalidParam);

  std::vector<std::string> folders, files, hostFolders, hostFiles;
  Walk(root.Get(), "", folders, files);
  HostWalk(path, hostFolders, hostFiles);
  EXPECT_EQ(folders, hostFolders);
  EXPECT_EQ(files, hostFiles);
  // The literal list pins the tree itself, since the engine and the host command could agree on
  // the same wrong answer.
  EXPECT_EQ(folders, (std::vector<std::string>{" #0", "/Alpha #1", "/Alpha/B\xC4\x9Bta #2", "/Gamma #3"}));
  std::set<std::string> names;
  // Drops the folder part, so that "/Alpha: alpha.txt" becomes alpha.txt and can be compared with
  // the flat list of pdfdetach.
  for (const std::string& line : files) names.insert(line.substr(line.find(": ") + 2));
  EXPECT_EQ(names, PdfdetachNames(path));
  EXPECT_EQ(names.size(), 5u);
}

// Makes the edits in an inner block, takes a snapshot of the tree with Walk, saves, and then
// compares the saved file with that snapshot through qpdf, pdfdetach and the host command.
TEST_F(PortfolioTest, FolderEditsFollowTheRulesAndSaveAsQpdfAndPdfdetachShowThem) {
  CScratch scratch;
  const std::string saved = scratch / "edited.pdf";
  // Declared outside the block because the snapshot has to outlive the document.
  std::vector<std::string> folders, files;
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture("portfolio_tree.pdf");
    CRuntimePtr<Portfolio> portfolio = MakePortfolio(doc.Get(), false);
    CRuntimePtr<PortfolioFolder> root = portfolio->GetFolders();
    CRuntimePtr<PortfolioFolder> alpha = ChildNamed(root.Get(), "Alpha");
    CRuntimePtr<PortfolioFolder> gamma = ChildNamed(root.Get(), "Gamma");

    // Creating: appended for null, in front of a given subfolder, one name once.
    EXPECT_EQ(RaisedBy([&] { root->CreateFolder(HString(), nullptr); }), kInvalidParam);
    CRuntimePtr<PortfolioFolder> delta = root->CreateFolder(Text("Delta"), nullptr);
    // The fixture uses the IDs 0 to 3, so the new folder gets 4.
    EXPECT_EQ(delta->GetID(), 4);
    EXPECT_EQ(RaisedBy([&] { root->CreateFolder(Text("Delta"), nullptr); }), kInvalidParam);
    // Zeta is placed in front of Alpha and so becomes the first child; the order is now Zeta,
    // Alpha, Gamma, Delta.
    CRuntimePtr<PortfolioFolder> first = root->CreateFolder(Text("Zeta"), alpha.Get());
    EXPECT_EQ(Utf8(root->GetFirstChild()->GetName()), "Zeta");
    // The folder to insert before must be a direct child of the folder that creates. Běta lies
    // under Alpha, so the root refuses it.
    EXPECT_EQ(RaisedBy([&] { root->CreateFolder(Text("x"), alpha->GetFirstChild().Get()); }), kInvalidParam);

    // Names are made safe for file systems; a sibling's name is refused, the folder's own kept.
    struct Case {
      std::string given, stored;
    };
    // Slash and colon become underscores, a final dot is replaced, 300 characters are cut to 255,
    // and control characters and umlauts stay. Some literals are split because a hex escape takes
    // in every hex digit that follows: "\x01control" in one piece would begin with the character
    // 0x1C.
    const Case names[] = {
        {"a/b:c", "a_b_c"},
        {"..", "._"},
        {"tab\tand\x01"
         "control",
         "tab\tand\x01"
         "control"},
        {std::string(300, 'x'), std::string(255, 'x')},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
    };
    for (const Case& c : names) {
      SCOPED_TRACE(c.stored);
      delta->PutName(Text(c.given.c_str()));
      EXPECT_EQ(Utf8(delta->GetName()), c.stored);
    }
    EXPECT_EQ(RaisedBy([&] { delta->PutName(Text("Gamma")); }), kInvalidParam);
    // The last table entry left the folder with just this name, so the call sets the name it
    // already has. The comparison with the siblings must therefore leave out the folder itself.
    delta->PutName(
        Text("Gr\xC3\xBC\xC3\x9F"
             "e"));
    EXPECT_EQ(RaisedBy([&] { root->PutName(Text("root")); }), kInvalidUse);
    delta->PutDescription(Text("Neu"));
    delta->PutDescription(HString());
    EXPECT_TRUE(delta->GetDescription().IsEmpty());

    // Moving: its own next subfolder, its own subtree and the root are refused.
    EXPECT_EQ(RaisedBy([&] { first->MoveTo(root.Get(), alpha.Get()); }), kInvalidParam);
    // Putting Alpha below its own child would cut both off from the root in a loop. Moves that the
    // tree's shape forbids give kInvalidUse, while an unsuitable target or position gives
    // kInvalidParam.
    EXPECT_EQ(RaisedBy([&] { alpha->MoveTo(alpha->GetFirstChild().Get(), nullptr); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { root->MoveTo(alpha.Get(), nullptr); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { gamma->MoveTo(nullptr, nullptr); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { gamma->MoveTo(root.Get(), alpha->GetFirstChild().Get()); }), kInvalidParam);
    // With null as position the folder goes to the end. After both moves the root holds Alpha,
    // Grüße and Zeta, and Alpha holds Běta and Gamma.
    first->MoveTo(root.Get(), nullptr);
    gamma->MoveTo(alpha.Get(), nullptr);
    EXPECT_EQ(gamma->GetParent()->GetID(), 1);

    // Files into folders; one already there stays as it is.
    CRuntimePtr<PortfolioFile> readme = FileOf(doc.Get(), "<0>readme.txt");
    ASSERT_TRUE(readme);
    EXPECT_EQ(RaisedBy([&] { delta->AddFile(nullptr); }), kInvalidParam);
    // The second call must not add the file again; the NextFile check below would then find a
    // second entry. The move also changes the file's key from "<0>readme.txt" to "<4>readme.txt".
    delta->AddFile(readme.Get());
    delta->AddFile(readme.Get());
    EXPECT_EQ(Utf8(delta->FirstFile()->GetFileName()), "readme.txt");
    EXPECT_FALSE(delta->NextFile(delta->FirstFile().Get()));
    EXPECT_TRUE(FileOf(doc.Get(), "<4>readme.txt"));

    // Removing Beta keeps its file in Alpha; removing Zeta with its files deletes nothing else.
    alpha->RemoveFolder(alpha->GetFirstChild().Get(), false);
    std::set<std::string> inAlpha;
    for (CRuntimePtr<PortfolioFile> f = alpha->FirstFile(); f; f = alpha->NextFile(f.Get()))
      inAlpha.insert(Utf8(f->GetFileName()));
    EXPECT_EQ(inAlpha, (std::set<std::string>{"alpha.txt", "beta notes.txt", "plan.txt"}));
    // Gamma now lies under Alpha, and a folder removes only its own direct children.
    EXPECT_EQ(RaisedBy([&] { root->RemoveFolder(gamma.Get(), false); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { root->RemoveFolder(nullptr, true); }), kInvalidParam);
    root->RemoveFolder(first.Get(), true);

    // The collection's own entries.
    EXPECT_EQ(RaisedBy([&] { portfolio->PutView(5); }), kInvalidParam);
    // 0 and 5 lie just outside the range of accepted views, and 4 is accepted below.
    EXPECT_EQ(RaisedBy([&] { portfolio->PutView(0); }), kInvalidParam);
    portfolio->PutView(4);
    EXPECT_EQ(portfolio->GetView(), 4);
    EXPECT_EQ(RaisedBy([&] { portfolio->PutInitialFile(nullptr); }), kInvalidParam);
    // A file from a second document is refused with the same code as null, since the initial file
    // has to belong to this collection.
    ISmartPtr<::TQ::PDF::CDoc> other = ::TQ::PDF::CDoc::CreateNew();
    CRuntimePtr<IFileRef> stranger = MakeEmbeddedFiles(other.Get())->Add(Text("stranger.txt"));
    EXPECT_EQ(RaisedBy([&] { portfolio->PutInitialFile(dynamic_cast<PortfolioFile*>(stranger.Get())); }),
              kInvalidParam);
    // The file sits in folder 4 by now, so the stored key has to be "<4>readme.txt", which the
    // qpdf listing at the end confirms.
    portfolio->PutInitialFile(readme.Get());
    EXPECT_EQ(Utf8(portfolio->GetInitialFile()->GetFileName()), "readme.txt");
    CRuntimePtr<PortfolioColors> colors = portfolio->GetColors();
    colors->PutSecondaryText(tq_color_i_rgb::Create(10, 200, 30).Get());
    CRuntimePtr<tq_color_i_rgb> back = colors->GetSecondaryText();
    EXPECT_EQ((std::vector<int>{back->GetR(), back->GetG(), back->GetB()}), (std::vector<int>{10, 200, 30}));
    EXPECT_EQ(RaisedBy([&] { colors->PutBackground(nullptr); }), kInvalidParam);

    // Field values of a folder.
    CRuntimePtr<FileFields> fields = alpha->GetFields();
    fields->SetText(Text("note"), Text("Gr\xC3\xBC\xC3\x9F"
                                       "e"));
    fields->SetNumber(Text("budget"), -3.25);
    fields->SetDate(Text("due"), alpha->GetModDate());
    // Alpha's modification date is read again for the comparison, so this also fails if setting
    // the field had changed that date.
    EXPECT_EQ(fields->GetDate(Text("due")).UniversalTime, alpha->GetModDate().UniversalTime);
    EXPECT_EQ(RaisedBy([&] { fields->SetNumber(HString(), 1); }), kInvalidParam);

    // The snapshot is taken after the last edit and while the document is still open.
    Walk(root.Get(), "", folders, files);
    doc->SaveFile(Wide(saved).c_str());
  }
  std::string out;
  ASSERT_TRUE(RunPeer("qpdf --check '" + saved + "'", out)) << out;
  std::set<std::string> names;
  for (const std::string& line : files) names.insert(line.substr(line.find(": ") + 2));
  EXPECT_EQ(PdfdetachNames(saved), names);
  // Five files, as in the fixture: neither the moves nor the two folder removals lost or doubled
  // one.
  EXPECT_EQ(names.size(), 5u);

  std::vector<std::string> hostFolders, hostFiles;
  HostWalk(saved, hostFolders, hostFiles);
  EXPECT_EQ(hostFolders, folders);
  EXPECT_EQ(hostFiles, files);
  // Folders keep their IDs through moves and renames: Gamma is still 3 under its new parent. The
  // removed IDs 2 and 5 leave no trace, and nothing is renumbered.
  EXPECT_EQ(folders, (std::vector<std::string>{" #0", "/Alpha #1", "/Alpha/Gamma #3",
                                               "/Gr\xC3\xBC\xC3\x9F"
                                               "e #4"}));

  // qpdf's view of the collection: the view, the initial key and the folder tree as written.
  const std::string tree = scratch / "tree.py";
  {
    // The inner block closes the stream, so the script is completely on disk before python3 reads
    // it.
    std::ofstream script(tree);
    script << kQpdfFolderTree;
  }
  ASSERT_TRUE(RunPeer("qpdf --json '" + saved + "' | python3 '" + tree + "'", out)) << out;
  // PutView(4) appears in the file as the name /C. The script prints the root with an empty path,
  // so its folder lines can be compared directly with those from Walk.
  std::vector<std::string> expected = {"view /C initial <4>readme.txt"};
  expected.insert(expected.end(), folders.begin(), folders.end());
  EXPECT_EQ(Lines(out), expected);
}

TEST_F(PortfolioTest, HostileTreesAndIdsEndQuicklyWithCleanErrors) {
  struct Case {
    const char* file;
    std::function<void(Portfolio*, ::TQ::PDF::CDoc*)> more;
  };
  const Case cases[] = {
      {"portfolio_hostile_cycles.pdf",
       [](Portfolio* portfolio, ::TQ::PDF::CDoc*) {
         // The walks end: each folder is met once.
         std::vector<std::string> folders, files;
         Walk(portfolio->GetFolders().Get(), "", folders, files);
         // Walk's own depth limit would still let a simple loop produce 34 lines, so a bound of 5
         // shows that the library ends the walk by itself.
         EXPECT_LE(folders.size(), 5u);
         CRuntimePtr<PortfolioFolder> alpha = ChildNamed(portfolio->GetFolders().Get(), "Alpha");
         ASSERT_TRUE(alpha);
         // The results are dropped on purpose: on such a tree the edit may succeed or be refused,
         // as long as the call comes back within the time limit.
         RaisedBy([&] { alpha->MoveTo(portfolio->GetFolders().Get(), nullptr); });
         RaisedBy([&] { portfolio->GetFolders()->CreateFolder(Text("New"), nullptr); });
       }},
      {"portfolio_hostile_ids.pdf",
       [](Portfolio* portfolio, ::TQ::PDF::CDoc* doc) {
         // No new ID at the end of the int32 range.
         EXPECT_EQ(RaisedBy([&] { portfolio->GetFolders()->CreateFolder(Text("One more"), nullptr); }),
                   kInvalidUse);
         CRuntimePtr<PortfolioFolder> last = portfolio->GetFolders()->GetFirstChild();
         ASSERT_TRUE(last);
         // This is one below the int32 maximum of 2147483647.
         EXPECT_EQ(last->GetID(), 2147483646);
         // The ID in this key does not fit into 32 bits. The file must still be found under its
         // full key, show the plain name and be movable into a real folder.
         CRuntimePtr<PortfolioFile> far = FileOf(doc, "<99999999999>name");
         ASSERT_TRUE(far);
         last->AddFile(far.Get());
         std::set<std::string> inLast;
         for (CRuntimePtr<PortfolioFile> f = last->FirstFile(); f; f = last->NextFile(f.Get()))
           inLast.insert(Utf8(f->GetFileName()));
         EXPECT_EQ(inLast, (std::set<std::string>{"last.txt", "name"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenFixture(c.file);
    // Measures processor time, so a busy machine does not fail the test. Opening the fixture lies
    // outside the measurement, and the ASSERT inside leaves only the lambda.
    const double seconds = ::TQ::Testing::CpuSeconds([&] {
      CRuntimePtr<Portfolio> portfolio = MakePortfolio(doc.Get(), false);
      ASSERT_TRUE(portfolio);
      c.more(portfolio.Get(), doc.Get());
    });
    EXPECT_LT(seconds, 2.0 * ::TQ::Testing::kSanitizerSlowdown);
  }
}

}  // namespace
}  // namespace TQ::UWP::PDF::Testing
