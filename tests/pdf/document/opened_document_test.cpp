#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {
namespace {

// A PDF file written revision by revision, each with a classic table of the objects it adds
// or replaces.
class CPdfBuilder {
 public:
  CPdfBuilder() { m_data = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

  void Object(uint32_t number, const std::string& body) {
    m_revision.push_back({number, m_data.size()});
    m_data += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }

  void EndRevision(uint32_t size) {
    const size_t xref = m_data.size();
    m_data += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [number, offset] : m_revision) {
      char line[64];
      std::snprintf(line, sizeof line, "%u 1\n%010zu 00000 n \n", number, offset);
      m_data += line;
    }
    m_data += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R";
    if (m_lastXref) m_data += " /Prev " + std::to_string(m_lastXref);
    m_data += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    m_lastXref = xref;
    m_revision.clear();
  }

  ISmartPtr<IStream> Stream() const {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(m_data.data(), static_cast<uint32_t>(m_data.size()));
    stream->Rewind();
    return ISmartPtr<IStream>(stream);
  }

 private:
  std::string m_data;
  std::vector<std::pair<uint32_t, size_t>> m_revision;
  size_t m_lastXref = 0;
};

std::unique_ptr<CDom> Open(const CPdfBuilder& file) {
  auto dom = std::make_unique<CDom>();
  ISmartPtr<IStream> stream = file.Stream();
  dom->Load(stream);
  return dom;
}

// Revision 0: one page whose tree needs repair (wrong Count, no Parent, no Type). Revision 1
// adds a second page.
CPdfBuilder TwoRevisions() {
  CPdfBuilder file;
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 9 /MediaBox [0 0 300 400] >>");
  file.Object(3, "<< /Rotate -90 >>");
  file.Object(5, "<< /Producer (a test of the page tree, long enough to make a file of some size) >>");
  file.EndRevision(6);
  file.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] >>");
  file.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  file.EndRevision(6);
  return file;
}

TEST(OpenedDocument, PagesOfEachRevisionAndRepairsDoNotBlockTheSwitch) {
  std::unique_ptr<CDom> dom = Open(TwoRevisions());
  ASSERT_EQ(dom->GetDocProps()->GetRevisionCount(), 2);

  CPages* tree = dom->GetDocProps()->GetPageTree();
  ASSERT_EQ(tree->GetCount(), 2u);
  ISmartPtr<IPageEx> first = tree->GetPage(0);
  EXPECT_EQ(first->GetRotate(), 270);
  tq_rect box;
  first->GetMediaBox(box);
  EXPECT_DOUBLE_EQ(box.width, 300);
  first = nullptr;

  // The tree of revision 1 was repaired (the first page had no Parent and no Type): that is
  // no edit, so the document can still show its older revision.
  dom->SelectRevision(0);
  CPages* old = dom->GetDocProps()->GetPageTree();
  ASSERT_EQ(old->GetCount(), 1u);
  EXPECT_EQ(dom->GetDocProps()->GetCurrentRevision(), 0);

  dom->SelectRevision(1);
  EXPECT_EQ(dom->GetDocProps()->GetPageTree()->GetCount(), 2u);
}

TEST(OpenedDocument, UserEditsMarkTheDocumentModified) {
  std::unique_ptr<CDom> dom = Open(TwoRevisions());
  CPages* tree = dom->GetDocProps()->GetPageTree();
  tree->AddNewPage();
  EXPECT_EQ(tree->GetCount(), 3u);
  EXPECT_TRUE(dom->GetSaveOptions().m_modified);
  ISmartPtr<IStr> label = tree->GetPage(2)->GetLabel();
  EXPECT_EQ(GetRefStringText(label.Get()), u"3");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
