/*
 * Checks PDF actions from list to saved bytes: the chains that hang off an owner's "A" or "AA"
 * entry, the typed view of each action kind, and the file specifications that actions and
 * attachments name. Some tests build dictionaries in memory and compare raw keys with what the
 * objects report; others parse a small PDF text, read or edit it through the objects, save it and
 * parse the result again. In the round trips qpdf, mutool, pdfinfo and pdfdetach read the saved
 * bytes too, so a mistake shared by the engine's writer and reader still shows. Refusals are
 * compared as codes from ErrorOf, where 0 means that the call went through.
 */
#include "engine/pdf/document/navigation/actions.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/document/files/emb_relationship.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using namespace std::string_literals;
using ::TQ::Testing::ErrorOf;

// Copies by size rather than up to a zero byte, so a text with a NUL inside is compared in full.
std::string Narrow(const WString& text) {
  const AString bytes = WideToUtf8(text);
  return std::string(bytes.data(), bytes.size());
}

// A null string becomes "(null)" and an empty one stays "", so a test can tell a missing entry
// from an empty one.
std::string Text(const ISmartPtr<IStr>& text) {
  return text ? Narrow(GetRefStringText(text.Get())) : "(null)";
}

// Gives an entry as stored, without decoding: a string keeps its byte order mark, and a name gets
// a leading "/" so that /X and (X) compare as different. References are followed first. "(none)"
// is a missing key, "(other)" a value that is neither name nor string.
std::string Bytes(IDictionary* dictionary, const char* key) {
  IObject* value = dictionary->GetResolved(key);
  if (!value) return "(none)";
  if (value->GetType() == ObjectName)
    return "/" + std::string(static_cast<IName*>(value)->GetValue().c_str());
  if (value->GetType() == ObjectString) {
    const AString& bytes = static_cast<IString*>(value)->GetValue();
    return std::string(bytes.data(), bytes.size());
  }
  return "(other)";
}

// Null when the action is not of kind I. The argument keeps its own reference, so the result is
// built with the plain constructor and not with Adopt.
template <class I>
ISmartPtr<I> As(const ISmartPtr<IPDFAction>& action) {
  return ISmartPtr<I>(dynamic_cast<I*>(action.Get()));
}

