// Every file of the fixture set saved in every way the engine saves: in full (the version
// decides between a classic table and object streams), with object streams, with a classic
// table, linearized and as an incremental update. Each saved file must pass qpdf's check,
// have the pages qpdf finds in the source, keep every number token the source holds, and render
// its first page as the source does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/pdf/objects/save/save_options.h"
#include "samples/document_walk.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

struct SaveKind {
  const char* name;
  bool incremental;
  bool linearize;
  // 1 object streams, 0 a classic table, -1 as the document's version says.
  int objectStreams;
};

constexpr SaveKind kSaveKinds[] = {
    {"full", false, false, -1},      {"object streams", false, false, 1}, {"classic table", false, false, 0},
    {"linearized", false, true, -1}, {"incremental", true, false, -1},
};

// Sources whose own faults a faithful save keeps: qpdf's check of the saved file may report
// them too, but nothing worse than it reports on the source. (A damaged page tree is no such
// fault: every save but an update writes the tree repaired, and qpdf finds nothing in it.)
const std::map<std::string, const char*> kFaultsOfTheSource = {
    {"damaged_crlf.pdf", "line ends changed inside compressed content: page 2 does not decode"},
    {"save/number_tokens.pdf", "number tokens that qpdf reads as strings (1e-7), kept as they stand"},
};

struct MatrixFile {
  std::string name;
  std::string path;
  // A file the source derives from (damaged variants), for peers that cannot read the source.
  std::string base;
};

void PrintTo(const MatrixFile& file, std::ostream* out) { *out << file.name; }

std::vector<MatrixFile> MatrixFiles() {
  std::vector<MatrixFile> files;
  for (const FixtureFile& file : LoadManifest()) {
    if (file.group != "good" && file.group != "damaged" && file.group != "salvage") continue;
    const std::string base = file.Trait("base");
    files.push_back(
        {file.name, FixtureDir() + "/" + file.name, base.empty() ? "" : FixtureDir() + "/" + base});
  }
  std::ifstream done(std::string(TQ_SAVE_FIXTURE_DIR) + "/done.txt");
  std::string name;
  while (std::getline(done, name)) {
    if (!name.empty()) files.push_back({"save/" + name, std::string(TQ_SAVE_FIXTURE_DIR) + "/" + name, ""});
  }
  return files;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The pages of qpdf's page walk (none, when qpdf reads a tree without pages); mutool's count
// when qpdf cannot open the file.
std::optional<uint32_t> PeerPageCount(const std::string& path) {
  const ToolResult pages = RunTool("qpdf --show-pages " + Quoted(path));
  static const std::regex kPage(R"(^page \d+: )");
  uint32_t count = 0;
  std::istringstream lines(pages.output);
  for (std::string line; std::getline(lines, line);) count += std::regex_search(line, kPage) ? 1 : 0;
  if (count > 0 || (pages.status == 0 && pages.output.empty())) return count;
  const ToolResult info = RunTool("mutool info " + Quoted(path));
  std::smatch m;
  // No page for either, the second saying so plainly: a catalog without a page tree.
  if (std::regex_search(info.output, m, std::regex(R"(Pages: (\d+))")) &&
      (std::stoul(m[1]) > 0 || pages.status == 3))
    return static_cast<uint32_t>(std::stoul(m[1]));
  return std::nullopt;
}

// Page 1 rendered by pdftoppm at 36 dpi (a PPM file), or nothing when poppler cannot render it.
std::optional<std::string> RenderFirstPage(const std::string& path, const std::string& prefix) {
  std::filesystem::remove(prefix + ".ppm");
  const ToolResult r = RunTool("pdftoppm -r 36 -f 1 -l 1 -singlefile " + Quoted(path) + " " + Quoted(prefix));
  if (r.status != 0 || !std::filesystem::exists(prefix + ".ppm")) return std::nullopt;
  // A page poppler could not place (direct page dictionaries in Kids) comes out as one pixel.
  std::string image = ReadBytes(prefix + ".ppm");
  if (image.compare(0, 7, "P6\n1 1\n") == 0) return std::nullopt;
  return image;
}

// The largest difference of one sample between two renderings of the same size.
std::optional<int> LargestDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return std::nullopt;
  // The header (format, size, levels) must match exactly; it ends with the third line feed.
  size_t header = 0;
  for (int lines = 0; lines < 3 && header != std::string::npos; ++lines) header = a.find('\n', header) + 1;
  if (a.compare(0, header, b, 0, header) != 0) return std::nullopt;
  int largest = 0;
  for (size_t i = header; i < a.size(); ++i) {
    largest = std::max(largest, std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
  }
  return largest;
}

// Every number the document's catalog reaches, as the engine reads it (stream lengths aside:
// they follow the data as written; and the counts and stray kids of page-tree nodes, which a
// save puts right). A set: linearizing copies inherited values onto pages.
std::set<double> NumbersOf(const std::string& path) {
  std::set<double> numbers;
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
  IObject* root = dom->GetTrailer() ? dom->GetTrailer()->GetResolved("Root") : nullptr;
  std::set<IObject*> seen;
  std::vector<IObject*> pending{root};
  while (!pending.empty()) {
    IObject* object = pending.back();
    pending.pop_back();
    if (!object || !seen.insert(object).second) continue;
    try {
      switch (object->GetType()) {
        case ObjectNumeric:
          numbers.insert(static_cast<INumeric*>(object)->GetReal());
          break;
        case ObjectArray: {
          auto* array = static_cast<IArray*>(object);
          for (uint32_t i = 0; i < array->GetCount(); ++i) pending.push_back(array->GetResolvedAt(i));
          break;
        }
        case ObjectDictionary:
        case ObjectStream: {
          auto* dictionary = static_cast<IDictionary*>(object);
          IArray* kids = dictionary->GetArray("Kids");
          for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
            const AString& key = dictionary->GetEntryAt(i)->first;
            if (key == "Length" || (kids && (key == "Count" || key == "Kids"))) continue;
            pending.push_back(dictionary->GetResolved(key));
          }
          for (uint32_t i = 0; kids && i < kids->GetCount(); ++i) {
            IObject* kid = kids->GetResolvedAt(i);
            if (kid && kid->GetType() != ObjectNumeric) pending.push_back(kid);
          }
          break;
        }
        default:
          break;
      }
    } catch (const IException&) {
      // An object the file cannot give: no numbers from it.
    }
  }
  return numbers;
}

