/*
 * Exercises the reply threads of a page: finding and adding replies, the review and marked states
 * each user leaves, removing threads, and threads that loop. Each test first calls Load, which
 * builds a small document and takes the reply object from its page; the calls under test then work
 * on that shared pair. Results are checked both through the reply object and in the annotation
 * dictionaries or the Annots array it changed. The last test saves the document and lets qpdf read
 * the user name back.
 */
#include "engine/pdf/annotations/replies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Converts to UTF-8 so that names outside ASCII survive. "(null)" stands for a missing string,
// which is how the walk over authors ends.
std::string Narrow(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  const AString utf8 = WideToUtf8(GetRefStringText(text.Get()));
  return std::string(utf8.data(), utf8.size());
}

// Load must run before the other members are used. The fixture owns the document but not the
// replies pointer, which comes from that document's page, so both are replaced together.
class RepliesTest : public ::testing::Test {
 protected:
  // The given objects are numbered from 4 on, and annots lists the numbers that go into the page's
  // Annots in that order.
  void Load(const std::vector<std::string>& objects, const std::vector<int>& annots) {
    doc = std::make_unique<CAnnotDoc>(AnnotFile(objects, annots));
    replies = CPage::FromDictionary(doc->Page())->GetReplies();
  }
  // Takes the position in Annots, which shifts when an earlier annotation is removed.
  IAnnot* At(uint32_t index) { return CreateAnnotObject(doc->Annot(index), 0); }
  // Takes the object number, so it also reaches an annotation that has already left Annots.
  IAnnot* Object(uint32_t number) {
    return CreateAnnotObject(static_cast<IDictionary*>(doc->Object(number)), 0);
  }
  // The object numbers left in Annots.
  std::vector<uint32_t> Numbers() {
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < doc->Annots()->GetCount(); ++i) numbers.push_back(doc->Annot(i)->GetObjNum());
    return numbers;
  }

  std::unique_ptr<CAnnotDoc> doc;
  CReplies* replies = nullptr;
};

TEST_F(RepliesTest, RepliesAreFoundAddedAndStatesAreNoReplies) {
  Load({"<< /Subtype /Square /Rect [0 0 10 10] >>",
        "<< /Subtype /Text /IRT 4 0 R /StateModel (Review) /State (Accepted) /T (Ann) >>",
        "<< /Subtype /Text /IRT 4 0 R /T (Bob) >>", "<< /Subtype /Link >>"},
       {4, 5, 6, 7});
  // Object 5 answers the square too, but its StateModel makes it a state, so the first reply is
  // object 6.
  ISmartPtr<IAnnot> reply = replies->GetReply(At(0), nullptr);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(static_cast<IDocObject*>(dynamic_cast<IDocObject*>(reply.Get()))->GetDictionary()->GetObjNum(),
            6u);
  // The second argument is the reply to continue after; null starts from the beginning, and a null
  // result ends the walk.
  EXPECT_EQ(replies->GetReply(At(0), reply.Get()), nullptr);

  ISmartPtr<IAnnot> added = replies->AddReply(At(0));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetSubtype(), AnnotKindReply);
  // Four annotations were loaded, so the new one is appended at index 4.
  IDictionary* d = doc->Annot(4);
  EXPECT_EQ(Syntax(d, "Subtype"), "/Text");
  EXPECT_EQ(Syntax(d, "Name"), "/Comment");
  // 28 is 4 + 8 + 16: print, no zoom and no rotate.
  EXPECT_EQ(Syntax(d, "F"), "28");
  EXPECT_EQ(Syntax(d, "Rect"), "[0 0 0 0]");
  EXPECT_EQ(Syntax(d, "T"), "(none)");
  EXPECT_EQ(d->GetDictionary("IRT"), doc->Annot(0));
  EXPECT_EQ(d->GetDictionary("P"), doc->Page());
  // Replies to replies are allowed; links take none.
  EXPECT_NE(replies->AddReply(added.Get()), nullptr);
  EXPECT_EQ(ErrorOf([&] { replies->AddReply(At(3)); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { replies->GetReply(nullptr, nullptr); }), ErrorInvalidParam);
}

