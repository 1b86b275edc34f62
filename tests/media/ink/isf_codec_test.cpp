// Ink Serialized Format: files of our own independent writer read with their colours, widths,
// transforms, tables, descriptors and both packet codings; the writer's bytes and choices; the
// malformed cases each refused with its error; hostile counts and nesting refused quickly and in
// little memory; random images read back as they were written.

#include "engine/media/ink/isf_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "engine/media/ink/ink_image.h"
#include "engine/media/ink/isf_packets.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/media/ink/ink_test_bytes.h"
#include "tests/common/cpu_time.h"

namespace TQ::ISF {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::StreamOf;
using Testing::ErrorOf;

// An error while reading leaves through this helper and takes the new image with it. Tests that
// expect a failure therefore call ISFDecode on an image of their own, which they can still look at
// afterwards.
ISmartPtr<CInkImage> Decode(const Bytes& bytes) { return CreateInkImage(StreamOf(bytes).Get()); }

Bytes Encode(CInkImage* image) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISFEncode(out.Get(), image);
  return BytesOf(out.Get());
}

// The whole file around a body.
Bytes Ink(const Bytes& body) {
  // Both leading numbers go out in groups of seven bits, low group first: a body of 2 bytes starts
  // with 00 02, one of 300 bytes with 00 AC 02.
  tq_array<uint8_t> head;
  WriteUnsigned(head, 0);
  WriteUnsigned(head, static_cast<uint32_t>(body.size()));
  Bytes out = BytesOf(head);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The left operand is a copy and the right one is only read, so building one case never changes a
// block that later cases use again.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Tag 10 with the coded arrays of xs and ys.
Bytes Stroke(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const Bytes& extra = {}) {
  // The count is written once, from xs, and holds for both arrays, so xs and ys must be equally
  // long. The extra bytes come after the arrays but count towards the stroke's length, which is
  // why the contents are built before the head.
  tq_array<uint8_t> data;
  WriteUnsigned(data, static_cast<uint32_t>(xs.size()));
  ISFCompressPackets(xs.data(), static_cast<uint32_t>(xs.size()), data);
  ISFCompressPackets(ys.data(), static_cast<uint32_t>(ys.size()), data);
  Bytes stroke = BytesOf(data) + extra;
  tq_array<uint8_t> head;
  WriteUnsigned(head, 10);
  WriteUnsigned(head, static_cast<uint32_t>(stroke.size()));
  return BytesOf(head) + stroke;
}

// Takes components from 0 to 255, while the record holds floats from 0 to 1; the tolerance is far
// smaller than one step of 1. The tag is asserted first because the floats are read on the
// strength of it. A failed assertion ends this helper, not the test that called it.
void ExpectColour(CInkSegment* stroke, const int (&rgba)[4], const std::string& where) {
  const ColorRecord* colour = stroke->GetColor();
  ASSERT_EQ(colour->tag, ColorTagRGBAFloat) << where;
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(colour->GetFloat(k) * 255, rgba[k], 1e-3) << where << " component " << k;
}

// The manifest names one fixture a line. Each has an .isf file with the bytes and an .expect file
// with text: a line for the box, then two lines for each stroke, the first with colour, width,
// flags and matrix, the second with the points.
TEST(ISFCodec, FixturesOfOurWriterReadAsDescribed) {
  std::ifstream manifest(std::string(TQ_ISF_FIXTURE_DIR) + "/manifest.txt");
  ASSERT_TRUE(manifest.good());
  std::string name;
  int files = 0;
  while (std::getline(manifest, name)) {
    if (name.empty()) continue;
    ++files;
    const std::string base = std::string(TQ_ISF_FIXTURE_DIR) + "/" + name;
    std::ifstream data(base + ".isf", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    ISmartPtr<CInkImage> image = Decode(bytes);
    // Filling an image from a stream must not count as a change made to it.
    EXPECT_FALSE(image->IsModified()) << name;
    std::ifstream expect(base + ".expect");
    std::string line;
    std::getline(expect, line);
    // The first four characters are the label. With "box none" this stream is made but not read.
    std::istringstream boxLine(line.substr(4));
    tq_rect box;
    if (line == "box none") {
      EXPECT_FALSE(image->GetBoundingBox(box)) << name;
    } else {
      double v[4];
      boxLine >> v[0] >> v[1] >> v[2] >> v[3];
      ASSERT_TRUE(image->GetBoundingBox(box)) << name;
      EXPECT_EQ(box, tq_rect(v[0], v[1], v[2], v[3])) << name;
    }
    uint32_t index = 0;
    while (std::getline(expect, line)) {
      const std::string where = name + " stroke " + std::to_string(index);
      ASSERT_LT(index, image->GetSegmentCount()) << where;
      // The index moves on here, after the label for messages was built from it, so the messages
      // name the stroke under test and the final count equals the strokes described.
      ISmartPtr<CInkSegment> stroke = image->GetSegment(index++);
      std::istringstream in(line.substr(7));
      std::string first;
      in >> first;
      // With "none" the other three colour numbers are left out and the width comes next on the
      // line. Such a stroke must read as opaque black.
      if (first != "none") {
        int rgba[4] = {std::stoi(first), 0, 0, 0};
        in >> rgba[1] >> rgba[2] >> rgba[3];
        ExpectColour(stroke.Get(), rgba, where);
      } else {
        ExpectColour(stroke.Get(), {0, 0, 0, 255}, where);
      }
      double width = 0;
      uint32_t flags = 0;
      double m[6];
      in >> width >> flags >> m[0] >> m[1] >> m[2] >> m[3] >> m[4] >> m[5];
      EXPECT_EQ(stroke->GetWidth(), width) << where;
      EXPECT_EQ(stroke->GetFlags(), flags) << where;
      tq_matrix matrix;
      stroke->GetMatrix(matrix);
      const double got[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
      // The tolerance is relative for large entries and absolute for small ones: 0.002 for an
      // entry of 2000, but 1e-6 for 0.5 or 0.
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], m[k], 1e-6 * std::max(1.0, std::fabs(m[k]))) << where << " " << k;
      std::getline(expect, line);
      std::istringstream points(line.substr(6));
      std::vector<tq_point> want;
      // The loop ends at the first pair that cannot be read in full, so a line without numbers
      // stands for a stroke without points.
      for (double x, y; points >> x >> y;) want.emplace_back(x, y);
      const tq_vector<tq_point>& have = *stroke->GetPoints();
      ASSERT_EQ(have.size(), want.size()) << where;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(have[i].x, want[i].x) << where << " point " << i;
        EXPECT_EQ(have[i].y, want[i].y) << where << " point " << i;
      }
    }
    // The check inside the loop catches strokes that are described but absent; this one catches
    // strokes in the image that no line describes.
    EXPECT_EQ(index, image->GetSegmentCount()) << name;
    // What we read we write so that it reads the same.
    ISmartPtr<CInkImage> again = Decode(Encode(image.Get()));
    ASSERT_EQ(again->GetSegmentCount(), image->GetSegmentCount()) << name;
    for (uint32_t i = 0; i < image->GetSegmentCount(); ++i) {
      EXPECT_EQ(*again->GetSegment(i)->GetPoints(), *image->GetSegment(i)->GetPoints()) << name;
      EXPECT_EQ(again->GetSegment(i)->GetWidth(), image->GetSegment(i)->GetWidth()) << name;
      EXPECT_EQ(again->GetSegment(i)->GetFlags(), image->GetSegment(i)->GetFlags()) << name;
      // Compares whole records, tag included, so a colour that comes back in another form fails
      // even if it looks the same.
      EXPECT_EQ(std::memcmp(again->GetSegment(i)->GetColor(), image->GetSegment(i)->GetColor(),
                            sizeof(ColorRecord)),
                0)
          << name;
    }
  }
  // A manifest that lost its entries would otherwise pass without testing anything.
  EXPECT_GE(files, 7);
}

