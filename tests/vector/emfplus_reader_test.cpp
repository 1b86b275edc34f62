// The EMF+ record reader and object parser over hand-made records: sizes, counts, point coding,
// continued objects, and the objects that object records make.

#include "engine/vector/emfplus/emfplus_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_object_table.h"
#include "engine/vector/emfplus/gdiplus_pen.h"
#include "engine/vector/emfplus/gdiplus_region.h"
#include "tests/vector/emfplus_record_builder.h"

namespace TQ {
namespace {

using GDIPlus::CEMFPlusReader;
using Testing::CEMFPlusBytes;
using Testing::Concat;
using Testing::EMFPlusRecord;
using Testing::ObjectFlags;

// Records what reaches it and files the objects it makes, one slot per id.
class CRecorder final : public GDIPlus::IEMFPlusCallback {
 public:
  // One text per call, in arrival order, so a test can compare the whole sequence and notice an
  // extra or a missing callback.
  std::vector<std::string> calls;
  // Holds the points of the latest call that went through Keep; each such call replaces the
  // previous contents.
  std::vector<tq_point> points;
  PDF::CGDIPlusObjectTable table;
  // Goes up once per File call, so parts built on the way to an outer object count too, even if a
  // later object ends up in the same slot.
  int created = 0;

  void GetDC() override { calls.push_back("GetDC"); }
  void DrawLines(uint32_t, const tq_point* p, uint32_t n) override { Keep("DrawLines", p, n); }
  void DrawPolygon(uint32_t, const tq_point* p, uint32_t n) override { Keep("DrawPolygon", p, n); }
  void DrawCurve(uint32_t, const tq_point* p, uint32_t n, float, uint32_t, uint32_t) override {
    Keep("DrawCurve", p, n);
  }
  void FillPolygon(uint32_t, const tq_point* p, uint32_t n, uint32_t) override { Keep("FillPolygon", p, n); }
  void FillRects(uint32_t, const tq_rect*, uint32_t n, uint32_t) override {
    calls.push_back("FillRects " + std::to_string(n));
  }
  void DrawString(const uint8_t*, uint32_t length, uint32_t, uint32_t, uint32_t, const tq_rect&,
                  uint32_t) override {
    calls.push_back("DrawString " + std::to_string(length));
  }
  void DrawDriverString(const uint8_t*, uint32_t n, uint32_t, uint32_t, uint32_t, const tq_point*, uint32_t,
                        const tq_matrix* m) override {
    // The suffix shows that the reader passed a non-null matrix; its values are not kept.
    calls.push_back("DrawDriverString " + std::to_string(n) + (m ? " matrix" : ""));
  }
  void ResetClip() override { calls.push_back("ResetClip"); }

