// Small files with the slips real writers make, read here and by qpdf and mutool: a stream
// whose Length is wrong and whose data holds the word "endobj", a name with a stray "#", and
// an object stream whose header and cross-reference index disagree. Each must keep the data
// or the page that the other readers keep.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/pdf/objects/model/object.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/files/peer_tools.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// Peers' warnings about the slips go to their error output, which the comparisons leave out.
ToolResult RunPeer(const std::string& command) { return Test::RunTool(command, false); }

bool HaveTools() { return RunPeer("command -v qpdf && command -v mutool").status == 0; }

class TolerantReading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "qpdf and mutool are needed";
    m_folder = std::make_unique<Testing::CTempFolder>("orvane-tolerant");
    ASSERT_TRUE(m_folder->Ok());
    m_dir = m_folder->Path();
  }
  std::string Write(const std::string& name, const std::string& bytes) { return m_folder->Write(name, bytes); }

  static uint32_t QpdfPages(const std::string& path) {
    return static_cast<uint32_t>(std::stoul("0" + RunPeer("qpdf --show-npages '" + path + "'").output));
  }
  static uint32_t MutoolPages(const std::string& path) {
    const std::string info = RunPeer("mutool info '" + path + "'").output;
    const size_t at = info.find("Pages: ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(info.substr(at + 7)));
  }

  std::unique_ptr<Testing::CTempFolder> m_folder;
  std::string m_dir;
};

// Catalog 1, page tree 2, page 3 with `page` after its Type and Parent; further objects come
// from `more`.
CPdfFile OnePage(const std::string& page, const std::function<void(CPdfFile&)>& more = {}) {
  CPdfFile file("1.4");
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + page + " >>");
  if (more) more(file);
  file.PadTo(300).Classic("/Root 1 0 R");
  return file;
}

TEST_F(TolerantReading, WrongLengthKeepsContentThatHoldsTheWordEndobj) {
  const std::string content = "BT /F1 12 Tf 10 100 Td (endobj) Tj ET";
  CPdfFile file = OnePage("/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>", [&](CPdfFile& f) {
    f.Object(4, "<< /Length 5 >>\nstream\n" + content + "\nendstream")
        .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  });
  const std::string path = Write("endobj_in_content.pdf", file.Bytes());

  const std::string peer = RunPeer("mutool show -b '" + path + "' 4").output;
  EXPECT_EQ(peer, content);
  std::unique_ptr<CDom> dom = OpenBytes(file.Bytes());
  IObject* stream = ResolveNumber(*dom, {4, 0});
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->GetType(), ObjectStream);
  EXPECT_EQ(DecodedData(stream), peer);
}

TEST_F(TolerantReading, NamesWithAStrayHashKeepTheirPage) {
  CPdfFile file = OnePage("/Resources << /XObject << /Im# 4 0 R /Im#1 4 0 R >> >>", [](CPdfFile& f) {
    f.Object(4,
             "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream");
  });
  const std::string path = Write("stray_hash.pdf", file.Bytes());

  ASSERT_EQ(QpdfPages(path), 1u);
  ASSERT_EQ(MutoolPages(path), 1u);
  std::unique_ptr<CDom> dom = OpenBytes(file.Bytes());
  EXPECT_EQ(PageTree(*dom)->GetCount(), 1u);
  IObject* page = ResolveNumber(*dom, {3, 0});
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetType(), ObjectDictionary);
  IDictionary* xobjects = static_cast<IDictionary*>(page)->GetDictionary("Resources")->GetDictionary("XObject");
  ASSERT_NE(xobjects, nullptr);
  EXPECT_NE(xobjects->Get("Im#"), nullptr);
  EXPECT_NE(xobjects->Get("Im#1"), nullptr);
}

TEST_F(TolerantReading, ObjectStreamHeaderWinsOverAWrongIndex) {
  // The header lists the page first and the catalog second; the cross-reference stream has
  // them the other way round.
  CPdfFile file("1.7");
  file.ObjectStream(5, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"}})
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .PadTo(300)
      .XRefStream(6, "/Root 1 0 R", {{1, {5, 0}}, {3, {5, 1}}});
  const std::string path = Write("objstm_index.pdf", file.Bytes());

  ASSERT_EQ(QpdfPages(path), 1u);
  ASSERT_EQ(MutoolPages(path), 1u);
  std::unique_ptr<CDom> dom = OpenBytes(file.Bytes());
  IDictionary* root = dom->GetTrailer()->GetDictionary("Root");
  ASSERT_NE(root, nullptr);
  IName* type = root->GetName("Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetValue(), "Catalog");
  EXPECT_EQ(PageTree(*dom)->GetCount(), 1u);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
