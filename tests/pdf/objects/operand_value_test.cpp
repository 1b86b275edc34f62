/*
 * Builds operand values from an arena, checks the exact bytes written for each kind, then checks
 * keyed lookups that answer by the stored kind. Strings, names, arrays and dictionaries are made
 * with the CContentFactory on the test's stack, so it is declared before the values that use it.
 * Texts are compared with the leading separator cleared, so a blank in an expected string comes
 * from writing the operand itself.
 */
#include "engine/pdf/objects/model/operand_value.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_factory.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ::PDF {
namespace {

using Content::CContentFactory;
using Test::CTestStreamWriter;

std::string Written(const COperandValue& value) {
  CTestStreamWriter writer;
  writer.SetSeparator(false);
  WriteOperand(value, &writer);
  return writer.Text();
}

TEST(OperandValue, WritesEveryKind) {
  CContentFactory arena;
  COperandValue text = COperandValue::NewArray(arena);
  // The elements are ordered to test where a blank is needed. In [(A)120(B)5/N -.5()-120] the
  // parentheses and the slash already separate their neighbours. Only -.5 after /N needs a blank,
  // since it would otherwise read as part of the name.
  text.array->Append(COperandValue(OperandString, "A", arena), arena);
  text.array->Append(COperandValue(120.0f), arena);
  text.array->Append(COperandValue(OperandString, "B", arena), arena);
  text.array->Append(COperandValue(5.0f), arena);
  text.array->Append(COperandValue(OperandName, "N", arena), arena);
  text.array->Append(COperandValue(-0.5f), arena);
  text.array->Append(COperandValue(OperandString, "", arena), arena);
  text.array->Append(COperandValue(-120.0f), arena);

  COperandValue dict = COperandValue::NewDict(arena);
  // Keys go in as W, BPC, "A B", D but come out as A B, BPC, D, W, so the written order depends on
  // the key bytes and not on insertion.
  OperandDictInsert(dict.dict, "W", COperandValue(OperandTrue), arena);
  OperandDictInsert(dict.dict, "BPC", COperandValue(8.0f), arena);
  OperandDictInsert(dict.dict, "A B", COperandValue(OperandNull), arena);
  OperandDictInsert(dict.dict, "D", text, arena);

  struct Case {
    const char* name;
    COperandValue value;
    std::string written;
  };
  // The "string" case passes length 4 so that the newline and the zero byte are kept. It is
  // written as 8 bytes: two parentheses, a, an escaped parenthesis (2), \n as two characters, and
  // the raw zero byte.
  const Case cases[] = {
      {"null", COperandValue(OperandNull), "null"},
      {"false", COperandValue(OperandFalse), "false"},
      {"true", COperandValue(OperandTrue), "true"},
      {"number", COperandValue(0.25f), ".25"},
      {"string", COperandValue(OperandString, std::string_view("a)\n\0", 4), arena),
       std::string("(a\\)\\n\0)", 8)},
      {"empty string", COperandValue(OperandString, "", arena), "()"},
      {"name", COperandValue(OperandName, "A#", arena), "/A#23"},
      {"text array", text, "[(A)120(B)5/N -.5()-120]"},
      {"empty array", COperandValue::NewArray(arena), "[]"},
      {"dictionary in key order", dict, "<</A#20B null/BPC 8/D[(A)120(B)5/N -.5()-120]/W true>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(c.value), c.written);
  }

  CTestStreamWriter entries;
  entries.SetSeparator(false);
  WriteOperandDictEntries(dict.dict, &entries);
  EXPECT_EQ(entries.Text(), "/A#20B null/BPC 8/D[(A)120(B)5/N -.5()-120]/W true");

  // A kind outside the enumerators must raise an error instead of writing nothing.
  COperandValue unknown;
  unknown.kind = static_cast<OperandKind>(9);
  CTestStreamWriter writer;
  try {
    WriteOperand(unknown, &writer);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorLibrary);
  }
}

TEST(OperandValue, DictionaryLookupsAnswerByKind) {
  CContentFactory arena;
  COperandValue list = COperandValue::NewArray(arena);
  COperandDict* map = COperandValue::NewDict(arena).dict;
  OperandDictInsert(map, "F", COperandValue(OperandFalse), arena);
  OperandDictInsert(map, "T", COperandValue(OperandTrue), arena);
  OperandDictInsert(map, "N", COperandValue(-2.7f), arena);
  OperandDictInsert(map, "Big", COperandValue(3e9f), arena);
  OperandDictInsert(map, "S", COperandValue(OperandString, "xyz", arena), arena);
  OperandDictInsert(map, "Name", COperandValue(OperandName, "DeviceRGB", arena), arena);
  OperandDictInsert(map, "L", list, arena);
  OperandDictInsert(map, "N", COperandValue(-2.5f), arena);  // replaces
  // Eight inserts with seven distinct keys: the second "N" overwrites -2.7 instead of adding an
  // entry.
  EXPECT_EQ(map->count, 7u);

  EXPECT_TRUE(OperandDictHasKey(map, "S"));
  EXPECT_FALSE(OperandDictHasKey(map, "s"));
  EXPECT_EQ(OperandDictGetRaw(map, "Q"), nullptr);
  EXPECT_FALSE(OperandDictGetBoolean(map, "F", true));
  EXPECT_TRUE(OperandDictGetBoolean(map, "T", false));
  EXPECT_TRUE(OperandDictGetBoolean(map, "N", true));  // not a boolean: the default
  // -2.5 is cut toward zero to -2; rounding down would give -3.
  EXPECT_EQ(OperandDictGetInt(map, "N", 9), -2);
  // 3e9 is above 2147483647, so the result is clamped to the largest int32. The default 9 is only
  // for values that are missing or not numeric.
  EXPECT_EQ(OperandDictGetInt(map, "Big", 9), INT32_MAX);
  EXPECT_EQ(OperandDictGetInt(map, "S", 9), 9);
  EXPECT_EQ(OperandDictGetNumber(map, "N", 0), -2.5f);
  EXPECT_EQ(OperandDictGetNumber(map, "Q", 1.5f), 1.5f);
  ASSERT_NE(OperandDictGetString(map, "S"), nullptr);
  EXPECT_EQ(std::string(OperandDictGetString(map, "S")->bytes), "xyz");
  EXPECT_EQ(OperandDictGetString(map, "Name"), nullptr);  // a name is no string
  EXPECT_EQ(OperandDictGetArray(map, "L"), list.array);
  EXPECT_EQ(OperandDictGetArray(map, "S"), nullptr);

  EXPECT_EQ(NameValueToString(&OperandDictGetRaw(map, "Name")->text), "DeviceRGB");
  EXPECT_EQ(NameValueToString(nullptr), "");
  // A zero length with a null pointer is a valid empty name, so the conversion must not depend on
  // the pointer.
  const COperandText empty{0, nullptr};
  EXPECT_EQ(NameValueToString(&empty), "");
}

}  // namespace
}  // namespace TQ::PDF