  // Common end of the Create overrides: counts the object, puts it into the table under its id and
  // hands it back, so the reader can go on filling it or nest it in another object. An id used
  // twice leaves the later object in the slot.
  template <class T>
  ISmartPtr<T> File(uint32_t id, ISmartPtr<T> object) {
    ++created;
    table.SetObject(id, object.Get());
    return object;
  }
  // The base class builds the real object and this override files it. The same pattern serves the
  // overrides below, except the two image ones, which file an empty image and log what arrived.
  ISmartPtr<PDF::CGDIPlusPen> CreatePen(uint32_t id, const GDIPlus::SEMFPlusPenData& d) override {
    return File(id, IEMFPlusCallback::CreatePen(id, d));
  }
  ISmartPtr<PDF::CGDIPlusBrush> CreateSolidBrush(uint32_t id, uint32_t argb) override {
    return File(id, IEMFPlusCallback::CreateSolidBrush(id, argb));
  }
  ISmartPtr<PDF::CGDIPlusPath> CreatePath(uint32_t id, uint32_t count, bool winding) override {
    return File(id, IEMFPlusCallback::CreatePath(id, count, winding));
  }
  ISmartPtr<PDF::CGDIPlusRegion> CreateRectRegion(uint32_t id, const tq_rect& r) override {
    return File(id, IEMFPlusCallback::CreateRectRegion(id, r));
  }
  ISmartPtr<PDF::CGDIPlusRegion> CreateInfiniteRegion(uint32_t id) override {
    return File(id, IEMFPlusCallback::CreateInfiniteRegion(id));
  }
  // Both children arrive as finished regions, so they have been created, and counted, before the
  // node that joins them.
  ISmartPtr<PDF::CGDIPlusRegion> CreateCombineRegion(uint32_t id, uint32_t mode, PDF::CGDIPlusRegion* l,
                                                     PDF::CGDIPlusRegion* r) override {
    return File(id, IEMFPlusCallback::CreateCombineRegion(id, mode, l, r));
  }
  ISmartPtr<PDF::CGDIPlusObject> CreateFont(uint32_t id, const uint8_t* f, uint32_t n, uint32_t s, float e,
                                            uint32_t u) override {
    return File(id, IEMFPlusCallback::CreateFont(id, f, n, s, e, u));
  }
  ISmartPtr<PDF::CGDIPlusImage> CreateBitmapImage(uint32_t id, int32_t width, int32_t height, int32_t stride,
                                                  uint32_t, const uint8_t* pixels, const uint8_t*) override {
    // Logs the last byte of the pixel buffer, which shows that the data is complete to its end.
    // Stride and height must be positive and the buffer must hold stride × height bytes: 800 × 100
    // reads index 79999.
    calls.push_back("BitmapImage " + std::to_string(width) + "x" + std::to_string(height) + " " +
                    std::to_string(pixels[size_t(stride) * size_t(height) - 1]));
    return File(id, MakeRef<PDF::CGDIPlusImage>());
  }
  ISmartPtr<PDF::CGDIPlusImage> CreateCompressedImage(uint32_t id, const uint8_t*, uint32_t length) override {
    calls.push_back("CompressedImage " + std::to_string(length));
    return File(id, MakeRef<PDF::CGDIPlusImage>());
  }

