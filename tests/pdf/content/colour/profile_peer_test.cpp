// Profile conversions against the colour library's own tools with the same profiles and intent:
// single colours against transicc, buffers against tificc on a TIFF of the same bytes.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/color/color_profile.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/colour/colour_test_support.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace ColourTest {
namespace {

// These profiles come from the system's installation and not from the fixtures, so the tests need
// them to be installed there.
const std::string kProfileFolder = "/usr/share/color/icc/ghostscript/";

// The component count serves twice: as N of the ICCBased stream and as the number of bands given
// to raw2tiff.
struct Profile {
  const char* file;
  int components;
  const char* photometric;  // raw2tiff's name of the colour model
};
// The test profiles of the issue: sgray.icc and srgb.icc exist in this folder as well.
const Profile kProfiles[] = {{"default_cmyk.icc", 4, "cmyk"},
                             {"ps_cmyk.icc", 4, "cmyk"},
                             {"a98.icc", 3, "rgb"},
                             {"sgray.icc", 1, "minisblack"},
                             {"srgb.icc", 3, "rgb"}};

// Writes the engine's own profile to a file, so that the tools convert to the same destination as
// the engine. A null profile or handle gives false before the library is called.
bool SaveProfile(Encoders::CColorProfile* profile, const std::string& path) {
  return profile && profile->GetHandle() &&
         cmsSaveProfileToFile(static_cast<cmsHPROFILE>(profile->GetHandle()), path.c_str());
}

// The colour space becomes object 3 and the profile stream object 4, so the order of the list has
// to match the reference 4 0 R.
std::unique_ptr<CDom> IccDocument(const Profile& profile) {
  return DocumentOf({"[/ICCBased 4 0 R]", StreamObject(ReadFile(kProfileFolder + profile.file),
                                                       "/N " + std::to_string(profile.components))});
}

// transicc's output for lines of input: three numbers 0..255 a line.
std::vector<float> Transicc(const Testing::CTempFolder& folder, const std::string& input, int intent,
                            const std::string& source, const std::string& destination) {
  // The file has the same name on each call and is overwritten. The tool has finished by the time
  // RunTool's output is read, so one folder serves a whole test.
  const std::string in = folder.Write("colours.txt", input);
  // Intents count from 1 in these tests and from 0 in the tool, hence intent − 1. -n asks for bare
  // numbers and -b for black point compensation. The quotes around the source keep the shell from
  // expanding the star of "*Lab".
  Test::ToolResult result = Test::RunTool("transicc -n -b -c2 -t" + std::to_string(intent - 1) + " '-i" +
                                              source + "' -o" + destination + " < " + in,
                                          false);
  std::vector<float> values;
  std::istringstream numbers(result.output);
  // Reading ends at the first word that is not a number. An error message from the tool therefore
  // gives a short list, which the callers' size checks catch.
  for (float v; numbers >> v;) values.push_back(v);
  return values;
}

// Brings the tool's levels into 0..255 before they are compared, so that −3.2 counts as 0 and 260
// as 255.
float Clamped(float level) { return std::min(255.0f, std::max(0.0f, level)); }

TEST(ProfilePeers, ConvertColorMatchesTransicc) {
  CApp::Instance()->GetSettings()->SetUseColorManagement(true);
  Testing::CTempFolder folder("colour-transicc");
  ASSERT_TRUE(folder.Ok());
  // The fixed seed gives the same colours on each run. One generator serves all profiles and
  // intents, so a profile added in the middle changes the colours of those after it.
  std::mt19937 random(140);
  std::uniform_real_distribution<float> unit(0, 1);
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.file);
    auto dom = IccDocument(profile);
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, 3);
    ASSERT_TRUE(transformer);
    ASSERT_EQ(transformer->GetFamily(), FamilyICCBased);
    const std::string destination = folder.File("rgb.icc");
    // The destination is saved from this document before any conversion, and both sides of the
    // comparison end in it.
    ASSERT_TRUE(SaveProfile(dom->GetColorProfile(2).Get(), destination));
    for (int intent = 1; intent <= 4; ++intent) {
      SCOPED_TRACE(testing::Message() << "intent " << intent);
      std::vector<std::vector<float>> colours(200);
      std::string input;
      for (auto& colour : colours) {
        // One draw for each component, so a grey profile gets one number a line and a CMYK profile
        // four.
        for (int i = 0; i < profile.components; ++i) colour.push_back(unit(random));
        // The tool takes ink in percent and other components in 0..255.
        for (float v : colour) input += std::to_string(profile.components == 4 ? v * 100 : v * 255) + " ";
        input += "\n";
      }
      const std::vector<float> expected =
          Transicc(folder, input, intent, kProfileFolder + profile.file, destination);
      // Three numbers for each colour, 600 in total. Without this check the index 3 * c + i could
      // run past the end of a short list.
      ASSERT_EQ(expected.size(), 3 * colours.size());
      for (size_t c = 0; c < colours.size(); ++c) {
        const std::vector<float> rgb = ToRGB(*transformer, colours[c], intent);
        for (int i = 0; i < 3; ++i)
          ASSERT_NEAR(rgb[i] * 255, Clamped(expected[3 * c + i]), 0.5f) << "colour " << c << " channel " << i;
      }
    }
  }
}