TEST_F(RepliesTest, ReviewAndMarkedStatesFollowTheLatestStateOfEachUser) {
  Load({"<< /Subtype /Square >>", "<< /Subtype /Text /IRT 4 0 R /T (Bob) >>"}, {4, 5});
  IAnnot* root = At(0);
  // Bob's plain reply carries no state, and Ann has left nothing yet.
  EXPECT_EQ(replies->GetReviewState(root, u"Ann"), ReviewStateNone);
  replies->SetReviewState(root, u"Ann", ReviewStateAccepted);
  replies->SetReviewState(root, u"Ann", ReviewStateCompleted);
  replies->SetReviewState(root, u"Bob", ReviewStateCancelled);
  // Each review state is added as a new annotation, even when the user already has one: 2 loaded
  // plus 3 written. The latest one of a user counts.
  EXPECT_EQ(doc->Annots()->GetCount(), 5u);
  EXPECT_EQ(replies->GetReviewState(root, u"Ann"), ReviewStateCompleted);
  EXPECT_EQ(replies->GetReviewState(root, u"Bob"), ReviewStateCancelled);
  // 30 is the 28 of a normal reply plus 2 for hidden, so a state does not show on the page as a
  // note.
  EXPECT_EQ(Syntax(doc->Annot(2), "F"), "30");
  EXPECT_EQ(Syntax(doc->Annot(2), "StateModel"), "(Review)");

  replies->SetMarked(root, u"Ann", false);
  EXPECT_EQ(doc->Annots()->GetCount(), 5u);  // never marked: nothing written
  replies->SetMarked(root, u"Ann", true);
  EXPECT_TRUE(replies->IsMarked(root, u"Ann"));
  EXPECT_FALSE(replies->IsMarked(root, u"Bob"));
  replies->SetMarked(root, u"Ann", false);
  // Marks do not pile up as review states do: marking brought the count from 5 to 6, and unmarking
  // leaves it there.
  EXPECT_EQ(doc->Annots()->GetCount(), 6u);
  EXPECT_FALSE(replies->IsMarked(root, u"Ann"));
  EXPECT_EQ(ErrorOf([&] { replies->IsMarked(root, u""); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { replies->SetReviewState(root, nullptr, 1); }), ErrorInvalidParam);
}

TEST_F(RepliesTest, StatesCountThroughStatesButNotThroughReplies) {
  Load({"<< /Subtype /Square >>",
        "<< /Subtype /Text /IRT 4 0 R /StateModel (Review) /State (Rejected) /T (Ann) >>",
        "<< /Subtype /Text /IRT 5 0 R /StateModel (Review) /State (Accepted) /T (Ann) >>",
        "<< /Subtype /Text /IRT 4 0 R /T (Ann) >>",
        "<< /Subtype /Text /IRT 7 0 R /StateModel (Review) /State (Cancelled) /T (Ann) >>",
        // Earlier writers stored the name as UTF-8 bytes; it still counts.
        "<< /Subtype /Text /IRT 4 0 R /StateModel (Marked) /State (Marked) /T (J\xc3\xb6rg) >>"},
       {4, 5, 6, 7, 8, 9});
  // Object 6 answers the state 5, so it still belongs to the root, and Accepted overrides
  // Rejected. Object 8 answers the reply 7, so its Cancelled counts for 7 and not for the root.
  EXPECT_EQ(replies->GetReviewState(At(0), u"Ann"), ReviewStateAccepted);
  EXPECT_EQ(replies->GetReviewState(At(3), u"Ann"), ReviewStateCancelled);
  EXPECT_TRUE(replies->IsMarked(At(0), u"Jörg"));
}

TEST_F(RepliesTest, RemovingAnAnnotationTakesItsThreadAndPopups) {
  // 4 root with popup 5; 6 reply with popup 7; 8 reply to the reply; 9 unrelated.
  Load({"<< /Subtype /Square /Popup 5 0 R >>", "<< /Subtype /Popup /Parent 4 0 R >>",
        "<< /Subtype /Text /IRT 4 0 R /Popup 7 0 R >>", "<< /Subtype /Popup /Parent 6 0 R >>",
        "<< /Subtype /Text /IRT 6 0 R >>", "<< /Subtype /Circle >>"},
       {4, 5, 6, 7, 8, 9});
  // Takes 6, its popup 7 and the nested reply 8. The root stays, and so does its own popup 5,
  // which goes only when the root itself is removed.
  replies->RemoveReplies(At(0));
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{4, 5, 9}));
  replies->RemoveAnnotation(At(0));
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{9}));
  // Object 4 still exists in the document but is no longer on the page, so removing it again is
  // refused.
  EXPECT_EQ(ErrorOf([&] { replies->RemoveAnnotation(Object(4)); }), ErrorInvalidParam);
}

