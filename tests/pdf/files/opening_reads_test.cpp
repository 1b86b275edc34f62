// What opening a large file reads from it: a file on disk is read through a stream that counts
// every read, and opening it must touch only its header, its tail, its cross-reference data and
// its catalog; the first page of a linearized file is loaded from the first-page section alone.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/file_system.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// Passes everything to a real stream and notes where each read started and what it got.
class CCountingStream final : public CRefCounter<IStream> {
 public:
  explicit CCountingStream(IStream* inner) : m_inner(inner) {}

  uint64_t GetSize() override { return m_inner->GetSize(); }
  void Rewind() override { m_inner->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    const uint64_t at = m_inner->GetPosition();
    const uint32_t got = m_inner->Read(buffer, count);
    reads.push_back({at, got});
    bytes += got;
    return got;
  }
  uint32_t Write(const void* buffer, uint32_t count) override { return m_inner->Write(buffer, count); }
  uint64_t GetPosition() override { return m_inner->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_inner->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override { m_inner->SetSize(size); }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_inner->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_inner->GetBuffer(count, position);
  }

  struct Done {
    uint64_t at;
    uint32_t count;
  };
  std::vector<Done> reads;
  uint64_t bytes = 0;

 private:
  ISmartPtr<IStream> m_inner;
};

std::string Describe(const CCountingStream& stream) {
  std::string text;
  for (const auto& read : stream.reads) text += " " + std::to_string(read.at) + "+" + std::to_string(read.count);
  return text;
}

class OpeningReads : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::make_unique<Testing::CTempFolder>("orvane-reads");
    ASSERT_TRUE(m_folder->Ok());
    m_dir = m_folder->Path();
  }
  std::string Write(const std::string& name, const std::string& bytes) { return m_folder->Write(name, bytes); }

  static ISmartPtr<CCountingStream> OpenCounted(const std::string& path) {
    ISmartPtr<OS::IFile> file =
        OS::CFileSystem::Instance().Open(std::filesystem::path(path).u16string().c_str(), OS::OpenExisting,
                                         OS::AccessRead);
    return MakeRef<CCountingStream>(file.Get());
  }

  std::unique_ptr<Testing::CTempFolder> m_folder;
  std::string m_dir;
};

// 2 MB in 128 pages of 16 KB content each; the catalog and the page tree in the middle, the
// table at the end.
std::string LargeFile() {
  constexpr uint32_t kPages = 128;
  CPdfFile file("1.4");
  std::string kids;
  for (uint32_t i = 0; i < kPages; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
  std::string content;
  while (content.size() < 16384) content += "0 0 m 100 100 l S\n";
  for (uint32_t i = 0; i < kPages; ++i) {
    if (i == kPages / 2) {
      file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
          .Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    }
    const uint32_t page = 10 + 2 * i;
    file.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                          std::to_string(page + 1) + " 0 R >>")
        .Object(page + 1,
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  file.Classic("/Root 1 0 R");
  return file.Bytes();
}

TEST_F(OpeningReads, OpeningReadsTheHeaderTheTailTheTableAndTheCatalogOnly) {
  const std::string bytes = LargeFile();
  const std::string path = Write("large.pdf", bytes);
  ISmartPtr<CCountingStream> counted = OpenCounted(path);
  ISmartPtr<IStream> source(counted.Get());
  CDom dom;
  dom.Load(source);
  ASSERT_NE(dom.GetTrailer()->GetDictionary("Root"), nullptr);
  EXPECT_FALSE(dom.IsRepaired());

  // Each place costs a read of one buffer or two; none lies anywhere else.
  const uint64_t table = bytes.rfind("\nxref\n") + 1;
  const uint64_t catalog = bytes.find("\n1 0 obj") + 1;
  SCOPED_TRACE("reads:" + Describe(*counted));
  EXPECT_LE(counted->reads.size(), 8u);
  EXPECT_LT(counted->bytes, bytes.size() / 8);
  for (const auto& read : counted->reads) {
    const bool header = read.at < 4096;
    const bool nearCatalog = read.at + 64 >= catalog && read.at < catalog + 4096;
    const bool nearTable = read.at + 4096 >= table;
    EXPECT_TRUE(header || nearCatalog || nearTable) << read.at;
  }
}

TEST_F(OpeningReads, FirstPageOfALinearizedFileIsReadFromItsSectionOnly) {
  const std::string plain = Write("large.pdf", LargeFile());
  const std::string linearized = m_dir + "/linearized.pdf";
  if (std::system(("qpdf --linearize --compress-streams=n '" + plain + "' '" + linearized + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "qpdf is needed";

  uint64_t firstPageEnd = 0;
  {
    ISmartPtr<IStream> source(OpenCounted(linearized).Get());
    CDom dom;
    firstPageEnd = dom.LoadLinearizedPart(source, CDom::QueryFirstPageEnd);
  }
  ASSERT_GT(firstPageEnd, 0u);
  ASSERT_LT(firstPageEnd, std::filesystem::file_size(linearized) / 4);

  ISmartPtr<CCountingStream> counted = OpenCounted(linearized);
  ISmartPtr<IStream> source(counted.Get());
  CDom dom;
  EXPECT_EQ(dom.LoadLinearizedPart(source, CDom::LoadFirstPage), 0u);
  EXPECT_EQ(PageTree(dom)->GetCount(), 1u);
  SCOPED_TRACE("reads:" + Describe(*counted));
  for (const auto& read : counted->reads) EXPECT_LT(read.at, firstPageEnd);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
