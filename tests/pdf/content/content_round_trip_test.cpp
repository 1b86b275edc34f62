#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/document/find_inherited_entry.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// Real files: the generated fixtures that qpdf checked, and manuals installed Debian packages
// ship (skipped when a package is not installed).
std::vector<std::string> RealFiles() {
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

std::string ReadPdf(const std::string& path) {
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
        const size_t line = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
        ADD_FAILURE() << "first difference: " << expected.substr(line, 200) << " vs "
                      << got.substr(line, 200);
      }
      EXPECT_EQ(WriteContent(*second), written);
      ++pages;
      operators += first->GetOperators()->Count();
    }
  }
  EXPECT_GE(files, 6u);
  EXPECT_GT(pages, 20u);
  std::printf("%zu files, %zu pages, %zu operators\n", files, pages, operators);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
