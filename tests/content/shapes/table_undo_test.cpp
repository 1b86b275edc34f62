// Undo of tables and text-block shapes on the viewer's undo stack: structural edits, cell texts and
// column drags do, undo and redo (held as a dump of the laid-out grid and the stored keys), the
// rebuild between undo and redo keeps the redo part, and edits that change nothing, fail or load
// record nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/shape_undo.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ::Content {
namespace {

// Rounds to thousandths first, so that tiny differences in layout arithmetic mostly vanish from
// the dumps: 30.0004 and 30 both print as "30". to_chars then writes the shortest form that reads
// back as the same double, which fits the buffer and does not depend on the locale.
std::string Number(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000).ptr;
  return std::string(buffer, end);
}

std::string Text(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    char buffer[8];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(c), 16).ptr;
    out += "\\u" + std::string(buffer, end);
  }
  return out;
}

// Every number and string key of a block, sorted, and the nested blocks by name.
std::string Keys(PDF::IRawProps* props) {
  // Each key becomes one string before sorting, so the result does not depend on the order in
  // which the block lists its keys.
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < props->GetCount(); ++i) {
    const std::u16string key(props->GetKeyAt(i)->GetView());
    std::string line = " " + Text(key) + "=";
    switch (props->GetKind(key.c_str())) {
      case PDF::RawPropNumber:
        line += Number(props->GetNumber(key.c_str()));
        break;
      case PDF::RawPropString:
        line += "'" + Text(props->GetText(key.c_str())->GetView()) + "'";
        break;
      case PDF::RawPropBoolean:
        line += props->GetBoolean(key.c_str()) ? "true" : "false";
        break;
      case PDF::RawPropDictionary:
        // A nested block is sorted within its own braces. The temporary smart pointer from
        // GetChild lives until the recursive call has returned.
        line += "{" + Keys(props->GetChild(key.c_str()).Get()) + " }";
        break;
      default:
        // For a kind without a case the dump shows that the key is there, but not a change of its
        // value.
        line += "?";
    }
    keys.push_back(line);
  }
  std::sort(keys.begin(), keys.end());
  std::string out;
  for (const std::string& key : keys) out += key;
  return out;
}

// Joins one page to a local undo stack and makes one group on it into a shape. Derived fixtures
// get the typed shape from Make and wrap their edits in Record. The group, the props and the shape
// are plain pointers that own nothing.
class UndoFixture : public ::testing::Test {
 protected:
  template <class Shape>
  Shape* Make(int32_t code) {
    // The limit lies well above what a test records, so the count stays free to grow by one, as
    // Record expects.
    stack.SetLimit(100);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    // An ASSERT macro returns without a value and cannot stand in a function that returns a
    // pointer. The caller checks the result instead, which is null when the shape object is of
    // another class.
    EXPECT_TRUE(static_cast<CRichGroup*>(group)->MakeShape(code));
    props = group->GetMarkInfo()->GetPropertiesRaw();
    return dynamic_cast<Shape*>(group->GetShapeObject());
  }

  // Runs the edit with recording on; the stack then holds it as one operation.
  void Record(const std::function<void()>& edit) {
    // Recording stays on after this call, so the rebuild in a later Dump runs with it on too, and
    // anything it recorded would show in the stack's counts.
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    const uint32_t count = stack.GetUndoCount();
    edit();
    // Exactly one more: an edit split into two operations would need two undo steps, and an edit
    // that went unrecorded could not be undone.
    EXPECT_EQ(stack.GetUndoCount(), count + 1);
  }

  // Declared before the holder and the page, and so destroyed after them, because the page is
  // given its address in Make.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichGroupEx* group = nullptr;
  PDF::IRawProps* props = nullptr;
};

class TableUndo : public UndoFixture {
 protected:
  void SetUp() override {
    table = Make<CShapeTable>(ShapeTable);
    ASSERT_NE(table, nullptr);
    // A start of three columns (fixed, automatic, relative) and two rows with texts, a fill and a
    // border, made without recording.
    table->SetDimensions(3, 2);
    // A positive size is fixed and a negative one relative. Column 1 is left as SetDimensions made
    // it, which is the automatic kind.
    table->GetColumn(0)->SetSizeSpec(60);
    table->GetColumn(2)->SetSizeSpec(-3);
    table->GetRow(1)->SetSizeSpec(30);
    for (uint32_t r = 0; r < 2; ++r)
      for (uint32_t c = 0; c < 3; ++c) {
        // Gives each cell its own text, column letter before row digit: column 2 of row 1 reads
        // "Zelle C2 ä". Texts that come back in the wrong cell therefore show in the dump.
        const std::u16string text = u"Zelle " + std::u16string(1, static_cast<char16_t>(u'A' + c)) +
                                    std::u16string(1, static_cast<char16_t>(u'1' + r)) + u" \u00e4";
        table->GetCell(c, r)->GetTextBlock()->SetText(text.c_str());
      }
    ColorRecord red{};
    red.tag = ColorTagRGBFloat;
    red.SetFloat(0, 1);
    // Only this cell gets a fill, which gives the case that takes a fill off something to change.
    table->GetCell(1, 0)->SetFill(red);
    table->SetBorder(table->CreateBorderLine(1.5, red).Get(), 63);
    table->SetSize({240, 40});
    table->UpdateGroup();
    stack.Clear();
    EXPECT_EQ(stack.GetUndoCount(), 0u);
  }

