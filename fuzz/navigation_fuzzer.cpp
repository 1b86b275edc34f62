// Opens arbitrary bytes as a document and works its navigation: the label of every page, label
// ranges added and shifted by page edits, every named destination with its page and view,
// names added and removed, the outline walked and edited, the action chains of the document,
// its pages, their annotations and the outline read and edited, article rings, transitions and
// viewer options, and a save that writes them back. Any engine error is an acceptable answer;
// a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Loads the input into one document and sends its properties through five passes, then saves it.
// The passes share the live document, so each works on what those before it left: Actions and
// Presentation see the page tree already rearranged by Labels. The save comes last so that it
// writes the edits back. Steps keep an error inside the pass or item where it arose, while a
// failed load ends the run. This cap and the next bound loops whose lengths the input sets.
constexpr uint32_t kMaxPages = 2000;
constexpr uint32_t kMaxNames = 2000;

// Each step on its own: an error in one leaves the others to run.
using Fuzz::Step;

// Reads the labels, edits the pages, then reads the labels again so that the shifted ranges are
// looked up too.
void Labels(CDocProps& props) {
  CPages* pages = props.GetPageTree();
  CLabelsTree* labels = props.GetPageLabels();
  // Taken before the edits and kept for the second reading below.
  const uint32_t count = pages->GetCount() < kMaxPages ? pages->GetCount() : kMaxPages;
  for (uint32_t i = 0; i < count; ++i) Step([&] { labels->GetLabel(i); });
  for (ISmartPtr<IPageLabels> range = labels->GetNextRange(nullptr); range;
       range = labels->GetNextRange(range.Get()))
    Step([&] { FormatPageLabel(range.Get(), range->GetStart()); });
  // Page 1 is the second page, counted from zero, so a document of one page skips the edits.
  if (count > 1) {
    Step([&] { pages->AddLabelRange(pages->GetPage(1).Get())->SetStyle(PageLabelLowerRoman); });
    // Below the cap, count is one past the last index: with three pages, page 0 is moved to 3.
    Step([&] { pages->MovePage(0, count); });
    Step([&] { pages->InsertNewPage(1); });
    Step([&] { pages->RemovePage(0, true); });
    // The insert and the removal balance: three pages become four and then three again, so the old
    // count still fits. If only the removal worked, index 2 would be past the end, and the Step
    // takes the error.
    for (uint32_t i = 0; i < count; ++i) Step([&] { labels->GetLabel(i); });
  }
}

void Dests(CDocProps& props) {
  CNamedDests* dests = props.GetNamedDests();
  // Taken before the pass adds a name of its own; the removal at the end depends on that.
  const uint32_t count = dests->GetCount() < kMaxNames ? dests->GetCount() : kMaxNames;
  IObjectFactory* factory = props.GetCatalog()->GetObjectFactory();
  for (uint32_t i = 0; i < count; ++i) {
    Step([&] {
      bool fromDictionary = false;
      IArray* array = dests->FindKey(dests->GetKeyAt(i, fromDictionary), fromDictionary);
      if (!array) return;
      ISmartPtr<CDest> dest = MakeRef<CDest>(array, factory, false);
      double left = 0, top = 0, right = 0, bottom = 0;
      uint32_t flags = 0;
      dest->GetParams(left, top, right, bottom, flags);
      dest->GetZoom();
      dest->GetPageNumber();
      // The page index is looked up only for a destination that leads to a page.
      if (dest->GetPage()) props.GetPageTree()->IndexOfDictionary(dest->GetPageDictionary());
    });
  }
  Step([&] {
    if (props.GetPageTree()->GetCount() == 0) return;
    IPage* first = props.GetPageTree()->GetPage(0).Get();
    uint32_t found = 0;
    // The search resumes from the text of the name last found, and the cap ends it should names
    // keep coming.
    for (ISmartPtr<IStr> name = dests->FindName(first, nullptr); name && found < kMaxNames; ++found)
      name = dests->FindName(first, GetRefStringText(name.Get()).c_str());
  });
  Step([&] { dests->AddDest(u"fuzz")->SetFitType(DestFitXYZ); });
  Step([&] {
    // Uses the count from before the add, so a document that had no names keeps the new one for
    // the save.
    if (count > 0) dests->RemoveDest(GetRefStringText(dests->GetNameAt(0).Get()).c_str());
  });
}