// Pins the exact output for small images, so a change in the order of items, in the number coding
// or in what is left out shows up here even if our own reader would still accept it.
TEST(ISFCodec, WriterBytes) {
  ISmartPtr<CInkImage> empty = CreateInkImage(nullptr);
  EXPECT_EQ(Encode(empty.Get()), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Decode({0x00, 0x00})->GetSegmentCount(), 0u);

  tq_array<uint8_t> numbers;
  // 300 is 2 * 128 + 44: the low seven bits with the continuation bit give AC, then 02. A signed
  // number keeps its sign in the lowest bit, so -3 becomes 3 * 2 + 1 = 7.
  WriteUnsigned(numbers, 300);
  WriteSigned(numbers, -3);
  EXPECT_EQ(BytesOf(numbers), (Bytes{0xAC, 0x02, 0x07}));

  // One black, opaque stroke one unit wide: its attributes go out as a block with the width,
  // so that it reads back one wide rather than at the stroke default.
  ISmartPtr<CInkImage> single = CreateInkImage(nullptr);
  ISmartPtr<CInkSegment> stroke = single->InsertSegment(-1);
  stroke->SetWidth(1.0);
  *stroke->GetPoints() = {{5, 0}, {-3, 0}};
  const Bytes bytes = Encode(single.Get());
  // The floats are little-endian, so 1.0 is 00 00 80 3F. The stroke holds 5 bytes: the count 2,
  // then x as 04 5D and y as 01 00. Header 04 means four bits a value: 5 is 0101 and -3 is 1101,
  // together 5D. The two zeros of y need one bit each.
  const Bytes body = {0x03, 0x02, 69,   0x01,  // attributes
                      0x10, 0,    0,    0x80, 0x3F, 0,    0,   0, 0,    0,    0,    0,
                      0,    0,    0,    0x80, 0x3F,                                        // identity
                      0,    0,    0,    0,    0,    0,    0,   0, 0x09, 0x00, 0x17, 0x00,  // indexes
                      0x0A, 0x05, 0x02, 0x04, 0x5D, 0x01, 0x00};                           // stroke
  EXPECT_EQ(bytes, Ink(body));
  ISmartPtr<CInkImage> back = Decode(bytes);
  EXPECT_EQ(back->GetSegment(0)->GetWidth(), 1.0);

  // Two strokes alike share index 0: the second comes without indexes. Red goes in the low byte,
  // alpha as transparency (0 opaque).
  ISmartPtr<CInkImage> pair = CreateInkImage(nullptr);
  // Both strokes get the same colour and keep the default width and matrix, so the writer has one
  // entry to store for the two of them.
  for (int i = 0; i < 2; ++i) {
    ISmartPtr<CInkSegment> s = pair->InsertSegment(-1);
    ColorRecord red{};
    red.tag = ColorTagRGBA8;
    red.data[0] = 255;
    red.data[3] = 200;
    s->SetColor(red);
    *s->GetPoints() = {{1, 2}};
  }
  const Bytes two = Encode(pair.Get());
  // Nine bytes follow the length. Red 255 goes out as FF 01, and alpha 200 as 255 - 200 = 55 under
  // 80. The 8 after 69 and after 70 is there although the test sets no width.
  const Bytes block = {0x03, 0x09, 68, 0xFF, 0x01, 80, 55, 69, 8, 70, 8};
  EXPECT_TRUE(std::search(two.begin(), two.end(), block.begin(), block.end()) != two.end());
  size_t strokes = 0;
  size_t indexes = 0;
  // Looks at neighbouring bytes without parsing the items. Each stroke is 0A 05, as one point
  // takes a count byte and two bytes for each axis. Two index pairs in all mean one 09 00 and one
  // 17 00, both for the first stroke; repeating them for the second would give four.
  for (size_t i = 0; i + 1 < two.size(); ++i) {
    if (two[i] == 0x0A && two[i + 1] == 0x05) ++strokes;
    if ((two[i] == 0x09 || two[i] == 0x17) && two[i + 1] == 0x00) ++indexes;
  }
  EXPECT_EQ(strokes, 2u);
  EXPECT_EQ(indexes, 2u);
}