  // The laid-out grid and every key the rebuild wrote into the table's and the cells' blocks.
  std::string Dump() {
    // Rebuilds first, so that the dump shows what the model yields now and not the groups and keys
    // left by the last layout.
    table->UpdateGroup();
    std::string out =
        "size " + Number(table->GetSize().width) + "x" + Number(table->GetSize().height) + " cols";
    // Lists both the size asked for and the width laid out, so an undo that restored one without
    // the other would be seen.
    for (uint32_t c = 0; c < table->GetColumnCount(); ++c)
      out += " " + std::to_string(table->GetColumn(c)->GetSizeSpec()) + ":" +
             Number(table->GetColumn(c)->GetWidth());
    out += " spans";
    // Both ends of a span are inclusive: AddSpan(0, 0, 2, 1) prints as " 0,0-2,1" and covers all
    // six cells of the three by two table.
    for (uint32_t i = 0; i < table->GetSpanCount(); ++i) {
      const CTableSpanRecord& span = table->GetSpan(i);
      out += " " + std::to_string(span.firstColumn) + "," + std::to_string(span.firstRow) + "-" +
             std::to_string(span.lastColumn) + "," + std::to_string(span.lastRow);
    }
    out += " |" + Keys(props);
    for (uint32_t r = 0; r < table->GetRowCount(); ++r) {
      CTableRow* row = table->GetRow(r);
      out += "\nrow " + std::to_string(row->GetSizeSpec()) + ":" + Number(row->GetHeight()) + " |" +
             Keys(row->GetRowGroup()->GetMarkInfo()->GetPropertiesRaw());
      for (uint32_t c = 0; c < row->GetCellCount(); ++c)
        out += "\n  cell |" + Keys(row->GetCell(c)->GetCellGroup()->GetMarkInfo()->GetPropertiesRaw());
    }
    // The rich content holds exactly the groups the model names.
    out += "\nchildren " + std::to_string(group->GetChildren()->GetCount());
    return out;
  }

  CShapeTable* table = nullptr;
};

