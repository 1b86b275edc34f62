/*
 * Checks the conversions between colour records, whose tag says which model the components are in
 * and whether they are bytes or floats. Bytes and Floats build the source records, a table pairs
 * each with the expected result, and ExpectFloats compares the tag and the leading components.
 * Most tables also hold models the conversion does not handle, because each function has its own
 * answer for them: black, a transparent colour, an empty block or an exception. Targets are often
 * filled with nonzero values first, so that a component left unwritten shows up.
 */
#include "engine/foundation/records/color_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/foundation/errors.h"

namespace TQ {
namespace {

// The record starts zeroed, so components not listed are 0. Nothing checks the number of
// components: the caller must not pass more than the record holds.
ColorRecord Bytes(uint8_t tag, std::initializer_list<uint8_t> components) {
  ColorRecord c{};
  c.tag = tag;
  int i = 0;
  for (uint8_t v : components) c.data[i++] = v;
  return c;
}

ColorRecord Floats(uint8_t tag, std::initializer_list<float> components) {
  ColorRecord c{};
  c.tag = tag;
  int i = 0;
  for (float v : components) c.SetFloat(i++, v);
  // Only the N model stores its number of components; for the other tags it follows from the tag,
  // and count stays 0.
  if (tag == ColorTagN) c.count = static_cast<uint8_t>(components.size());
  return c;
}

// Compares only as many components as are listed, so a test that cares about the rest has to list
// the zeros too. EXPECT_FLOAT_EQ allows a few units in the last place, which lets 51 / 255 match
// 0.2f.
void ExpectFloats(const ColorRecord& c, uint8_t tag, std::initializer_list<float> want) {
  EXPECT_EQ(c.tag, tag);
  int i = 0;
  for (float w : want) {
    EXPECT_FLOAT_EQ(c.GetFloat(i), w) << "component " << i;
    ++i;
  }
}

TEST(ColorRecord, LayoutIsPackedLittleEndian) {
  ColorRecord c = Floats(ColorTagRGBFloat, {1.0f, 0.5f, 0.25f});
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&c);
  EXPECT_EQ(raw[0], 0x22);
  // 1.0f = 0x3F800000, stored from byte 1, low byte first.
  EXPECT_EQ(raw[1], 0x00);
  EXPECT_EQ(raw[4], 0x3F);
  EXPECT_EQ(raw[3], 0x80);
  // The tag takes byte 0 and six floats of 4 bytes take bytes 1 to 24, so count lies at 1 + 6 * 4
  // = 25. Padding between the fields would move it.
  c.count = 6;
  EXPECT_EQ(raw[25], 6);
}

// CMYK becomes (1 - ink) * (1 - black) for each channel: {0.5, 0, 1, 0.5} gives 0.5 * 0.5 = 0.25,
// 1 * 0.5 = 0.5 and 0 * 0.5 = 0. Models that are not handled give black and no error.
TEST(ColorRecord, ToRGB) {
  struct Case {
    const char* name;
    ColorRecord src;
    std::initializer_list<float> want;
  } cases[] = {
      {"rgb8", Bytes(ColorTagRGB8, {255, 0, 51}), {1, 0, 0.2f}},
      {"rgba8 drops alpha", Bytes(ColorTagRGBA8, {0, 255, 0, 7}), {0, 1, 0}},
      {"gray float", Floats(ColorTagGrayFloat, {0.25f}), {0.25f, 0.25f, 0.25f}},
      {"rgba float", Floats(ColorTagRGBAFloat, {0.1f, 0.2f, 0.3f, 0.4f}), {0.1f, 0.2f, 0.3f}},
      {"cmyk black", Floats(ColorTagCMYKFloat, {0, 0, 0, 1}), {0, 0, 0}},
      {"cmyk cyan", Floats(ColorTagCMYKFloat, {1, 0, 0, 0}), {0, 1, 1}},
      {"cmyk half", Floats(ColorTagCMYKFloat, {0.5f, 0, 1, 0.5f}), {0.25f, 0.5f, 0}},
      {"gray8 is not handled", Bytes(ColorTagGray8, {255}), {0, 0, 0}},
      {"cmyk8 is not handled", Bytes(ColorTagCMYK8, {0, 0, 0, 0}), {0, 0, 0}},
      {"none", ColorRecord{}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as another model with components of 9, so neither the tag nor the zeros expected
    // below can be left over from before the call.
    ColorRecord out = Floats(ColorTagCMYKFloat, {9, 9, 9, 9});
    ColorToRGB(out, &c.src);
    ExpectFloats(out, ColorTagRGBFloat, c.want);
  }
  ColorRecord out;
  ColorToRGB(out, nullptr);
  ExpectFloats(out, ColorTagRGBFloat, {0, 0, 0});
}

// In these cases the two forms differ only for models they do not handle: the plain one gives
// alpha 0, the clamped one alpha 1. Components above 1 pass through both unchanged, as {1, 2, 3,
// 0.5} shows.
TEST(ColorRecord, ToRGBAFloatAndTheClampedForm) {
  struct Case {
    const char* name;
    ColorRecord src;
    std::initializer_list<float> plain;
    std::initializer_list<float> clamped;
  } cases[] = {
      {"rgb8", Bytes(ColorTagRGB8, {255, 0, 0}), {1, 0, 0, 1}, {1, 0, 0, 1}},
      {"rgba8", Bytes(ColorTagRGBA8, {0, 0, 255, 51}), {0, 0, 1, 0.2f}, {0, 0, 1, 0.2f}},
      {"gray float", Floats(ColorTagGrayFloat, {0.5f}), {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {"rgba float", Floats(ColorTagRGBAFloat, {1, 2, 3, 0.5f}), {1, 2, 3, 0.5f}, {1, 2, 3, 0.5f}},
      {"cmyk float", Floats(ColorTagCMYKFloat, {1, 0, 0, 0}), {0, 1, 1, 1}, {0, 1, 1, 1}},
      {"gray8: transparent black", Bytes(ColorTagGray8, {200}), {0, 0, 0, 0}, {0, 0, 0, 1}},
      {"n components", Floats(ColorTagN, {1, 1, 1}), {0, 0, 0, 0}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorRecord out;
    ColorToRGBAFloat(out, &c.src);
    ExpectFloats(out, ColorTagRGBAFloat, c.plain);
    // This form takes the source first and the target second, the reverse of the call above.
    ColorToRGBAFloatClamped(c.src, out);
    ExpectFloats(out, ColorTagRGBAFloat, c.clamped);
  }
  ColorRecord out;
  ColorToRGBAFloat(out, nullptr);
  // A null source gives opaque black, unlike an unhandled model, which gives alpha 0 in the same
  // function.
  ExpectFloats(out, ColorTagRGBAFloat, {0, 0, 0, 1});
}

// The fraction is cut, not rounded: 0.5 * 255 = 127.5 gives 127, and the CMYK case's red of 0.25 *
// 255 = 63.75 gives 63. Values beyond the range go to its nearest end, and NaN gives 0.
TEST(ColorRecord, ToRGBBytesTruncates) {
  struct Case {
    const char* name;
    ColorRecord src;
    uint8_t r, g, b;
  } cases[] = {
      {"gray 0.5", Floats(ColorTagGrayFloat, {0.5f}), 127, 127, 127},
      {"rgb float", Floats(ColorTagRGBFloat, {1, 0.2f, 0}), 255, 51, 0},
      {"rgba float", Floats(ColorTagRGBAFloat, {0, 1, 0.5f, 0}), 0, 255, 127},
      {"rgb8", Bytes(ColorTagRGB8, {1, 2, 3}), 1, 2, 3},
      {"rgba8", Bytes(ColorTagRGBA8, {4, 5, 6, 7}), 4, 5, 6},
      {"cmyk", Floats(ColorTagCMYKFloat, {0.5f, 0, 1, 0.5f}), 63, 127, 0},
      {"out of range is pinned", Floats(ColorTagRGBFloat, {2, -1, NAN}), 255, 0, 0},
      {"cmyk8 is not handled", Bytes(ColorTagCMYK8, {0, 0, 0, 0}), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorRecord out = Bytes(ColorTagCMYK8, {9, 9, 9, 9});
    ColorToRGBBytes(out, &c.src);
    EXPECT_EQ(out.tag, ColorTagRGB8);
    EXPECT_EQ(out.data[0], c.r);
    EXPECT_EQ(out.data[1], c.g);
    EXPECT_EQ(out.data[2], c.b);
  }
}

TEST(ColorRecord, ToComponentsFloat) {
  struct Case {
    const char* name;
    ColorRecord src;
    std::initializer_list<float> want;
  } cases[] = {
      {"gray8", Bytes(ColorTagGray8, {51}), {0.2f}},
      {"rgba8 drops alpha", Bytes(ColorTagRGBA8, {255, 0, 255, 9}), {1, 0, 1}},
      {"cmyk8", Bytes(ColorTagCMYK8, {0, 51, 255, 0}), {0, 0.2f, 1, 0}},
      {"gray float", Floats(ColorTagGrayFloat, {0.7f}), {0.7f}},
      {"rgba float", Floats(ColorTagRGBAFloat, {0.1f, 0.2f, 0.3f, 0.4f}), {0.1f, 0.2f, 0.3f}},
      {"cmyk float", Floats(ColorTagCMYKFloat, {0.1f, 0.2f, 0.3f, 0.4f}), {0.1f, 0.2f, 0.3f, 0.4f}},
      {"none", ColorRecord{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorRecord out;
    ColorToComponentsFloat(out, &c.src);
    // Count is the number of components after conversion: RGBA sources give 3 since alpha is
    // dropped, and a record without a model gives 0.
    EXPECT_EQ(out.count, c.want.size());
    ExpectFloats(out, ColorTagN, c.want);
  }
  ColorRecord out;
  ColorToComponentsFloat(out, nullptr);
  EXPECT_EQ(out.tag, ColorTagN);
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(out.GetFloat(0), 0);
}

// Bytes are divided by 255 within their own model, with no colour conversion. An N record takes
// its model from its count: 1 is gray, 3 is RGB, 4 is CMYK; a count of 2 gives gray 0. The
// trailing zeros in the table check that unused components are cleared of the 9s put there first.
TEST(ColorRecord, ToFloatKeepsTheModel) {
  struct Case {
    const char* name;
    ColorRecord src;
    uint8_t tag;
    std::initializer_list<float> want;
  } cases[] = {
      {"none", ColorRecord{}, ColorTagNone, {0, 0, 0, 0}},
      {"gray8", Bytes(ColorTagGray8, {255}), ColorTagGrayFloat, {1, 0, 0, 0}},
      {"rgb8", Bytes(ColorTagRGB8, {0, 51, 255}), ColorTagRGBFloat, {0, 0.2f, 1, 0}},
      {"cmyk8", Bytes(ColorTagCMYK8, {0, 0, 0, 255}), ColorTagCMYKFloat, {0, 0, 0, 1}},
      {"rgb float", Floats(ColorTagRGBFloat, {0.1f, 0.2f, 0.3f}), ColorTagRGBFloat, {0.1f, 0.2f, 0.3f, 0}},
      {"n = 1", Floats(ColorTagN, {0.6f}), ColorTagGrayFloat, {0.6f, 0, 0, 0}},
      {"n = 3", Floats(ColorTagN, {0.1f, 0.2f, 0.3f}), ColorTagRGBFloat, {0.1f, 0.2f, 0.3f, 0}},
      {"n = 4", Floats(ColorTagN, {0.1f, 0.2f, 0.3f, 0.4f}), ColorTagCMYKFloat, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"n = 2 gives gray 0", Floats(ColorTagN, {0.5f, 0.5f}), ColorTagGrayFloat, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorRecord out = Floats(ColorTagCMYKFloat, {9, 9, 9, 9});
    ColorToFloat(out, c.src);
    ExpectFloats(out, c.tag, c.want);
  }

  // The same record as source and target.
  ColorRecord same = Bytes(ColorTagRGB8, {255, 0, 51});
  // The byte and the float components both begin right after the tag, so the first float written
  // covers all three source bytes. The conversion has to read them before it stores any result.
  ColorToFloat(same, same);
  ExpectFloats(same, ColorTagRGBFloat, {1, 0, 0.2f});

  for (ColorRecord bad :
       {Bytes(ColorTagRGBA8, {1, 2, 3, 4}), Floats(ColorTagRGBAFloat, {1, 1, 1, 1}), Bytes(7, {})}) {
    SCOPED_TRACE(int{bad.tag});
    ColorRecord out{};
    try {
      ColorToFloat(out, bad);
      ADD_FAILURE() << "no error";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
    }
    // The target already carries the source's tag when the exception is thrown, so a caller that
    // catches it cannot count on the target being unchanged.
    EXPECT_EQ(out.tag, bad.tag);
  }
}

// The block is the tag byte followed by the components in use: 1 + 3 = 4 bytes for 8-bit RGB, 1 +
// 4 * 4 = 17 for float CMYK.
TEST(ColorRecord, CompactBytes) {
  struct Case {
    ColorRecord src;
    size_t size;
  } cases[] = {
      {Bytes(ColorTagGray8, {9}), 2},
      {Bytes(ColorTagRGB8, {1, 2, 3}), 4},
      {Bytes(ColorTagRGBA8, {1, 2, 3, 4}), 5},
      {Bytes(ColorTagCMYK8, {1, 2, 3, 4}), 5},
      {Floats(ColorTagGrayFloat, {0.5f}), 5},
      {Floats(ColorTagRGBFloat, {0.1f, 0.2f, 0.3f}), 13},
      {Floats(ColorTagRGBAFloat, {0.1f, 0.2f, 0.3f, 0.4f}), 17},
      {Floats(ColorTagCMYKFloat, {0.1f, 0.2f, 0.3f, 0.4f}), 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.src.tag});
    ColorBytes block = ColorToCompactBytes(c.src);
    ASSERT_TRUE(block);
    // The copy is exactly as long as the model needs: the sanitizer flags any read past it.
    EXPECT_EQ(0, std::memcmp(block.get(), &c.src, c.size));
    EXPECT_EQ(block[c.size - 1], reinterpret_cast<const uint8_t*>(&c.src)[c.size - 1]);
  }
  // A record without a model and an N record have no compact form. The result is then an empty
  // block, which the caller must test before reading.
  EXPECT_FALSE(ColorToCompactBytes(ColorRecord{}));
  EXPECT_FALSE(ColorToCompactBytes(Floats(ColorTagN, {1, 2})));
}

TEST(ColorRecord, ComponentsEqualAndLerp) {
  EXPECT_TRUE(ColorComponentsEqual(Floats(ColorTagN, {0.1f, 0.2f}), Floats(ColorTagN, {0.1f, 0.2f})));
  EXPECT_FALSE(ColorComponentsEqual(Floats(ColorTagN, {0.1f, 0.2f}), Floats(ColorTagN, {0.1f, 0.3f})));
  EXPECT_FALSE(ColorComponentsEqual(Floats(ColorTagN, {0.1f}), Floats(ColorTagN, {0.1f, 0.2f})));
  // A damaged count reads no further than the record holds.
  ColorRecord big1 = Floats(ColorTagN, {1, 2, 3, 4, 5, 6});
  ColorRecord big2 = big1;
  // The record has room for six floats, while the count byte can say up to 255.
  big1.count = big2.count = 200;
  EXPECT_TRUE(ColorComponentsEqual(big1, big2));

  ColorRecord out;
  // Each component is the position between the two limits: 0.5 gives 0.2 + 0.5 * (0.6 - 0.2) =
  // 0.4, while 0 and 1 give the limits themselves.
  ColorLerpRGBFloat(out, Floats(ColorTagRGBFloat, {0, 0.5f, 1}), 0.2f, 0.6f);
  ExpectFloats(out, ColorTagRGBFloat, {0.2f, 0.4f, 0.6f});
}

}  // namespace
}  // namespace TQ