 private:
  void Keep(const char* name, const tq_point* p, uint32_t n) {
    calls.push_back(std::string(name) + " " + std::to_string(n));
    // Copies the points, so the tests can look at them after the reader and its buffers are gone.
    points.assign(p, p + n);
  }
};

// Makes a new reader for each call, so an object begun in one Walk cannot be continued in the
// next. Tests of continued objects keep a reader of their own. The recorder carries its log and
// table over.
bool Walk(CRecorder& recorder, const std::vector<uint8_t>& block) {
  CEMFPlusReader reader(&recorder);
  return reader.ProcessRecords(block.data(), uint32_t(block.size()));
}

// Turns a thrown error into its code. 0 means that the walk ended without throwing; whether it
// returned true or false is dropped here.
int ErrorOf(CRecorder& recorder, const std::vector<uint8_t>& block) {
  try {
    Walk(recorder, block);
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

// Writes the values as consecutive 32-bit floats. Nothing requires pairs, so six values also serve
// as a matrix.
std::vector<uint8_t> FloatPoints(std::initializer_list<float> xy) {
  CEMFPlusBytes b;
  for (float v : xy) b.F32(v);
  return b.Data();
}

// The count is written as given and not taken from the points, so a test can claim more points
// than the record carries.
std::vector<uint8_t> DrawLines(uint16_t flags, uint32_t count, const std::vector<uint8_t>& points) {
  return EMFPlusRecord(0x400D, flags, Concat({CEMFPlusBytes().U32(count).Data(), points}));
}

TEST(EMFPlusReader, WalkStopsAtGetDCAtCutRecordsAndAtSizesBelowTheHeader) {
  const auto line = DrawLines(0, 2, FloatPoints({0, 0, 10, 10}));
  const auto getDC = EMFPlusRecord(0x4004, 0, {});
  const auto reset = EMFPlusRecord(0x4031, 0, {});
  // Each case pairs a block with the return value and the calls expected. Only the GetDC case
  // returns false; a block that ends early on a bad size still returns true. Size 0 needs its own
  // case because stepping by it would stay on the same record. One point is too few for a line: it
  // gives no call and no error.
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool result;
    std::vector<std::string> calls;
  } cases[] = {
      {"GetDC ends the walk", Concat({line, getDC, reset}), false, {"DrawLines 2", "GetDC"}},
      {"a last record larger than the rest",
       Concat({reset, EMFPlusRecord(0x4031, 0, {}, 400)}),
       true,
       {"ResetClip"}},
      {"size 11 ends the block",
       Concat({reset, EMFPlusRecord(0x4031, 0, {}, 11), reset}),
       true,
       {"ResetClip"}},
      {"size 0 ends the block", Concat({EMFPlusRecord(0x4031, 0, {}, 0), reset}), true, {}},
      {"skipped types of any size", Concat({EMFPlusRecord(0x401E, 0, {}), reset}), true, {"ResetClip"}},
      {"closed DrawLines", DrawLines(0x2000, 2, FloatPoints({0, 0, 1, 1})), true, {"DrawPolygon 2"}},
      {"too few points", DrawLines(0, 1, FloatPoints({0, 0})), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder for each case keeps the calls of one block out of the next comparison.
    CRecorder r;
    EXPECT_EQ(Walk(r, c.block), c.result);
    EXPECT_EQ(r.calls, c.calls);
  }
}

TEST(EMFPlusReader, DecodesRelativeCompressedAndFloatPoints) {
  CRecorder r;
  // (5, 256), then (-1, 0): 7-bit and 15-bit codes.
  Walk(r, DrawLines(0x0800, 2, {0x05, 0x81, 0x00, 0x7F, 0x00}));
  ASSERT_EQ(r.points.size(), 2u);
  // 0x05 has its high bit clear and is a 7-bit 5. 0x81 0x00 has it set and is a 15-bit value, high
  // byte first: 0x0100 = 256.
  EXPECT_EQ(r.points[0], tq_point(5, 256));
  // The second pair is a step from the first point: 0x7F is -1 in 7 bits, so x is 5 - 1 = 4, and
  // 0x00 leaves y at 256.
  EXPECT_EQ(r.points[1], tq_point(4, 256));
  // With flag 0x4000 and no 0x0800 the points are absolute signed 16-bit pairs, 4 bytes each. The
  // values near both ends of the range would show a lost sign.
  Walk(r, DrawLines(0x4000, 2, CEMFPlusBytes().I16(-3).I16(7).I16(30000).I16(-30000).Data()));
  EXPECT_EQ(r.points[1], tq_point(30000, -30000));
  // DrawCurve ignores the relative flag: its points are 16-bit values here.
  const auto curve = EMFPlusRecord(
      0x4018, 0x4800, CEMFPlusBytes().F32(0.5f).U32(0).U32(1).U32(2).I16(1).I16(2).I16(3).I16(4).Data());
  Walk(r, curve);
  // The y value tells the codings apart: read as relative codes, the bytes 01 00 02 00 would give
  // (1, 0) and then (3, 0).
  EXPECT_EQ(r.points[1], tq_point(3, 4));
}

TEST(EMFPlusReader, CountsAndLengthsAreCheckedAgainstTheBytesLeft) {
  // Two float points, 16 bytes in all, whatever count the record claims.
  const std::vector<uint8_t> few = FloatPoints({0, 0, 1, 1});
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
  } cases[] = {
      {"polyline of 2^32-1 points", DrawLines(0, 0xFFFFFFFF, few)},
      {"relative points cut short", DrawLines(0x0800, 2, {0x05, 0x81})},
      {"fill polygon of 2^32-1 points",
       EMFPlusRecord(0x400C, 0, Concat({CEMFPlusBytes().U32(0).U32(0xFFFFFFFF).Data(), few}))},
      // 20 + 8n wraps to 20 in 32 bits.
      {"fill rects whose size sum wraps",
       EMFPlusRecord(0x400A, 0x4000, CEMFPlusBytes().U32(0).U32(0x20000000).U32(0).Data())},
      // 40 + 2n wraps to 38 in 32 bits.
      {"string whose length wraps", EMFPlusRecord(0x401C, 0, std::vector<uint8_t>(28, 0))},
      {"driver string without room for its positions",
       EMFPlusRecord(0x4036, 0,
                     CEMFPlusBytes().U32(0).U32(0).U32(0).U32(4).U16(1).U16(2).U16(3).U16(4).Data())},
      {"ellipse with float rectangle too short", EMFPlusRecord(0x400F, 0, std::vector<uint8_t>(8, 0))},
  };
  // The string's length field sits at 20.
  uint32_t length = 0x7FFFFFFF;
  // Offset 20 is 12 bytes of header plus 8 of payload. The record is 40 bytes long, so a 32-bit
  // sum of 38 would look as if it fitted. The index 4 depends on the table order: a case inserted
  // above it would send this patch into another record.
  std::memcpy(cases[4].record.data() + 20, &length, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecorder r;
    EXPECT_EQ(ErrorOf(r, c.record), ErrorInvalidFormat);
    // The check has to come before the callback: a record that is refused must not have drawn
    // anything first.
    EXPECT_TRUE(r.calls.empty());
  }
  // The driver string with room for them (and a matrix) reaches the callback.
  CRecorder r;
  // The payload is 16 bytes of fields with the matrix mark set to 1 and a count of 2, then 4 bytes
  // of glyphs, 16 of positions and 24 of matrix: 60 bytes, used up exactly.
  const auto fits = EMFPlusRecord(0x4036, 0,
                                  Concat({CEMFPlusBytes().U32(0).U32(0).U32(1).U32(2).U16(7).U16(8).Data(),
                                          FloatPoints({1, 2, 3, 4}), FloatPoints({1, 0, 0, 1, 0, 0})}));
  Walk(r, fits);
  EXPECT_EQ(r.calls, std::vector<std::string>{"DrawDriverString 2 matrix"});
}

// A path object of n float points (all types line) and its Object record payload.
std::vector<uint8_t> PathObject(uint32_t n, uint32_t flags = 0) {
  // The layout is a 12-byte header, n points of 8 bytes, then n type bytes, so the size is 12 +
  // 9n: 81012 bytes for 9000 points.
  CEMFPlusBytes b;
  b.U32(0xDBC01002).U32(n).U32(flags);
  // Point i is (i, 2i), so the expected value at any index follows from the index itself.
  for (uint32_t i = 0; i < n; ++i) b.F32(float(i)).F32(float(2 * i));
  // The first type is 0, a start point, and the others are 1, a line to that point.
  for (uint32_t i = 0; i < n; ++i) b.U8(i ? 1 : 0);
  return b.Data();
}

// Splits an object payload into continued Object records of at most `piece` data bytes.
std::vector<std::vector<uint8_t>> Pieces(uint16_t flags, const std::vector<uint8_t>& object, size_t piece,
                                         uint32_t total = 0, bool lastFlagged = true) {
  // A total of 0 stands for the object's real size; another value is written as given, to make a
  // false claim. With lastFlagged off, the final piece becomes an ordinary Object record.
  std::vector<std::vector<uint8_t>> out;
  for (size_t at = 0; at < object.size(); at += piece) {
    // The last piece takes what is left: 81012 bytes at 30000 a piece give 30000, 30000 and 21012.
    const size_t n = std::min(piece, object.size() - at);
    const bool last = at + n == object.size();
    std::vector<uint8_t> data(object.begin() + at, object.begin() + at + n);
    // Without the continue flag there is no total in front of the data; the payload starts
    // directly with the object's bytes.
    if (last && !lastFlagged) {
      out.push_back(EMFPlusRecord(0x4008, flags, data));
    } else {
      // 0x8000 is the bit above the type bits. Each flagged piece repeats the size of the whole
      // object, not of the piece, in 4 bytes before its data. These 4 bytes come on top of the
      // piece limit and must not end up in the joined object.
      out.push_back(
          EMFPlusRecord(0x4008, uint16_t(flags | 0x8000),
                        Concat({CEMFPlusBytes().U32(total ? total : uint32_t(object.size())).Data(), data})));
    }
  }
  return out;
}

TEST(EMFPlusReader, JoinsContinuedObjectsAndDropsBrokenOnes) {
  const auto object = PathObject(9000);  // 9000 × 9 + 12 bytes: over 64 KB
  ASSERT_GT(object.size(), 65536u);
  const uint16_t flags = ObjectFlags(3, 7);
  auto pieces = Pieces(flags, object, 65004);
  ASSERT_EQ(pieces.size(), 2u);
  auto small = Pieces(flags, object, 30000);
  auto lastPlain = Pieces(flags, object, 30000, 0, false);
  auto otherId = Pieces(flags, object, 30000);
  // Byte 2 of a record is the low byte of its flags, where the object id sits; type and continue
  // flag stay as they were.
  otherId[1][2] = 8;  // the middle piece belongs to object 8
  // The pieces add up to 81012 bytes and so do not reach the total they claim, and no object may
  // come out of them.
  auto huge = Pieces(flags, object, 30000, 0xFFFFFFFF);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> blocks;  // one block per comment
    bool joined;
  } cases[] = {
      {"two pieces in two comments", pieces, true},
      {"three pieces", small, true},
      {"last piece without the continue flag", lastPlain, true},
      {"a piece of another object", otherId, false},
      {"missing last piece", {small[0], small[1]}, false},
      {"total of 2^32-1", huge, false},
      {"a drawing record between the pieces",
       {small[0], EMFPlusRecord(0x4031, 0, {}), small[1], small[2]},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecorder r;
    // One reader takes all blocks of a case, because the partly joined object has to survive from
    // one ProcessRecords call to the next.
    CEMFPlusReader reader(&r);
    for (const auto& block : c.blocks) reader.ProcessRecords(block.data(), uint32_t(block.size()));
    auto path = r.table.GetObject<PDF::CGDIPlusPath>(7, PDF::kGDIPlusPath);
    // A broken sequence leaves slot 7 empty and throws nothing; an exception would fail the test
    // here.
    ASSERT_EQ(bool(path), c.joined);
    if (path) {
      ASSERT_EQ(path->Count(), 9000u);
      // The last point and type lie in the last piece, so a wrong offset or a lost byte at a seam
      // would show up here.
      EXPECT_EQ(path->Points()[8999], tq_point(8999, 17998));
      EXPECT_EQ(path->Types()[8999], 1);
    }
  }
}

TEST(EMFPlusReader, AContinuedImageIsJoinedWhole) {
  // 200 x 100 pixels of 32bppARGB: 80000 bytes, over two records of at most 65004.
  CEMFPlusBytes image;
  // Seven 32-bit fields, 28 bytes, stand before the pixels, with a stride of 200 × 4 = 800. The
  // whole object has 80028 bytes and splits into 65004 and 15024.
  image.U32(0xDBC01002).U32(1).U32(200).U32(100).U32(800).U32(0x26200A).U32(0);
  // A period of 251 does not divide the stride or the piece size, so pixels shifted by a few bytes
  // give another value at the end.
  for (uint32_t i = 0; i < 80000; ++i) image.U8(uint8_t(i % 251));
  const auto pieces = Pieces(ObjectFlags(5, 4), image.Data(), 65004);
  ASSERT_EQ(pieces.size(), 2u);
  CRecorder r;
  CEMFPlusReader reader(&r);
  for (const auto& block : pieces) reader.ProcessRecords(block.data(), uint32_t(block.size()));
  // Exactly one call means that the image was made once, from the joined data, and not per piece.
  // The byte at index 79999 is 79999 - 318 × 251 = 181.
  EXPECT_EQ(r.calls, std::vector<std::string>{"BitmapImage 200x100 " + std::to_string(79999 % 251)});
  EXPECT_TRUE(r.table.GetObject(4, PDF::kGDIPlusImage));
  // The last piece has to clear the joining state, or later records would meet a reader still
  // waiting for data.
  EXPECT_FALSE(reader.IsJoining());
}

TEST(EMFPlusReader, ObjectRecordsMakeTheirObjects) {
  CRecorder r;
  // A pen with line style and dash pattern (flags 0x0120) and a solid brush.
  const auto pen = EMFPlusRecord(0x4008, ObjectFlags(2, 3),
                                 CEMFPlusBytes()
                                     .U32(0xDBC01002)
                                     .U32(0)
                                     .U32(0x0120)
                                     .U32(0)
                                     .F32(2.0f)
                                     .U32(1)
                                     .U32(2)
                                     .F32(3)
                                     .F32(1)  // line style 1, two dashes
                                     .U32(0xDBC01002)
                                     .U32(0)
                                     .U32(0xFF00FF00)
                                     .Data());
  const auto brush =
      EMFPlusRecord(0x4008, ObjectFlags(1, 3), CEMFPlusBytes().U32(0).U32(0).U32(0x80FF0000).Data());
  // The non-ASCII first letter checks that the name is read as UTF-16. Its 5 characters take 10
  // bytes and are stored without a terminator, so the length field alone marks the end.
  const std::u16string name = u"Ärial";
  const auto font = EMFPlusRecord(0x4008, ObjectFlags(6, 4),
                                  Concat({CEMFPlusBytes().U32(0).F32(12).U32(3).U32(1).U32(0).U32(5).Data(),
                                          CEMFPlusBytes().Raw(name.data(), 10).Data()}));
  // All three records go into one block; the order matters, as pen and brush share id 3 and the
  // later one stays.
  Walk(r, Concat({pen, brush, font}));
  auto p = r.table.GetObject<PDF::CGDIPlusPen>(3, PDF::kGDIPlusPen);
  // One slot per id: the brush filed under 3 replaced the pen.
  EXPECT_FALSE(p);
  auto b = r.table.GetObject<PDF::CSolidBrush>(3, PDF::kGDIPlusBrush);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Color(), 0x80FF0000u);
  auto f = r.table.GetObject<PDF::CGDIPlusFont>(4, PDF::kGDIPlusFont);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Family(), name);
  EXPECT_EQ(f->EmSize(), 12.0f);