// The number tokens qpdf reads in what the catalog reaches, one a line, with the same omissions as
// NumbersOf. A token is compared by the exact decimal it writes (".50" is "0.5", "-0" is "0"), so
// that a token a double cannot hold (2^53 + 1) or one a reader takes in part (1e-7, which qpdf keeps
// as text) shows when a save changes it. Nothing when qpdf cannot read the file.
const char* kQpdfNumberTokens = R"PY(
import decimal, json, re, sys
try:
    document = json.load(sys.stdin, parse_int=str, parse_float=str)
except ValueError:
    sys.exit(0)
objects = {}
for entry in document["qpdf"][1:]:
    objects.update(entry)
number = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")
def token(text):
    try:
        value = decimal.Decimal(text)
    except decimal.InvalidOperation:
        return None
    return "0" if value == 0 else format(value.normalize(), "f")
tokens = set()
pending = [objects.get("trailer", {}).get("value", {}).get("/Root")]
seen = set()
while pending:
    item = pending.pop()
    if isinstance(item, str) and item.endswith(" R"):
        if item in seen:
            continue
        seen.add(item)
        item = objects.get("obj:" + item, {})
        item = item.get("value", item.get("stream", {}).get("dict"))
    if isinstance(item, list):
        pending.extend(item)
    elif isinstance(item, dict):
        kids = "/Kids" in item
        for key, value in item.items():
            # qpdf keeps a stray token among the entries under a key of its own; the engine drops it.
            if key == "/Length" or (kids and key == "/Count") or key.startswith("/QPDFFake"):
                continue
            # A number among the kids is no page: the repaired tree drops it.
            if key == "/Kids" and isinstance(value, list):
                value = [kid for kid in value if not (isinstance(kid, str) and number.match(kid))]
            pending.append(value)
    elif isinstance(item, str):
        text = item[2:] if item.startswith("u:") else item
        if number.match(text) and (item.startswith("u:") or not item.startswith(("/", "b:"))):
            if (t := token(text)) is not None:
                tokens.add(t)