TEST(ISFCodec, TransformsTakeTheShortestExactTag) {
  // The tag decides how many floats follow. A scale of 2.5 on both axes fits in the single float
  // of tag 17, while 2 and 3 need the two of tag 18. A shear needs all six of tag 16, which the
  // identity uses as well.
  struct Case {
    tq_matrix matrix;
    uint8_t tag;
    size_t floats;
  } cases[] = {
      {tq_matrix(), 16, 6},
      {tq_matrix(2, 0, 0, 3, 5, 6), 21, 4},
      {tq_matrix(1, 0, 0, 1, 5, -6), 20, 2},
      {tq_matrix(2.5, 0, 0, 2.5, 0, 0), 17, 1},
      {tq_matrix(2, 0, 0, 3, 0, 0), 18, 2},
      {tq_matrix(1, 0.5, 0, 1, 0, 0), 16, 6},
      {tq_matrix(1.0004, 0, 0, 1, 0, 0), 16, 6},  // within the tolerance of the identity
  };
  for (const Case& c : cases) {
    ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
    image->InsertSegment(-1)->SetMatrix(c.matrix);
    const Bytes bytes = Encode(image.Get());
    // 0, the length, the attribute block, then the transform.
    ASSERT_EQ(bytes[2], 0x03);
    // Skips the leading 0, the body length, the block's tag and length, and the block itself: a
    // block of 2 bytes puts the transform at 6. This counts on the body length fitting in one
    // byte, as it does for a single stroke without points.
    const size_t at = 4 + bytes[3];
    ASSERT_GT(bytes.size(), at + 4 * c.floats);
    EXPECT_EQ(bytes[at], c.tag) << int(c.tag);
    // Finding the next item exactly here proves the number of floats: with tag 20 and two floats
    // it starts nine bytes after the tag.
    EXPECT_EQ(bytes[at + 1 + 4 * c.floats], 0x09) << int(c.tag);  // the stroke's indexes follow
    ISmartPtr<CInkImage> back = Decode(bytes);
    tq_matrix m;
    back->GetSegment(0)->GetMatrix(m);
    // The tolerance has to cover the last case, where 1.0004 may come back as 1.
    EXPECT_NEAR(m.a, c.matrix.a, 1e-3);
    EXPECT_NEAR(m.b, c.matrix.b, 1e-3);
    EXPECT_NEAR(m.d, c.matrix.d, 1e-3);
    EXPECT_NEAR(m.e, c.matrix.e, 1e-3);
    EXPECT_NEAR(m.f, c.matrix.f, 1e-3);
  }
}