  // A second recorder sees the pen alone, so nothing replaces it in slot 3.
  CRecorder r2;
  Walk(r2, pen);
  p = r2.table.GetObject<PDF::CGDIPlusPen>(3, PDF::kGDIPlusPen);
  ASSERT_TRUE(p);
  // The record gives line style 1, but the dash pattern that follows takes precedence and makes it
  // 5, the custom dash style of GDI+.
  EXPECT_EQ(p->lineStyle, 5u);
  ASSERT_EQ(p->dashes.Count(), 2u);
  EXPECT_EQ(p->dashes[0], 3.0f);
  EXPECT_TRUE(p->brush);
  // Slot 3 holds the pen, so asking for a brush there finds nothing; the brush inside the pen did
  // not take the slot.
  EXPECT_FALSE(r2.table.GetObject(3, PDF::kGDIPlusBrush));
  // Object ids fit in one byte, so 300 cannot come from a record; the lookup has to answer with
  // nothing.
  EXPECT_FALSE(r2.table.GetObject(300, PDF::kGDIPlusPen));
}

TEST(EMFPlusReader, RegionTreesAndPathsAreReadWithTheirChecks) {
  CRecorder r;
  // Union of a rectangle and the infinite region: three objects, the outer one filed.
  const auto region = EMFPlusRecord(0x4008, ObjectFlags(4, 2),
                                    CEMFPlusBytes()
                                        .U32(0xDBC01002)
                                        .U32(2)
                                        .U32(2)
                                        .U32(0x10000000)
                                        .F32(1)
                                        .F32(2)
                                        .F32(3)
                                        .F32(4)
                                        .U32(0x10000003)
                                        .Data());
  Walk(r, region);
  // Rectangle, infinite leaf and the union over them: File ran three times, and slot 2 ends up
  // with the union.
  EXPECT_EQ(r.created, 3);
  auto g = r.table.GetObject<PDF::CGDIPlusRegion>(2, PDF::kGDIPlusRegion);
  ASSERT_TRUE(g);
  // A union with an infinite child covers everything, whatever the other child is.
  EXPECT_TRUE(g->IsInfinite());
  EXPECT_FALSE(g->IsEmpty());

  // A path with the winding flag fills non-zero.
  Walk(r, EMFPlusRecord(0x4008, ObjectFlags(3, 1), PathObject(3, 0x2000)));
  auto path = r.table.GetObject<PDF::CGDIPlusPath>(1, PDF::kGDIPlusPath);
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->IsWinding());

