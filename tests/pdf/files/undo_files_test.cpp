// Undo on a real file: edits of the catalog, a page's MediaBox, a content stream, the named
// destinations and the page order are saved incrementally, undone and saved again; the next
// revision writes every undone object back as it was, which qpdf shows object by object.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "samples/document_walk.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// Decodes the path as UTF-8 and returns an owning UTF-16 copy. Callers take c_str() of the
// temporary, which stays valid until the save call returns.
std::u16string Wide(const std::string& path) {
  const WString wide = Utf8ToWide(AString(path.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

// Returns qpdf's text for the newest version of one object. The file name stands in single quotes
// for the shell, so it must not hold one itself.
std::string ShowObject(const std::string& file, uint32_t number) {
  return RunTool("qpdf --show-object=" + std::to_string(number) + " '" + file + "'").output;
}

// Edits a copy and compares it with the untouched original by object number. An incremental save
// appends changed objects under their old numbers, so after the undo the second save has to append
// them once more. If the undo did not mark an object as changed, qpdf would still show the edited
// version from the first save.
TEST(UndoFiles, AnUndoAfterASaveIsWrittenByTheNextIncrementalSave) {
  Testing::CTempFolder folder("orvane-undo");
  ASSERT_TRUE(folder.Ok());
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 12 scalefont setfont\n";
  for (int page = 0; page < 3; ++page) {
    ps << "72 700 moveto (Page " << page << ") show\n";
    // Each page defines 20 names, p0_0 to p2_19 over the three pages, which gives the catalog a
    // destination tree to edit.
    for (int i = 0; i < 20; ++i)
      ps << "[ /Dest /p" << page << "_" << i << " /View [/XYZ 0 700 null] /DEST pdfmark\n";
    ps << "showpage\n";
  }
  folder.Write("pages.ps", ps.str());
  const std::string original = folder.File("original.pdf");
  const std::string work = folder.File("work.pdf");
  ASSERT_EQ(
      RunTool("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + original + " " + folder.File("pages.ps"))
          .status,
      0);
  std::filesystem::copy_file(original, work);

  // The list and the transaction are declared before the DOM, so when a failed ASSERT returns
  // early the DOM that points to the transaction is destroyed first.
  ISmartPtr<Viewer::CUndoList> list = MakeRef<Viewer::CUndoList>();
  ISmartPtr<CUndoPDFTransaction> transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(work.c_str());
  IObjectFactory* factory = dom->GetObjectStorage();
  IDictionary* catalog = dom->GetTrailer()->GetDictionary("Root");
  IPagesEx* pages = dom->GetDocProps()->GetPages();
  ASSERT_EQ(pages->GetCount(), 3u);
  IDictionary* pagesRoot = catalog->GetDictionary("Pages");
  // Both page dictionaries are fetched before the reorder below, so these pointers keep naming the
  // original first and third pages.
  IDictionary* first = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IDictionary* third = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[2];
  IStreamObject* content = first->GetStream("Contents");
  ASSERT_NE(content, nullptr);
  IDictionary* dests = catalog->GetDictionary("Names")->GetDictionary("Dests");
  // A tree with Kids keeps its names in the child nodes and one without keeps them in the root, so
  // the compared object is the first child or the root itself.
  IDictionary* destLeaf = dests->GetArray("Kids") ? dests->GetArray("Kids")->GetDictionaryAt(0) : dests;
  // The numbers are copied out because the DOM is gone when the files are compared. Index 3, the
  // content stream, is used again at the end.
  const uint32_t numbers[] = {catalog->GetObjNum(), pagesRoot->GetObjNum(), first->GetObjNum(),
                              content->GetObjNum(), destLeaf->GetObjNum(),  third->GetObjNum()};
  // A direct object has number 0 and could not be asked for by number.
  for (uint32_t number : numbers) ASSERT_NE(number, 0u);

  // Attached after the lookups and before the first edit, so the edits that follow are the ones to
  // undo.
  dom->SetUndoManager(transaction.Get());
  catalog->Set("PageMode", factory->CreateName("UseOutlines", true, false));
  // A key whose undo puts the old value back: the page, touched by nothing else, must be
  // written again.
  third->Set("MediaBox", factory->CreateArray(false));
  IArray* box = first->GetArray("MediaBox");
  // Index 2 is the right edge of the box. This changes the array in place, and the next edit
  // replaces that same array with its clone, so undo has to restore both the old array and its old
  // element. Putting back the array alone would leave 400 in it.
  box->SetAt(2, factory->CreateNumeric(400, true, false));
  first->Set("MediaBox", box->Clone(factory, nullptr));  // an existing key replaced
  ISmartPtr<IStream> data(CMemoryStream::Create());
  data->Write("0 0 m 100 100 l S\n", 18);
  // Writing leaves the position after the 18 bytes, so it goes back to the start before the data
  // is encoded.
  data->Rewind();
  dom->EncodeStream(content, data, nullptr);
  NameTree tree;
  tree.Attach(dests);
  // The keys z0 to z39 sort after every p name, so they grow the end of the tree, while the
  // removal of p0_3 touches the p names.
  for (int i = 0; i < 40; ++i) {
    IArray* destination = factory->CreateArray(false);
    destination->Insert(factory->CreateReference(first), 0);
    destination->Insert(factory->CreateName("Fit", true, false), 1);
    const std::string key = "z" + std::to_string(i);
    ASSERT_TRUE(tree.Insert(WString(key.begin(), key.end()), destination));
  }
  ASSERT_TRUE(tree.Remove(u"p0_3"));
  pages->MovePage(0, 3);
  SaveDomFileIncremental(*dom, Wide(work).c_str());
  // Proves that the first save wrote an edit. Otherwise the equal objects at the end could come
  // from edits that never reached the file.
  EXPECT_NE(ShowObject(work, catalog->GetObjNum()), ShowObject(original, catalog->GetObjNum()));

  {
    // The operation stays open while the list undoes and is released at the end of the block,
    // before the next save.
    ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
    list->Undo();
  }
  EXPECT_EQ(pages->GetCount(), 3u);
  SaveDomFileIncremental(*dom, Wide(work).c_str());
  dom->SetUndoManager(nullptr);
  dom.reset();

  const ToolResult check = RunTool("qpdf --check '" + work + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  for (uint32_t number : numbers) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ShowObject(work, number), ShowObject(original, number));
  }
  // For a stream, --show-object prints the dictionary without the data, so the content is compared
  // separately. It is compared decoded, since equal content may be compressed into different
  // bytes.
  EXPECT_EQ(
      RunTool("qpdf --show-object=" + std::to_string(numbers[3]) + " --filtered-stream-data '" + work + "'")
          .output,
      RunTool("qpdf --show-object=" + std::to_string(numbers[3]) + " --filtered-stream-data '" + original +
              "'")
          .output);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
