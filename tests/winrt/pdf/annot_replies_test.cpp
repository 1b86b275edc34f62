// Reply threads and review states of a page through the public classes, checked against the
// "IRT" graph qpdf reads from the saved file; threads that loop or repeat one dictionary; the
// reply list and rich text going stale with their page and document; multi-language texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/winrt/pdf/annot_kinds_impl.h"
#include "engine/winrt/pdf/annot_text_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/multi_lang_text.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/pdf/replies.h"
#include "tq/uwp/pdf/reply.h"
#include "tq/uwp/pdf/rich_text.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

// Replies are held here as Reply pointers, while the list and thread calls take IAnnot. The upcast
// is resolved at compile time, so it costs no query.
IAnnot* AsAnnot(Reply* reply) { return static_cast<IAnnot*>(reply); }

// Per entry of the first page: "<Subtype> irt=<index of the IRT entry or -> <StateModel>/<State>
// t=<T>", from qpdf's JSON of the file.
std::vector<std::string> ThreadGraph(const std::string& path) {
  // The script travels to the shell inside single quotes, so it must contain none; its own strings
  // use double quotes. IRT is printed as the position of its reference in the page's Annots array,
  // which keeps expected lines independent of object numbers. Only the first entry of the root
  // Kids is read, so that entry has to be the page itself.
  const std::string script = R"(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]], check=True, capture_output=True).stdout
objs = json.loads(out)["qpdf"][1]
def obj(ref):
    return objs["obj:" + ref]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref
root = obj(objs["trailer"]["value"]["/Root"])
page = obj(obj(root["/Pages"])["/Kids"][0])
refs = obj(page.get("/Annots", []))
def text(v):
    if isinstance(v, str) and v.startswith("u:"): return v[2:]
    if isinstance(v, str) and v.startswith("b:"): return bytes.fromhex(v[2:]).decode("latin-1")
    return v
for r in refs:
    a = obj(r)
    irt = refs.index(a["/IRT"]) if a.get("/IRT") in refs else "-"
    print("%s irt=%s %s/%s t=%s" % (a.get("/Subtype"), irt, text(a.get("/StateModel", "")), text(a.get("/State", "")), text(a.get("/T", ""))))
)";
  const std::string out = ::TQ::UWP::PDF::Test::RunPeer("python3 -c '" + script + "' '" + path + "'");
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits the output without producing an empty last entry: for "a\nb\n" the loop stops once
  // start reaches 4, the size. A last line with no newline is still kept.
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Builds one thread through the public calls, then compares it with the graph in the saved file,
// and finally removes it. The counts and indexes build on each other, so an annotation added early
// shifts the numbers further down.
TEST_F(AnnotTestBase, RepliesAndStatesFormTheThreadQpdfReads) {
  if (!::TQ::UWP::PDF::Test::HasTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  NewDoc file;
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);
  CRuntimePtr<IAnnot> link = file.annots->Add(AnnotTypeLink, nullptr);
  CRuntimePtr<Replies> replies = file.annots->GetReplies();
  ASSERT_TRUE(replies);
  // A link cannot be replied to, and neither can null. Both calls must leave nothing behind, since
  // the graph below has the first reply directly after the link, at index 2.
  EXPECT_EQ(RaisedBy([&] { replies->AddReply(link.Get()); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { replies->AddReply(nullptr); }), kInvalidParam);

  CRuntimePtr<Reply> first = replies->AddReply(note.Get());
  CRuntimePtr<Reply> second = replies->AddReply(note.Get());
  // The array now holds note 0, link 1, first 2, second 3 and answer 4, which is why the saved
  // graph shows irt=2 for the answer.
  CRuntimePtr<Reply> answer = replies->AddReply(AsAnnot(first.Get()));  // a reply to a reply
  EXPECT_EQ(std::u16string(ClassOf(AsAnnot(first.Get()))), u"TQ.UWP.PDF.Reply");
  // The class reports its own type and is not markup, although the saved file stores a reply with
  // the subtype /Text.
  EXPECT_EQ(first->GetType(), AnnotTypeReply);
  EXPECT_FALSE(first->GetIsMarkup());
  EXPECT_TRUE(Annots::IsSameAnnot(first->GetInReplyTo().Get(), note.Get()));
  EXPECT_TRUE(Annots::IsSameAnnot(answer->GetInReplyTo().Get(), AsAnnot(first.Get())));
  EXPECT_FALSE(first->GetIsGroup());
  // Grouping does not take the reply out of the thread: second is still expected when the note's
  // replies are walked below.
  second->PutIsGroup(true);
  EXPECT_TRUE(second->GetIsGroup());
  first->PutTitle(Text("Ann"));
  second->PutTitle(Text("Ann"));
  answer->PutTitle(Text("B\xC3\xA9"));

  // Marked: nothing is written to unmark what was never marked.
  const int32_t before = file.annots->GetCount();
  // The count is 5 here and must stay 5, because a missing mark already reads as unmarked.
  replies->SetMarked(note.Get(), Text("alice"), false);
  EXPECT_EQ(file.annots->GetCount(), before);
  EXPECT_FALSE(replies->IsMarked(note.Get(), Text("alice")));
  replies->SetMarked(note.Get(), Text("alice"), true);
  EXPECT_TRUE(replies->IsMarked(note.Get(), Text("alice")));
  EXPECT_FALSE(replies->IsMarked(note.Get(), Text("bob")));
  replies->SetMarked(note.Get(), Text("alice"), false);
  EXPECT_FALSE(replies->IsMarked(note.Get(), Text("alice")));
  // Marking and then unmarking alice adds one annotation, not two: her existing state is
  // rewritten, so the saved graph has a single Marked/Unmarked line for her.
  EXPECT_EQ(file.annots->GetCount(), before + 1);

  // Review: every call appends; the latest counts; unknown values store "None".
  replies->SetReviewState(note.Get(), Text("bob"), 1);
  replies->SetReviewState(note.Get(), Text("bob"), 2);
  // Both of bob's states stay in the file, Accepted for 1 and Rejected for 2; the read must pick
  // the later one.
  EXPECT_EQ(replies->GetReviewState(note.Get(), Text("bob")), 2);
  replies->SetReviewState(note.Get(), Text("carol"), 7);
  // Carol's stored "None" and dave's missing state both read as 0, so the value alone does not
  // tell whether a state was written.
  EXPECT_EQ(replies->GetReviewState(note.Get(), Text("carol")), 0);
  EXPECT_EQ(replies->GetReviewState(note.Get(), Text("dave")), 0);
  // Alice adds one annotation, bob two and carol one, which takes the count from 5 to 9.
  EXPECT_EQ(file.annots->GetCount(), before + 4);
  // An empty text and a default HString must behave alike: writing a state without a user name
  // raises, while asking about one just answers false.
  for (const HString& name : {Text(""), HString()}) {
    EXPECT_EQ(RaisedBy([&] { replies->SetMarked(note.Get(), name, true); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { replies->SetReviewState(note.Get(), name, 1); }), kInvalidParam);
    EXPECT_FALSE(replies->IsMarked(note.Get(), name));
  }
  EXPECT_EQ(RaisedBy([&] { replies->IsMarked(nullptr, Text("bob")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { replies->GetReviewState(nullptr, Text("bob")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { replies->GetNextAuthor(nullptr, HString()); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { replies->RemoveReply(nullptr); }), kInvalidParam);

  // Replies come in array order and skip the state annotations.
  std::vector<CRuntimePtr<Reply>> order;
  // Null starts the walk and each result is passed back in to get the next. The limit of 10 ends
  // the test with a failed count instead of a hang if the walk were to loop.
  for (CRuntimePtr<Reply> r = replies->GetNextReply(note.Get(), nullptr); r && order.size() < 10;
       r = replies->GetNextReply(note.Get(), r.Get()))
    order.push_back(r);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_TRUE(Annots::IsSameAnnot(AsAnnot(order[0].Get()), AsAnnot(first.Get())));
  EXPECT_TRUE(Annots::IsSameAnnot(AsAnnot(order[1].Get()), AsAnnot(second.Get())));
  // The answer is found only from first: the walk over a note's replies covers direct ones and
  // does not descend.
  EXPECT_TRUE(Annots::IsSameAnnot(AsAnnot(replies->GetNextReply(AsAnnot(first.Get()), nullptr).Get()),
                                  AsAnnot(answer.Get())));

  // The authors of the whole thread, each once, in the order they first appear.
  std::vector<std::string> authors;
  // An empty name serves both as the start of the walk and as its end.
  for (HString a = replies->GetNextAuthor(note.Get(), HString()); !a.IsEmpty() && authors.size() < 10;
       a = replies->GetNextAuthor(note.Get(), a))
    authors.push_back(Utf8(a));
  // Ann signs two replies and bob two states, yet each is named once. The second name comes from
  // the reply to a reply, so deeper levels count, and the note itself adds nothing because it has
  // no T entry.
  EXPECT_EQ(authors, (std::vector<std::string>{"Ann", "B\xC3\xA9", "alice", "bob", "carol"}));
  // A name that is not in the thread ends the walk rather than starting it over.
  EXPECT_TRUE(replies->GetNextAuthor(note.Get(), Text("zed")).IsEmpty());

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "thread.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  EXPECT_EQ(ThreadGraph(saved), (std::vector<std::string>{
                                    "/Text irt=- / t=",
                                    "/Link irt=- / t=",
                                    "/Text irt=0 / t=Ann",
                                    "/Text irt=0 / t=Ann",
                                    "/Text irt=2 / t=B\xC3\xA9",
                                    "/Text irt=0 Marked/Unmarked t=alice",
                                    "/Text irt=0 Review/Accepted t=bob",
                                    "/Text irt=0 Review/Rejected t=bob",
                                    "/Text irt=0 Review/None t=carol",
                                }));

  // Removing the thread takes every descendant and their popups; the note stays.
  file.annots->ReplacePopup(AsAnnot(answer.Get()), false);
  // Nine annotations plus the new popup make 10.
  EXPECT_EQ(file.annots->GetCount(), before + 5);
  replies->RemoveReplies(note.Get());
  // The state annotations go as well, since they hang on the note through IRT like replies do.
  // Only the note and the link remain.
  EXPECT_EQ(file.annots->GetCount(), 2);
  EXPECT_EQ(file.annots->IndexOf(note.Get()), 0);
  EXPECT_EQ(file.annots->IndexOf(AsAnnot(answer.Get())), -1);

  // One reply goes with its popup and what answers it.
  CRuntimePtr<Reply> again = replies->AddReply(note.Get());
  replies->AddReply(AsAnnot(again.Get()));
  file.annots->ReplacePopup(AsAnnot(again.Get()), false);
  CRuntimePtr<Reply> kept = replies->AddReply(note.Get());
  // The six are the note, the link, again, its answer, its popup and kept. Removing again takes
  // three of them, so kept moves up to index 2.
  EXPECT_EQ(file.annots->GetCount(), 6);
  replies->RemoveReply(again.Get());
  EXPECT_EQ(file.annots->GetCount(), 3);
  EXPECT_EQ(file.annots->IndexOf(AsAnnot(kept.Get())), 2);
}

// Writes broken links straight into the dictionaries, which the public calls would not produce,
// and expects each walk to end with a sensible answer. The final counts depend on which
// annotations the earlier steps removed.
TEST_F(AnnotTestBase, LoopingAndRepeatedThreadsEndWithCleanResults) {
  NewDoc file;
  CRuntimePtr<IAnnot> a = file.annots->Add(AnnotTypeText, nullptr);
  CRuntimePtr<IAnnot> b = file.annots->Add(AnnotTypeText, nullptr);
  ::TQ::PDF::IObjectFactory* factory = Dict(a.Get())->GetObjectFactory();
  // A popup that names itself as its parent has none; a note whose popup is itself has none.
  CRuntimePtr<IAnnot> square = file.annots->Add(AnnotTypeSquare, nullptr);
  file.annots->ReplacePopup(square.Get(), false);
  CRuntimePtr<Popup> popup = dynamic_cast<IMarkupAnnot*>(square.Get())->GetPopup();
  ASSERT_TRUE(popup);
  ::TQ::PDF::IDictionary* p = Dict(static_cast<IAnnot*>(popup.Get()));
  // The reference leads back to the popup's own dictionary, so following Parent would go round
  // forever. Both the parent and the open state must still be answered.
  p->Set("Parent", factory->CreateReference(p));
  EXPECT_FALSE(popup->GetParent());
  EXPECT_FALSE(popup->GetIsOpen());
  Dict(a.Get())->Set("Popup", factory->CreateReference(Dict(a.Get())));
  EXPECT_FALSE(dynamic_cast<IMarkupAnnot*>(a.Get())->GetPopup());
  // The note is used again below as one end of a reply loop, so the bad entry is taken out first.
  Dict(a.Get())->Remove("Popup");

  // Two notes that answer each other.
  Dict(a.Get())->Set("IRT", factory->CreateReference(Dict(b.Get())));
  // Now a answers b and b answers a, so each is both an ancestor and a descendant of the other.
  Dict(b.Get())->Set("IRT", factory->CreateReference(Dict(a.Get())));
  CRuntimePtr<Replies> replies = file.annots->GetReplies();
  // b was a note before it answered a: as a reply it reads and writes its own entries.
  CRuntimePtr<Reply> answer = replies->GetNextReply(a.Get(), nullptr);
  ASSERT_TRUE(answer);
  // b was created as a plain note and is now handed out as a Reply; sameness is judged by the
  // annotation behind the two objects, not by the class.
  EXPECT_TRUE(Annots::IsSameAnnot(AsAnnot(answer.Get()), b.Get()));
  EXPECT_TRUE(Annots::IsSameAnnot(answer->GetInReplyTo().Get(), a.Get()));
  answer->PutIsGroup(true);
  EXPECT_TRUE(answer->GetIsGroup());
  answer->PutIsGroup(false);
  // Clearing the group flag removes the RT entry instead of writing a value, as a reply without RT
  // is an ordinary one.
  EXPECT_FALSE(Dict(b.Get())->Get("RT"));
  EXPECT_TRUE(replies->GetNextAuthor(a.Get(), HString()).IsEmpty());
  EXPECT_EQ(replies->GetReviewState(a.Get(), Text("u")), 0);
  replies->RemoveReplies(a.Get());
  // Through the loop a is also a descendant of b, yet the annotation the removal starts from must
  // survive it.
  EXPECT_EQ(file.annots->IndexOf(a.Get()), 0);
  EXPECT_EQ(file.annots->IndexOf(b.Get()), -1);

  // A thousand state annotations whose chain comes back to its start.
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);
  // These pointers are used after the annotation objects of the loop are gone, so they rely on the
  // document keeping the dictionaries alive.
  std::vector<::TQ::PDF::IDictionary*> states;
  for (int i = 0; i < 1000; ++i) {
    CRuntimePtr<IAnnot> s = file.annots->Add(AnnotTypeText, nullptr);
    ::TQ::PDF::IDictionary* d = Dict(s.Get());
    d->Set("StateModel", factory->CreateTextString(u"Review", false));
    d->Set("State", factory->CreateTextString(u"Accepted", false));
    d->Set("T", factory->CreateTextString(u"u", false));
    states.push_back(d);
  }
  // Each state answers the one before it, and state 0 answers state 999: (0 + 1000 - 1) % 1000.
  // Adding the size first keeps the unsigned index from wrapping at 0.
  for (size_t i = 0; i < states.size(); ++i)
    states[i]->Set("IRT", factory->CreateReference(states[(i + states.size() - 1) % states.size()]));
  // A new list is made from the page after the direct edits, so the checks run on the entries as
  // they now stand.
  CRuntimePtr<Annots> list = MakeAnnots(file.doc.Get(), file.page.Get());
  CRuntimePtr<Replies> fresh = list->GetReplies();
  // The ring does not include the note, so the thousand states must not count for it.
  EXPECT_EQ(fresh->GetReviewState(note.Get(), Text("u")), 0);
  // The states were added last, so the entry 1000 before the end is state 0, which is itself part
  // of the ring.
  CRuntimePtr<IAnnot> firstState = list->GetAt(list->GetCount() - 1000);
  EXPECT_EQ(fresh->GetReviewState(firstState.Get(), Text("u")), 1);
  EXPECT_FALSE(fresh->IsMarked(firstState.Get(), Text("u")));
  EXPECT_FALSE(fresh->GetNextAuthor(firstState.Get(), HString()).IsEmpty());

  // One note dictionary ten thousand times in the page's array.
  ::TQ::PDF::IArray* array =
      dynamic_cast<::TQ::PDF::IDocObject*>(file.page.Get())->GetDictionary()->GetArray("Annots");
  ASSERT_TRUE(array);
  // The highest index appends, as the check on the last entry below confirms. Every pass adds
  // another reference to the same dictionary, not a copy.
  for (int i = 0; i < 10000; ++i) array->Insert(factory->CreateReference(Dict(note.Get())), 0xFFFFFFFFu);
  CRuntimePtr<Annots> repeated = MakeAnnots(file.doc.Get(), file.page.Get());
  const int32_t count = repeated->GetCount();
  // The 1004 are a, the square, its popup, the note and the 1000 states; b went with the removal
  // above.
  EXPECT_EQ(count, 10000 + 1004);
  EXPECT_TRUE(Annots::IsSameAnnot(repeated->GetAt(count - 1).Get(), note.Get()));
  CRuntimePtr<Replies> many = repeated->GetReplies();
  // Repeats of the note are not replies to it, so the walk finds nothing and the removal must
  // leave the note in the list.
  EXPECT_FALSE(many->GetNextReply(note.Get(), nullptr));
  many->RemoveReplies(note.Get());
  EXPECT_GE(repeated->IndexOf(note.Get()), 0);
}

// Objects obtained earlier stay alive as pointers but must refuse use once what they belong to is
// gone. The first half removes pages, the second invalidates a whole document.
TEST_F(AnnotTestBase, ReplyListAndRichTextGoStaleWithTheirPageAndDocument) {
  NewDoc file(3);
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);
  CRuntimePtr<Replies> replies = file.annots->GetReplies();
  CRuntimePtr<RichText> rich = dynamic_cast<IMarkupAnnot*>(note.Get())->GetRichContents();
  rich->PutXhtmlText(Text("<body>x</body>"));
  // Another page's removal leaves them as they are.
  CRuntimePtr<Pages> pages = MakePages(file.doc.Get());
  pages->DeletePage(2);
  EXPECT_TRUE(replies->AddReply(note.Get()));
  EXPECT_EQ(Utf8(rich->GetXhtmlText()), "<body>x</body>");
  // Page indexes start at 0, and this is the page the note sits on, so its reply list and rich
  // text must both raise from here on.
  pages->DeletePage(0);
  EXPECT_EQ(RaisedBy([&] { replies->AddReply(note.Get()); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { rich->GetXhtmlText(); }), kInvalidUse);

  NewDoc other;
  CRuntimePtr<IAnnot> square = other.annots->Add(AnnotTypeSquare, nullptr);
  CRuntimePtr<Replies> otherReplies = other.annots->GetReplies();
  CRuntimePtr<RichText> otherRich = dynamic_cast<IMarkupAnnot*>(square.Get())->GetRichContents();
  // Nothing is deleted here: the bump alone makes everything taken from this document earlier
  // stale, for reads, writes and the annotation itself.
  CAnchor::Bump(other.doc.Get());
  EXPECT_EQ(RaisedBy([&] { otherReplies->GetNextReply(square.Get(), nullptr); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { otherRich->PutAlignment(1); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { square->GetRect(); }), kInvalidUse);
}

// The array alternates language and text. The test starts with an incomplete last pair, then
// replaces and removes entries, so each index below depends on the steps before it.
TEST_F(AnnotTestBase, MultiLanguageTextReadsPairsAndKeepsOneTextPerLanguage) {
  NewDoc file;
  CRuntimePtr<IAnnot> note = file.annots->Add(AnnotTypeText, nullptr);
  ::TQ::PDF::IDictionary* dict = Dict(note.Get());
  ::TQ::PDF::IArray* alt = dict->GetObjectFactory()->CreateArray(false);
  for (const char16_t* s : {u"en", u"Hello", u"de", u"Hallo", u"fr"})
    alt->Insert(TextString(dict, s), 0xFFFFFFFFu);
  dict->Set("Alt", alt);
  CRuntimePtr<MultiLangText> text = MakeMultiLangText(
      ISmartPtr<::TQ::PDF::IMultiLangText>(MakeRef<::TQ::PDF::CMultiLangText>(dict, "Alt").Get()),
      file.doc.Get());
  // Five strings give two complete pairs, so the count is 2. The lone "fr" can still be read at
  // index 2 with an empty text, and index 3 is the first one out of range.
  EXPECT_EQ(text->GetCount(), 2);
  EXPECT_EQ(Utf8(text->GetLanguage(2)), "fr");
  EXPECT_TRUE(text->GetText(2).IsEmpty());
  EXPECT_EQ(RaisedBy([&] { text->GetLanguage(3); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { text->GetText(-1); }), kOutOfRange);
  text->SetText(Text("de"), Text("Gr\xC3\xBC\xC3\x9F Gott"));
  text->SetText(Text("de"), Text("Servus"));
  // The second text replaces the first in place: "de" keeps index 1 and the count stays 2.
  EXPECT_EQ(Utf8(text->GetText(1)), "Servus");
  EXPECT_EQ(text->GetCount(), 2);
  // Neither part may be empty, so an empty text is an error and not a way to delete a language;
  // Remove does that.
  EXPECT_EQ(RaisedBy([&] { text->SetText(HString(), Text("x")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { text->SetText(Text("it"), HString()); }), kInvalidParam);
  // Removing a language that is not present does nothing and does not raise.
  text->Remove(Text("xx"));
  text->Remove(Text("EN"));  // languages compare exactly
  EXPECT_EQ(Utf8(text->GetLanguage(0)), "en");
  text->Remove(Text("en"));
  // The language and its text leave together, so the pairs stay aligned and "de" moves from index
  // 1 to 0.
  EXPECT_EQ(Utf8(text->GetLanguage(0)), "de");
}

}  // namespace
}  // namespace TQ::UWP::PDF