// Depth first through the items, as a viewer shows them; returns the items seen.
uint32_t WalkOutline(IOutlineItemEx* item, uint32_t depth, uint32_t seen) {
  // Levels 0 to 64 are walked; this bounds the recursion when an item is its own descendant.
  if (depth > 64) return seen;
  // Ends at the cap too, which stops siblings that form a ring.
  for (ISmartPtr<IOutlineItemEx> child = item->GetFirstChild(); child && seen < kMaxNames;
       child = item->GetNextChild(child.Get())) {
    ++seen;
    child->GetTitle();
    child->GetDestName();
    if (ISmartPtr<CDest> dest = child->GetDest()) dest->GetFitType();
    // The running total goes down and comes back, so the cap holds for the whole tree. For two
    // children, the first with one child of its own, seen goes 1, 2, 3.
    seen = WalkOutline(child.Get(), depth + 1, seen);
  }
  return seen;
}

void Outline(CDocProps& props) {
  COutlineItem* root = props.GetOutlines();
  // The walk has no steps inside, so its first error ends it here and the edits below still run.
  Step([&] { WalkOutline(root, 0, 0); });
  Step([&] {
    ISmartPtr<IOutlineItemEx> first = root->GetFirstChild();
    ISmartPtr<IOutlineItemEx> added = root->InsertChild(u"fuzz", first.Get());
    // Without items there is no first one: the insert above is still tried, but these edits are
    // not.
    if (first) {
      Step([&] { first->InsertChild(u"child", nullptr); });
      Step([&] { added->MoveTo(first.Get(), nullptr); });
      // Must come last, as the two steps above still work with this item.
      Step([&] { root->RemoveChild(first.Get()); });
    }
  });
}

// Reads the actions that WalkActions hands over and counts them, so that a chain leading back on
// itself comes to an end.
class CActionReader final : public IActionVisitor {
 public:
  bool OnAction(IDictionary* action) override {
    Step([&] { ReadAction(CreateActionObject(action, 0)); });
    // The action is read before it is counted: the 2000th is still read, and the answer then turns
    // false. An error in reading does not change the answer.
    return ++m_seen < kMaxNames;
  }

  // Tries one interface after another instead of asking for a kind, so an action offering several
  // is read through each. It is static because ActionList also calls it without a reader, leaving
  // the count alone.
  static void ReadAction(IPDFAction* action) {
    if (!action) return;
    if (auto* go = dynamic_cast<IActionGoTo*>(action)) {
      Step([&] { go->GetNamedDest(); });
      Step([&] {
        if (ISmartPtr<CDest> dest = go->GetDest()) dest->GetPageNumber();
      });
    }
    if (auto* remote = dynamic_cast<IActionGoToRemote*>(action)) {
      Step([&] {
        if (ISmartPtr<IFileRef> file = remote->GetFile()) file->GetFileName();
      });
    }
    if (auto* uri = dynamic_cast<IActionGoToURI*>(action)) Step([&] { uri->GetURI(); });
    if (auto* launch = dynamic_cast<IActionLaunch*>(action)) {
      Step([&] { launch->GetWinFile(); });
      Step([&] { launch->GetWinPrint(); });
    }
    if (auto* named = dynamic_cast<IActionNamed*>(action)) Step([&] { named->GetName(); });
    if (auto* view = dynamic_cast<IActionGoTo3DView*>(action)) Step([&] { view->GetViewSelector(); });
    ReadMediaFormAction(action);
  }