for t in sorted(tokens):
    print(t)
)PY";

std::set<std::string> QpdfNumberTokens(const std::string& folder, const std::string& path) {
  const std::string script = folder + "/number_tokens.py";
  if (!std::filesystem::exists(script)) std::ofstream(script) << kQpdfNumberTokens;
  const ToolResult result =
      RunTool("qpdf --json=2 --json-key=qpdf " + Quoted(path) + " | python3 " + Quoted(script), false);
  std::set<std::string> tokens;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) tokens.insert(line);
  return tokens;
}

// qpdf --check: 0 clean, 3 warnings, 2 errors. Ordered by how bad.
int Severity(int status) { return status == 0 ? 0 : status == 3 ? 1 : status == 2 ? 2 : 3; }

class SaveMatrix : public ::testing::TestWithParam<MatrixFile> {
 protected:
  void SetUp() override {
    m_folder = std::make_unique<Testing::CTempFolder>("orvane-matrix");
    ASSERT_TRUE(m_folder->Ok());
    m_dir = m_folder->Path();
  }
  // What the saved files are compared with: qpdf's pages and check of the source, and its
  // first page as poppler draws it (from qpdf's copy of that page, or from the file the
  // source derives from, when poppler cannot read the source itself).
  void Reference(const MatrixFile& file) {
    m_pages = PeerPageCount(file.path);
    if (!m_pages && !file.base.empty()) m_pages = PeerPageCount(file.base);
    m_sourceCheck = RunTool("qpdf --check " + Quoted(file.path)).status;
    m_render = RenderFirstPage(file.path, m_dir + "/source");
    m_sourceRenders = m_render.has_value();
    if (!m_render) {
      const std::string copy = m_dir + "/first_page.pdf";
      if (RunTool("qpdf --empty --pages " + Quoted(file.path) + " 1 -- " + Quoted(copy)).status != 2)
        m_render = RenderFirstPage(copy, m_dir + "/source");
    }
    if (!m_render && !file.base.empty()) m_render = RenderFirstPage(file.base, m_dir + "/source");
  }

  // Saves `file` the way `kind` says into `out`; false when this kind does not apply.
  bool Save(const MatrixFile& file, const SaveKind& kind, const std::string& out) {
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(file.path.c_str());
    const WString wide = Utf8ToWide(AString(out.c_str()));
    const std::u16string path(wide.begin(), wide.end());
    if (kind.incremental) {
      // A repaired file has no sound table to append to: it can only be saved in full.
      if (dom->IsRepaired()) {
        EXPECT_EQ(ErrorOf([&] { SaveDomFileIncremental(*dom, path.c_str()); }), ErrorInvalidUse);
        return false;
      }
      dom->GetDocProps()->SetInfoText(u"Title", u"Updated by the save matrix");
      EXPECT_EQ(ErrorOf([&] { SaveDomFileIncremental(*dom, path.c_str()); }), 0);
      return true;
    }
    CCommonDocProps& options = dom->GetSaveOptions();
    options.m_linearize = kind.linearize;
    options.m_classicXRef = kind.objectStreams == 0;
    if (kind.objectStreams == 1 && VersionBelow(options.m_version, "1.5")) options.m_version = "1.5";
    EXPECT_EQ(ErrorOf([&] { SaveDomFile(*dom, path.c_str(), false); }), 0);
    return true;
  }

  std::unique_ptr<Testing::CTempFolder> m_folder;
  std::string m_dir;
  std::optional<uint32_t> m_pages;
  int m_sourceCheck = 0;
  std::optional<std::string> m_render;
  bool m_sourceRenders = false;
};