TEST(ISFCodec, ReaderCases) {
  // The case with the altered length takes this stroke apart: byte 1 is its whole length, which
  // holds as long as the stroke stays under 128 bytes.
  const Bytes line = Stroke({1, 2, 3}, {4, 5, 6});
  const Bytes wide = {0x03, 0x02, 69, 20};
  // An error of 0 means the bytes are read without complaint. The stroke count is checked after
  // failures too: strokes read before the fault stay in the image, as "second stroke bad" shows
  // with 1.
  struct Case {
    const char* name;
    Bytes bytes;
    EngineErrorCode error;
    uint32_t strokes;
  } cases[] = {
      {"length one too large", {0x00, 0x01}, ErrorInvalidFormat, 0},
      {"trailing byte", {0x00, 0x00, 0x00}, ErrorInvalidFormat, 0},
      {"leading 1", {0x01, 0x00}, ErrorInvalidFormat, 0},
      {"nothing", {}, ErrorOutOfRange, 0},
      {"attribute block of length 0", Ink({0x03, 0x00}), ErrorInvalidFormat, 0},
      {"attribute table of length 0", Ink({0x02, 0x00}), ErrorInvalidFormat, 0},
      {"descriptor table of length 0", Ink({0x04, 0x00}), ErrorInvalidFormat, 0},
      {"transform table of length 0", Ink({0x0F, 0x00}), ErrorInvalidFormat, 0},
      {"transform table with another tag", Ink({0x0F, 0x02, 0x0A, 0x00}), ErrorInvalidFormat, 0},
      {"stroke of length 0", Ink({0x0A, 0x00}), ErrorInvalidFormat, 0},
      {"persistent format 1", Ink({0x1C, 0x01, 0x01}), ErrorInvalidFormat, 0},
      {"persistent format too long", Ink({0x1C, 0x02, 0x00, 0x00}), ErrorInvalidFormat, 0},
      {"persistent format 0", Ink(Bytes{0x1C, 0x01, 0x00} + line), 0, 1},
      {"unknown item skipped", Ink(Bytes{0x1E, 0x02, 0xFF, 0xFF} + line), 0, 1},
      {"unknown item past the end", Ink({0x1E, 0x05, 0x00}), ErrorOutOfRange, 0},
      {"metric index ignored", Ink(Bytes{0x1A, 0x05} + line), 0, 1},
      {"indexes past their lists", Ink(Bytes{0x09, 0x05, 0x0D, 0x05, 0x17, 0x05} + line), 0, 1},
      {"stroke one byte short",
       Ink(Bytes{0x0A, static_cast<uint8_t>(line[1] + 1)} + Bytes(line.begin() + 2, line.end()) +
           Bytes{0x00}),
       ErrorInvalidFormat, 0},
      {"header 0x40", Ink({0x0A, 0x04, 0x01, 0x40, 0x00, 0x00}), ErrorInvalidFormat, 0},
      {"header 0xC0", Ink({0x0A, 0x04, 0x01, 0xC0, 0x00, 0x00}), ErrorInvalidFormat, 0},
      {"prefix table 9", Ink({0x0A, 0x04, 0x01, 0x89, 0x00, 0x00}), ErrorInvalidFormat, 0},
      {"fewer values than points", Ink({0x0A, 0x03, 0x05, 0x08, 0x01}), ErrorInvalidFormat, 0},
      {"stylus below 1", Ink(Bytes{0x03, 0x02, 69, 0} + line), ErrorInvalidParam, 0},
      {"second stroke bad", Ink(line + Bytes{0x0A, 0x00}), ErrorInvalidFormat, 1},
      {"width 20 without height", Ink(wide + line), 0, 1},
  };
  for (const Case& c : cases) {
    // The image is made apart from the decoding so that it outlives the error and its strokes can
    // be counted.
    ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
    ISmartPtr<CMemoryStream> stream = StreamOf(c.bytes);
    EXPECT_EQ(ErrorOf([&] { ISFDecode(stream.Get(), image.Get()); }), c.error) << c.name;
    EXPECT_EQ(image->GetSegmentCount(), c.strokes) << c.name;
  }
  ISmartPtr<CInkImage> wider = Decode(Ink(wide + line));
  EXPECT_EQ(wider->GetSegment(0)->GetWidth(), 20);
  // Attribute 69 alone sets the width and leaves the tip unflagged.
  EXPECT_EQ(wider->GetSegment(0)->GetFlags() & kRectangularTip, 0u);
  // Decoding into an image with strokes reads nothing.
  ISmartPtr<CMemoryStream> again = StreamOf(Ink(line));
  EXPECT_EQ(ErrorOf([&] { ISFDecode(again.Get(), wider.Get()); }), ErrorInvalidUse);
  // The refusal comes before the first byte is taken, so the caller's stream is still at its
  // start.
  EXPECT_EQ(again->GetPosition(), 0u);
}

