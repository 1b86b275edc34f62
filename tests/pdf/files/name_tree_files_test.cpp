// Name trees of real files: ghostscript's named destinations and qpdf's embedded files read as
// qpdf reads them, and trees edited here (split into several levels, pairs taken out) saved
// completely and incrementally into files that qpdf checks clean and lists pair for pair.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "samples/document_walk.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using Pairs = std::map<std::string, std::string>;  // key (UTF-8) -> "N G R" or a marker

// qpdf's view of every tree under /Root /Names: "TREE\tKEY\tVALUE" per pair.
const char* kQpdfPairs = R"PY(
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
def value(ref):
    return objects["obj:" + ref]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref
def text(key):
    if key.startswith("b:"):
        raw = bytes.fromhex(key[2:])
        return raw[2:].decode("utf-16-be") if raw.startswith(b"\xfe\xff") else raw.decode("latin-1")
    return key[2:]
def walk(tree, node, seen):
    if isinstance(node, str) and node in seen: return
    seen.add(str(node))
    node = value(node)
    for kid in node.get("/Kids", []): walk(tree, kid, seen)
    names = node.get("/Names", [])
    for i in range(0, len(names) - 1, 2):
        v = names[i + 1]
        print(tree, text(names[i]), v if isinstance(v, str) and v.endswith(" R") else "direct", sep="\t")
trees = value(value(objects["trailer"]["value"]["/Root"]).get("/Names", {}))
for key, tree in trees.items(): walk(key[1:], tree, set())
)PY";

