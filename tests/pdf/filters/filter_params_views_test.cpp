/*
 * Checks two parameter views that each add a second source to the integer map filled by SetInt: a
 * PDF dictionary for CFilterParamsDom and an operand dictionary for CFilterParamsOp. Their order
 * is opposite: the PDF dictionary beats the map, while the map beats the operands. The caller's
 * default comes last in both, and both views can be built over a null source.
 */
#include <gtest/gtest.h>

#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/filters/params/filter_params_dom.h"
#include "engine/pdf/filters/params/filter_params_op.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/operand_value.h"
#include "tests/pdf/filters/filter_test_util.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Filters::TestUtil::ReadAll;

// GoogleTest builds a new fixture for each test, so every test has its own document and the object
// numbers 9 and 4 can't meet entries from another test.
class DictParamsTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.Factory(); }
  PDF::Test::CTestDom dom;
};

TEST_F(DictParamsTest, DictionaryWinsOverMapWhichWinsOverDefault) {
  IDictionary* parms = F()->CreateDictionary(nullptr, false);
  parms->Set("Columns", F()->CreateNumeric(1728, true, false));
  // -1.7 tells cutting off from rounding: rounding to nearest or down would give -2, cutting off
  // gives -1.
  parms->Set("K", F()->CreateNumeric(-1.7, true, false));
  parms->Set("BlackIs1", F()->CreateNumeric(1, true, false));  // a number, not a boolean
  parms->Set("EndOfBlock", F()->CreateBoolean(false, true, false));
  parms->Set("Rows", F()->CreateName("Twelve", true, false));
  // The number is registered as object 9 and the dictionary gets only a reference to it, so the
  // lookup has to follow 9 0 to reach 3.
  IObject* colors = F()->CreateNumeric(3, false, false);
  dom.AddIndirect(9, colors);
  parms->Set("Colors", F()->CreateReferenceByNumber(9, 0));

  CFilterParamsDom view(parms);
  // Each map entry tests one rank: Columns also has a usable dictionary value, Predictor is in the
  // map alone, and Rows meets a name in the dictionary, which GetInt can't use, so the map's 5
  // answers.
  view.SetInt(AString("Columns"), 100);
  view.SetInt(AString("Predictor"), 12);
  view.SetInt(AString("Rows"), 5);

  EXPECT_EQ(view.GetInt(AString("Columns"), 1), 1728);
  EXPECT_EQ(view.GetInt(AString("K"), 0), -1);          // toward zero
  EXPECT_EQ(view.GetInt(AString("Colors"), 1), 3);      // references are resolved
  EXPECT_EQ(view.GetInt(AString("Predictor"), 1), 12);  // from the map
  EXPECT_EQ(view.GetInt(AString("Rows"), 0), 5);        // wrong type counts as absent
  EXPECT_EQ(view.GetInt(AString("BitsPerComponent"), 8), 8);
  EXPECT_FALSE(view.GetBool(AString("EndOfBlock"), true));
  EXPECT_TRUE(view.GetBool(AString("BlackIs1"), true));  // the number 1 is no boolean
  EXPECT_EQ(view.GetStreamValue(AString("Columns")).Get(), nullptr);
}

TEST_F(DictParamsTest, WithoutDictionaryTheMapAnswers) {
  CFilterParamsDom view(nullptr);
  EXPECT_EQ(view.GetInt(AString("Columns"), 1), 1);
  // The same lookup before and after SetInt shows the default 1 giving way to the map's 100.
  view.SetInt(AString("Columns"), 100);
  EXPECT_EQ(view.GetInt(AString("Columns"), 1), 100);
  EXPECT_EQ(view.GetStreamValue(AString("JBIG2Globals")).Get(), nullptr);
}

TEST_F(DictParamsTest, StreamValueIsTheReferencedStreamsData) {
  IStreamObject* globals = F()->CreateStream(nullptr, Filters::TestUtil::MakeStream("global segments"), true);
  dom.AddIndirect(4, globals);
  IDictionary* parms = F()->CreateDictionary(nullptr, false);
  parms->Set("JBIG2Globals", F()->CreateReferenceByNumber(4, 0));
  // Present but not a stream. It gives null just as a missing name does, so a caller can't tell
  // the two apart.
  parms->Set("Other", F()->CreateDictionary(nullptr, false));

  CFilterParamsDom view(parms);
  ISmartPtr<IStream> data = view.GetStreamValue(AString("JBIG2Globals"));
  ASSERT_NE(data.Get(), nullptr);
  EXPECT_EQ(ReadAll(data.Get()), "global segments");
  EXPECT_EQ(view.GetStreamValue(AString("Other")).Get(), nullptr);
  EXPECT_EQ(view.GetStreamValue(AString("Missing")).Get(), nullptr);
}

TEST(OperandParamsTest, MapWinsOverOperands) {
  // The arena serves every call that builds the operands and is declared before the views, so it
  // is destroyed after them.
  Content::CContentFactory arena;
  COperandDict* operands = COperandValue::NewDict(arena).dict;
  OperandDictInsert(operands, "K", COperandValue(-1.0f), arena);
  // 99.9 must come back as 99; rounding would give 100.
  OperandDictInsert(operands, "Columns", COperandValue(99.9f), arena);
  OperandDictInsert(operands, "BlackIs1", COperandValue(OperandTrue), arena);
  OperandDictInsert(operands, "EndOfLine", COperandValue(1.0f), arena);

  CFilterParamsOp view(operands);
  // A stored 0 has to count as present: treated as absent, it would let the operand's -1 or the
  // default 5 through.
  view.SetInt(AString("K"), 0);
  EXPECT_EQ(view.GetInt(AString("K"), 5), 0);
  EXPECT_EQ(view.GetInt(AString("Columns"), 1728), 99);
  EXPECT_EQ(view.GetInt(AString("Rows"), 7), 7);
  EXPECT_TRUE(view.GetBool(AString("BlackIs1"), false));
  EXPECT_FALSE(view.GetBool(AString("EndOfLine"), false));  // a number is no boolean
  EXPECT_FALSE(view.GetBool(AString("K"), true));           // map entries answer false
  EXPECT_EQ(view.GetStreamValue(AString("K")).Get(), nullptr);

  CFilterParamsOp bare(nullptr);
  EXPECT_EQ(bare.GetInt(AString("Columns"), 1728), 1728);
  EXPECT_TRUE(bare.GetBool(AString("BlackIs1"), true));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