TEST_F(RepliesTest, LoopingThreadsEndAndKeepTheirRoot) {
  // 4 and 5 answer each other; 6 and 7 are states answering each other; 8's popup is 4.
  Load({"<< /Subtype /Text /IRT 5 0 R /T (Ann) >>", "<< /Subtype /Text /IRT 4 0 R /T (Bob) >>",
        "<< /Subtype /Text /IRT 7 0 R /StateModel (Marked) /State (Marked) /T (Ann) >>",
        "<< /Subtype /Text /IRT 6 0 R /StateModel (Marked) /State (Marked) /T (Ann) >>",
        "<< /Subtype /Text /IRT 5 0 R /Popup 4 0 R /T (Cy) >>"},
       {4, 5, 6, 7, 8});
  // Started before the first walk and checked after the last, so a walk that ends but repeats
  // itself far too often fails as well.
  const TQ::Testing::TimeBound started;
  EXPECT_TRUE(replies->IsMarked(At(2), u"Ann"));  // 7 answers 6 directly
  EXPECT_EQ(replies->GetReviewState(At(0), u"Ann"), ReviewStateNone);
  // Null asks for the first author. Bob answers 4 and Cy answers Bob; Ann is the root's own author
  // and is not listed, although the loop leads back to her. The last author and an unknown one
  // both give null.
  EXPECT_EQ(Narrow(replies->GetNextAuthor(At(0), nullptr)), "Bob");
  EXPECT_EQ(Narrow(replies->GetNextAuthor(At(0), u"Bob")), "Cy");
  EXPECT_EQ(Narrow(replies->GetNextAuthor(At(0), u"Cy")), "(null)");
  EXPECT_EQ(Narrow(replies->GetNextAuthor(At(0), u"Nobody")), "(null)");
  // B answers A and A answers B: removing A's thread keeps A, which B's reply names as popup too.
  replies->RemoveReplies(At(0));
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{4, 6, 7}));
  EXPECT_TRUE(started.Within(1)) << started.Describe();
}

TEST_F(RepliesTest, ANonAsciiUserReadsBackAsItselfInQpdf) {
  Load({"<< /Subtype /Square >>"}, {4});
  replies->SetMarked(At(0), u"Jörg Ærø 日本", true);
  EXPECT_TRUE(replies->IsMarked(At(0), u"Jörg Ærø 日本"));
  Testing::CTempFolder folder("annots-replies");
  ASSERT_TRUE(folder.Ok());
  // qpdf runs as a separate program and needs a file to read.
  const std::string path = folder.Write("marked.pdf", doc->Saved());
  Testing::ProgramResult json = Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false);
  ASSERT_EQ(json.status, 0) << json.output;
  // qpdf writes a Unicode text string with the prefix u:, so the match shows that another reader
  // decodes the stored name to the same characters, not just the code that wrote it.
  EXPECT_NE(json.output.find("\"/T\": \"u:Jörg Ærø 日本\""), std::string::npos) << json.output;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