TEST_P(SaveMatrix, EverySaveKindPassesTheChecksOfThePeers) {
  const MatrixFile& file = GetParam();
  Reference(file);
  ASSERT_TRUE(m_pages.has_value()) << "no peer counts the pages of the source";
  const auto fault = kFaultsOfTheSource.find(file.name);
  const std::set<double> numbers = NumbersOf(file.path);
  const std::set<std::string> tokens = QpdfNumberTokens(m_dir, file.path);

  for (const SaveKind& kind : kSaveKinds) {
    SCOPED_TRACE(file.name + ", " + kind.name);
    const std::string out = m_dir + "/saved.pdf";
    std::filesystem::remove(out);
    if (!Save(file, kind, out)) continue;
    ASSERT_TRUE(std::filesystem::exists(out));

    const ToolResult check = RunTool("qpdf --check " + Quoted(out));
    if (fault != kFaultsOfTheSource.end() || kind.incremental) {
      // An update keeps every byte of its source, and what qpdf finds wrong there.
      EXPECT_LE(Severity(check.status), Severity(m_sourceCheck))
          << (fault != kFaultsOfTheSource.end() ? fault->second : "") << "\n"
          << check.output;
    } else {
      EXPECT_EQ(check.status, 0) << check.output;
    }

    EXPECT_EQ(PeerPageCount(out), m_pages);
    // Every number of the source reads back as the same value.
    const std::set<double> saved = NumbersOf(out);
    std::vector<double> lost;
    std::set_difference(numbers.begin(), numbers.end(), saved.begin(), saved.end(), std::back_inserter(lost));
    EXPECT_TRUE(lost.empty()) << lost.size() << " numbers changed, the first " << std::setprecision(17)
                              << lost.front();
    // And every number token of the source as qpdf reads it is still there, digit for digit.
    const std::set<std::string> savedTokens = QpdfNumberTokens(m_dir, out);
    std::vector<std::string> changed;
    std::set_difference(tokens.begin(), tokens.end(), savedTokens.begin(), savedTokens.end(),
                        std::back_inserter(changed));
    EXPECT_TRUE(changed.empty()) << changed.size() << " number tokens changed, the first " << changed.front();
    if (kind.linearize) {
      // A linearized file whose layout and hint tables qpdf finds right, without a warning, a
      // damaged source too: the tree it repairs is written afresh.
      // Number tokens that qpdf reads as strings are the source's, not the layout's.
      const ToolResult lin = RunTool("qpdf --check-linearization " + Quoted(out));
      const std::string warnings = std::regex_replace(
          lin.output, std::regex("WARNING: [^\n]*unknown token while reading object[^\n]*\n"), "");
      EXPECT_EQ(Severity(lin.status), warnings == lin.output ? 0 : 1) << lin.output;
      EXPECT_EQ(warnings.find("WARNING"), std::string::npos) << lin.output;
    }

    // Poppler cannot read the source itself; an update keeps what stops it.
    if (!m_render || (kind.incremental && !m_sourceRenders)) continue;
    const std::optional<std::string> rendered = RenderFirstPage(out, m_dir + "/saved");
    ASSERT_TRUE(rendered.has_value()) << "poppler cannot render the saved file";
    const std::optional<int> difference = LargestDifference(*m_render, *rendered);
    ASSERT_TRUE(difference.has_value()) << "page 1 changed its size";
    EXPECT_LE(*difference, 2);
  }
}

std::string ParamName(const ::testing::TestParamInfo<MatrixFile>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SaveMatrix, ::testing::ValuesIn(MatrixFiles()), ParamName);

// The matrix runs over both fixture sets: a set that went missing would leave it empty.
TEST(SaveMatrixFiles, CoverBothFixtureSets) {
  const std::vector<MatrixFile> files = MatrixFiles();
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const MatrixFile& f) { return f.name == "gs_classic.pdf"; }));
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const MatrixFile& f) { return f.name == "save/one_page.pdf"; }));
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