  // The media, form, script and state kinds: their entries read, a few targets and layers each.
  static void ReadMediaFormAction(IPDFAction* action) {
    if (auto* sound = dynamic_cast<IActionPlaySound*>(action)) Step([&] { sound->GetVolume(); });
    if (auto* movie = dynamic_cast<IActionPlayMovie*>(action)) {
      Step([&] { movie->GetOperation(); });
      Step([&] { movie->GetTitle(); });
      Step([&] { movie->GetAnnotation(); });
    }
    if (auto* hide = dynamic_cast<IActionHide*>(action)) {
      // The target count is asked outside a Step, so an error here skips the kinds below and ends
      // in the caller's Step. At most eight targets are read.
      for (uint32_t i = 0, n = hide->GetTargetCount(); i < n && i < 8; ++i) {
        Step([&] { hide->GetTargetName(i); });
        Step([&] { hide->GetTargetAnnot(i); });
      }
    }
    if (auto* submit = dynamic_cast<IActionSubmitForm*>(action)) {
      Step([&] { submit->GetOptions(); });
      Step([&] { submit->GetFormat(); });
      Step([&] { submit->GetFields()->FieldsListGetCount(); });
    }
    if (auto* reset = dynamic_cast<IActionResetForm*>(action)) Step([&] { reset->GetExclude(); });
    if (auto* script = dynamic_cast<IActionJScript*>(action)) Step([&] { script->GetScript(); });
    if (auto* state = dynamic_cast<IActionLayerState*>(action)) {
      Step([&] {
        for (uint32_t i = 0, n = state->GetLayerCount(); i < n && i < 8; ++i) {
          // The state is looked up by layer, not by index, so an index without a layer is passed
          // over.
          if (ISmartPtr<ILayer> layer = state->GetLayer(i)) state->GetLayerState(layer.Get());
        }
      });
    }
    if (auto* rendition = dynamic_cast<IActionRendition*>(action)) {
      Step([&] { rendition->GetOperation(); });
      Step([&] { rendition->GetScript(); });
    }
    if (auto* transition = dynamic_cast<IActionTransition*>(action))
      Step([&] { transition->GetTransition()->GetStyle(); });
  }

 private:
  // Belongs to one reader, and ActionList makes a new one per call, so the cap holds per list, not
  // per document.
  uint32_t m_seen = 0;
};

// Lists of one owner: counted, read, added to and taken from, and every action reachable from
// the first walked (Next arrays included).
void ActionList(CActions* list) {
  if (!list) return;
  // Taken before the additions. An error here goes to the caller's Step, as every call of this
  // function is inside one.
  const uint32_t count = list->GetCount();
  for (uint32_t i = 0; i < count && i < kMaxNames; ++i)
    Step([&] { CActionReader::ReadAction(list->GetAt(i).Get()); });
  CActionReader reader;
  Step([&] { WalkActions(list->GetFirst(), reader); });
  Step([&] {
    ISmartPtr<IPDFAction> added = list->Add(ActionURI, nullptr);
    dynamic_cast<IActionGoToURI*>(added.Get())->SetURI(u"http://fuzz/\u00E9");
    // The count is the old one, so only a list that had actions gets this one, and it stays for
    // the save. If all goes well, a list of two grows to four and ends at three once the URI
    // action is removed.
    if (count > 0) list->Add(ActionNamed, list->GetAt(0).Get());
    list->Remove(added.Get());
  });
}