TEST(ProfilePeers, LabWithAD50WhitePointMatchesTransicc) {
  CApp::Instance()->GetSettings()->SetUseColorManagement(true);
  Testing::CTempFolder folder("colour-lab");
  // This white point is D50, the one the tool's built-in *Lab uses, so neither side has to adapt
  // the white and the numbers can be compared directly.
  auto dom = DocumentOf({"[/Lab << /WhitePoint [0.9642 1 0.8249] >>]"});
  ISmartPtr<ICSTransformer> lab = TransformerOf(*dom, 3);
  ASSERT_TRUE(lab);
  // The destination here is profile 1, where the ICCBased test saves profile 2. The tool has to be
  // given the profile that the Lab transformer converts to.
  const std::string destination = folder.File("rgb4.icc");
  ASSERT_TRUE(SaveProfile(dom->GetColorProfile(1).Get(), destination));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> lightness(0, 100), ab(-100, 100);
  for (int intent = 1; intent <= 4; ++intent) {
    std::vector<std::vector<float>> colours(200);
    std::string input;
    for (auto& colour : colours) {
      // The elements of a braced list are evaluated from left to right, so the three draws keep
      // their order and the sequence stays the same from run to run.
      colour = {lightness(random), ab(random), ab(random)};
      // Lab values go to the tool as they are, with no scaling to percent or to 255.
      input += std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " + std::to_string(colour[2]) +
               "\n";
    }
    const std::vector<float> expected = Transicc(folder, input, intent, "*Lab", destination);
    ASSERT_EQ(expected.size(), 600u);
    for (size_t c = 0; c < colours.size(); ++c) {
      const std::vector<float> rgb = ToRGB(*lab, colours[c], intent);
      for (int i = 0; i < 3; ++i)
        ASSERT_NEAR(rgb[i] * 255, Clamped(expected[3 * c + i]), 0.5f)
            << "intent " << intent << " colour " << c;
    }
  }
}

TEST(ProfilePeers, RGBHelperMatchesTransiccWithThePackageProfiles) {
  CApp::Instance()->GetSettings()->SetUseColorManagement(true);
  Testing::CTempFolder folder("colour-helper");
  ISmartPtr<Encoders::CColorProfile> rgb, cmyk;
  CApp::Instance()->GetICCProfile(rgb, 2);
  CApp::Instance()->GetICCProfile(cmyk, 3);
  ASSERT_TRUE(SaveProfile(rgb.Get(), folder.File("rgb.icc")));
  ASSERT_TRUE(SaveProfile(cmyk.Get(), folder.File("cmyk.icc")));
  ISmartPtr<Graphics::CRGBHelper> helper;
  // With false the helper converts CMYK to RGB, so the tool runs from the CMYK profile to the RGB
  // one.
  CApp::Instance()->CreateRGBHelper(helper, false, nullptr, nullptr);
  ColorRecord out = FloatRGB();
  // Full cyan is 1 in the engine's components and 100 in the tool's ink percent. Both sides use
  // intent 2.
  helper->ConvertColor(Components({1, 0, 0, 0}), out, 2);
  const std::vector<float> expected =
      Transicc(folder, "100 0 0 0\n", 2, folder.File("cmyk.icc"), folder.File("rgb.icc"));
  ASSERT_EQ(expected.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.GetFloat(i) * 255, Clamped(expected[i]), 0.5f);
}

