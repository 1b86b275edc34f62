// Seeded sequences of edits over every recorded setter: undoing them all replays the tree's
// states in reverse, and redoing them all brings back the last one.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ::Content {
namespace {

std::string Number(double value) {
  // Four fixed decimals hide float noise, so states that differ by rounding alone compare equal:
  // 0.3f is stored as roughly 0.30000001 and prints as 0.3000.
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::string MatrixText(IRichObject* object) {
  tq_matrix m;
  object->GetMatrix(m);
  return "[" + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) +
         " " + Number(m.f) + "]";
}

std::string PathText(IPath* path) {
  // The dash keeps a missing path distinct from an empty one. A path is told apart by its figure
  // count and bounds, which is enough for the rectangles and ellipses of varying size drawn below.
  if (!path) return "-";
  tq_rect box{};
  path->GetBounds(box);
  return "path(" + std::to_string(path->GetFigureCount()) + " " + Number(box.x) + " " + Number(box.y) + " " +
         Number(box.width) + " " + Number(box.height) + ")";
}

std::string BrushText(IBrush* brush) {
  if (!brush) return "-";
  std::string text = "brush(" + std::to_string(brush->GetKind()) + " " + Number(brush->GetOpacity());
  // The kind check is what makes the static cast valid. The first two components are printed; the
  // edits below keep the third at a constant 0.5.
  if (brush->GetKind() == BrushSolid) {
    const ColorRecord& c = static_cast<ISolidBrush*>(brush)->GetColor();
    text += " " + std::to_string(c.tag) + " " + Number(c.GetFloat(0)) + " " + Number(c.GetFloat(1));
  }
  return text + ")";
}

std::string PenText(IPen* pen) {
  if (!pen) return "-";
  std::string text = "pen(" + Number(pen->GetWidth()) + " " + std::to_string(pen->GetLineCap()) + " " +
                     std::to_string(pen->GetLineJoin()) + " " + Number(pen->GetMiterLimit());
  if (IDashStyle* dashes = pen->GetDashStyle()) {
    text += " dash " + Number(dashes->GetPhase());
    for (uint32_t i = 0; i < dashes->GetCount(); ++i) text += " " + Number(dashes->GetDash(i));
  }
  return text + ")";
}

// Kinds, matrices, common state and resources by value, depth first.
void Dump(IRichCollectionEx* collection, std::string& out, int depth) {
  // Order and indentation are part of the text, so moving an object among its siblings or into a
  // group changes the dump even when the object itself stays the same.
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    IRichObject* object = collection->GetAt(i);
    out += std::string(depth, ' ') + std::to_string(object->GetType()) + " " + MatrixText(object) + " " +
           Number(object->GetOpacity()) + " " + std::to_string(object->GetFlags()) + " clip " +
           PathText(object->GetClip()) + " mask " + (object->GetMask() ? "yes" : "no") + " tag ";
    // The tag is shown by the code of its first character, so "Figure" prints as m70.
    out += object->GetMarkInfo() ? "m" + std::to_string(object->GetMarkInfo()->GetTag()->GetText()[0]) : "-";
    if (auto* vector = dynamic_cast<IRichVectorEx*>(object))
      out += " " + PathText(vector->GetPath()) + " " + BrushText(vector->GetFillBrush()) + " " +
             BrushText(vector->GetStrokeBrush()) + " " + PenText(vector->GetPen());
    if (CRichText* text = AsRichText(object)) {
      tq_matrix anchor;
      text->GetTextMatrix(anchor);
      out += " anchor " + Number(anchor.e) + " " + Number(anchor.f) + " default " +
             Number(text->GetLastStyle()->GetFontSize());
      for (auto* run = static_cast<CSubString*>(text->GetFirstRun()); run; run = run->GetNextRun()) {
        WString units;
        run->GetText(units);
        tq_matrix placement;
        // The placement is printed just for runs that report one, so gaining or losing a placement
        // also counts as a change of state.
        const bool placed = run->GetPlacement(placement);
        // Narrowing each UTF-16 unit to a char loses nothing here, because the inserted texts are
        // plain ASCII.
        out += " [" + std::string(units.begin(), units.end()) + "|" + Number(run->GetTextStyle()->GetFontSize()) +
               " " + Number(run->GetTextStyle()->GetLineHeight()) + " " + Number(run->GetAdjustment()) +
               (placed ? " at " + Number(placement.e) + "," + Number(placement.f) : "") + "]";
      }
    }
    if (auto* composite = dynamic_cast<IRichCompositeEx*>(object)) {
      // Placed content is identified by the first letter of its name: the cells a, b and c print
      // as 97, 98 and 99.
      IRichContentEx* placed = composite->PeekContent();
      out += placed ? " places " + std::to_string(placed->GetName()[0]) : " places nothing";
    }
    out += "\n";
    if (IRichCollectionEx* children = GetChildCollection(object)) Dump(children, out, depth + 1);
  }
}