  // A compressed image passes every byte behind its header as one file.
  Walk(r, EMFPlusRecord(
              0x4008, ObjectFlags(5, 9),
              CEMFPlusBytes().U32(0).U32(1).U32(1).U32(1).U32(4).U32(0).U32(1).U32(0xAABBCCDD).U8(1).Data()));
  // The header is the same seven fields as for a pixel image, but its last field is 1 instead of
  // 0. Behind those 28 bytes remain 4 + 1 = 5, all of them file data.
  EXPECT_EQ(r.calls.back(), "CompressedImage 5");

  // A region tree 10^5 levels deep.
  CEMFPlusBytes deep;
  deep.U32(0xDBC01002).U32(0);
  // Nodes are stored parent first, so each of these is the left child of the one before.
  for (int i = 0; i < 100000; ++i) deep.U32(1);
  // A tree of n two-child nodes has n + 1 leaves, so 100000 nodes need 100001. The record is
  // therefore complete, and its depth is the reason for the refusal. Reading it by unlimited
  // recursion could exhaust the stack.
  for (int i = 0; i < 100001; ++i) deep.U32(0x10000002);
  // The count follows the 4-byte version, so byte 4 is its low byte. Four points make an object of
  // 48 bytes, while a count of 255 would need 12 + 255 × 9 = 2307.
  std::vector<uint8_t> path1000(PathObject(4));
  path1000[4] = 0xFF;  // 255 + 4·256 points claimed, far more than the record holds
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
  } refused[] = {
      {"run-length coded path", EMFPlusRecord(0x4008, ObjectFlags(3, 1), PathObject(3, 0x1000))},
      {"path claiming more points than it holds", EMFPlusRecord(0x4008, ObjectFlags(3, 1), path1000)},
      {"pen without its brush",
       EMFPlusRecord(0x4008, ObjectFlags(2, 1),
                     CEMFPlusBytes().U32(0).U32(0).U32(0x0008).U32(0).F32(1).U32(2).Data())},
      {"string format ranges past the end",
       EMFPlusRecord(0x4008, ObjectFlags(7, 1),
                     Concat({std::vector<uint8_t>(52, 0), CEMFPlusBytes().U32(0).U32(1).U32(0).Data()}))},
      {"combine node without its right child",
       EMFPlusRecord(0x4008, ObjectFlags(4, 1), CEMFPlusBytes().U32(0).U32(0).U32(1).U32(0x10000002).Data())},
      {"region tree 10^5 deep", EMFPlusRecord(0x4008, ObjectFlags(4, 1), deep.Data())},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    CRecorder rr;
    EXPECT_EQ(ErrorOf(rr, c.record), ErrorInvalidFormat);
  }
}