void Actions(CDocProps& props) {
  // The open action is only fetched; Adopt takes the returned reference and releases it at once.
  Step([&] { ISmartPtr<IPDFAction>::Adopt(props.GetOpenAction()); });
  // The trigger doubles on each pass, so the values from the first to the last must be consecutive
  // single bits, as in 1, 2, 4.
  for (uint32_t trigger = TriggerDocWillOpen; trigger <= TriggerDidPrint; trigger <<= 1)
    Step([&] { ActionList(ISmartPtr<CActions>::Adopt(props.CreateActions(trigger)).Get()); });
  CPages* pages = props.GetPageTree();
  const uint32_t count = pages->GetCount() < 50 ? pages->GetCount() : 50;
  for (uint32_t i = 0; i < count; ++i) {
    Step([&] {
      IDictionary* page = pages->GetPageDictionaries()[i];
      ActionList(CActions::ForPage(page, TriggerPageOpen).Get());
      IArray* annots = page->GetArray("Annots");
      // A page without annotations gives a null array and skips the loop; otherwise the first 50
      // are taken.
      for (uint32_t a = 0; annots && a < annots->GetCount() && a < 50; ++a)
        Step([&] { ActionList(CActions::ForAnnotation(annots->GetDictionaryAt(a), TriggerMouseUp).Get()); });
    });
  }
  Step([&] {
    if (ISmartPtr<IOutlineItemEx> first = props.GetOutlines()->GetFirstChild())
      ActionList(ISmartPtr<CActions>::Adopt(first->GetActions()).Get());
  });
}

// Article rings walked and edited, each page's transition read and written back, the viewer
// options read and set.
void Presentation(CDocProps& props) {
  CArticles* articles = props.GetArticles();
  CPages* pages = props.GetPageTree();
  const uint32_t threads = articles->GetCount() < kMaxNames ? articles->GetCount() : kMaxNames;
  for (uint32_t t = 0; t < threads; ++t) {
    Step([&] {
      ISmartPtr<CArticle> article = articles->GetAt(t);
      // Fixed before the edits, so the loop reads just the beads the file came with.
      const uint32_t beads = article->GetBeadCount();
      for (uint32_t b = 0; b < beads && b < kMaxNames; ++b) {
        Step([&] {
          ISmartPtr<CArticlePage> bead = article->GetBead(b);
          bead->GetArticle();
          bead->GetRect();
        });
      }
      // A new bead needs a page to lie on, so the rings of a document without pages are only read.
      if (pages->GetCount() > 0) {
        ISmartPtr<IPageEx> page = pages->GetPage(0);
        Step([&] { article->InsertBead(dynamic_cast<CPage*>(page.Get()), 0); });
        // The count is asked again because the insert may have changed it: a ring grown from two
        // beads to three gives 2 as the target.
        Step([&] { article->MoveBead(0, article->GetBeadCount() - 1); });
        Step([&] { article->RemoveBead(0); });
      }
    });
  }
  const uint32_t count = pages->GetCount() < kMaxPages ? pages->GetCount() : kMaxPages;
  for (uint32_t i = 0; i < count; ++i) {
    Step([&] {
      ISmartPtr<IPageEx> page = pages->GetPage(i);
      auto transition = ISmartPtr<CPageTransition>::Adopt(dynamic_cast<CPage*>(page.Get())->GetTransition());
      transition->GetDuration();
      transition->GetDisplayDuration();
      const uint32_t direction = transition->GetDirection();
      // Writes back the value just read, which runs the setter without choosing a new direction.
      // Its own Step keeps a refusal apart from the reading.
      Step([&] { transition->SetDirection(direction); });
    });
  }
  Step([&] { props.GetViewerFlags(); });
  // Set after the reading above, so that the getter meets the options of the file itself.
  Step([&] { props.SetViewerFlags(0x4F1); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 4 MiB, 4194304 bytes, are passed over.
  if (size > (4u << 20)) return 0;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  try {
    CDom dom;
    // Loaded outside a Step on purpose of control flow: an error goes to the catch below and skips
    // every pass, as there is no document to work on.
    dom.Load(source);
    CDocProps* props = dom.GetDocProps();
    // The pass is wrapped as a whole because it also makes calls outside its own steps, such as
    // asking for the page count.
    Step([&] { Labels(*props); });
    Step([&] { Dests(*props); });
    Step([&] { Outline(*props); });
    Step([&] { Actions(*props); });
    Step([&] { Presentation(*props); });
    Step([&] {
      // The saved bytes are dropped with the step; the document is not opened again.
      ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
      ISmartPtr<IStream> output(saved.Get());
      dom.Save(output, false);
    });
  } catch (const IException&) {
  }
  return 0;
}