// Two of the descriptors let a stroke carry bytes after its x and y arrays; under the other two
// the same bytes make the stroke invalid. Either way the points must come out the same.
TEST(ISFCodec, DescriptorsDecideWhetherTheRestOfAStrokeIsSkipped) {
  const Bytes extra = {0xFF, 0xFF, 0x01};
  struct Case {
    Bytes descriptor;
    bool skips;
  } cases[] = {{{9}, true}, {{7}, false}, {{6, 11, 8}, false}, {{7, 12}, true}};
  for (const Case& c : cases) {
    Bytes block = Bytes{0x05, static_cast<uint8_t>(c.descriptor.size())} + c.descriptor;
    const Bytes plain = Stroke({1, 2}, {3, 4});
    const Bytes longer = Stroke({1, 2}, {3, 4}, extra);
    ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
    // Where skipping is expected the stroke carries the three extra bytes, otherwise it ends with
    // its arrays.
    ISmartPtr<CMemoryStream> stream = StreamOf(Ink(block + (c.skips ? longer : plain)));
    EXPECT_EQ(ErrorOf([&] { ISFDecode(stream.Get(), image.Get()); }), 0);
    ASSERT_EQ(image->GetSegmentCount(), 1u);
    EXPECT_EQ(*image->GetSegment(0)->GetPoints(), (tq_vector<tq_point>{{1, 3}, {2, 4}}));
    // Only descriptors that do not skip go on to the second half, where the longer stroke must be
    // refused.
    if (c.skips) continue;
    ISmartPtr<CInkImage> refused = CreateInkImage(nullptr);
    ISmartPtr<CMemoryStream> bad = StreamOf(Ink(block + longer));
    EXPECT_EQ(ErrorOf([&] { ISFDecode(bad.Get(), refused.Get()); }), ErrorInvalidFormat);
  }
}

