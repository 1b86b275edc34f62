#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/objects/xref_test_util.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CXRefTestDom;
using Testing::ErrorOf;

// A document holding one object stream as object 1; `dict` replaces the usual keys.
struct ObjectStreamFixture {
  explicit ObjectStreamFixture(const std::string& keys, const std::string& data)
      : dom("1 0 obj\n<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
            "\nendstream\nendobj\n") {
    stream = static_cast<IStreamObject*>(dom.parser->ReadIndirectObjectAt(0, 1, 0, nullptr));
  }
  CXRefTestDom dom;
  IStreamObject* stream = nullptr;
};

int32_t OpenError(const std::string& keys, const std::string& data) {
  ObjectStreamFixture f(keys, data);
  CObjectStreamReader reader(f.dom.Factory());
  try {
    reader.Open(f.stream);
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(ObjectStreamTest, ObjectsAreParsedOnDemandInAnyOrder) {
  const std::string objects = "42 << /A [1 2] /B (x) >> /Name";
  // Offsets 0, 3 and 25 within the objects.
  const std::string header = "10 0 11 3 12 25 ";
  ObjectStreamFixture f("/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + objects);
  CObjectStreamReader reader(f.dom.Factory());
  reader.Open(f.stream);
  ASSERT_EQ(reader.GetCount(), 3u);

  IObject* last = reader.GetObject(2);
  ASSERT_EQ(last->GetType(), ObjectName);
  EXPECT_EQ(static_cast<IName*>(last)->GetValue(), "Name");
  EXPECT_EQ(last->GetObjNum(), 12u);

  IObject* number = reader.GetObject(0);
  ASSERT_EQ(number->GetType(), ObjectNumeric);
  EXPECT_EQ(number->GetFlags(), FlagIndirect);
  EXPECT_EQ(number->GetObjNum(), 10u);
  EXPECT_EQ(static_cast<INumeric*>(number)->GetInt(), 42);

  auto* dict = static_cast<IDictionary*>(reader.GetObject(1));
  ASSERT_EQ(dict->GetType(), ObjectDictionary);
  EXPECT_EQ(dict->GetFlags(), FlagIndirect);
  IArray* array = dict->GetArray("A");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetCount(), 2u);

  // The number of the cross-reference entry wins over the header's.
  EXPECT_EQ(reader.GetObject(1, 77)->GetObjNum(), 77u);
  // Each call makes a new object.
  EXPECT_NE(reader.GetObject(0), number);

  for (const uint32_t index : {3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    try {
      reader.GetObject(index);
      ADD_FAILURE() << "index beyond N was accepted";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
    }
  }
}

TEST(ObjectStreamTest, MalformedHeadersAreRefusedWhenOpening) {
  const std::string data = "1 0 2 2 (a) (b)";
  struct Case {
    const char* name;
    std::string keys;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"N 0", "/Type /ObjStm /N 0 /First 8", data},
      {"no N", "/Type /ObjStm /First 8", data},
      {"no First", "/Type /ObjStm /N 2", data},
      {"First 0", "/Type /ObjStm /N 2 /First 0", data},
      {"header lists fewer objects than N", "/Type /ObjStm /N 3 /First 8", data},
      {"First beyond the data", "/Type /ObjStm /N 2 /First 100000", data},
      {"N of 2^31", "/Type /ObjStm /N 2147483648 /First 8", data},
      {"N beyond what the data can hold", "/Type /ObjStm /N 9 /First 8", data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenError(c.keys, c.data), ErrorInvalidFormat);
  }
  // The cross-reference data names the stream; its Type does not decide (peers read these too).
  for (const char* keys : {"/Type /ObjStm /N 2 /First 8", "/Type /Potato /N 2 /First 8", "/N 2 /First 8"}) {
    EXPECT_EQ(OpenError(keys, data), 0) << keys;
  }
}

TEST(ObjectStreamTest, OffsetBeyondTheDataFailsOnlyThatObject) {
  const std::string header = "1 0 2 5000 ";
  ObjectStreamFixture f("/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + "(a)");
  CObjectStreamReader reader(f.dom.Factory());
  reader.Open(f.stream);
  EXPECT_EQ(reader.GetObject(0)->GetType(), ObjectString);
  try {
    reader.GetObject(1);
    ADD_FAILURE() << "an object beyond the data was read";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

TEST(ObjectStreamTest, HeaderThatDisagreesWithTheCrossReferenceIndexFindsTheObjectByNumber) {
  // The header lists 10, 11, 12; a cross-reference index that is off points at another object.
  const std::string header = "10 0 11 3 12 6 ";
  ObjectStreamFixture f("/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + "(a)(b)(c)");
  CObjectStreamReader reader(f.dom.Factory());
  reader.Open(f.stream);
  struct Case {
    uint32_t index;
    uint32_t objNum;
    const char* value;
  };
  const Case cases[] = {
      {1, 11, "b"},  // header and index agree
      {0, 12, "c"},  // the header has 12 elsewhere
      {5, 10, "a"},  // an index beyond N, but the header has the number
      {2, 77, "c"},  // the header does not hold 77: the index stands
      {0, 0, "a"},   // no number asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.objNum));
    IObject* object = reader.GetObject(c.index, c.objNum);
    ASSERT_EQ(object->GetType(), ObjectString);
    EXPECT_EQ(static_cast<IString*>(object)->GetValue(), c.value);
    EXPECT_EQ(object->GetObjNum(), c.objNum != 0 ? c.objNum : 10u);
  }
  EXPECT_EQ(ErrorOf([&] { reader.GetObject(3, 77); }), ErrorInvalidFormat);
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

TEST(ObjectStreamTest, HugeNInASmallStreamCostsNoMoreThanItsData) {
  if (!Testing::HeapPeak::Available()) GTEST_SKIP() << "heap counting needs AddressSanitizer";
  // 4 MB of blanks that deflate to a few kilobytes; N claims as many pairs as the data could
  // hold two bytes apiece.
  const uint64_t size = uint64_t{4} << 20;
  const std::string data = "1 0" + std::string(size - 3, ' ');
  const std::string deflated = Deflate(data);
  struct Case {
    const char* name;
    uint64_t first;
    uint64_t n;
  };
  const Case cases[] = {
      {"header area of 4 bytes", 4, size / 2},
      {"header area of the whole data", size, size / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectStreamFixture f(
        "/Type /ObjStm /Filter /FlateDecode /N " + std::to_string(c.n) + " /First " + std::to_string(c.first),
        deflated);
    CObjectStreamReader reader(f.dom.Factory());
    int32_t error = 0;
    const int64_t peak = Testing::HeapPeak::Of([&] { error = ErrorOf([&] { reader.Open(f.stream); }); });
    EXPECT_EQ(error, ErrorInvalidFormat);
    // The decoded data may be held (twice while it grows); arrays sized by N take 3 to 6 times
    // as much again.
    EXPECT_LT(peak, static_cast<int64_t>(3 * size)) << peak;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