class UndoSequences : public ::testing::TestWithParam<uint32_t> {};

// After each edit the undo count is compared with the last one noted, and when it has moved the
// new dump and count are stored as a pair. The undo phase walks these pairs backwards, undoing
// down to each count and comparing the dump, and the redo phase runs to the end and compares with
// the final state.
TEST_P(UndoSequences, UndoAllReplaysEveryStateAndRedoAllRestoresTheLast) {
  CRCHolder holder;
  Viewer::CUndoStack stack(nullptr);
  // The limit must stay above the number of steps recorded, or the early states could no longer be
  // reached; the assertion after the edits checks this.
  stack.SetLimit(1000);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  page->SetUndoStack(&stack);
  IRichCollectionEx* root = page->GetRootCollection();
  std::vector<ISmartPtr<IRichContentEx>> cells;
  for (int i = 0; i < 3; ++i) {
    cells.push_back(holder.AddPage(50 + 10 * i, 40, 0));
    cells.back()->SetName(i == 0 ? u"a" : i == 1 ? u"b" : u"c");
  }
  // Shared resources edited in place.
  auto* brush = static_cast<ISolidBrush*>(page->CreateBrush(BrushSolid));
  IPen* pen = page->CreatePen(1);
  IDashStyle* dashes = page->CreateDashStyle();
  CTextStyle* styles[3];
  for (int i = 0; i < 3; ++i) {
    styles[i] = AsTextStyle(page->CreateTextStyle(nullptr));
    // The sizes come out as 8, 11 and 14, so a run's style can be told from its font size in the
    // dump.
    styles[i]->SetFontByName(i == 2 ? u"DejaVu Serif" : u"DejaVu Sans", 8.0 + 3 * i, 400, false, 5);
  }

  auto dump = [&] {
    std::string out;
    tq_rect box{};
    page->GetPageBox(box);
    out += "box " + Number(box.x) + " " + Number(box.y) + " " + Number(box.width) + " " + Number(box.height) +
           "\n";
    // The shared brush and pen are dumped on their own, so editing them shows even while no vector
    // uses them.
    out += BrushText(brush) + " " + PenText(pen) + "\n";
    Dump(root, out, 0);
    return out;
  };

  std::mt19937 random(GetParam());
  // Gives 0 to n - 1. For n = 0 it returns 0 without drawing a number, which avoids a division by
  // zero.
  auto pick = [&](uint32_t n) { return n ? static_cast<uint32_t>(random() % n) : 0u; };
  // Every collection of the tree, the root first.
  auto collections = [&] {
    std::vector<IRichCollectionEx*> all{root};
    // The vector grows while it is being walked, so the loop goes by index; push_back may move the
    // storage and would break iterators.
    for (size_t k = 0; k < all.size(); ++k)
      for (uint32_t i = 0; i < all[k]->GetCount(); ++i)
        if (IRichCollectionEx* children = GetChildCollection(all[k]->GetAt(i))) all.push_back(children);
    return all;
  };
  // The list is gathered anew at each call because edits destroy and create objects. An empty tree
  // gives null, which the cases below check for.
  auto anyObject = [&]() -> IRichObject* {
    std::vector<IRichObject*> objects;
    for (IRichCollectionEx* c : collections())
      for (uint32_t i = 0; i < c->GetCount(); ++i) objects.push_back(c->GetAt(i));
    return objects.empty() ? nullptr : objects[pick(static_cast<uint32_t>(objects.size()))];
  };

  auto anyText = [&]() -> CRichText* {
    std::vector<CRichText*> texts;
    for (IRichCollectionEx* c : collections())
      for (uint32_t i = 0; i < c->GetCount(); ++i)
        if (CRichText* text = AsRichText(c->GetAt(i))) texts.push_back(text);
    return texts.empty() ? nullptr : texts[pick(static_cast<uint32_t>(texts.size()))];
  };

  AsRichText(root->CreateObject(0, RichObjectText))->InsertText(0, u"A first line\nand a second", styles[0]);
  std::vector<std::string> states{dump()};
  int textEdits = 0;
  // The setup above may already have recorded steps, so the first mark is the present count and
  // not zero. Undoing stops there.
  std::vector<uint32_t> marks{stack.GetUndoCount()};
  for (int edit = 0; edit < 200; ++edit) {
    std::vector<IRichCollectionEx*> all = collections();
    IRichCollectionEx* collection = all[pick(static_cast<uint32_t>(all.size()))];
    IRichObject* object = anyObject();
    const uint32_t count = collection->GetCount();
    try {
      const uint32_t kind = pick(20);
      CRichText* text = kind >= 16 ? anyText() : nullptr;
      // Kind 16 makes a text when there is none, while 17 to 19 then do nothing. The creation and
      // the insertion that follows count as one edit, even if they record several steps.
      if (!text && kind == 16) text = AsRichText(root->CreateObject(0, RichObjectText));
      const uint32_t length = text ? text->GetLength() : 0;
      if (text) ++textEdits;
      switch (kind) {
        case 0: {
          const int32_t kinds[] = {RichObjectGroup, RichObjectVector, RichObjectComposite, RichObjectText};
          // One more position than there are objects, so that appending is possible: with two
          // objects the index is 0, 1 or 2.
          collection->CreateObject(pick(count + 1), kinds[pick(4)]);
          break;
        }
        case 1:
          if (count) collection->RemoveAt(pick(count));
          break;
        case 2:
          if (count > 1) collection->Move(pick(count), pick(count + 1));
          break;
        case 3:
          if (count) collection->Insert(pick(count + 1), collection->GetAt(pick(count)));
          break;
        case 4:
          // The picked object need not be a group. The loop accepts a change, no change or a
          // thrown IException alike.
          if (count) collection->Ungroup(pick(count));
          break;
        case 5:
          if (count) collection->GroupInChunks(1 + pick(3));
          break;
        case 6:
          // Emptying the root wipes the whole tree, so it goes ahead one time in four; other
          // collections are cleared each time.
          if (collection != root || pick(4) == 0) collection->Clear();
          break;
        case 7:
          page->SetPageBox(100 + pick(500), 100 + pick(700), pick(20), pick(20));
          break;
        case 8:
          // Both scales are at least 1, so the matrix stays invertible.
          if (object) object->SetMatrix(tq_matrix(1 + pick(3), 0, 0, 1 + pick(2), pick(50), pick(50)));
          break;
        case 9:
          if (object) object->SetOpacity(pick(11) / 10.0);
          break;
        case 10:
          if (object && object->GetType() != RichObjectBase) {
            IPath* clip = page->CreatePath();
            clip->AddRect({0, 0, 10.0 + pick(90), 10.0 + pick(90)}, true, true);
            // pick(3) is non-zero two times in three, so a third of these edits remove the clip.
            object->SetClip(pick(3) ? clip : nullptr);
          }
          break;
        case 11:
          if (object) object->SetMarkTag(pick(2) ? u"Figure" : nullptr);
          break;
        case 12:
          // A dynamic_cast of a null object gives null, so an empty tree needs no check of its own
          // here.
          if (auto* vector = dynamic_cast<IRichVectorEx*>(object)) {
            IPath* path = page->CreatePath();
            path->AddEllipse({0, 0, 5.0 + pick(50), 5.0 + pick(50)}, true, true);
            vector->SetPath(path);
            // All vectors share this one brush and pen, so the in-place edits of kinds 13 and 14
            // show in each vector that holds them.
            vector->SetFillBrush(pick(2) ? brush : nullptr);
            vector->SetPen(pick(2) ? pen : nullptr);
          }
          break;
        case 13: {
          ColorRecord color{};
          color.tag = ColorTagRGBFloat;
          color.SetFloat(0, pick(10) / 10.0f), color.SetFloat(1, pick(10) / 10.0f), color.SetFloat(2, 0.5f);
          brush->SetColor(color);
          brush->SetOpacity(pick(10) / 10.0);
          break;
        }
        case 14:
          pen->SetWidth(pick(10));
          pen->SetLineCap(static_cast<int32_t>(pick(3)));
          if (pick(2)) dashes->AddDash(pick(5) + 1);
          if (!pick(5)) dashes->ClearDashes();
          dashes->SetPhase(pick(4));
          // The dump sees the dashes through the pen alone, so assigning them in the same edit
          // makes their changes visible in the state stored for it.
          pen->SetDashStyle(dashes);
          break;
        case 15:
          if (auto* composite = dynamic_cast<IRichCompositeEx*>(object))
            composite->SetContent(cells[pick(3)].Get());
          break;
        case 16:
          if (text) {
            const char16_t* pieces[] = {u"word ", u"x", u"\n", u"two words", u" "};
            text->InsertText(pick(length + 1), pieces[pick(5)], pick(3) ? nullptr : styles[pick(3)]);
          }
          break;
        case 17:
          // The range may run past the end: with length 4, start 3 and count 6 are possible.
          if (text && length) text->DeleteText(pick(length), 1 + pick(6));
          break;
        case 18:
          if (text && length) text->SetStyle(pick(length), 1 + pick(8), styles[pick(3)]);
          break;
        case 19:
          if (text && length) {
            if (pick(3) == 0)
              text->SpreadInCells(8 + pick(4), pick(3));
            else
              text->Format(pick(2) ? 0x02 | 0x04 : 0x01 | 0x40, 20.0 + pick(60), 1 + static_cast<int32_t>(pick(3)));
          }
          break;
      }
    } catch (const IException&) {
      // A refused edit changes nothing and records nothing.
      EXPECT_EQ(dump(), states.back()) << "edit " << edit;
      EXPECT_EQ(stack.GetUndoCount(), marks.back()) << "edit " << edit;
    }
    // An edit that records nothing adds no entry, so states and marks stay matched index for
    // index. An edit of several steps adds one entry: if the count goes from 2 to 5, three undos
    // lead back.
    if (stack.GetUndoCount() != marks.back()) {
      states.push_back(dump());
      marks.push_back(stack.GetUndoCount());
    }
  }
  ASSERT_LT(marks.back(), 1000u);
  // These two checks keep a run from passing with hardly any edits done. textEdits counts edits
  // that had a text to work on, whether or not they changed it.
  EXPECT_GT(textEdits, 10);
  EXPECT_GT(states.size(), 50u);
  const std::string last = states.back();
  // The test and decrement in one keep the unsigned index from wrapping. With three states, k
  // takes 1 and then 0; state 2 is skipped because the tree is already in it.
  for (size_t k = states.size() - 1; k-- > 0;) {
    while (stack.GetUndoCount() > marks[k]) ASSERT_TRUE(stack.Undo());
    ASSERT_EQ(dump(), states[k]) << "state " << k;
  }
  // Redo does the work in the condition and returns false once nothing is left, so the body is
  // empty. The states passed on the way are not compared.
  while (stack.Redo()) {
  }
  EXPECT_EQ(dump(), last);
}

// Each seed is a test of its own with 200 edits, so a failure names the sequence that caused it.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoSequences, ::testing::Values(1u, 7u, 42u, 2024u));

}  // namespace
}  // namespace TQ::Content