// Each hostile input fails cleanly in well under two seconds and 256 MB.
TEST(ISFCodec, HostileCountsAndNesting) {
  std::vector<std::pair<const char*, Bytes>> cases;
  // 2^32 - 1 points over a few bytes of one-bit values.
  Bytes many = {0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01};
  // At one bit a value these bytes hold 32768 values. Room for the claimed count at four bytes a
  // value would be about 16 GB, so the memory bound fails if storage is taken on the word of the
  // count.
  many.insert(many.end(), 4096, 0xFF);
  many[1] = 0x80;
  many.insert(many.begin() + 2, 0x01);  // stroke length as two bytes, larger than the data
  cases.emplace_back("four billion points", Ink(many));
  // A count of 2^32 drops its top group: 0 points, and the stroke is then too long.
  cases.emplace_back("2^32 points", Ink({0x0A, 0x08, 0x80, 0x80, 0x80, 0x80, 0x10, 0x00, 0x00, 0x00}));
  // Escapes inside escapes, as deep as the bytes allow: ten one bits and a 0 bit, over and over.
  Bytes nested = {0x0A, 0xFF, 0x01, 0x10, 0x82};
  uint32_t bit = 0;
  // Packs the bits from the top of each byte, a new byte every eight. Bit 10 of each group of
  // eleven stays 0, so the data starts FF DF.
  for (int i = 0; i < 2000 * 11; ++i, ++bit) {
    if (bit % 8 == 0) nested.push_back(0);
    if (i % 11 != 10) nested.back() |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  cases.emplace_back("nested escapes", Ink(nested));
  // A predicted packing of one value, a prefix table past the last.
  cases.emplace_back("predicted single", Ink({0x0A, 0x05, 0x01, 0x25, 0x00, 0x00, 0x00}));
  for (const auto& [name, bytes] : cases) {
    const TQ::Testing::TimeBound start;
    ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
    ISmartPtr<CMemoryStream> stream = StreamOf(bytes);
    EngineErrorCode error = 0;
    // The measured call returns the peak, so the error comes out through the captured variable.
    const int64_t peak =
        Testing::HeapPeak::Of([&] { error = ErrorOf([&] { ISFDecode(stream.Get(), image.Get()); }); });
    EXPECT_EQ(error, ErrorInvalidFormat) << name;
    EXPECT_TRUE(start.Within(2)) << start.Describe() << name;
    EXPECT_LT(peak, int64_t{256} << 20) << name;
  }
}

// The seed is fixed, so a failing round number names the same image on the next run. Empty images
// and strokes without points occur as well, since both counts start at 0.
TEST(ISFCodec, RandomImagesReadBackAsWritten) {
  std::mt19937_64 random(98);
  auto coordinate = [&](int kind) -> double {
    switch (kind) {
      case 0:
        return static_cast<int32_t>(random());  // the full range, -2^31 and 2^31 - 1 included
      case 1:
        // The cast comes before the subtraction: the generator's values are unsigned, and taking
        // 10000 from a small one would wrap. The result lies between -10000 and 10000.
        return static_cast<int32_t>(random() % 20001) - 10000;
      default:
        return (random() % 2) ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
  };
  for (int round = 0; round < 1000; ++round) {
    ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
    const uint32_t strokes = random() % 6;
    for (uint32_t s = 0; s < strokes; ++s) {
      ISmartPtr<CInkSegment> stroke = image->InsertSegment(-1);
      const uint32_t points = random() % 50;
      const int kind = static_cast<int>(random() % 3);
      double x = coordinate(1);
      double y = coordinate(1);
      for (uint32_t i = 0; i < points; ++i) {
        // Kind 1 walks in steps of at most 10, which gives the small differences of real pen
        // movement. Kind 0 draws both axes from the full range, and kind 2 puts x at either end of
        // it.
        if (kind == 1) {
          x += static_cast<int>(random() % 21) - 10;
          y += static_cast<int>(random() % 21) - 10;
          stroke->GetPoints()->push_back({x, y});
        } else {
          stroke->GetPoints()->push_back({coordinate(kind == 0 ? 0 : 2), coordinate(0)});
        }
      }
      ColorRecord colour{};
      colour.tag = ColorTagRGBA8;
      for (int k = 0; k < 4; ++k) colour.data[k] = static_cast<uint8_t>(random());
      // A random byte is opaque once in 256 draws; this makes sure that strokes without
      // transparency are common.
      if (random() % 3 == 0) colour.data[3] = 255;
      stroke->SetColor(colour);
      // Whole widths from 1 up, because the reader refuses a stylus size below 1.
      stroke->SetWidth(static_cast<double>(1 + random() % 400));
      stroke->SetFlags((random() % 2 ? kRectangularTip : 0) | static_cast<uint32_t>(random() % 256));
      // Quarters from 0.25 to 2 are exact in a 32-bit float, so the matrix entries below can be
      // compared without a tolerance.
      const double scale = static_cast<double>(random() % 8 + 1) / 4;
      stroke->SetMatrix(random() % 2 ? tq_matrix() : tq_matrix(scale, 0, 0, scale, random() % 100, 0));
    }
    if (random() % 2)
      image->SetBoundingBox(
          tq_rect(static_cast<int32_t>(random() % 2000) - 1000, 5, 1 + random() % 100000, 7));
    const Bytes bytes = Encode(image.Get());
    ISmartPtr<CInkImage> back = Decode(bytes);
    ASSERT_EQ(back->GetSegmentCount(), strokes) << round;
    tq_rect a, b;
    EXPECT_EQ(image->GetBoundingBox(a), back->GetBoundingBox(b)) << round;
    EXPECT_EQ(a, b) << round;
    for (uint32_t s = 0; s < strokes; ++s) {
      // The raw pointers stay valid after the returned references are gone because each image
      // holds its strokes; both images must live through the loop.
      CInkSegment* want = image->GetSegment(s).Get();
      CInkSegment* got = back->GetSegment(s).Get();
      ASSERT_EQ(*got->GetPoints(), *want->GetPoints()) << round << " stroke " << s;
      // The colour was set as bytes, but both sides are compared in the form GetColor gives.
      EXPECT_EQ(std::memcmp(got->GetColor(), want->GetColor(), sizeof(ColorRecord)), 0) << round;
      EXPECT_EQ(got->GetWidth(), want->GetWidth()) << round;
      EXPECT_EQ(got->GetFlags(), want->GetFlags()) << round;
      tq_matrix m1, m2;
      want->GetMatrix(m1);
      got->GetMatrix(m2);
      EXPECT_EQ(m1.a, m2.a);
      EXPECT_EQ(m1.e, m2.e);
    }
    // The reader's image writes the same bytes again.
    EXPECT_EQ(Encode(back.Get()), bytes) << round;
  }
}

}  // namespace
}  // namespace TQ::ISF
