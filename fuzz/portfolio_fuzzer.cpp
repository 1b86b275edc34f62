// Opens arbitrary bytes as a document and works its portfolio and its document parts: the view,
// colours and initial file, every folder with its files and fields, folders created, moved and
// removed, the navigator, the part tree walked with its pages collected, ranges and children
// edited, and a save. Any engine error is an acceptable answer; a crash, hang, sanitizer report
// or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/navigator/pdf_navigator.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Bounds of the walks made here: the engine's own steps end on their own, the loops over them
// are the fuzzer's.
constexpr uint32_t kMaxSteps = 2000;

using Fuzz::Step;

// Walks a folder before its children. The depth is counted per branch, but steps is shared by the
// whole tree, so a file whose folders link back to each other still ends: a folder that is its own
// first child is entered at depths 0 to 64 and turned away at 65.
void Folders(CPortfolioFolder* folder, uint32_t depth, uint32_t& steps) {
  if (depth > 64 || ++steps > kMaxSteps) return;
  Step([&] { folder->GetID(); });
  Step([&] { folder->GetName(); });
  Step([&] { folder->GetDescription(); });
  Step([&] {
    if (ISmartPtr<CFileFields> fields = folder->GetFileFields()) fields->GetText(u"Name");
  });
  Step([&] {
    uint32_t files = 0;
    // The next file is found from the current one, so a chain that loops would not end by itself;
    // the counter stops it after 2000 files in this folder.
    for (ISmartPtr<CFileRef> file = folder->GetFirstFile(); file && files < kMaxSteps;
         file = folder->GetNextFile(file.Get()), ++files) {
      Step([&] { file->GetFileName(); });
      Step([&] {
        // The fields come back as a general reference object, so the cast is checked at run time
        // and a null result skips the query.
        if (ISmartPtr<IRefObject> fields = file->GetFileFields())
          if (auto* values = dynamic_cast<IFileFields*>(fields.Get())) values->GetNumber(u"Size");
      });
    }
  });
  Step([&] {
    uint32_t children = 0;
    // Once the shared budget is used up, the remaining siblings are still stepped through, but
    // their calls return at once.
    for (ISmartPtr<CPortfolioFolder> child = folder->GetFirstChild(); child && children < kMaxSteps;
         child = folder->GetNextChild(child.Get()), ++children)
      Folders(child.Get(), depth + 1, steps);
  });
}

void Portfolio(CDocProps* props) {
  CPortfolio* portfolio = props->GetPortfolio(false);
  if (!portfolio) return;
  Step([&] { portfolio->GetView(); });
  Step([&] { portfolio->GetInitialFile(); });
  Step([&] {
    ISmartPtr<IPortfolioColors> colors = portfolio->GetColors();
    // The nested steps keep a failure in one colour from skipping the other.
    Step([&] { colors->GetBackground(); });
    Step([&] { colors->GetPrimaryText(); });
  });
  Step([&] {
    ISmartPtr<CPortfolioFolder> root = portfolio->GetFolders();
    uint32_t steps = 0;
    // Walked before the edits below, so that the folders are seen as the file describes them.
    Folders(root.Get(), 0, steps);
    ISmartPtr<CPortfolioFolder> made = root->CreateChild(u"fuzz", nullptr);
    Step([&] {
      // If the root had no folders before, its first child may be the one just made, and the move
      // then asks a folder to go into itself.
      if (ISmartPtr<CPortfolioFolder> first = root->GetFirstChild()) first->MoveTo(made.Get(), nullptr);
    });
    Step([&] {
      // Looked up again because the move may have changed which child comes first.
      if (ISmartPtr<CPortfolioFolder> first = root->GetFirstChild()) root->RemoveChild(first.Get(), false);
    });
  });
  Step([&] {
    if (ISmartPtr<NAV::CNavigator> navigator = portfolio->GetNavigator(false)) {
      navigator->GetName();
      NAV::IFields* fields = navigator->GetFields();
      for (uint32_t i = 0; i < fields->GetCount() && i < kMaxSteps; ++i) Step([&] { fields->GetName(i); });
      NAV::IResources* resources = navigator->GetResources();
      for (uint32_t i = 0; i < resources->GetCount() && i < 50; ++i)
        Step([&] { resources->Get(resources->GetName(i)->GetText()); });
    }
  });
}

// Uses the same depth limit and shared budget as Folders, but reaches children by index and takes
// at most 100 per part.
void Parts(CDocProps* props, uint32_t& steps, CDocPart* part, uint32_t depth) {
  if (depth > 64 || ++steps > kMaxSteps) return;
  Step([&] { part->GetLevel(); });
  Step([&] { part->GetStart(); });
  Step([&] {
    tq_vector<uint32_t> pages;
    CPartDocument::CollectPartPages(part, pages);
  });
  Step([&] {
    const uint32_t count = part->GetChildCount();
    // Each child has its own step, so a damaged one does not end the loop over its siblings.
    for (uint32_t i = 0; i < count && i < 100; ++i)
      Step([&] { Parts(props, steps, part->GetChild(i).Get(), depth + 1); });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  // The smart pointer holds its own reference beside that of stream, so both can release the
  // object.
  ISmartPtr<IStream> input(stream.Get());
  // Declared outside the try block because the steps after loading use it.
  CDom dom;
  try {
    dom.Load(input);
  } catch (const IException&) {
    return 0;
  }
  // The outer step covers fetching the properties; the inner ones are separate so that an error in
  // the portfolio skips neither the parts nor the save.
  Step([&] {
    CDocProps* props = dom.GetDocProps();
    Step([&] { Portfolio(props); });
    Step([&] {
      CDocParts* parts = props->GetDocParts(false);
      ISmartPtr<CDocPart> root = parts ? parts->GetRootNode(false) : nullptr;
      if (!root) return;
      uint32_t steps = 0;
      Parts(props, steps, root.Get(), 0);
      CPages* pages = props->GetPageTree();
      Step([&] {
        ISmartPtr<CDocPart> leaf = root->AddChild();
        // The range is set from the first to the last page just when there are two or more;
        // otherwise the new part stays without one.
        if (pages->GetCount() > 1) {
          leaf->SetStart(pages->GetPage(0).Get());
          leaf->SetEnd(pages->GetPage(pages->GetCount() - 1).Get());
        }
      });
      // Removes the first child, which is the part added above just when the root had no others.
      Step([&] { root->RemoveChild(0); });
      Step([&] { root->RemoveAllChildren(); });
    });
    // Runs after the edits, even if one of them failed halfway, so partly edited documents are
    // saved too.
    Step([&] {
      ISmartPtr<IStream> out(CMemoryStream::Create().Get());
      dom.Save(out, false);
    });
  });
  return 0;
}