TEST(GDIPlusRegion, EmptinessInfinityAndLeafOutlines) {
  auto rect = MakeRef<PDF::CRectRegion>(tq_rect(10, 20, 30, 40), nullptr);
  auto flat = MakeRef<PDF::CRectRegion>(tq_rect(0, 0, 0, 5), nullptr);
  auto empty = MakeRef<PDF::CEmptyRegion>();
  auto infinite = MakeRef<PDF::CInfiniteRegion>();
  struct Case {
    // The table shows the modes as set operations: 1 intersection, 2 union, 3 exclusive or, 4 left
    // without right, 5 right without left. Mode 5 with an infinite left side is therefore empty. A
    // mode outside these, such as 7, counts as neither empty nor infinite.
    uint32_t mode;
    // Plain pointers; the smart pointers above keep the leaves alive for the whole test.
    PDF::CGDIPlusRegion* left;
    PDF::CGDIPlusRegion* right;
    bool empty, infinite;
  } cases[] = {
      {1, rect.Get(), empty.Get(), true, false},        {1, infinite.Get(), infinite.Get(), false, true},
      {2, empty.Get(), empty.Get(), true, false},       {2, rect.Get(), infinite.Get(), false, true},
      {3, infinite.Get(), infinite.Get(), true, false}, {3, empty.Get(), infinite.Get(), false, true},
      {4, rect.Get(), infinite.Get(), true, false},     {4, infinite.Get(), empty.Get(), false, true},
      {5, infinite.Get(), rect.Get(), true, false},     {5, empty.Get(), infinite.Get(), false, true},
      {7, empty.Get(), empty.Get(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PDF::CCombineRegion node(c.mode, c.left, c.right, nullptr);
    EXPECT_EQ(node.IsEmpty(), c.empty);
    EXPECT_EQ(node.IsInfinite(), c.infinite);
  }
  // A rectangle of width 0 is still a rectangle leaf: having no area does not make it empty.
  EXPECT_FALSE(flat->IsEmpty());

  // A rectangle leaf goes through the given matrix first, then its own.
  const tq_matrix own(2, 0, 0, 2, 0, 0);
  rect->SetMatrix(own);
  const tq_matrix given(1, 0, 0, 1, 5, 0);
  PDF::CPathDataT out;
  rect->GetPath(out, tq_rect(0, 0, 100, 100), &given);
  ASSERT_EQ(out.Count(), 4u);
  // (10, 20) moves by 5 to (15, 20) and is then doubled to (30, 40). The other order would give
  // (25, 40).
  EXPECT_EQ(out.Points()[0], tq_point(30, 40));
  // The opposite corner is (10 + 30, 20 + 40) = (40, 60), which goes to (45, 60) and then (90,
  // 120).
  EXPECT_EQ(out.Points()[2], tq_point(90, 120));
  // The close flag on the fourth point ends the outline, so the first corner is not repeated as a
  // fifth point.
  EXPECT_EQ(out.Types()[3], PDF::kPathPointLine | PDF::kPathPointClose);
  // Infinite leaves are the bounds, empty ones a degenerate rectangle at the origin: neither
  // goes through a matrix.
  PDF::CPathDataT bounds;
  infinite->GetPath(bounds, tq_rect(1, 2, 3, 4), &given);
  // The corner is (1 + 3, 2 + 4); the given matrix would have moved it to (9, 6).
  EXPECT_EQ(bounds.Points()[2], tq_point(4, 6));
  PDF::CPathDataT none;
  empty->GetPath(none, tq_rect(1, 2, 3, 4), &given);
  EXPECT_EQ(none.Points()[2], tq_point(0, 0));
  // A clone shares nothing that a later matrix change would move.
  auto clone = rect->Clone();
  // Resets the original to the identity after cloning, so a matrix shared with the clone would
  // show in the next outline.
  rect->SetMatrix(tq_matrix());
  PDF::CPathDataT cloned;
  clone->GetPath(cloned, tq_rect(0, 0, 1, 1), nullptr);
  // The clone still doubles (10, 20) to (20, 40); with a shared matrix it would give (10, 20). The
  // null matrix adds no step of its own.
  EXPECT_EQ(cloned.Points()[0], tq_point(20, 40));
}

}  // namespace
}  // namespace TQ