TEST(ActionLists, OwnersTriggersAndChainEdits) {
  CDocTestDom dom;
  // Owners allow their own triggers only.
  struct Refusal {
    const char* name;
    // Held as a function so that the call runs inside ErrorOf in the loop, not while the table is
    // built.
    std::function<void()> call;
  };
  // An empty dictionary without a type, shared by all rows: the refusals depend on the trigger
  // alone, not on what the owner holds.
  IDictionary* owner = dom.Dict();
  const Refusal refusals[] = {
      {"document page trigger", [&] { CActions::ForDocument(owner, TriggerPageOpen); }},
      {"document two triggers", [&] { CActions::ForDocument(owner, 0x3); }},
      {"page without open or close", [&] { CActions::ForPage(owner, TriggerMouseUp); }},
      {"annotation field trigger", [&] { CActions::ForAnnotation(owner, TriggerKeystroke); }},
      {"field annotation trigger", [&] { CActions::ForField(owner, TriggerMouseUp, true); }},
      {"outline other trigger", [&] { CActions::ForOutlineItem(owner, TriggerMouseDown); }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ErrorOf(r.call), ErrorInvalidParam);
  }
  // Null here, not an empty list. ForPage differs: further down it hands out a usable list for a
  // page that has no "AA" yet.
  EXPECT_FALSE(CActions::ForField(owner, TriggerValidate, false)) << "a field without AA has no list";

  // An outline item: "A" GoTo whose "Next" is a URI action that leads on to an array.
  IDictionary* uri =
      dom.Dict({{"S", dom.Name("URI")}, {"URI", dom.Factory()->CreateString("http://a/", true, true)}});
  IDictionary* go = dom.Dict({{"S", dom.Name("GoTo")}, {"Next", dom.Ref(uri)}});
  // The Named action inside this array is not part of the list: the count below is 2, for go and
  // uri, and index 2 is already out of range.
  uri->Set("Next", dom.Array({dom.Ref(dom.Dict({{"S", dom.Name("Named")}}))}));
  IDictionary* item = dom.Dict({{"A", dom.Ref(go)}});
  ISmartPtr<CActions> clicks = CActions::ForOutlineItem(item, TriggerMouseUp);
  EXPECT_EQ(clicks->GetCount(), 2u) << "an array in Next ends the list";
  EXPECT_EQ(clicks->GetAt(1)->GetActionType(), ActionURI);
  EXPECT_EQ(ErrorOf([&] { clicks->GetAt(2); }), ErrorOutOfRange);
  EXPECT_EQ(clicks->GetAt(1).Get(), clicks->GetAt(1).Get()) << "the object stays on its dictionary";
  EXPECT_EQ(Text(As<IActionGoToURI>(clicks->GetAt(1))->GetURI()), "http://a/");
  // Before the first: the new action takes "A".
  ISmartPtr<IPDFAction> named = clicks->Add(ActionNamed, clicks->GetAt(0).Get());
  EXPECT_EQ(item->GetDictionary("A"), ActionDictionary(named.Get()));
  EXPECT_EQ(ActionDictionary(named.Get())->GetDictionary("Next"), go);
  EXPECT_EQ(clicks->GetCount(), 3u);
  // Taking out the head has to move "A" on to the next action. The chain is go, uri again after
  // this, which the steps below build on.
  clicks->Remove(named.Get());
  EXPECT_EQ(item->GetDictionary("A"), go);
  // A valid GoTo action that is in no chain. With 0 as the second argument the kind is read from
  // "S"; a nonzero code names the kind itself.
  ISmartPtr<IPDFAction> stranger(CreateActionObject(dom.Dict({{"S", dom.Name("GoTo")}}), 0));
  EXPECT_EQ(ErrorOf([&] { clicks->Remove(stranger.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { clicks->Add(ActionURI, stranger.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ActionDictionary(clicks->GetAt(0).Get()), go) << "a refused insert links nothing";
  // Removing the middle relinks around it; the removed action keeps its own Next.
  clicks->Add(ActionLaunch, nullptr);
  // With null as its second argument Add appends, so the chain is now go, uri, Launch. Once index
  // 1 is removed, Launch moves up to index 1.
  ISmartPtr<IPDFAction> middle = clicks->GetAt(1);
  clicks->Remove(middle.Get());
  EXPECT_EQ(clicks->GetAt(1)->GetActionType(), ActionLaunch);
  EXPECT_TRUE(uri->Get("Next"));

  // An annotation with both "A" and "AA" "U": the click list reads "A".
  IDictionary* up = dom.Dict({{"S", dom.Name("Hide")}});
  IDictionary* annot = dom.Dict({{"Subtype", dom.Name("Link")},
                                 {"A", dom.Ref(dom.Dict({{"S", dom.Name("Thread")}}))},
                                 {"AA", dom.Dict({{"U", dom.Ref(up)}})}});
  ISmartPtr<CActions> mouse = CActions::ForAnnotation(annot, TriggerMouseUp);
  EXPECT_EQ(mouse->GetCount(), 1u);
  EXPECT_EQ(mouse->GetAt(0)->GetActionType(), ActionThread);

  // A page's open list: the first action creates "AA" and "O"; removing the only one removes both.
  IDictionary* page = dom.Page();
  // The list is made while the page has no "AA" and stays usable as that entry comes and goes.
  ISmartPtr<CActions> open = CActions::ForPage(page, TriggerPageOpen);
  ISmartPtr<IPDFAction> script = open->Add(ActionJavaScript, nullptr);
  EXPECT_EQ(Bytes(page->GetDictionary("AA")->GetDictionary("O"), "S"), "/JavaScript");
  // The "AA" dictionary exists at this point but holds only "O", so the close list is empty and
  // does not pick up the open actions.
  EXPECT_EQ(CActions::ForPage(page, TriggerPageClose)->GetCount(), 0u);
  open->Remove(script.Get());
  EXPECT_FALSE(page->Get("AA"));
  // The same list object starts over after it ran empty, and creates "AA" anew. Clear must then
  // tidy up just as removing the last action did.
  open->Add(ActionURI, nullptr);
  open->Clear();
  EXPECT_FALSE(page->Get("AA"));

  // Close, save and print triggers take scripts only.
  IDictionary* catalog = dom.Dict();
  ISmartPtr<CActions> willClose = CActions::ForDocument(catalog, TriggerDocWillClose);
  EXPECT_EQ(ErrorOf([&] { willClose->Add(ActionGoTo, nullptr); }), ErrorInvalidParam);
  willClose->Add(ActionJavaScript, nullptr);
  EXPECT_EQ(Bytes(catalog->GetDictionary("AA")->GetDictionary("WC"), "S"), "/JavaScript");
  // Two failures that callers see differently: an unknown name in "S" raises a format error, while
  // an unknown code passed as the kind gives null.
  EXPECT_EQ(ErrorOf([&] { CreateActionObject(dom.Dict({{"S", dom.Name("Xyz")}}), 0); }), ErrorInvalidFormat);
  EXPECT_FALSE(CreateActionObject(dom.Dict(), 0x3)) << "a code that is no kind";
}

TEST(ActionLists, LoopsAndLongChainsEnd) {
  CDocTestDom dom;
  // a -> b -> c -> a: three actions; appending cuts the loop at c.
  IDictionary* a = dom.Dict({{"S", dom.Name("GoTo")}});
  IDictionary* b = dom.Dict({{"S", dom.Name("GoTo")}, {"Next", dom.Ref(a)}});
  IDictionary* c = dom.Dict({{"S", dom.Name("GoTo")}});
  a->Set("Next", dom.Ref(b));
  b->Set("Next", dom.Ref(c));
  c->Set("Next", dom.Ref(a));
  IDictionary* owner = dom.Dict({{"AA", dom.Dict({{"O", dom.Ref(a)}})}});
  ISmartPtr<CActions> list = CActions::ForPage(owner, TriggerPageOpen);
  EXPECT_EQ(list->GetCount(), 3u);
  // Index 3 must not wrap round to a: the list ends before the first action it would meet twice.
  EXPECT_EQ(ErrorOf([&] { list->GetAt(3); }), ErrorOutOfRange);
  ISmartPtr<IPDFAction> added = list->Add(ActionNamed, nullptr);
  // The new action hangs on c, the last one before the repeat, in place of the link back to a.
  // That makes four actions and no ring.
  EXPECT_EQ(c->GetDictionary("Next"), ActionDictionary(added.Get()));
  EXPECT_EQ(list->GetCount(), 4u);

  // A 10,000-long chain and a Next array that holds itself, walked and counted.
  IDictionary* first = dom.Dict({{"S", dom.Name("URI")}});
  IDictionary* last = first;
  // Starts at 1 because first is already there: 9,999 further actions make 10,000.
  for (int i = 1; i < 10000; ++i) {
    IDictionary* next = dom.Dict({{"S", dom.Name("URI")}});
    last->Set("Next", dom.Ref(next));
    last = next;
  }
  // Element 0 refers to the array itself and element 1 to the first action, and the last action's
  // "Next" leads back here. A walk therefore meets two loops, one inside the array and one through
  // the whole chain.
  IArray* self = dom.Array();
  self->Add(dom.Ref(self));
  self->Add(dom.Ref(first));
  last->Set("Next", dom.Ref(self));
  // Processor time, taken after the long chain is built. It covers the list, both walks and the
  // building of the nested arrays, which together must stay under one second.
  const std::clock_t start = std::clock();
  ISmartPtr<CActions> chain =
      CActions::ForPage(dom.Dict({{"AA", dom.Dict({{"C", dom.Ref(first)}})}}), TriggerPageClose);
  // The array in the last "Next" ends the list, as in the test above, so the count is 10,000 and
  // 9999 is the last index.
  EXPECT_EQ(chain->GetCount(), 10000u);
  EXPECT_EQ(chain->GetAt(9999)->GetActionType(), ActionURI);
  // Counts the visited actions. The increment comes before the comparison, so the first call
  // already returns true and the walk goes on.
  struct CCounter final : IActionVisitor {
    bool OnAction(IDictionary*) override { return ++count > 0; }
    uint32_t count = 0;
  } counter;
  // Starts at the array and not at the chain: the walk has to skip the reference to itself, follow
  // first through all 10,000 links, and stop when the last "Next" returns to the array.
  WalkActions(dom.Ref(self), counter);
  EXPECT_EQ(counter.count, 10000u) << "each action once";
  // Arrays nested without end stop at the guard's depth.
  IArray* deep = dom.Array({dom.Ref(a)});
  // Wraps the innermost array 5,000 times, so the one action lies below 5,001 arrays. The walk
  // gives up before it gets there, and the count stays 0.
  for (int i = 0; i < 5000; ++i) deep = dom.Array({deep});
  CCounter nested;
  WalkActions(deep, nested);
  EXPECT_EQ(nested.count, 0u);
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 1.0);
}

TEST(ActionKinds, TypeNamesReadAsTheirKinds) {
  CDocTestDom dom;
  // Each kind is a single bit, and every bit up to ActionGoToDp must have a name that reads back
  // as that bit. ActionGoToDp has to stay the highest kind for the loop to cover them all, and
  // below the top bit of uint32_t: otherwise the shift would give 0 and the loop would not end.
  for (uint32_t bit = 1; bit <= ActionGoToDp; bit <<= 1) {
    SCOPED_TRACE(ActionTypeName(bit));
    EXPECT_EQ(GetActionType(dom.Dict({{"S", dom.Name(ActionTypeName(bit))}})), bit);
  }
  struct Case {
    const char* name;
    uint32_t type;
  };
  // Kinds are recognised by their first letters, not by the full name. "GoT" is enough for GoTo
  // where "Go" is not, and the extra letter of "GoToX" is ignored. "Rest" reads as ResetForm
  // although the two share only "Res". 0 stands for no known kind.
  for (const Case& c : {Case{"Go", 0}, Case{"GoT", ActionGoTo}, Case{"GoToX", ActionGoTo},
                        Case{"RichMediaExecute", ActionRichMedia}, Case{"Sxx", 0}, Case{"Xyz", 0},
                        Case{"Rest", ActionResetForm}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetActionType(dom.Dict({{"S", dom.Name(c.name)}})), c.type);
  }
}

// Two pages; "old" in the catalog's Dests, "new" in the name tree.
std::string ActionsFile() {
  // The place in this list is the object number: catalog 1, page tree 2, pages 3 and 4. An entry
  // put in between shifts the numbers, and the references in the text must follow.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Dests << /old [3 0 R /Fit] >> /Names << /Dests << /Names [(new) "
      "[4 0 R /Fit]] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  });
}

using Test::Open;
using Test::Saved;

// The specification belongs to the document passed in. That matters to callers, as SetFile refuses
// a file from another document.
ISmartPtr<IFileRef> NewFile(CDom& dom, const char16_t* name) {
  ISmartPtr<IRefObject> spec = dom.GetDocProps()->CreateFileSpec();
  ISmartPtr<IFileRef> file(dynamic_cast<IFileRef*>(spec.Get()));
  file->SetFileName(name);
  return file;
}

// Each row of the table adds one action to the first page's open list and fills it in. The
// document is then saved and parsed again, and row i is checked against action i of the new list,
// so the order of the rows is also the order of the chain.
TEST(ActionKinds, EachKindIsWrittenShownByMutoolAndReadBack) {
  std::unique_ptr<CDom> dom = Open(ActionsFile());
  CDocProps* props = dom->GetDocProps();
  IDictionary* page = props->GetPageTree()->GetPageDictionaries()[0];
  // Adopt takes over the reference that CreateActions returns; the plain constructor would add
  // another on top.
  ISmartPtr<CActions> open =
      ISmartPtr<CActions>::Adopt(CPage::FromDictionary(page)->CreateActions(TriggerPageOpen));
  // write runs on the first document and may use its locals. check runs on an action of the
  // document that was read back, so it captures nothing and can't look at the first one by
  // mistake.
  struct Kind {
    uint32_t type;
    std::function<void(IPDFAction*)> write;
    std::vector<std::string> shown;  // in `mutool show` of the action's object
    std::function<void(IPDFAction*)> check;
  };
  // The first two rows use the names in ActionsFile: "old" stands in the catalog's Dests
  // dictionary and is written as a name, "new" stands in the name tree and is written as a string.
  // The third writes an explicit destination instead.
  const std::vector<Kind> kinds = {
      {ActionGoTo,
       [](IPDFAction* a) { dynamic_cast<IActionGoTo*>(a)->SetNamedDest(u"old"); },
       {"/S /GoTo", "/D /old"},
       [](IPDFAction* a) { EXPECT_EQ(Text(dynamic_cast<IActionGoTo*>(a)->GetNamedDest()), "old"); }},
      {ActionGoTo,
       [](IPDFAction* a) { dynamic_cast<IActionGoTo*>(a)->SetNamedDest(u"new"); },
       {"/D (new)"},
       [](IPDFAction* a) { EXPECT_EQ(Text(dynamic_cast<IActionGoTo*>(a)->GetNamedDest()), "new"); }},
      {ActionGoTo,
       [](IPDFAction* a) { dynamic_cast<IActionGoTo*>(a)->CreateDest()->SetFitType(DestFitH); },
       {"/FitH"},
       [](IPDFAction* a) { EXPECT_EQ(dynamic_cast<IActionGoTo*>(a)->GetDest()->GetFitType(), DestFitH); }},
      {ActionGoToR,
       [&](IPDFAction* a) {
         auto* r = dynamic_cast<IActionGoToRemote*>(a);
         // The page lies in another file, so it is written as a number and not as a reference, and
         // it isn't held against this document, which has only two pages. No fit type is set, and
         // /Fit is what gets written.
         r->CreateDest()->SetPageNumber(4);
         r->SetFile(NewFile(*dom, u"other.pdf").Get());
         r->SetNewWindow(true);
       },
       {"/S /GoToR", "/D [ 4 /Fit ]", "/NewWindow true"},
       [](IPDFAction* a) {
         auto* r = dynamic_cast<IActionGoToRemote*>(a);
         EXPECT_EQ(r->GetDest()->GetPageNumber(), 4);
         EXPECT_EQ(Text(r->GetFile()->GetFileName()), "other.pdf");
         EXPECT_TRUE(r->GetNewWindow());
       }},
      {ActionGoToE,
       [&](IPDFAction* a) {
         auto* e = dynamic_cast<IActionGoToEmbedded*>(a);
         // The text fits one byte a character, so it is written without a byte order mark: the i
         // with circumflex is the EE in the expected hex and comes back as C3 AE in UTF-8. The
         // name exists nowhere in this document, which a GoTo action would refuse but GoToE
         // accepts.
         e->SetNamedDest(u"chap\u00EEtre");
         e->SetFile(NewFile(*dom, u"emb\u00E9d.pdf").Get());
         // With false GetTarget only looks, and gives null when there is none; with true it
         // creates the missing target.
         EXPECT_FALSE(e->GetTarget(false));
         auto* target = dynamic_cast<CEmbRelationship*>(e->GetTarget(true).Get());
         // ASSERT_TRUE leaves just this lambda. The test goes on with the next row, and the
         // failure stays recorded.
         ASSERT_TRUE(target);
         EXPECT_EQ(e->GetTarget(false).Get(), target->AsRefObject()) << "found again, not made twice";
         target->SetChild(true);
         target->SetFileName(u"inner.pdf");
         // Adds a second level below the first: the outer target goes down to a child (/R /C), the
         // inner one back to the parent (/R /P).
         target->GetTarget(true)->SetChild(false);
       },
       {"/S /GoToE", "/D <63686170EE747265>", "/R /C", "/N (inner.pdf)", "/R /P"},
       [](IPDFAction* a) {
         auto* e = dynamic_cast<IActionGoToEmbedded*>(a);
         auto* target = dynamic_cast<CEmbRelationship*>(e->GetTarget(false).Get());
         ASSERT_TRUE(target);
         EXPECT_TRUE(target->IsChild());
         EXPECT_EQ(Text(target->GetFileName()), "inner.pdf");
         ISmartPtr<CEmbRelationship> parent = target->GetTarget(false);
         ASSERT_TRUE(parent);
         EXPECT_FALSE(parent->IsChild());
         // The chain was written two levels deep, so a third look finds nothing and must not
         // create one.
         EXPECT_FALSE(parent->GetTarget(false));
         EXPECT_EQ(Text(e->GetNamedDest()), "chap\xC3\xAEtre");
         // The expected text is split in two because a hex escape takes as many hex digits as
         // follow: unsplit, the "d" of "d.pdf" would be read as part of \xA9.
         EXPECT_EQ(Text(e->GetFile()->GetFileName()),
                   "emb\xC3\xA9"
                   "d.pdf");
         EXPECT_FALSE(e->GetNewWindow());
       }},
      {ActionLaunch,
       [&](IPDFAction* a) {
         auto* l = dynamic_cast<IActionLaunch*>(a);
         l->SetFile(NewFile(*dom, u"run.sh").Get());
         // The Windows values go into the "Win" dictionary, which has an "F" of its own. That is
         // why run.sh and notepad.exe can stand side by side.
         l->SetWinFile(u"notepad.exe");
         l->SetWinParams(u"a b");
         l->SetWinPrint(true);
       },
       {"/S /Launch", "/F (notepad.exe)", "/P (a b)", "/O (print)"},
       [](IPDFAction* a) {
         auto* l = dynamic_cast<IActionLaunch*>(a);
         EXPECT_EQ(Text(l->GetFile()->GetFileName()), "run.sh");
         EXPECT_EQ(Text(l->GetWinFile()), "notepad.exe");
         EXPECT_EQ(Text(l->GetWinParams()), "a b");
         // "Win" is there but has no directory, and that reads as null. GetWinFile is stricter: a
         // later test has it raise a format error when its entry is missing.
         EXPECT_EQ(Text(l->GetWinDir()), "(null)");
         EXPECT_TRUE(l->GetWinPrint());
       }},
      {ActionURI,
       [](IPDFAction* a) {
         // Non-ASCII characters are escaped by their UTF-8 bytes (E9 becomes %C3%A9) and the space
         // becomes %20. The getter returns the stored form and does not undo the escapes.
         dynamic_cast<IActionGoToURI*>(a)->SetURI(u"http://x/\u00E9 \u00E4");
         dynamic_cast<IActionGoToURI*>(a)->SetIsMap(true);
       },
       {"/S /URI", "/URI (http://x/%C3%A9%20%C3%A4)", "/IsMap true"},
       [](IPDFAction* a) {
         EXPECT_EQ(Text(dynamic_cast<IActionGoToURI*>(a)->GetURI()), "http://x/%C3%A9%20%C3%A4");
         EXPECT_TRUE(dynamic_cast<IActionGoToURI*>(a)->GetIsMap());
       }},
      {ActionNamed,
       [](IPDFAction* a) { dynamic_cast<IActionNamed*>(a)->SetName(u"NextPage"); },
       {"/S /Named", "/N /NextPage"},
       [](IPDFAction* a) { EXPECT_EQ(Text(dynamic_cast<IActionNamed*>(a)->GetName()), "NextPage"); }},
      {ActionThread,
       [&](IPDFAction* a) {
         auto* t = dynamic_cast<IActionGoToThread*>(a);
         t->SetFile(NewFile(*dom, u"t.pdf").Get());
         EXPECT_FALSE(t->GetBead());
         ISmartPtr<CArticle> article = props->GetArticles()->AddArticle(u"Story");
         article->AddBead(CPage::FromDictionary(page));
         // A second bead on the same page makes the position testable: the action must come back
         // with index 1, not with the first bead of the thread.
         ISmartPtr<CArticlePage> second = article->AddBead(CPage::FromDictionary(page));
         second->SetRect(tq_rect{5, 6, 30, 40});
         // Setting the bead also records its thread, so both "B" and "D" are expected in the file.
         // The expected text has the keys without values, as those are references whose numbers
         // the row does not know.
         t->SetBead(second->AsRefObject());
         EXPECT_EQ(t->GetBead().Get(), second->AsRefObject());
       },
       {"/S /Thread", "/B ", "/D "},
       [](IPDFAction* a) {
         auto* t = dynamic_cast<IActionGoToThread*>(a);
         EXPECT_EQ(Text(t->GetFile()->GetFileName()), "t.pdf");
         auto* bead = dynamic_cast<CArticlePage*>(t->GetBead().Get());
         ASSERT_TRUE(bead);
         const tq_rect rect = bead->GetRect();
         // Compared as one vector, so a failure prints all four numbers together.
         EXPECT_EQ(std::vector<double>({rect.x, rect.y, rect.width, rect.height}),
                   std::vector<double>({5, 6, 30, 40}));
         // A thread read from a file has its object once it is asked for.
         ISmartPtr<CArticle> article =
             GetOrCreateDocObject<CArticle>(ActionDictionary(a)->GetDictionary("D"));
         EXPECT_EQ(bead->GetArticle().Get(), article.Get());
         EXPECT_EQ(Text(article->GetPropertyValue(u"Title")), "Story");
         EXPECT_EQ(article->IndexOfBead(bead), 1);
       }},
      {ActionGoToDp,
       [](IPDFAction*) {},
       {"/S /GoToDp"},
       [](IPDFAction* a) {
         // No "Dp": no part.
         EXPECT_FALSE(dynamic_cast<IActionGoToDocPart*>(a)->GetDocPart());
       }},
      {ActionGoTo3DView,
       [](IPDFAction* a) { dynamic_cast<IActionGoTo3DView*>(a)->SetViewSelector(3); },
       {"/S /GoTo3DView", "/V /P"},
       [](IPDFAction* a) {
         // The number itself is not in the file: 3 is written as the name /P, and the getter maps
         // the name back.
         EXPECT_EQ(dynamic_cast<IActionGoTo3DView*>(a)->GetViewSelector(), 3);
         // A selector picks a view relative to the current one: no view object.
         EXPECT_FALSE(dynamic_cast<IActionGoTo3DView*>(a)->GetView());
       }},
      {ActionJavaScript, [](IPDFAction*) {}, {"/S /JavaScript"}, [](IPDFAction*) {}},
  };
  for (const Kind& kind : kinds) {
    // Appends, so index i of the chain stays row i of the table.
    ISmartPtr<IPDFAction> action = open->Add(kind.type, nullptr);
    kind.write(action.Get());
  }
  // Links of the second page, one per annotation, for pdfinfo.
  IDictionary* second = props->GetPageTree()->GetPageDictionaries()[1];
  IObjectFactory* factory = second->GetObjectFactory();
  IArray* annots = factory->CreateArray(false);
  second->Set("Annots", annots);
  const char16_t* uris[] = {u"https://example.org/a?b=c", u"mailto:someone@example.org",
                            u"relative/page.html"};
  for (int i = 0; i < 3; ++i) {
    IDictionary* link = factory->CreateDictionary(nullptr, false);
    link->Set("Type", factory->CreateName("Annot", false, false));
    link->Set("Subtype", factory->CreateName("Link", false, false));
    IArray* rect = factory->CreateArray(false);
    // Gives the rectangles [10 10 50 25], [10 30 50 45] and [10 50 50 65]. They don't overlap, so
    // each link has its own area.
    for (int v : {10, 10 + 20 * i, 50, 25 + 20 * i}) rect->Add(factory->CreateInteger(v));
    link->Set("Rect", rect);
    annots->Add(factory->CreateReference(link));
    ISmartPtr<CActions> click = CActions::ForAnnotation(link, TriggerMouseUp);
    As<IActionGoToURI>(click->Add(ActionURI, nullptr))->SetURI(uris[i]);
    EXPECT_TRUE(link->GetDictionary("A")) << "a link's click goes to A";
  }

  Testing::CTempFolder folder("actions");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("actions.pdf", Saved(*dom));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;
  const Testing::ProgramResult urls = Testing::RunProgram({"pdfinfo", "-url", path}, false);
  ASSERT_EQ(urls.status, 0) << "pdfinfo is needed";
  // The page number 2, the column spacing and the line end are part of the text looked for. A link
  // on another page, or one with something added to its address, would not match.
  for (const char* uri : {"https://example.org/a?b=c", "mailto:someone@example.org", "relative/page.html"})
    EXPECT_NE(urls.output.find(std::string("   2  Annotation    ") + uri + "\n"), std::string::npos)
        << uri << "\n"
        << urls.output;

  std::unique_ptr<CDom> again = Open(Saved(*dom));
  IDictionary* read = again->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  ISmartPtr<CActions> list =
      ISmartPtr<CActions>::Adopt(CPage::FromDictionary(read)->CreateActions(TriggerPageOpen));
  // Must stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(list->GetCount(), kinds.size());
  for (uint32_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(ActionTypeName(kinds[i].type));
    ISmartPtr<IPDFAction> action = list->GetAt(i);
    EXPECT_EQ(action->GetActionType(), kinds[i].type);
    kinds[i].check(action.Get());
    // mutool finds an object by its number, so each action has to be an indirect object; a direct
    // one would have number 0.
    const uint32_t number = ActionDictionary(action.Get())->GetObjNum();
    ASSERT_NE(number, 0u);
    // The number was read from this second document, so the file shown is a save of that document
    // and not the first file. The lookup relies on the save keeping object numbers.
    const std::string saved = folder.Write("again.pdf", Saved(*again));
    const Testing::ProgramResult shown =
        Testing::RunProgram({"mutool", "show", saved, std::to_string(number)}, false);
    ASSERT_EQ(shown.status, 0) << "mutool is needed";
    // Looks for each entry anywhere in the output, so the order of the keys does not matter.
    for (const std::string& entry : kinds[i].shown)
      EXPECT_NE(shown.output.find(entry), std::string::npos) << entry << "\n" << shown.output;
  }
}

// Beads and targets read from a damaged file: each read gives an object, null or an engine
// error, and a target chain that loops is only ever followed one level at a time.
TEST(ActionKinds, BeadsAndTargetsOfDamagedFilesEndClearly) {
  // Objects are numbered by their place: page 3, threads 4 to 6, actions 7 to 16, beads 17 and 18,
  // target 19. The catalog's Acts array lists the actions in order, so index i below is object i +
  // 7.
  std::unique_ptr<CDom> dom = Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Threads [4 0 R 5 0 R 6 0 R] /Acts [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R "
      "12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      // Two threads titled "A" and one whose first bead is missing.
      "<< /Type /Thread /I << /Title (A) >> /F 17 0 R >>",
      "<< /Type /Thread /I << /Title (A) >> /F 18 0 R >>",
      "<< /Type /Thread /I << /Title (B) >> >>",
      // Thread actions: 7 - 14.
      "<< /S /Thread /D (A) /B 0 >>",
      "<< /S /Thread /D 1 /B 0 >>",
      "<< /S /Thread /D 2 /B 0 >>",
      "<< /S /Thread /D 9 /B 0 >>",
      "<< /S /Thread /D 0 /B -1.5 >>",
      "<< /S /Thread /B 3 0 R >>",
      "<< /S /Thread /B 7 0 R >>",
      "<< /S /Thread /D 3 0 R /B 0 >>",
      // GoToE actions: 15 with a two-level loop, 16 whose target is itself.
      "<< /S /GoToE /T << /R /C /N (a) /T 19 0 R >> >>",
      "<< /S /GoToE /T 16 0 R >>",
      // Beads: 17 first of thread 4, 18 first of thread 5, a ring of one each.
      "<< /Type /Bead /T 4 0 R /N 17 0 R /V 17 0 R /P 3 0 R /R [0 0 1 1] >>",
      "<< /Type /Bead /T 5 0 R /N 18 0 R /V 18 0 R /P 3 0 R /R [0 0 2 2] >>",
      "<< /R /C /N (b) /T << /R /C /N (a) /T 19 0 R >> >>",
  }));
  CDocProps* props = dom->GetDocProps();
  props->GetPageTree();
  IArray* acts = props->GetCatalog()->GetArray("Acts");
  // Returns a plain pointer that the callers keep using. That works because an action object stays
  // on its dictionary, and these dictionaries live as long as dom.
  auto action = [&](uint32_t index) { return CreateActionObject(acts->GetDictionaryAt(index), 0); };
  // Object 5, the second thread in the catalog's array. Case 0 reaches it as the later of the two
  // titled "A", case 1 as index 1, and both must end at bead 18.
  IDictionary* thread5 = props->GetCatalog()->GetArray("Threads")->GetDictionaryAt(1);
  struct Case {
    uint32_t action;
    IDictionary* bead;  // the dictionary of the bead read, null for none
    int32_t error;
  };
  const Case cases[] = {
      {0, thread5->GetDictionary("F"), 0},  // the later of two titles
      {1, thread5->GetDictionary("F"), 0},  // by index
      {2, nullptr, 0},                      // a thread without beads
      {3, nullptr, 0},                      // no such thread
      {4, nullptr, 0},                      // no such index
      {5, nullptr, 0},                      // a page is no bead
      {6, nullptr, ErrorInvalidFormat},     // an action is no bead
      {7, nullptr, 0},                      // a page is no thread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto* thread = dynamic_cast<IActionGoToThread*>(action(c.action));
    ASSERT_TRUE(thread);
    // Stays null when GetBead raises an error, so the error case also compares equal to "no bead"
    // below.
    ISmartPtr<IRefObject> bead;
    EXPECT_EQ(ErrorOf([&] { bead = thread->GetBead(); }), c.error);
    auto* read = dynamic_cast<CArticlePage*>(bead.Get());
    // Compares dictionaries by identity, which tells bead 18 from bead 17 without looking at their
    // contents.
    EXPECT_EQ(read ? read->GetDictionary() : nullptr, c.bead);
  }

  // The loop a -> b -> a is walked as far as the caller goes, one level a call.
  auto* looped = dynamic_cast<IActionGoToEmbedded*>(action(8));
  ISmartPtr<CEmbRelationship> level(dynamic_cast<CEmbRelationship*>(looped->GetTarget(false).Get()));
  ASSERT_TRUE(level);
  std::string names;
  // The limit of five is what ends this loop, as the chain itself never gives null. The action's
  // own target is a, object 19 is b, the target inside it is a again, and that one leads back to
  // 19: a, b, a, b, a.
  for (int i = 0; i < 5 && level; ++i) {
    names += Text(level->GetFileName());
    level = level->GetTarget(false);
  }
  EXPECT_EQ(names, "ababa");
  auto* self = dynamic_cast<IActionGoToEmbedded*>(action(9));
  // Object 16 names itself as its target, which is reported as a format error.
  EXPECT_EQ(ErrorOf([&] { self->GetTarget(false); }), ErrorInvalidFormat) << "an action is no target";

  // Setting: only a bead of this document, and one whose thread is known.
  auto* setter = dynamic_cast<IActionGoToThread*>(action(5));
  EXPECT_EQ(ErrorOf([&] { setter->SetBead(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { setter->SetBead(action(0)); }), ErrorInvalidParam);
  std::unique_ptr<CDom> other = Open(ActionsFile());
  ISmartPtr<CArticle> foreign = other->GetDocProps()->GetArticles()->AddArticle(u"F");
  IDictionary* otherPage = other->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  ISmartPtr<CArticlePage> foreignBead = foreign->AddBead(CPage::FromDictionary(otherPage));
  // A complete bead with a thread, but from another document. The code differs from the two
  // refusals above, which are about the value itself.
  EXPECT_EQ(ErrorOf([&] { setter->SetBead(foreignBead->AsRefObject()); }), ErrorInvalidUse);
  // Created by this document's own factory, so it passes the document check; being empty, it names
  // no thread.
  IDictionary* orphan = props->GetCatalog()->GetObjectFactory()->CreateDictionary(nullptr, false);
  ISmartPtr<CArticlePage> loose = GetOrCreateDocObject<CArticlePage>(orphan);
  EXPECT_EQ(ErrorOf([&] { setter->SetBead(loose->AsRefObject()); }), ErrorInvalidParam);
  // "B" is written before the thread is looked up. This refusal therefore leaves the new bead in
  // place of the page, unlike a refused insert into an action list, which changes nothing.
  EXPECT_EQ(ActionDictionary(setter)->GetDictionary("B"), orphan) << "the bead stays written";
  EXPECT_FALSE(ActionDictionary(setter)->Get("D"));
}

TEST(ActionKinds, SettersCompareRefuseAndLeaveTheRestAlone) {
  std::unique_ptr<CDom> dom = Open(ActionsFile());
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<IPDFAction> action = ISmartPtr<IPDFAction>::Adopt(props->SetOpenAction(ActionURI));
  auto* uri = dynamic_cast<IActionGoToURI*>(action.Get());
  IDictionary* dict = ActionDictionary(action.Get());
  EXPECT_EQ(Bytes(dict, "S"), "/URI");
  struct Case {
    const char16_t* text;
    const char* stored;
  };
  // A web address is normalised: scheme and host go to lower case, and the space in the path
  // becomes %20. The relative "some page.html" keeps its space and the javascript text stays as it
  // is, while a non-ASCII character is escaped even in a relative name.
  for (const Case& c :
       {Case{u"HTTP://Example.ORG/a b", "http://example.org/a%20b"},
        Case{u"javascript:alert(1)", "javascript:alert(1)"}, Case{u"some page.html", "some page.html"},
        Case{u"caf\u00E9.html", "caf%C3%A9.html"}}) {
    SCOPED_TRACE(c.stored);
    uri->SetURI(c.text);
    EXPECT_EQ(Bytes(dict, "URI"), c.stored);
  }
  IObject* before = dict->Get("URI");
  // The raw text differs from the stored "caf%C3%A9.html", so the setter has to compare the
  // escaped form. Had it written again, the string object under "URI" would be a new one.
  uri->SetURI(u"caf\u00E9.html");
  EXPECT_EQ(dict->Get("URI"), before) << "an equal text writes nothing";
  EXPECT_EQ(ErrorOf([&] { uri->SetURI(u""); }), ErrorInvalidParam);
  EXPECT_FALSE(uri->GetIsMap());
  uri->SetIsMap(false);
  EXPECT_FALSE(dict->Get("IsMap")) << "the default is not written";

  ISmartPtr<IPDFAction> read = ISmartPtr<IPDFAction>::Adopt(props->GetOpenAction());
  EXPECT_EQ(read.Get(), action.Get());
  // "OpenAction" can hold an action or a destination. It holds an action here, so the destination
  // getter gives null instead of an error.
  EXPECT_FALSE(ISmartPtr<CDest>::Adopt(props->GetOpenActionDest()));
  // Kind 0 removes the open action: nothing is returned, and the catalog loses the key.
  EXPECT_FALSE(props->SetOpenAction(0));
  EXPECT_FALSE(props->GetCatalog()->Get("OpenAction"));
  EXPECT_FALSE(props->GetOpenAction());
  EXPECT_EQ(ErrorOf([&] { props->CreateActions(TriggerPageOpen); }), ErrorInvalidParam);
  ISmartPtr<CActions> willSave = ISmartPtr<CActions>::Adopt(props->CreateActions(TriggerWillSave));
  willSave->Add(ActionJavaScript, nullptr);
  EXPECT_EQ(Bytes(props->GetCatalog()->GetDictionary("AA")->GetDictionary("WS"), "S"), "/JavaScript");

  // The dictionary is empty, so the kind comes from the code passed in and not from "S".
  ISmartPtr<IActionGoTo> go(dynamic_cast<IActionGoTo*>(CreateActionObject(
      props->GetCatalog()->GetObjectFactory()->CreateDictionary(nullptr, false), ActionGoTo)));
  // A GoTo action stays within its document, so the name must exist there. ActionsFile defines
  // only "old" and "new".
  EXPECT_EQ(ErrorOf([&] { go->SetNamedDest(u"missing"); }), ErrorInvalidParam);
  // An explicit destination is not a named one, so the name getter now gives null. Without further
  // settings the fit type is Fit.
  go->CreateDest();
  EXPECT_FALSE(go->GetNamedDest());
  EXPECT_EQ(go->GetDest()->GetFitType(), DestFitFit);

  ISmartPtr<IActionLaunch> launch(dynamic_cast<IActionLaunch*>(CreateActionObject(
      props->GetCatalog()->GetObjectFactory()->CreateDictionary(nullptr, false), ActionLaunch)));
  // Even with the default value the setter creates "Win", but writes no entry into it. The count
  // of 0 below pins both halves.
  launch->SetWinPrint(false);
  IDictionary* win = ActionDictionary(launch.Get())->GetDictionary("Win");
  ASSERT_TRUE(win);
  EXPECT_EQ(win->GetCount(), 0u);
  launch->SetWinDir(u"C:\\temp");
  // "Win" now holds a directory but no file. That raises a format error, while the directory can
  // still be read.
  EXPECT_EQ(ErrorOf([&] { launch->GetWinFile(); }), ErrorInvalidFormat);
  EXPECT_EQ(Text(launch->GetWinDir()), "C:\\temp");
  EXPECT_EQ(ErrorOf([&] { launch->SetFile(nullptr); }), ErrorInvalidParam);
  std::unique_ptr<CDom> other = Open(ActionsFile());
  // A file specification made by another document is refused as wrong use, not as a wrong value.
  EXPECT_EQ(ErrorOf([&] { launch->SetFile(NewFile(*other, u"x").Get()); }), ErrorInvalidUse);

  ISmartPtr<IActionGoTo3DView> view(dynamic_cast<IActionGoTo3DView*>(CreateActionObject(
      props->GetCatalog()->GetObjectFactory()->CreateDictionary(nullptr, false), ActionGoTo3DView)));
  // 7 is taken without an error, yet the getter then reports 0. Passing 0 itself is refused.
  view->SetViewSelector(7);
  EXPECT_EQ(view->GetViewSelector(), 0);
  EXPECT_EQ(ErrorOf([&] { view->SetViewSelector(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { action->GetType(); }), ErrorNotImplemented);

  // Outline items run their click list through "A".
  ISmartPtr<IOutlineItemEx> item = props->GetOutlines()->InsertChild(u"Item", nullptr);
  ISmartPtr<CActions> clicks = ISmartPtr<CActions>::Adopt(item->GetActions());
  clicks->Add(ActionNamed, nullptr);
  EXPECT_EQ(Bytes(dynamic_cast<IDocObject*>(item.Get())->GetDictionary()->GetDictionary("A"), "S"), "/Named");
  // The root of the outline tree is not an item that can be clicked and has no action list. Asking
  // for one is an error, not null.
  EXPECT_EQ(ErrorOf([&] { props->GetOutlines()->GetActions(); }), ErrorInvalidUse);
}

TEST(FileRefs, NamesInBothFormsAndUrls) {
  CDocTestDom dom;
  // Starts with "F" alone. The steps below all change this one dictionary, so each depends on
  // those before it.
  IDictionary* spec = dom.Dict({{"F", dom.Factory()->CreateString("plain.pdf", true, true)}});
  ISmartPtr<CFileRef> file = GetOrCreateFileRef(spec);
  EXPECT_EQ(Text(file->GetFileName()), "plain.pdf") << "without UF, F";
  file->SetFileName(u"\u65E5\u672C.pdf");
  // FE FF is the byte order mark of UTF-16. A name outside the one-byte range gets it in both
  // entries; after the plain ASCII name below, "F" goes back to plain bytes and only "UF" keeps
  // the mark.
  EXPECT_EQ(Bytes(spec, "UF").substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(Bytes(spec, "F").substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(Text(file->GetFileName()), "\xE6\x97\xA5\xE6\x9C\xAC.pdf");
  file->SetFileName(u"ascii.pdf");
  EXPECT_EQ(Bytes(spec, "F"), "ascii.pdf");
  EXPECT_EQ(Bytes(spec, "UF").substr(0, 2), "\xFE\xFF") << "UF is always Unicode";
  EXPECT_EQ(Text(file->GetURL()), "(null)") << "no FS /URL";
  file->SetURL(u"http://host/f.pdf");
  EXPECT_EQ(Text(file->GetURL()), "http://host/f.pdf");
  EXPECT_EQ(Text(file->GetRelationship()), "Source");
  file->SetDescription(u"D");
  EXPECT_EQ(Text(file->GetDescription()), "D");
  // Null removes the description, while the file name can't be cleared: an empty one is refused
  // below.
  file->SetDescription(nullptr);
  EXPECT_FALSE(spec->Get("Desc"));
  EXPECT_EQ(ErrorOf([&] { file->SetFileName(u""); }), ErrorInvalidParam);
  EXPECT_EQ(file->GetSize(), 0u) << "no embedded file";
  EXPECT_EQ(GetOrCreateFileRef(spec).Get(), file.Get());
  // Three shapes of specification: a bare string, whose byte E9 is read as a one-byte character, a
  // reference to a dictionary, and a number, which gives an empty name and no error.
  EXPECT_EQ(Narrow(FileSpecName(dom.Factory()->CreateString("str\xE9.txt", true, true))), "str\xC3\xA9.txt");
  // The name set last was "ascii.pdf", but since SetURL the specification reads as its address.
  EXPECT_EQ(Narrow(FileSpecName(dom.Ref(spec))), "http://host/f.pdf");
  EXPECT_EQ(Narrow(FileSpecName(dom.Num(3))), "");
}

// The file an action or attachment names, read through whichever interface the kind has.
ISmartPtr<IFileRef> FileOf(IRefObject* object) {
  // The first interface that fits decides. GoToE actions have no line of their own and are read
  // through one of these.
  if (auto* a = dynamic_cast<IActionGoToRemote*>(object)) return a->GetFile();
  if (auto* a = dynamic_cast<IActionGoToThread*>(object)) return a->GetFile();
  if (auto* a = dynamic_cast<IActionLaunch*>(object)) return a->GetFile();
  if (auto* a = dynamic_cast<IActionSubmitForm*>(object)) return a->GetFile();
  if (auto* a = dynamic_cast<IActionImportForm*>(object)) return a->GetFile();
  if (auto* a = dynamic_cast<IAttachment*>(object)) return a->GetFile();
  // Records a failure and goes on. An object with no file interface thus differs from one whose
  // file entry is unusable, which gives null without a failure.
  ADD_FAILURE() << "no file entry";
  return nullptr;
}

// Producers mostly write a file specification as a bare string. Each of the readers gives it as
// a file object with that name, the same object on every read, and a plain save writes the string
// back unchanged; a change through the object writes the dictionary form in its place.
TEST(FileRefs, StringFormsReadKeepAndBecomeDictionariesWhenChanged) {
  // 1 << 20 is 1,048,576 bytes.
  const std::string big(1 << 20, 'x');
  // Objects 4 to 11 and 13 to 17 are the actions, 12 is a string on its own that object 11 refers
  // to, and 18 is the attachment. In Acts, indexes 0 to 7 are therefore objects 4 to 11, and
  // indexes 8 to 12 are objects 13 to 17.
  const std::string source = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Acts [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R 14 0 R "
      "15 0 R 16 0 R 17 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [18 0 R] >>",
      "<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>",
      "<< /S /Launch /F (run.sh) >>",
      "<< /S /GoToE /F (outer.pdf) /T << /R /C /N (a) >> >>",
      "<< /S /Thread /F (t.pdf) /D 0 >>",
      "<< /S /ImportData /F (data.fdf) >>",
      "<< /S /SubmitForm /F (http://host/submit) >>",
      "<< /S /GoToR /F <FEFF65E5672C002E007000640066> /D [0 /Fit] >>",
      "<< /S /GoToR /F 12 0 R /D [0 /Fit] >>",
      "(ref\\351.pdf)",
      // Hostile values: empty, 1 MB, and values of other types.
      "<< /S /GoToR /F () /D [0 /Fit] >>",
      "<< /S /Launch /F (" + big + ") >>",
      "<< /S /Launch /F null >>",
      "<< /S /Launch /F 7 >>",
      "<< /S /Launch /F [(a.pdf)] >>",
      "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS (attach.txt) >>",
  });
  std::unique_ptr<CDom> dom = Open(source);
  CDocProps* props = dom->GetDocProps();
  IArray* acts = props->GetCatalog()->GetArray("Acts");
  IDictionary* attachment =
      props->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots")->GetDictionaryAt(0);
  // An index past the 13 actions stands for the attachment, so case 13 runs through the same loop.
  // Its key is "FS" instead of "F".
  auto holder = [&](uint32_t index) {
    return index < acts->GetCount() ? acts->GetDictionaryAt(index) : attachment;
  };
  // Both branches are cast to the shared base because the conditional needs one type.
  auto object = [&](uint32_t index) -> IRefObject* {
    return index < acts->GetCount() ? static_cast<IRefObject*>(CreateActionObject(holder(index), 0))
                                    : static_cast<IRefObject*>(CreateAnnotObject(attachment, 0));
  };
  struct Case {
    uint32_t index;
    const char* key;
    std::string name;  // UTF-8; "(null)" for no file
  };
  // An empty string still counts as a file, with an empty name. Null, a number and an array count
  // as none. In case 7 the octal \351 is byte E9, which is C3 A9 in UTF-8.
  const std::vector<Case> cases = {
      {0, "F", "other.pdf"},
      {1, "F", "run.sh"},
      {2, "F", "outer.pdf"},
      {3, "F", "t.pdf"},
      {4, "F", "data.fdf"},
      {5, "F", "http://host/submit"},
      {6, "F", "\xE6\x97\xA5\xE6\x9C\xAC.pdf"},
      {7, "F", "ref\xC3\xA9.pdf"},
      {8, "F", ""},
      {9, "F", big},
      {10, "F", "(null)"},
      {11, "F", "(null)"},
      {12, "F", "(null)"},
      {13, "FS", "attach.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ISmartPtr<IFileRef> file = FileOf(object(c.index));
    if (c.name == "(null)") {
      EXPECT_FALSE(file);
      continue;
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(Text(file->GetFileName()), c.name);
    // object() and FileOf run a second time here, so the same pointer shows that the file is found
    // again through the stored string and not made anew.
    EXPECT_EQ(file.Get(), FileOf(object(c.index)).Get()) << "one object per string";
    EXPECT_EQ(Text(file->GetURL()), "(null)");
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(dynamic_cast<CFileRef*>(file.Get())->GetEmbeddedStream(), nullptr);
    EXPECT_EQ(ErrorOf([&] { file->SetSubtype(u"text/plain"); }), ErrorInvalidUse) << "nothing embedded";
    EXPECT_EQ(ErrorOf([&] { file->SetFileName(u""); }), ErrorInvalidParam);
    // Runs after the two refused setters on purpose: they must fail before the string is turned
    // into a dictionary.
    EXPECT_TRUE(holder(c.index)->GetString(c.key)) << "reads and refused changes leave the string";
  }
  // Setting an action's own string-form file back keeps the string.
  As<IActionLaunch>(ISmartPtr<IPDFAction>(CreateActionObject(holder(1), 0)))
      ->SetFile(FileOf(object(1)).Get());
  EXPECT_EQ(Bytes(holder(1), "F"), "run.sh");

  Testing::CTempFolder folder("filespec");
  ASSERT_TRUE(folder.Ok());
  const std::string before = folder.Write("before.pdf", source);
  // Up to here the document saw only reads, refused changes and a file set back to itself, so this
  // save should carry the strings as they were.
  const std::string plain = folder.Write("plain.pdf", Saved(*dom));
  // Numbers in the saved file, for qpdf.
  std::unique_ptr<CDom> reread = Open(Saved(*dom));
  IArray* savedActs = reread->GetDocProps()->GetCatalog()->GetArray("Acts");
  // Turns false when qpdf can't be started, which shows as status -1 or 127. The skip itself waits
  // until near the end, so the checks that need no outside program still run.
  bool peer = true;
  // Action index and its number in the fixture.
  for (auto [index, fixtureNumber] : {std::pair{0u, 4u}, {1u, 5u}, {6u, 10u}, {8u, 13u}}) {
    SCOPED_TRACE(index);
    // A save may number objects differently, so the action is found by its place in Acts and its
    // number taken from there.
    const uint32_t number = savedActs->GetDictionaryAt(index)->GetObjNum();
    const Testing::ProgramResult was =
        Testing::RunProgram({"qpdf", "--show-object=" + std::to_string(fixtureNumber), before}, false);
    if (was.status == -1 || was.status == 127) {
      peer = false;
      break;
    }
    const Testing::ProgramResult is =
        Testing::RunProgram({"qpdf", "--show-object=" + std::to_string(number), plain}, false);
    // Compares the whole object as qpdf prints it. That works for the four actions chosen because
    // none holds a reference, whose number could differ between the two files.
    EXPECT_EQ(is.output, was.output);
    EXPECT_EQ(is.output.find("/F <<"), std::string::npos) << "no dictionary: " << is.output;
  }
  const std::string attachmentName = Bytes(
      reread->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots")->GetDictionaryAt(0),
      "FS");
  EXPECT_EQ(attachmentName, "attach.txt") << "the attachment keeps its string";

  // Changes through the object: the dictionary takes the string's place, found again as the same
  // object, with both names.
  ISmartPtr<IFileRef> remote = FileOf(object(0));
  remote->SetFileName(u"\u65B0.pdf");
  // The first real change swaps the string for a dictionary in the action. The object must move
  // along with it, or the next read would create a second one for the same file.
  ASSERT_TRUE(holder(0)->GetDictionary("F"));
  EXPECT_EQ(FileOf(object(0)).Get(), remote.Get());
  EXPECT_EQ(Text(remote->GetFileName()), "\xE6\x96\xB0.pdf");
  ISmartPtr<IFileRef> launched = FileOf(object(1));
  // Changing only the description is enough to switch to the dictionary form, so the name has to
  // be carried over from the string.
  launched->SetDescription(u"script");
  EXPECT_EQ(Bytes(holder(1)->GetDictionary("F"), "F"), "run.sh") << "the name is kept";
  ISmartPtr<IFileRef> attached = FileOf(object(13));
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write("hello", 5);
  // Writing leaves the position at the end of the stream; SetData is to get all five bytes from
  // the start.
  bytes->Rewind();
  attached->SetData(bytes.Get(), true);
  ASSERT_TRUE(attachment->GetDictionary("FS"));
  // A string replaced after the read is not overwritten by the stale object's change.
  ISmartPtr<IFileRef> stale = FileOf(object(3));
  holder(3)->Set("F", holder(3)->GetObjectFactory()->CreateString("new.pdf", true, false));
  stale->SetFileName(u"old.pdf");
  EXPECT_EQ(Bytes(holder(3), "F"), "new.pdf");
  // The new string gets its own object, so the old one is not found again through the action.
  EXPECT_NE(FileOf(object(3)).Get(), stale.Get());
  EXPECT_EQ(Text(FileOf(object(3))->GetFileName()), "new.pdf");

  const std::string changed = folder.Write("changed.pdf", Saved(*dom));
  std::unique_ptr<CDom> again = Open(Saved(*dom));
  IArray* againActs = again->GetDocProps()->GetCatalog()->GetArray("Acts");
  ASSERT_TRUE(againActs->GetDictionaryAt(0)->GetDictionary("F"));
  EXPECT_EQ(Bytes(againActs->GetDictionaryAt(0)->GetDictionary("F"), "UF").substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(Text(FileOf(CreateActionObject(againActs->GetDictionaryAt(0), 0))->GetFileName()),
            "\xE6\x96\xB0.pdf");
  EXPECT_EQ(Text(FileOf(CreateActionObject(againActs->GetDictionaryAt(1), 0))->GetDescription()), "script");
  IDictionary* againAttachment =
      again->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots")->GetDictionaryAt(0);
  ISmartPtr<IFileRef> attachedAgain = FileOf(CreateAnnotObject(againAttachment, 0));
  EXPECT_EQ(Text(attachedAgain->GetFileName()), "attach.txt");
  // The five bytes of "hello". The name checked above was never set on the object, so it had to
  // come from the old string.
  EXPECT_EQ(attachedAgain->GetSize(), 5u);
  // The s suffix keeps the zero bytes of the UTF-16 text; without it the expected string would end
  // at the first one.
  EXPECT_EQ(Bytes(againActs->GetDictionaryAt(6), "F"), "\xFE\xFF\x65\xE5\x67\x2C\0.\0p\0d\0f"s)
      << "untouched";
  // Skipping ends the test here, but failures recorded above still count.
  if (!peer) GTEST_SKIP() << "qpdf is needed";
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", changed});
  EXPECT_EQ(check.status, 0) << check.output;
  // The number comes from a document parsed out of a second save, and is used in the file from the
  // first. Both saves are of the same unchanged document, so their numbers are taken to agree.
  const std::string number = std::to_string(againActs->GetDictionaryAt(0)->GetObjNum());
  const Testing::ProgramResult shown =
      Testing::RunProgram({"mutool", "show", changed, number + "/F/UF"}, false);
  if (shown.status == -1 || shown.status == 127) GTEST_SKIP() << "mutool is needed";
  // 65B0 is the one non-ASCII character of the name; 002E 0070 0064 0066 spells ".pdf".
  EXPECT_NE(shown.output.find("<FEFF65B0002E007000640066>"), std::string::npos) << shown.output;
  const Testing::ProgramResult detach = Testing::RunProgram({"pdfdetach", "-list", changed}, false);
  if (detach.status == -1 || detach.status == 127) GTEST_SKIP() << "pdfdetach is needed";
  // pdfdetach lists embedded files, so finding the name shows that the data set on the attachment
  // really became one.
  EXPECT_NE(detach.output.find("attach.txt"), std::string::npos) << detach.output;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