// The samples of an uncompressed little-endian TIFF (what tificc writes for such an input). The
// tools write raw data with the bits of each byte reversed (fill order 2) and read it back so.
std::string TiffSamples(const std::string& tiff) {
  // Reads past the end give 0 instead of failing, so a truncated file ends in empty or short
  // samples and then in the caller's size check.
  auto u16 = [&](size_t at) {
    return at + 2 <= tiff.size() ? uint32_t(uint8_t(tiff[at])) | uint32_t(uint8_t(tiff[at + 1])) << 8 : 0u;
  };
  auto u32 = [&](size_t at) { return at + 4 <= tiff.size() ? u16(at) | u16(at + 2) << 16 : 0u; };
  if (tiff.compare(0, 2, "II") != 0) return {};
  const uint32_t ifd = u32(4);
  std::vector<uint32_t> offsets, counts;
  uint32_t compression = 1, fillOrder = 1;
  // A directory is a 16-bit count followed by entries of 12 bytes: tag, type, count, and a value
  // or an offset.
  for (uint32_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    const uint32_t tag = u16(entry), type = u16(entry + 2), count = u32(entry + 4);
    const size_t size = type == 3 ? 2 : 4;
    // Values that fit into four bytes stand in the entry itself, and longer ones at the offset it
    // holds. One 32-bit strip offset is inline; three 16-bit ones take six bytes and are stored
    // elsewhere.
    const size_t values = count * size <= 4 ? entry + 8 : u32(entry + 8);
    auto value = [&](uint32_t k) { return size == 2 ? u16(values + 2 * k) : u32(values + 4 * k); };
    if (tag == 259) compression = value(0);
    if (tag == 266) fillOrder = value(0);
    // Tag 273 gives the strips' offsets and tag 279 their lengths. They are collected in order, so
    // that entry s of both lists describes the same strip.
    for (uint32_t k = 0; k < count && (tag == 273 || tag == 279); ++k)
      (tag == 273 ? offsets : counts).push_back(value(k));
  }
  if (compression != 1 || offsets.size() != counts.size()) return {};
  std::string samples;
  for (size_t s = 0; s < offsets.size(); ++s) samples += tiff.substr(offsets[s], counts[s]);
  if (fillOrder == 2)
    for (char& c : samples) {
      uint8_t b = static_cast<uint8_t>(c), reversed = 0;
      // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: 0x13 becomes 0xC8.
      for (int bit = 0; bit < 8; ++bit) reversed |= ((b >> bit) & 1) << (7 - bit);
      c = static_cast<char>(reversed);
    }
  return samples;
}

TEST(ProfilePeers, ConvertBufferIsByteIdenticalToTificc) {
  CApp::Instance()->GetSettings()->SetUseColorManagement(true);
  Testing::CTempFolder folder("colour-tificc");
  const int width = 37, height = 23;
  std::mt19937 random(4140);
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.file);
    auto dom = IccDocument(profile);
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, 3);
    ASSERT_TRUE(transformer);
    const std::string destination = folder.File("rgb.icc");
    ASSERT_TRUE(SaveProfile(dom->GetColorProfile(2).Get(), destination));
    std::string raw(static_cast<size_t>(width) * height * profile.components, '\0');
    // Random bytes for every component, so the comparison is not limited to smooth or typical
    // colours.
    for (char& c : raw) c = static_cast<char>(random() & 0xFF);
    const std::string rawPath = folder.Write("in.raw", raw), in = folder.File("in.tif"),
                      out = folder.File("out.tif");
    ASSERT_EQ(Testing::RunProgram({"raw2tiff", "-w", std::to_string(width), "-l", std::to_string(height),
                                   "-b", std::to_string(profile.components), "-d", "byte", "-p",
                                   profile.photometric, "-c", "none", rawPath, in})
                  .status,
              0);
    for (int intent = 1; intent <= 4; ++intent) {
      SCOPED_TRACE(testing::Message() << "intent " << intent);
      // Removes the result of the previous intent, so that a run which writes nothing cannot be
      // compared with an old file.
      std::remove(out.c_str());
      ASSERT_EQ(Testing::RunProgram({"tificc", "-b", "-t" + std::to_string(intent - 1),
                                     "-i" + kProfileFolder + profile.file, "-o" + destination, in, out})
                    .status,
                0);
      const std::string expected = TiffSamples(ReadFile(out));
      std::string converted(static_cast<size_t>(width) * height * 3, '\0');
      transformer->ConvertBuffer(reinterpret_cast<const uint8_t*>(raw.data()),
                                 reinterpret_cast<uint8_t*>(converted.data()),
                                 static_cast<size_t>(width) * height, intent);
      // Equal sizes have to be certain first, because the search below indexes both strings up to
      // the length of expected.
      ASSERT_EQ(expected.size(), converted.size());
      size_t first = 0;
      while (first < expected.size() && expected[first] == converted[first]) ++first;
      // The message is built only when the check fails, and then first lies within both strings.
      // On success first equals the size and neither string is read there.
      EXPECT_EQ(first, expected.size())
          << "first difference at byte " << first << ": " << int(uint8_t(expected[first])) << " vs "
          << int(uint8_t(converted[first]));
    }
  }
}

}  // namespace
}  // namespace ColourTest
}  // namespace PDF
}  // namespace TQ
