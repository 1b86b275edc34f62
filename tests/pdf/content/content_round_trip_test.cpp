/*
 * Sends the page contents of real PDF files through the parser and the writer and checks that
 * nothing changes on the way. One test stays in memory: it parses, writes, parses again and
 * compares operators and bytes. The other replaces each page's Contents with the written form,
 * saves the document and has mutool, pdftotext and qpdf compare or check the result. Both read
 * their files through ReadPdf, skip those that come back empty, and require that at least six were
 * read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// Real files: the generated fixtures that qpdf checked, and manuals installed Debian packages
// ship (skipped when a package is not installed).
std::vector<std::string> RealFiles() {
  // Six fixtures and five installed manuals. The tests ask for at least six files, so they can
  // pass on the fixtures alone.
  std::vector<std::string> files;
  for (const char* name : {"gs_classic.pdf", "cairo.pdf", "qpdf_objstm.pdf", "qpdf_linearized_objstm.pdf",
                           "incremental_classic.pdf", "tree_inherited.pdf"})
    files.push_back(std::string(TQ_FIXTURE_DIR) + "/" + name);
  for (const char* path :
       {"/usr/share/doc/bzip2/manual.pdf.gz", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
        "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"})
    files.push_back(path);
  return files;
}

// Unpacks .gz files with gzip and passes others through cat. A failing program, as for a missing
// file, gives an empty string, which the callers take as a file to skip.
std::string ReadPdf(const std::string& path) {
  // The length test comes first because size() - 3 would wrap round for a shorter path and make
  // compare throw.
  const bool packed = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
  const Testing::ProgramResult result =
      Testing::RunProgram({packed ? "gzip" : "cat", packed ? "-dc" : "--", path}, false);
  return result.status == 0 ? result.output : std::string();
}

TEST(ContentRoundTripTest, EveryPageReadsBackAsTheSameOperatorsAndWritesTheSameBytes) {
  size_t files = 0, pages = 0, operators = 0;
  for (const std::string& path : RealFiles()) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadPdf(path);
    if (bytes.empty()) continue;
    ++files;
    std::unique_ptr<CDom> dom = OpenPdf(bytes);
    const auto& dictionaries = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    for (uint32_t index = 0; index < dictionaries.size(); ++index) {
      SCOPED_TRACE("page " + std::to_string(index + 1));
      IDictionary* page = dictionaries[index];
      // Resources may sit on a page-tree node. The parser needs them to size inline image data by
      // a named colour space, and the second parse must get the same ones.
      auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
      ISmartPtr<CContentStream> first = MakeRef<CContentStream>(4u);
      ASSERT_TRUE(first->Parse(page->GetResolved("Contents"), resources));
      const std::string written = WriteContent(*first);
      ISmartPtr<CContentStream> second = ParseContent(written, resources);
      const std::string expected = DescribeAll(*first);
      const std::string got = DescribeAll(*second);
      if (expected != got) {
        // The first line that differs says more than two pages of operators.
        size_t at = 0;
        while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
        // Goes back to the start of the line. For "q\n1 w" against "q\n2 w" the texts part at 2,
        // the line break before it is at 1, and printing starts at 2.
        const size_t line = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
        ADD_FAILURE() << "first difference: " << expected.substr(line, 200) << " vs "
                      << got.substr(line, 200);
      }
      // The written form may differ from the source in spacing, so it is compared with a second
      // writing: what the writer produced must come out of it again unchanged.
      EXPECT_EQ(WriteContent(*second), written);
      ++pages;
      operators += first->GetOperators()->Count();
    }
  }
  EXPECT_GE(files, 6u);
  EXPECT_GT(pages, 20u);
  std::printf("%zu files, %zu pages, %zu operators\n", files, pages, operators);
}

// The length of the number -?[0-9]*\.?[0-9]+(e-?[0-9]+)? at `at` in `text` (0: none starts there).
// Scanned by hand: std::regex takes over a minute for the traces of the test files in the
// sanitizer build.
size_t NumberAt(const std::string& text, size_t at) {
  // Tests the bound as well, so the scan below can ask about positions past the end.
  const auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  size_t end = at;
  if (end < text.size() && text[end] == '-') ++end;
  const size_t digits = end;
  while (digit(end)) ++end;
  // A point belongs to the number only with a digit after it: "12." has length 2, ".5" has length
  // 2, and a lone "-" or "." has 0.
  if (end < text.size() && text[end] == '.' && digit(end + 1)) {
    end += 2;
    while (digit(end)) ++end;
  } else if (end == digits) {
    return 0;
  }
  if (end < text.size() && text[end] == 'e') {
    // Scanned with an index of its own, so that an "e" without digits is left out: "1e-5" has
    // length 4, "1em" has length 1.
    size_t exponent = end + 1;
    if (exponent < text.size() && text[exponent] == '-') ++exponent;
    if (digit(exponent)) {
      while (digit(exponent)) ++exponent;
      end = exponent;
    }
  }
  return end - at;
}

// The device calls of mutool trace, with every number within 1e-3 of the other side's; the
// file name line is left out.
std::string CompareTraces(const std::string& expected, const std::string& got) {
  // Parts a trace into its text with "#" for each number, and the numbers in order: x="1.5" y="-2"
  // becomes x="#" y="#" with 1.5 and -2.
  auto split = [](const std::string& trace, std::vector<std::string>& words, std::vector<double>& numbers) {
    const size_t body = trace.find('\n');
    const std::string text = body == std::string::npos ? trace : trace.substr(body + 1);
    std::string rest;
    size_t last = 0;
    for (size_t at = 0; at < text.size();) {
      const size_t length = NumberAt(text, at);
      if (length == 0) {
        ++at;
        continue;
      }
      rest.append(text, last, at - last).append("#");
      numbers.push_back(std::strtod(text.substr(at, length).c_str(), nullptr));
      // Moves both positions past the number, so its characters are neither scanned again nor
      // copied into the text.
      last = at += length;
    }
    words.push_back(rest + text.substr(last));
  };
  std::vector<std::string> wordsA, wordsB;
  std::vector<double> numbersA, numbersB;
  split(expected, wordsA, numbersA);
  split(got, wordsB, numbersB);
  // Equal texts let the numbers be paired by index. The counts are compared too, since a "#" in
  // the trace itself looks like a replaced number.
  if (wordsA != wordsB || numbersA.size() != numbersB.size()) return "the device calls differ";
  for (size_t i = 0; i < numbersA.size(); ++i) {
    if (std::fabs(numbersA[i] - numbersB[i]) > 1e-3)
      return "number " + std::to_string(i) + ": " + std::to_string(numbersA[i]) + " vs " +
             std::to_string(numbersB[i]);
  }
  return "";
}

// Returns what mutool prints while drawing; the pictures themselves are not compared. At 36 dots
// per inch a page 200 units wide comes out 100 pixels wide.
std::string DrawWarnings(const std::string& pdf, const std::string& png) {
  const Testing::ProgramResult result =
      Testing::RunProgram({"mutool", "draw", "-q", "-r", "36", "-o", png, pdf}, true);
  return result.output;
}

TEST(ContentRoundTripTest, PeersSeeTheSamePagesWhenEveryContentsIsOurs) {
  Testing::CTempFolder folder("content-peers");
  ASSERT_TRUE(folder.Ok());
  size_t checked = 0;
  for (const std::string& path : RealFiles()) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadPdf(path);
    if (bytes.empty()) continue;
    std::unique_ptr<CDom> dom = OpenPdf(bytes);
    const auto& dictionaries = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    IObjectFactory* factory = &dom->GetStorage();
    for (IDictionary* page : dictionaries) {
      auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
      ISmartPtr<CContentStream> content = MakeRef<CContentStream>(4u);
      content->Parse(page->GetResolved("Contents"), resources);
      ISmartPtr<IStream> data;
      content->Write(data);
      // A stream can only be an indirect object in PDF, so the page gets a reference to it.
      IStreamObject* stream = factory->CreateStream(factory->CreateDictEntries(), data, false);
      page->Set("Contents", factory->CreateReference(stream));
    }
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    // A second reference to the same stream, as the interface that Save takes; saved keeps the
    // concrete type for reading the bytes back.
    ISmartPtr<IStream> output(saved.Get());
    dom->Save(output, false);
    const std::string original = folder.Write("original.pdf", bytes);
    const std::string rewritten = folder.Write("rewritten.pdf", StreamBytes(saved.Get()));

    const auto trace = [](const std::string& file) {
      return Testing::RunProgram({"mutool", "trace", file}, false).output;
    };
    const std::string traceA = trace(original), traceB = trace(rewritten);
    // Two empty traces would compare as equal, so this makes sure that mutool really produced one.
    EXPECT_GT(traceA.size(), 100u);
    EXPECT_EQ(CompareTraces(traceA, traceB), "");
    const auto text = [](const std::string& file) {
      return Testing::RunProgram({"pdftotext", "-raw", file, "-"}, false).output;
    };
    // With -raw the text comes in the order of the content stream, so text operators that changed
    // places show up as well.
    EXPECT_EQ(text(rewritten), text(original));
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", rewritten}, true);
    // qpdf exits with 0 only when it has neither errors nor warnings to report.
    EXPECT_EQ(check.status, 0) << check.output;
    // The source files may cause warnings of their own, so the rewritten file must give the same
    // ones, not none.
    EXPECT_EQ(DrawWarnings(rewritten, folder.File("b%d.png")),
              DrawWarnings(original, folder.File("a%d.png")));
    ++checked;
  }
  EXPECT_GE(checked, 6u);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
