// Colour-space transformers made by the document from colour-space objects: the device formulas,
// the profile fallbacks, Indexed tables, tint transforms, the cache and hostile spaces.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/pdf/content/colour/device_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/content/colour/special_transformer.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/colour/colour_test_support.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace ColourTest {
namespace {

using Testing::ErrorOf;

// Colour management switched for one test and restored after it.
class CColourManagement {
 public:
  // The old setting is read in the initialiser, before the body changes it; the other way round
  // the new value would be saved and the old one lost.
  explicit CColourManagement(bool on) : m_saved(CApp::Instance()->GetSettings()->GetUseColorManagement()) {
    CApp::Instance()->GetSettings()->SetUseColorManagement(on);
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests in the
  // same process find the setting as it was.
  ~CColourManagement() { CApp::Instance()->GetSettings()->SetUseColorManagement(m_saved); }

 private:
  bool m_saved;
};

// A failed ASSERT returns from this helper and not from the test that called it. The size check
// protects the loop here, while the caller goes on with its next line.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                float tolerance = 1e-5f) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(ColourSpaceFamily, NamesAreExactAndArraysNameTheirFamily) {
  // The match is exact in case and length: "devicergb" and the short form "RGB" give 0, as does an
  // empty name.
  const struct {
    const char* name;
    int32_t family;
  } cases[] = {{"DeviceRGB", 1}, {"DeviceGray", 2}, {"DeviceCMYK", 3}, {"CalRGB", 4},  {"CalGray", 5},
               {"CalCMYK", 6},   {"Lab", 7},        {"ICCBased", 8},   {"Indexed", 9}, {"Separation", 10},
               {"DeviceN", 11},  {"Pattern", 12},   {"devicergb", 0},  {"RGB", 0},     {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ColorSpaceFamilyFromName(c.name), c.family) << c.name;

  // Objects are numbered from 3 in list order, which the object column below follows.
  auto dom = DocumentOf({"/DeviceCMYK", "[/Indexed /DeviceRGB 1 <000000FFFFFF>]", "[1 2]", "42"});
  const struct {
    uint32_t object;
    int32_t family;
    // The array is handed out even when its first entry names no family, as with [1 2]. Family −1
    // is also what the variable starts with, so a call that leaves it alone passes as well.
    bool array;
  } objects[] = {{3, 3, false}, {4, 9, true}, {5, -1, true}, {6, -1, false}};
  for (const auto& c : objects) {
    int32_t family = -1;
    IArray* array = nullptr;
    GetColorSpaceFamily(ObjectOf(*dom, c.object), family, array);
    EXPECT_EQ(family, c.family) << "object " << c.object;
    EXPECT_EQ(array != nullptr, c.array) << "object " << c.object;
  }
}

TEST(DeviceTransformer, ConvertsColoursByTheDeviceFormulas) {
  // To RGB, a channel is 1 − (ink + black), not below 0: 0.1 with black 0.4 gives 0.5. To CMYK,
  // black is 1 less the largest channel and takes the grey part out of the inks, so grey 0.2
  // becomes black 0.8 alone. For CMYK input a missing third ink counts as 0 and a missing black as
  // 1, which is why {0.1, 0.2} ends as {0.1, 0.2, 0, 1}.
  const struct {
    int32_t family;
    int32_t output;
    std::vector<float> in;
    std::vector<float> expected;
  } cases[] = {
      {1, OutputRGB, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
      {2, OutputRGB, {0.25f}, {0.25f, 0.25f, 0.25f}},
      {3, OutputRGB, {1, 0, 0, 0}, {0, 1, 1}},
      {3, OutputRGB, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.4f, 0.3f}},
      // Without a fourth component black is full.
      {3, OutputRGB, {0.2f, 0.3f, 0.4f}, {0, 0, 0}},
      {1, OutputCMYK, {1, 0.5f, 0}, {0, 0.5f, 1, 0}},
      {1, OutputCMYK, {0.2f, 0.2f, 0.2f}, {0, 0, 0, 0.8f}},
      {2, OutputCMYK, {0.25f}, {0, 0, 0, 0.75f}},
      {3, OutputCMYK, {0.1f, 0.2f}, {0.1f, 0.2f, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " output " << c.output);
    CDeviceTransformer transformer(c.family, nullptr, c.output);
    ColorRecord out{};
    // The record's tag has to suit the transformer's output before the call; the next test shows
    // that a record of the wrong kind is refused.
    out.tag = c.output == OutputRGB ? ColorTagRGBFloat : ColorTagCMYKFloat;
    transformer.ConvertColor(Components(c.in), out, 2);
    std::vector<float> got;
    for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(out.GetFloat(static_cast<int>(i)));
    ExpectNear(got, c.expected);
  }
}

TEST(DeviceTransformer, ConvertsBuffersAndRefusesWrongRecords) {
  struct Case {
    int32_t family;
    int32_t output;
    std::vector<uint8_t> in;
    std::vector<uint8_t> expected;
  };
  // The same formulas in bytes: ink 10 with black 40 gives 255 − 50 = 205, and channel 128 gives
  // ink 127.
  const Case cases[] = {
      {1, OutputCMYK, {255, 255, 255, 255, 128, 0}, {0, 0, 0, 0, 0, 127, 255, 0}},
      {2, OutputCMYK, {200}, {0, 0, 0, 55}},
      {2, OutputRGB, {7, 9}, {7, 7, 7, 9, 9, 9}},
      {3, OutputRGB, {10, 20, 30, 40, 255, 0, 0, 0}, {205, 195, 185, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " output " << c.output);
    CDeviceTransformer transformer(c.family, nullptr, c.output);
    // The 0xAA filling makes a byte that the conversion leaves out visible in the comparison.
    std::vector<uint8_t> out(c.expected.size(), 0xAA);
    // The count is in pixels and not in bytes: six bytes of RGB are two pixels, while two bytes of
    // grey are two as well.
    transformer.ConvertBuffer(c.in.data(), out.data(), c.in.size() / transformer.GetComponentCount(), 2);
    EXPECT_EQ(out, c.expected);
  }

  CDeviceTransformer rgb(1, nullptr, OutputRGB);
  ColorRecord out = FloatRGB();
  ColorRecord cmyk{};
  cmyk.tag = ColorTagCMYKFloat;
  ColorRecord notComponents = FloatRGB();
  // Three ways to be refused: too few components for RGB, an output record of CMYK type, and an
  // input that is not a list of components.
  EXPECT_EQ(ErrorOf([&] { rgb.ConvertColor(Components({1, 0}), out, 2); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { rgb.ConvertColor(Components({1, 0, 0}), cmyk, 2); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { rgb.ConvertColor(notComponents, out, 2); }), ErrorInvalidUse);
  // 8-bit RGBA output keeps its alpha.
  ColorRecord rgba{};
  rgba.tag = ColorTagRGBA8;
  rgba.data[3] = 77;
  // 0.5 × 255 = 127.5 is cut to 127 and not rounded up.
  rgb.ConvertColor(Components({1, 0.5f, 0}), rgba, 2);
  EXPECT_EQ(std::vector<int>({rgba.data[0], rgba.data[1], rgba.data[2], rgba.data[3]}),
            std::vector<int>({255, 127, 0, 77}));
}

TEST(RGBHelper, ConvertsCMYKThroughTheProfilesOnlyWithColourManagement) {
  ColorRecord cyan = Components({1, 0, 0, 0});
  {
    // The inner block ends this switch, and the helper made under it, before colour management is
    // turned on for the rest of the test.
    CColourManagement off(false);
    ISmartPtr<Graphics::CRGBHelper> helper;
    CApp::Instance()->CreateRGBHelper(helper, false, nullptr, nullptr);
    ColorRecord out = FloatRGB();
    helper->ConvertColor(cyan, out, 2);
    // Without profiles the device formula applies exactly: cyan takes away all red and leaves
    // green and blue full.
    ExpectNear({out.GetFloat(0), out.GetFloat(1), out.GetFloat(2)}, {0, 1, 1});
  }
  CColourManagement on(true);
  ISmartPtr<Graphics::CRGBHelper> helper;
  CApp::Instance()->CreateRGBHelper(helper, false, nullptr, nullptr);
  ColorRecord out = FloatRGB();
  helper->ConvertColor(cyan, out, 2);
  // The bounds are wide because the values depend on the profiles in use. Green below 0.75 is what
  // tells this result from the device formula, which would give 1.
  EXPECT_LT(out.GetFloat(0), 0.2f);
  EXPECT_GT(out.GetFloat(1), 0.4f);
  EXPECT_LT(out.GetFloat(1), 0.75f);
  EXPECT_GT(out.GetFloat(2), 0.8f);

  // The other direction gives CMYK bytes through the CMYK profile: white has no ink.
  ISmartPtr<Graphics::CRGBHelper> toCmyk;
  // With true the helper converts from RGB to CMYK.
  CApp::Instance()->CreateRGBHelper(toCmyk, true, nullptr, nullptr);
  const uint8_t white[3] = {255, 255, 255};
  // The bytes start at 1, so the zeros expected below must have been written by the conversion.
  uint8_t ink[4] = {1, 1, 1, 1};
  toCmyk->ConvertBuffer(white, ink, 1, 2);
  EXPECT_EQ(std::vector<int>(ink, ink + 4), std::vector<int>({0, 0, 0, 0}));
}

std::string ProfileBytes(const char* name) {
  return ReadFile(std::string("/usr/share/color/icc/ghostscript/") + name);
}

TEST(ProfileTransformer, EmbeddedProfilesFallBackToAlternateOrComponentCount) {
  CColourManagement on(true);
  const std::string srgb = ProfileBytes("srgb.icc");
  // An empty string here would turn the cases meant for a good profile into cases of a broken one,
  // and the failures would point to the wrong place.
  ASSERT_FALSE(srgb.empty());
  const std::string garbage = "\x13\x97\x42\x00\xff\x10\x77\x61\x2a\x05";
  // The profile is taken when it can be read and its component count agrees with N, or when N is
  // absent. Next comes an Alternate with N components, then the device space for N: 1 grey, 3 RGB,
  // 4 CMYK. So an sRGB profile with N 4 and Alternate DeviceRGB ends as DeviceCMYK. With neither a
  // readable profile, N nor a usable Alternate there is no transformer.
  const struct {
    std::string stream;
    int32_t family;  // -1: no transformer
    uint32_t components;
  } cases[] = {
      {StreamObject(srgb, "/N 3"), FamilyICCBased, 3},
      {StreamObject(garbage, "/N 3 /Alternate [/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"), FamilyCalRGB,
       3},
      {StreamObject(garbage, "/N 4"), FamilyDeviceCMYK, 4},
      {StreamObject(garbage, "/N 1"), FamilyDeviceGray, 1},
      {StreamObject(garbage, "/N 3 /Alternate /DeviceRGB"), FamilyDeviceRGB, 3},
      {StreamObject(garbage, ""), -1, 0},
      {StreamObject(garbage, "/Alternate [42]"), -1, 0},
      // A profile (or Alternate) of another component count than N: the data has N components.
      {StreamObject(srgb, "/N 1 /Alternate /DeviceGray"), FamilyDeviceGray, 1},
      {StreamObject(srgb, "/N 1"), FamilyDeviceGray, 1},
      {StreamObject(srgb, "/N 4 /Alternate /DeviceRGB"), FamilyDeviceCMYK, 4},
      {StreamObject(srgb, ""), FamilyICCBased, 3},
  };
  for (const auto& c : cases) {
    // The trace shows just the start of the stream object, since the rest may be a whole binary
    // profile.
    SCOPED_TRACE(c.stream.substr(0, 60));
    auto dom = DocumentOf({"[/ICCBased 4 0 R]", c.stream});
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, 3);
    if (c.family < 0) {
      EXPECT_FALSE(transformer);
      continue;
    }
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->GetFamily(), c.family);
    EXPECT_EQ(transformer->GetComponentCount(), c.components);
  }
}

TEST(ProfileTransformer, CIESpacesFollowTheirParameters) {
  auto dom = DocumentOf({"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]",
                         "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", "[/CalCMYK << >>]", "/DeviceCMYK"});
  // A gamma of 2.2 makes mid grey about the sRGB mid grey; a linear curve makes it much lighter.
  EXPECT_NEAR(ToRGB(*TransformerOf(*dom, 3), {0.5f})[0], 0.5f, 0.05f);
  // Without Gamma the value counts as linear light. Linear 0.5 is about 0.735 in sRGB, so the
  // bound of 0.7 separates it from the mid grey of the first space.
  EXPECT_GT(ToRGB(*TransformerOf(*dom, 4), {0.5f})[0], 0.7f);
  // CalCMYK is DeviceCMYK.
  ISmartPtr<ICSTransformer> calCmyk = TransformerOf(*dom, 5);
  ASSERT_TRUE(calCmyk);
  EXPECT_EQ(calCmyk->GetFamily(), FamilyDeviceCMYK);
  ExpectNear(ToRGB(*calCmyk, {0.1f, 0.6f, 0.3f, 0.2f}),
             ToRGB(*TransformerOf(*dom, 6), {0.1f, 0.6f, 0.3f, 0.2f}));
  // Intent 0 has no transform: three components are copied.
  ExpectNear(ToRGB(*TransformerOf(*dom, 4), {0.5f}, 0), {0, 0, 0});
  // Asked for by family alone, with no colour-space object, CalRGB still gives a transformer.
  ISmartPtr<ICSTransformer> calRgb = dom->GetColorSpaceTransformer(FamilyCalRGB, nullptr);
  ASSERT_TRUE(calRgb);
  ExpectNear(ToRGB(*calRgb, {0.3f, 0.6f, 0.9f}, 0), {0.3f, 0.6f, 0.9f});
}

// The RGB bytes of a DeviceCMYK image of width × height pixels that all hold `ink`, after
// decoding with colour management: the first pixel.
std::vector<int> CMYKImagePixel(ICSTransformer* transformer, const uint8_t (&ink)[4], uint32_t width,
                                uint32_t height) {
  // These fields describe 8-bit samples of four components, and Size() below relies on them, so
  // they are set before the buffer is made.
  ImageSamples samples;
  samples.width = width;
  samples.height = height;
  samples.components = 4;
  samples.bits = 8;
  samples.data = CMemoryStream::Create();
  std::vector<uint8_t> bytes(samples.Size());
  // The ink repeats every four bytes, so the pixels are all alike and the first one can stand for
  // the image.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = ink[i % 4];
  samples.data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The samples are converted in place: after this call Bytes() holds three bytes of RGB a pixel
  // where there were four of CMYK.
  NormalizeImageSamples(samples, transformer, IntentRelativeColorimetric, true);
  const uint8_t* rgb = samples.Bytes();
  return {rgb[0], rgb[1], rgb[2]};
}

TEST(ProfileTransformer, SmallCMYKImagesConvertLikeSingleColoursLargeOnesThroughTheTable) {
  CColourManagement on(true);
  auto dom = DocumentOf({"/DeviceCMYK", "[/Indexed /DeviceCMYK 1 <B4002D00 A5000096>]"});
  ISmartPtr<ICSTransformer> cmyk = TransformerOf(*dom, 3);
  ASSERT_TRUE(cmyk);
  // Inks where the precomputed 8-bit table strays from the profiles (red 22 instead of 0 for the
  // first), and plain ones.
  const uint8_t inks[][4] = {{180, 0, 45, 0}, {165, 0, 0, 150}, {0, 0, 0, 0}, {20, 200, 90, 10}};
  for (const auto& ink : inks) {
    SCOPED_TRACE(testing::Message() << int(ink[0]) << " " << int(ink[1]) << " " << int(ink[2]) << " "
                                    << int(ink[3]));
    // The single-colour conversion works in floating point and serves as the reference for the
    // small image.
    const std::vector<float> exact =
        ToRGB(*cmyk, {ink[0] / 255.0f, ink[1] / 255.0f, ink[2] / 255.0f, ink[3] / 255.0f});
    // Six pixels stay on the exact path, while the 400 × 200 image below, 80000 pixels, goes
    // through the table. A changed size limit in the decoder has to stay between the two for this
    // test to hold.
    const std::vector<int> small = CMYKImagePixel(cmyk.Get(), ink, 3, 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(small[i], exact[i] * 255, 1.0) << "channel " << i;
    // A large image takes the table, row by row as ConvertBuffer gives it.
    uint8_t table[3] = {};
    // One pixel through ConvertBuffer gives the table's own answer. The large image has to equal
    // it byte for byte, with no tolerance.
    cmyk->ConvertBuffer(ink, table, 1, IntentRelativeColorimetric);
    EXPECT_EQ(CMYKImagePixel(cmyk.Get(), ink, 400, 200), std::vector<int>(table, table + 3));
  }

  // A palette is converted like a small image.
  auto* indexed = dynamic_cast<CIndexedTransformer*>(TransformerOf(*dom, 4).Get());
  ASSERT_TRUE(indexed);
  tq_array<uint32_t> palette;
  indexed->GetPalette(palette, IntentRelativeColorimetric);
  ASSERT_EQ(palette.Count(), 2u);
  const std::vector<float> first = ToRGB(*cmyk, {180 / 255.0f, 0, 45 / 255.0f, 0});
  // Entry 0, B4002D00, is the first ink of the list above: 180, 0, 45, 0. Red lies in bits 16 to
  // 23 of a palette entry.
  EXPECT_NEAR(static_cast<int>((palette[0] >> 16) & 0xFF), first[0] * 255, 1.0);
}

TEST(IndexedTransformer, LooksUpEntriesWithinHival) {
  std::string table;
  // Entry i is (i mod 256, 255 − i mod 256, 7), so red tells which entry was found. The 300
  // entries are more than an 8-bit index can reach.
  for (int i = 0; i < 300; ++i) table += {static_cast<char>(i), static_cast<char>(255 - i % 256), 7};
  auto dom = DocumentOf({"[/Indexed /DeviceRGB 300 5 0 R]", "[/Indexed /DeviceRGB 2 <FF0000 00FF00>]",
                         StreamObject(table), "[/Indexed /DeviceCMYK 1 <00000000 FF000000>]"});
  // The pointer is used after the smart pointer returned by TransformerOf is gone, so this relies
  // on the document holding on to the transformer.
  auto* wide = dynamic_cast<CIndexedTransformer*>(TransformerOf(*dom, 3).Get());
  ASSERT_TRUE(wide);
  // The space says 300, but the highest index is limited to 255, which makes 256 palette entries.
  EXPECT_EQ(wide->GetHival(), 255u);
  tq_array<uint32_t> palette;
  wide->GetPalette(palette, 2);
  ASSERT_EQ(palette.Count(), 256u);
  // Blue, green, red, 255 in memory order.
  EXPECT_EQ(palette[1], 0xFF01FE07u);
  // Indexes outside the table are limited to its ends: 255.7 and 1000 find entry 255 with full
  // red, and −3 finds entry 0, where green is 255.
  EXPECT_EQ(ToRGB(*wide, {255.7f})[0], 255 / 255.0f);
  EXPECT_EQ(ToRGB(*wide, {1000})[0], 255 / 255.0f);
  EXPECT_EQ(ToRGB(*wide, {-3})[1], 1.0f);
  tq_array<uint8_t> lookup;
  wide->GetLookup(lookup);
  // An RGB base gives no raw lookup bytes. The CMYK base further down gives its two entries of
  // four bytes, 8 in all.
  EXPECT_EQ(lookup.Count(), 0u);

  // A lookup string shorter than the table leaves the last entry black.
  ISmartPtr<ICSTransformer> shortTable = TransformerOf(*dom, 4);
  ExpectNear(ToRGB(*shortTable, {1}), {0, 1, 0});
  // Hival 2 needs nine bytes and the string has six, so entry 2 has no data of its own.
  ExpectNear(ToRGB(*shortTable, {2}), {0, 0, 0});
  // Indexed pixels are not converted through ConvertBuffer, which ends in an error; images of this
  // space go through the palette.
  EXPECT_EQ(ErrorOf([&] {
              uint8_t pixel = 0, rgb[3];
              shortTable->ConvertBuffer(&pixel, rgb, 1, 2);
            }),
            ErrorInvalidUse);

  auto* cmyk = dynamic_cast<CIndexedTransformer*>(TransformerOf(*dom, 6).Get());
  ASSERT_TRUE(cmyk);
  EXPECT_TRUE(cmyk->IsBaseCMYK());
  cmyk->GetLookup(lookup);
  EXPECT_EQ(lookup.Count(), 8u);
  // A second document is made after the switch, so its palette comes from the device formulas and
  // has exact values to compare with.
  CColourManagement off(false);
  auto device = DocumentOf({"[/Indexed /DeviceCMYK 1 <00000000 FF000000>]"});
  auto* deviceCmyk = dynamic_cast<CIndexedTransformer*>(TransformerOf(*device, 3).Get());
  ASSERT_TRUE(deviceCmyk);
  deviceCmyk->GetPalette(palette, 2);
  ASSERT_EQ(palette.Count(), 2u);
  // No ink gives white, with the top byte at 255 as in the RGB palette above.
  EXPECT_EQ(palette[0], 0xFFFFFFFFu);
  EXPECT_EQ(palette[1], 0xFF00FFFFu);  // cyan: no red
}

TEST(TintTransformer, SevenToThirtyTwoColorantsUseEveryColorantInBuffers) {
  // Grey = 1 − (sum of the inks) / 7.
  const std::string program = "{ add add add add add add 7 div 1 exch sub }";
  auto dom = DocumentOf(
      {"[/DeviceN [/A /B /C /D /E /F /G] /DeviceGray 4 0 R]",
       StreamObject(program, "/FunctionType 4 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1]")});
  ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, 3);
  ASSERT_TRUE(transformer);
  EXPECT_EQ(transformer->GetComponentCount(), 7u);
  // Ink lies in the seventh colorant alone. The result is (1 − 1/7) × 255 = 218.57, cut to 218; a
  // conversion that stopped at six colorants would give 255.
  const uint8_t inks[7] = {0, 0, 0, 0, 0, 0, 255};
  uint8_t rgb[3] = {};
  transformer->ConvertBuffer(inks, rgb, 1, 2);
  EXPECT_EQ(rgb[0], static_cast<uint8_t>((1 - 1 / 7.0f) * 255));
  // A colour record names six inks: the seventh has none.
  ExpectNear(ToRGB(*transformer, {0, 0, 0, 0, 0, 0}), {1, 1, 1});
}

TEST(ColourCache, KeepsOneTransformerPerSpaceAndProfile) {
  auto dom = DocumentOf({"[/Indexed /DeviceRGB 1 <000000FFFFFF>]"});
  // A family name is not enough for these two: ICCBased needs its profile, and Indexed its base
  // and table.
  EXPECT_FALSE(dom->GetColorTransformer(FamilyICCBased, nullptr));
  EXPECT_FALSE(dom->GetColorTransformer(FamilyIndexed, nullptr));
  ISmartPtr<ICSTransformer> pattern = dom->GetColorTransformer(FamilyPattern, nullptr);
  ASSERT_TRUE(pattern);
  // The pointers themselves are compared, so a second, equal transformer would not pass.
  EXPECT_EQ(pattern.Get(), dom->GetColorTransformer(FamilyPattern, nullptr).Get());
  EXPECT_EQ(TransformerOf(*dom, 3).Get(), TransformerOf(*dom, 3).Get());
  EXPECT_EQ(dom->GetRGBToCMYKTransformer().Get(), dom->GetDeviceTransformer().Get());
  EXPECT_EQ(dom->GetRGBToCMYKTransformer()->GetOutputKind(), OutputCMYK);
  // Number 3 leads to the document's default profile of that number, and there is no profile for
  // number 4.
  EXPECT_EQ(dom->GetColorProfile(3).Get(), dom->GetDefaultProfile(3).Get());
  EXPECT_TRUE(dom->GetColorProfile(3));
  EXPECT_FALSE(dom->GetColorProfile(4));
  // The RGB helper is the output transform asked for with true; the one for false is a different
  // object.
  EXPECT_EQ(dom->GetRGBHelper().Get(), dom->GetOutputTransform(true).Get());
  EXPECT_NE(dom->GetOutputTransform(false).Get(), dom->GetOutputTransform(true).Get());
}

// Spaces a hostile file can hold: each ends at once with no transformer, or with one that
// converts without its broken part.
TEST(HostileColourSpaces, EndWithoutTransformerOrWithoutTheBrokenLink) {
  std::string chain;  // objects 3 to 1002: each Indexed over the next, the last over DeviceRGB
  std::vector<std::string> chained;
  // Entry i is object i + 3 and names object i + 4 as its base. The last one, i = 999, is object
  // 1002 and ends the chain at DeviceRGB.
  for (uint32_t i = 0; i < 1000; ++i)
    chained.push_back("[/Indexed " + (i == 999 ? std::string("/DeviceRGB") : std::to_string(i + 4) + " 0 R") +
                      " 1 <000000FFFFFF>]");
  std::string colorants33;
  // One colorant more than the 32 a DeviceN space may have here; its case below expects no
  // transformer.
  for (int i = 0; i < 33; ++i) colorants33 += "/C" + std::to_string(i) + " ";
  const std::string garbage = "\x13\x97\x42\x00\xff\x10\x77\x61\x2a\x05";
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    bool transformer;
  };
  const Case cases[] = {
      // The broken Alternate is left out: N's device space stands in.
      {"ICCBased whose Alternate is itself",
       {"[/ICCBased 4 0 R]", StreamObject(garbage, "/N 3 /Alternate 3 0 R")},
       true},
      {"ICCBased without N whose Alternate is itself",
       {"[/ICCBased 4 0 R]", StreamObject(garbage, "/Alternate 3 0 R")},
       false},
      {"Indexed whose base is itself", {"[/Indexed 3 0 R 1 <0000>]"}, true},
      {"Separation whose alternate is itself",
       {"[/Separation /A 3 0 R << /FunctionType 2 /Domain [0 1] /N 1 >>]"},
       true},
      {"1000 chained Indexed spaces", chained, true},
      {"hival 2^31", {"[/Indexed /DeviceRGB 2147483648 <FF0000>]"}, true},
      {"tint function of no outputs",
       {"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [] /C1 [] /N 1 >>]"},
       true},
      {"tint function of nine outputs",
       {"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0 0 0 0 0 0] "
        "/C1 [1 1 1 1 1 1 1 1 1] /N 1 >>]"},
       true},
      {"DeviceN of 33 colorants",
       {"[/DeviceN [" + colorants33 + "] /DeviceGray << /FunctionType 2 /N 1 >>]"},
       false},
      {"ICC profile of 10 random bytes", {"[/ICCBased 4 0 R]", StreamObject(garbage)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock starts before the document is made, so parsing, building the transformer and both
    // conversions share one limit. A link followed in circles or a huge table would exceed it.
    const TQ::Testing::TimeBound start;
    auto dom = DocumentOf(c.objects);
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, 3);
    EXPECT_EQ(static_cast<bool>(transformer), c.transformer);
    if (transformer) {
      // Converting must not fail but in the engine's own way.
      const uint32_t n = transformer->GetComponentCount();
      // A colour record names at most six components, so wider spaces get six and narrower ones
      // their own count.
      std::vector<float> one(std::min<uint32_t>(n, 6), 0.5f);
      ColorRecord out = FloatRGB();
      // The returned error is ignored on purpose: a refusal by the engine is as good an answer as
      // a colour.
      ErrorOf([&] { transformer->ConvertColor(Components(one), out, 2); });
      // Four pixels of input, and at least one byte a pixel even if the space reports no
      // components. The 16 bytes of output leave room for the twelve of four RGB pixels.
      std::vector<uint8_t> pixels(4 * std::max<uint32_t>(n, 1), 200), rgb(16);
      ErrorOf([&] { transformer->ConvertBuffer(pixels.data(), rgb.data(), 4, 2); });
    }
    EXPECT_TRUE(start.Within(2)) << start.Describe();
  }

  // What the broken links leave.
  auto dom =
      DocumentOf({"[/Indexed /DeviceRGB 2147483648 <FF0000>]",
                  "[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0 0 0 0 0 0] "
                  "/C1 [1 1 1 1 1 1 1 1 1] /N 1 >>]",
                  "[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [] /C1 [] /N 1 >>]",
                  "[/Indexed 6 0 R 1 <0000>]"});
  // 2147483648 does not fit a signed 32-bit integer; the space still ends with the highest index
  // an 8-bit sample can have.
  EXPECT_EQ(dynamic_cast<CIndexedTransformer*>(TransformerOf(*dom, 3).Get())->GetHival(), 255u);
  // Of the nine outputs the first three serve as RGB, and tint 0.5 between 0 and 1 gives 0.5 in
  // each.
  ExpectNear(ToRGB(*TransformerOf(*dom, 4), {0.5f}), {0.5f, 0.5f, 0.5f});
  // A function without outputs leaves every channel at 0, which is black.
  ExpectNear(ToRGB(*TransformerOf(*dom, 5), {0.5f}), {0, 0, 0});
  const uint8_t tint[2] = {0, 255};
  uint8_t rgb[6] = {9, 9, 9, 9, 9, 9};
  TransformerOf(*dom, 4)->ConvertBuffer(tint, rgb, 2, 2);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 6), std::vector<int>({0, 0, 0, 255, 255, 255}));
  // Object 6 names itself as its base. The transformer exists but holds no base, so the circle is
  // cut at its first link.
  EXPECT_FALSE(dynamic_cast<CIndexedTransformer*>(TransformerOf(*dom, 6).Get())->GetBase());

  // Tint outputs beyond 0..1 are limited before they become bytes.
  auto wide = DocumentOf({"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                          "/C1 [2 -1 0.5] /N 1 >>]"});
  const uint8_t full = 255;
  uint8_t bytes[3] = {};
  // Full tint gives 2, −1 and 0.5. Converted without limits, 2 × 255 would not fit a byte; limited
  // first, the three become 255, 0 and 127.
  TransformerOf(*wide, 3)->ConvertBuffer(&full, bytes, 1, 2);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 3), std::vector<int>({255, 0, 127}));
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  // An 8-bit colour record has to give the same bytes as the buffer, limits and cutting included.
  TransformerOf(*wide, 3)->ConvertColor(Components({1}), record, 2);
  EXPECT_EQ(std::vector<int>(record.data, record.data + 3), std::vector<int>({255, 0, 127}));
}

}  // namespace
}  // namespace ColourTest
}  // namespace PDF
}  // namespace TQ