// The exit status of a shell pipe is that of its last command, so the check here covers the
// script, which fails when its input is not JSON. Error output is dropped to keep warnings out of
// the lines parsed below.
std::map<std::string, Pairs> QpdfPairs(const std::string& folder, const std::string& path) {
  {
    // The inner block destroys the stream, so the script is flushed to disk before python3 opens
    // it.
    std::ofstream script(folder + "/pairs.py");
    script << kQpdfPairs;
  }
  const ToolResult result = RunTool("qpdf --json '" + path + "' | python3 '" + folder + "/pairs.py'", false);
  EXPECT_EQ(result.status, 0);
  std::map<std::string, Pairs> trees;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    // For EmbeddedFiles, tab, note, tab, 12 0 R the tabs are at a = 13 and b = 18, so the key is
    // the b - a - 1 = 4 characters from 14 and the value starts at 19.
    const size_t a = line.find('\t');
    const size_t b = line.find('\t', a + 1);
    trees[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return trees;
}

// Our view: the same pairs through NameTree::ForEach.
class CCollect final : public IEnumerateNameTree {
 public:
  bool OnNameTreeEntry(const AString& key, IObject* value) override {
    const AString text = WideToUtf8(PdfTextToWide(key));
    // The text must match the script's output exactly: a numbered object gives "N 0 R", with the
    // generation fixed at 0, and a null value or one without a number gives "direct". A repeated
    // key overwrites the earlier pair, as it does in QpdfPairs.
    pairs[text.c_str()] =
        value && value->GetObjNum() ? std::to_string(value->GetObjNum()) + " 0 R" : "direct";
    return true;
  }
  Pairs pairs;
};

IDictionary* NamesOf(CDom& dom) { return dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Names"); }

// A tree without pairs still gets an empty entry here, while QpdfPairs has no line from which to
// make one. Comparing the two results therefore needs at least one pair left in each tree.
std::map<std::string, Pairs> OurPairs(CDom& dom) {
  std::map<std::string, Pairs> trees;
  IDictionary* names = NamesOf(dom);
  for (uint32_t i = 0; names && i < names->GetCount(); ++i) {
    const DictEntry* entry = names->GetEntryAt(i);
    CCollect collect;
    NameTree::ForEach(&collect, names->GetDictionary(entry->first));
    trees[entry->first.c_str()] = collect.pairs;
  }
  return trees;
}

// Returned by value: the temporary lives until the end of the calling expression, so its c_str()
// stays valid during a save call.
std::u16string Wide(const std::string& path) {
  const WString wide = Utf8ToWide(AString(path.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

// Makes the input anew for each test: Ghostscript turns generated PostScript into dests.pdf with 2
// x 120 = 240 named destinations, then qpdf adds the attachments "note" and "second" and writes
// file.pdf. The test with mixed keys starts from dests.pdf instead, so its tree holds just its own
// attachments.
class NameTreeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    std::ostringstream ps;
    ps << "%!PS\n/Helvetica findfont 12 scalefont setfont\n";
    for (int page = 0; page < 2; ++page) {
      ps << "72 700 moveto (Page " << page << ") show\n";
      for (int i = 0; i < 120; ++i) {
        // Padding to three digits makes text order equal numeric order: 7 on the second page
        // becomes p1_007, and p1_119 is the last key, at index 239.
        ps << "[ /Dest /p" << page << "_"
           << (i < 10    ? "00"
               : i < 100 ? "0"
                         : "")
           << i << " /View [/XYZ 0 " << 700 - i << " null] /DEST pdfmark\n";
      }
      ps << "showpage\n";
    }
    m_folder.Write("dests.ps", ps.str());
    m_folder.Write("note.txt", "attached\n");
    const std::string dir = m_folder.Path();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // input file.
    ASSERT_EQ(
        RunTool("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + dir + "/dests.pdf " + dir + "/dests.ps")
            .status,
        0);
    ASSERT_EQ(RunTool("qpdf " + dir + "/dests.pdf --add-attachment " + dir + "/note.txt --key=note -- " +
                      "--add-attachment " + dir + "/note.txt --key=second -- " + dir + "/file.pdf")
                  .status,
              0);
    m_file = dir + "/file.pdf";
  }

  Testing::CTempFolder m_folder{"orvane-names"};
  std::string m_file;
};

TEST_F(NameTreeFiles, TreesReadAsQpdfReadsThem) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(m_file.c_str());
  const std::map<std::string, Pairs> ours = OurPairs(*dom);
  EXPECT_EQ(ours, QpdfPairs(m_folder.Path(), m_file));
  ASSERT_EQ(ours.at("Dests").size(), 240u);
  NameTree dests;
  dests.Attach(NamesOf(*dom)->GetDictionary("Dests"));
  EXPECT_EQ(dests.count, 240u);
  IObject* destination = dests.Lookup(u"p1_007");
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(std::to_string(destination->GetObjNum()) + " 0 R", ours.at("Dests").at("p1_007"));
  ASSERT_NE(dests.GetKeyAt(239), nullptr);
  EXPECT_EQ(dests.GetKeyAt(239)->GetValue(), "p1_119");
}

TEST_F(NameTreeFiles, EditedTreesSaveIntoFilesQpdfAccepts) {
  struct Case {
    const char* name;
    bool incremental;
  };
  // Both cases open m_file again and write to a file of their own, so the edits of the first do
  // not reach the second.
  for (const Case& c : {Case{"full", false}, Case{"incremental", true}}) {
    SCOPED_TRACE(c.name);
    const std::string out = m_folder.File(std::string(c.name) + ".pdf");
    std::map<std::string, Pairs> expected;
    {
      std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(m_file.c_str());
      IObjectFactory* factory = dom->GetObjectStorage();
      NameTree dests;
      dests.Attach(NamesOf(*dom)->GetDictionary("Dests"));
      // 150 new keys spread the one leaf over kids; some old ones go.
      for (int i = 0; i < 150; ++i) {
        IArray* destination = factory->CreateArray(false);
        destination->Insert(factory->CreateName("Fit", true, false), 0);
        IDictionary* holder = factory->CreateDictionary(nullptr, false);
        holder->Set("D", destination);
        // Four digits, q1000 to q1149, keep the new keys in numeric order, and "q" sorts them all
        // behind the old "p" keys.
        const std::string key = "q" + std::to_string(1000 + i);
        ASSERT_TRUE(dests.Insert(WString(key.begin(), key.end()), factory->CreateReference(holder)));
      }
      // Takes out the first and the last of the old keys and one between them. The count is then
      // 240 + 150 - 3 = 387, which the saved file must show again.
      for (const char16_t* key : {u"p0_000", u"p1_119", u"p0_050"}) EXPECT_TRUE(dests.Remove(key));
      EXPECT_EQ(dests.count, 387u);
      NameTree files;
      files.Attach(NamesOf(*dom)->GetDictionary("EmbeddedFiles"));
      EXPECT_TRUE(files.Remove(u"second"));
      if (c.incremental) {
        // An incremental update is appended to the original bytes, so the copy has to be in place
        // before the save. With its default options copy_file fails if the target already exists.
        std::filesystem::copy_file(m_file, out);
        SaveDomFileIncremental(*dom, Wide(out).c_str());
      } else {
        SaveDomFile(*dom, Wide(out).c_str(), false);
      }
    }
    // qpdf exits with a status other than 0 for warnings as well as errors, so 0 means that it
    // found neither.
    const ToolResult check = RunTool("qpdf --check '" + out + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
    const std::map<std::string, Pairs> ours = OurPairs(*saved);
    EXPECT_EQ(ours.at("Dests").size(), 387u);
    EXPECT_EQ(ours.at("EmbeddedFiles").size(), 1u);
    EXPECT_EQ(ours, QpdfPairs(m_folder.Path(), out));
  }
}

// qpdf writes a tree of 60 attachments whose keys mix PDFDocEncoding and UTF-16 text (Ü, “, –,
// €, Ω, 中): every key is found, and each one can be taken out.
TEST_F(NameTreeFiles, EveryKeyOfAQpdfTreeWithKeysOutsideAsciiIsFoundAndRemoved) {
  const std::string dir = m_folder.Path();
  // PDFDocEncoding has the first five characters but not the last two, so a key with either of
  // those needs UTF-16.
  const char* letters[] = {"a", "\u00dc", "\u201c", "\u2013", "\u20ac", "\u03a9", "\u4e2d"};
  std::vector<std::string> keys;
  std::string command = "qpdf " + dir + "/dests.pdf";
  for (int k = 0; k < 60; ++k) {
    std::string key;
    // Writes k in base 7, lowest digit first, with the letters as digits: 9 gives digits 2 and 1,
    // so “Ü. The do loop runs once even for 0, which gives "a". No other key ends in the zero
    // digit "a", so all 60 differ.
    int rest = k;
    do {
      key += letters[rest % 7];
      rest /= 7;
    } while (rest != 0);
    keys.push_back(key);
    command += " --add-attachment " + dir + "/note.txt '--key=" + key + "' --";
  }
  const std::string mixed = dir + "/mixed.pdf";
  ASSERT_EQ(RunTool(command + " " + mixed).status, 0);
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(mixed.c_str());
  NameTree files;
  files.Attach(NamesOf(*dom)->GetDictionary("EmbeddedFiles"));
  ASSERT_EQ(files.count, keys.size());
  for (const std::string& key : keys) {
    EXPECT_NE(files.Lookup(Utf8ToWide(AString(key.c_str()))), nullptr) << key;
  }
  // Keys go in the order they were generated, not in tree order, so removals hit changing places
  // in the tree until it is empty.
  for (const std::string& key : keys) {
    const WString wide = Utf8ToWide(AString(key.c_str()));
    EXPECT_TRUE(files.Remove(wide)) << key;
    EXPECT_EQ(files.Lookup(wide), nullptr) << key;
  }
  EXPECT_EQ(files.count, 0u);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