// All edits run on one table. The last undo of a case restores the start state, so the next case
// can again rely on the columns, rows and texts from SetUp.
TEST_F(TableUndo, EditsDoUndoAndRedoThroughRebuilds) {
  struct Case {
    const char* name;
    std::function<void(CShapeTable*)> edit;
  };
  const Case cases[] = {
      {"insert column", [](CShapeTable* t) { t->InsertColumn(1, 40, nullptr); }},
      {"insert copied column", [](CShapeTable* t) { t->InsertColumn(3, 0, t->GetColumn(0)); }},
      {"remove column", [](CShapeTable* t) { t->RemoveColumn(0); }},
      {"insert row", [](CShapeTable* t) { t->InsertRow(1, 0, nullptr); }},
      {"insert copied row", [](CShapeTable* t) { t->InsertRow(0, 25, t->GetRow(1)); }},
      {"remove row", [](CShapeTable* t) { t->RemoveRow(0); }},
      {"dimensions", [](CShapeTable* t) { t->SetDimensions(1, 4); }},
      // Merging empties five texts; undo brings them back.
      {"merge", [](CShapeTable* t) { t->AddSpan(0, 0, 2, 1); }},
      {"cell text", [](CShapeTable* t) { t->GetCell(2, 1)->GetTextBlock()->SetText(u"Straße \u2192 Weg"); }},
      {"cell alignment",
       [](CShapeTable* t) { t->GetCell(0, 1)->GetTextBlock()->SetAlignment(TextAlignRight); }},
      {"cell vertical alignment",
       [](CShapeTable* t) { t->GetCell(1, 1)->GetTextBlock()->SetVerticalAlignment(TextAlignBottom); }},
      {"cell angle", [](CShapeTable* t) { t->GetCell(1, 0)->GetTextBlock()->SetTextAngle(90); }},
      {"cell wrap", [](CShapeTable* t) { t->GetCell(0, 0)->GetTextBlock()->SetWordWrap(false); }},
      {"cell fill off",
       [](CShapeTable* t) {
         ColorRecord none{};
         // The fill is taken off by a record with the none tag, not by a null argument as with
         // borders.
         none.tag = ColorTagNone;
         t->GetCell(1, 0)->SetFill(none);
       }},
      {"all fills",
       [](CShapeTable* t) {
         ColorRecord grey{};
         grey.tag = ColorTagGrayFloat;
         grey.SetFloat(0, 0.5f);
         t->SetCellFill(grey);
       }},
      {"borders off", [](CShapeTable* t) { t->SetBorder(nullptr, 63); }},
      // A column's and a row's own setters are edits of the table too.
      {"column width", [](CShapeTable* t) { t->GetColumn(1)->SetSizeSpec(75); }},
      {"row height", [](CShapeTable* t) { t->GetRow(0)->SetSizeSpec(-2); }},
      {"column border",
       [](CShapeTable* t) {
         // The same red as the border from SetUp, so only the line width differs, 4 instead of
         // 1.5.
         ColorRecord red{};
         red.tag = ColorTagRGBFloat;
         red.SetFloat(0, 1);
         t->GetColumn(0)->SetBorder(t->CreateBorderLine(4, red).Get());
       }},
      {"row border off", [](CShapeTable* t) { t->GetRow(1)->SetBorder(nullptr); }},
      {"column drag",
       [](CShapeTable* t) {
         // Brings the handles in line with the current layout before one is picked by its index.
         t->UpdateHandles(0);
         // A copy of the point, so the target is 17 to the right of where the grip stood before
         // the drag.
         const tq_point grip = t->GetHandles()[2].point;
         // A failed ASSERT leaves only this lambda; Record then still checks the count.
         ASSERT_TRUE(t->DragHandle(2, {grip.x + 17, grip.y}, 0));
       }},
      {"move grip",
       [](CShapeTable* t) {
         t->UpdateHandles(0);
         const tq_point grip = t->GetHandles()[0].point;
         ASSERT_TRUE(t->DragHandle(0, {grip.x - 8, grip.y + 3}, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Dump();
    Record([&] { c.edit(table); });
    const std::string after = Dump();
    // Without this, an edit with no visible effect would pass every comparison below.
    EXPECT_NE(after, before);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(), before);
    // The rebuild in the dump recorded nothing, so redo is still there.
    ASSERT_EQ(stack.GetRedoCount(), 1u);
    ASSERT_TRUE(stack.Redo());
    EXPECT_EQ(Dump(), after);
    // A second undo shows that redo put the operation back whole, and it returns the table to its
    // start for the next case.
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(), before);
    // Drops the operation left on the redo side, so that the next case counts from an empty stack.
    stack.Clear();
  }
}

TEST_F(TableUndo, UnmergingAfterAMergeUndoesStepByStep) {
  const std::string start = Dump();
  // Merges columns 1 and 2 over both rows. Cell (1, 0) is the top left of the span, and the next
  // edit writes its text there.
  Record([&] { table->AddSpan(1, 0, 2, 1); });
  const std::string merged = Dump();
  Record([&] { table->GetCell(1, 0)->GetTextBlock()->SetText(u"Über alles"); });
  const std::string written = Dump();
  Record([&] { table->RemoveSpan(0); });
  // Called for its rebuild alone: the undo that follows then starts from a laid-out table, as
  // after the other edits.
  Dump();
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(Dump(), written);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(Dump(), merged);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(Dump(), start);
  // Two redos with no rebuild between them, so the second has to work on a model that has not been
  // laid out since the first.
  ASSERT_TRUE(stack.Redo());
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(Dump(), written);
}

TEST_F(TableUndo, EditsThatChangeNothingOrFailRecordNothing) {
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  table->SetDimensions(3, 2);
  // Must match the text SetUp gave cell (0, 0) to the letter, or the call would count as an edit.
  table->GetCell(0, 0)->GetTextBlock()->SetText(u"Zelle A1 \u00e4");
  table->GetCell(0, 0)->GetTextBlock()->SetAlignment(TextAlignLeft);
  // 99 is 64 + 32 + 2 + 1 and so has a bit outside the 63 used in SetUp. The call records nothing,
  // although its other bits lie within 63.
  table->SetBorder(nullptr, 99);
  // A span of a single cell is refused.
  EXPECT_THROW(table->AddSpan(0, 0, 0, 0), CException);
  EXPECT_THROW(table->RemoveColumn(7), CException);
  // The one edit here that succeeds, and the reason the count below is 1. The next call shares
  // cell (1, 0) with this span and throws.
  table->AddSpan(0, 0, 1, 0);
  EXPECT_THROW(table->AddSpan(1, 0, 2, 1), CException);
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  // A rebuild is no edit.
  table->UpdateGroup();
  table->UpdateGroup();
  EXPECT_EQ(stack.GetUndoCount(), 1u);
}

TEST_F(TableUndo, LoadingRecordsNothing) {
  table->AddSpan(0, 0, 1, 1);
  // Writes the span into the group's keys, from which the second shape object loads it.
  table->UpdateGroup();
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  stack.Clear();
  auto* again = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
  ASSERT_NE(again, nullptr);
  // Checked once after construction and again after LoadData, so a failure tells which of the two
  // recorded.
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  GetShapeEx(again)->LoadData();
  // Shows that the load did read the table; otherwise an empty stack would prove little.
  EXPECT_EQ(again->GetSpanCount(), 1u);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
}

class TextBlockUndo : public UndoFixture {
 protected:
  void SetUp() override {
    shape = Make<CShapeTextBlock>(ShapeTextBlock);
    ASSERT_NE(shape, nullptr);
    block = shape->GetTextBlock();
    block->SetText(u"Grüße");
    // Four different values, so that two sides exchanged by an undo would be noticed.
    block->SetMargins(4, 5, 6, 7);
    shape->UpdateGroup();
    stack.Clear();
  }

  std::string Dump() {
    shape->UpdateGroup();
    return Keys(props) + (shape->GetTextObject(false) ? " text object" : " no text object");
  }

  CShapeTextBlock* shape = nullptr;
  CTextBlock* block = nullptr;
};

TEST_F(TextBlockUndo, EveryTextSetterDoesUndoesAndRedoes) {
  struct Case {
    const char* name;
    std::function<void(CTextBlock*)> set;
    // A part of the dump after the change.
    const char* after;
  };
  // The expected parts are spelled as Keys prints them. The blank in " T=50" is the one Keys puts
  // before each key, so the match starts at a key's name.
  const Case cases[] = {
      {"alignment", [](CTextBlock* b) { b->SetAlignment(TextAlignCenter); }, "TxAl=2"},
      {"vertical alignment", [](CTextBlock* b) { b->SetVerticalAlignment(TextAlignBottom); }, "TxVA=3"},
      {"angle", [](CTextBlock* b) { b->SetTextAngle(270); }, "TxA=270"},
      {"wrap", [](CTextBlock* b) { b->SetWordWrap(false); }, "TxW=false"},
      {"text", [](CTextBlock* b) { b->SetText(u"\u0416ar"); }, "Tx='\\u416ar'"},
      // The text gone, the block keeps no text keys at all; undo brings them back.
      {"empty text", [](CTextBlock* b) { b->SetText(nullptr); }, " T=50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Dump();
    Record([&] { c.set(block); });
    const std::string after = Dump();
    EXPECT_NE(after.find(c.after), std::string::npos) << after;
    EXPECT_NE(after, before);
    // Skipped for the last case, whose text is empty and which therefore writes no Tx key.
    if (!block->GetText().empty()) EXPECT_NE(after.find("Tx="), std::string::npos);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(), before);
    ASSERT_TRUE(stack.Redo());
    EXPECT_EQ(Dump(), after);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(), before);
    stack.Clear();
  }
  // The same value records nothing.
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  block->SetAlignment(block->GetAlignment());
  block->SetText(u"Grüße");
  EXPECT_EQ(stack.GetUndoCount(), 0u);
}

TEST_F(TextBlockUndo, MarginItemsApplySideBySideAndOtherItemsAreRefused) {
  const CTextMarginValues before{4, 5, 6, 7}, after{1, 2, 9.5, 0};
  CUndoShape* undo = nullptr;
  // BeginUndo alone already puts an operation on the stack, still without items. The item is added
  // to it afterwards, through the pointer kept here.
  Record([&] { undo = shape->BeginUndo(); });
  ASSERT_NE(undo, nullptr);
  undo->AddValueItem(TextUndoMargins, before, after);
  // The block already holds 4, 5, 6, 7, so this undo changes nothing visible. The redo is what
  // brings in 1, 2, 9.5, 0.
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Redo());
  const uint32_t sides[] = {MarginLeft, MarginTop, MarginRight, MarginBottom};
  const double expected[] = {1, 2, 9.5, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block->GetMargins()->GetMargin(sides[i]), expected[i]) << i;
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(block->GetMargins()->GetMargin(MarginRight), 6);
  // A kind the shape does not know, or a known kind of another value type, changes nothing.
  auto item = MakeRef<CShapeUndoItemT<double>>(TextUndoAlignment, 1.0, 3.0);
  EXPECT_FALSE(GetShapeEx(shape)->ApplyUndoItem(item.Get(), false));
  auto stranger = MakeRef<CShapeUndoItemT<uint32_t>>(99, 1u, 3u);
  EXPECT_FALSE(GetShapeEx(shape)->ApplyUndoItem(stranger.Get(), false));
  // The refused item carried 1.0 and 3.0; an alignment still at left shows that it was not applied
  // in part.
  EXPECT_EQ(block->GetAlignment(), TextAlignLeft);
}

}  // namespace
}  // namespace TQ::Content
