/*
 * Checks colour profiles by comparing them with independent results: header bytes, the library's
 * command line tool, known Lab values and the library's own transforms. Profile bytes are made
 * with lcms2 or read from the system's profile folder, handed to CColorProfile, and one colour is
 * then sent through ToLab to see what the profile really does. Damaged variants are made by
 * patching single header or tag bytes in such a buffer. The last two tests compare exactly, sample
 * for sample and bit for bit, since they cover shortcuts that must not change a result. The tests
 * share helpers but no state, so they can run in any order.
 */
#include "engine/graphics/color/color_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/color/tone_curve_inverse.h"
#include "tests/common/heap_peak.h"

namespace TQ::Encoders {
namespace {

using Bytes = std::vector<uint8_t>;
using ::TQ::Testing::HeapPeak;

// Ends with a slash because file names are appended directly. A file missing there is read as an
// empty buffer, which the tests catch with a check of the size.
const char kSystemProfiles[] = "/usr/share/color/icc/ghostscript/";

// Takes over the handle and closes it whatever happens. The first save has no buffer and only
// reports the size, the second fills it. A null handle or a failed save gives an empty result.
Bytes SaveAndClose(cmsHPROFILE profile) {
  Bytes bytes;
  cmsUInt32Number size = 0;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// The version decides how the curves are stored: below 4 lcms2 writes them as sampled tables, from
// 4 on as parametric curves. Tests that need a table therefore ask for 2.1.
Bytes SRGB(double version) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(profile, version);
  return SaveAndClose(profile);
}

// A file that cannot be opened gives an empty buffer rather than an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller makes sure that four bytes exist at the offset. Widening before the shift matters: a
// byte of 0x80 or more moved up by 24 would not fit a signed int. The bytes 04 30 00 00 give
// 0x04300000.
uint32_t BigEndian(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The shifts run 24, 16, 8, 0, so the highest byte lands first. The buffer must already reach to
// at + 4.
void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Offset of a tag's data, or 0 when the profile has no such tag.
uint32_t TagOffset(const Bytes& b, uint32_t signature) {
  // The count follows the 128-byte header, and entries of 12 bytes start at 132: signature,
  // offset, size. Entry i ends at 144 + 12 * i, which is what the loop compares with the size, so
  // a count larger than the table does not lead past the buffer.
  const uint32_t count = BigEndian(b, 128);
  for (uint32_t i = 0; i < count && 144 + 12 * i <= b.size(); ++i)
    if (BigEndian(b, 132 + 12 * i) == signature) return BigEndian(b, 136 + 12 * i);
  return 0;
}

// The command goes through the shell, so callers quote paths themselves. Error output is dropped,
// and a tool that is missing or fails gives an empty or partial text that the caller has to check.
std::string RunTool(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Puts the bytes where an external tool can read them, for as long as the object lives. Path() is
// empty when the file could not be created or fully written.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    // A writable array, not a pointer to a literal, because mkstemp replaces the six X characters
    // in place.
    char name[] = "/tmp/tq_icc_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      m_path = name;
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) m_path.clear();
      close(fd);
    }
  }
  ~TempFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Lab (D50, relative colorimetric) of one colour given in the profile's own double format.
std::vector<double> ToLab(const CColorProfile& profile, const std::vector<double>& colour) {
  // An empty result means that no transform could be made, and callers use the size to tell 0 from
  // 3. The colour must hold one double for each channel of the profile, since the transform reads
  // that many without a check.
  std::vector<double> lab;
  cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM transform = cmsCreateTransform(profile.GetHandle(), profile.GetPixelFormat(), labProfile,
                                               TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  // A transform does not need its profiles once it has been created, so the Lab profile is closed
  // before the result is even examined.
  cmsCloseProfile(labProfile);
  if (!transform) return lab;
  lab.resize(3);
  cmsDoTransform(transform, colour.data(), lab.data(), 1);
  cmsDeleteTransform(transform);
  return lab;
}

std::string Description(const CColorProfile& profile) {
  // Zeroed, so a profile without a description gives an empty string.
  char text[256] = {};
  cmsGetProfileInfoASCII(profile.GetHandle(), cmsInfoDescription, "en", "US", text, sizeof text);
  return text;
}

// A width of 0 stands for 8 bytes, because the field has three bits and cannot hold an 8. For
// PT_RGB and 3 this equals TYPE_RGB_DBL.
constexpr uint32_t DoubleFormat(uint32_t space, uint32_t channels) {
  return FLOAT_SH(1) | COLORSPACE_SH(space) | CHANNELS_SH(channels) | BYTES_SH(0);
}

// The state of a profile object that could not be opened: the object exists, but has no handle and
// no channels.
void ExpectEmpty(const CColorProfile& profile) {
  EXPECT_EQ(profile.GetHandle(), nullptr);
  EXPECT_EQ(profile.GetChannelCount(), 0);
  EXPECT_EQ(profile.GetPixelFormat(), 0u);
  EXPECT_FALSE(profile.IsSubtractive());
}

// Each profile is opened from a buffer that is wiped and freed right after, and what it reports
// is checked against its header and against the colour management tool of the library, which
// reads the file on its own.
TEST(ColorProfile, OpensProfilesFromMemoryAsThePeerToolReadsThem) {
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t channels;
    uint32_t space;
    bool subtractive;
    const char* peerInput;      // the tool's units: RGB and grey 0-255, CMYK 0-100, Lab as is
    std::vector<double> input;  // the same colour in the profile's double format
  };
  cmsCIExyY d50;
  cmsWhitePointFromTemp(&d50, 5003);
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  const std::string sys = kSystemProfiles;
  Case cases[] = {
      {"sRGB v2", SRGB(2.1), 3, PT_RGB, false, "255 128 0", {1, 128 / 255.0, 0}},
      {"sRGB v4", SRGB(4.3), 3, PT_RGB, false, "10 200 30", {10 / 255.0, 200 / 255.0, 30 / 255.0}},
      {"grey v4", SaveAndClose(cmsCreateGrayProfile(&d50, gamma)), 1, PT_GRAY, false, "100", {100 / 255.0}},
      {"Lab v2", SaveAndClose(cmsCreateLab2Profile(nullptr)), 3, PT_Lab, false, "50 20 -30", {50, 20, -30}},
      {"default_cmyk", ReadFile(sys + "default_cmyk.icc"), 4, PT_CMYK, true, "10 20 30 40", {10, 20, 30, 40}},
      {"ps_cmyk v4", ReadFile(sys + "ps_cmyk.icc"), 4, PT_CMYK, true, "0 100 50 0", {0, 100, 50, 0}},
      {"default_gray", ReadFile(sys + "default_gray.icc"), 1, PT_GRAY, false, "64", {64 / 255.0}},
      {"default_rgb", ReadFile(sys + "default_rgb.icc"), 3, PT_RGB, false, "0 0 255", {0, 0, 1}},
      {"lab space", ReadFile(sys + "lab.icc"), 3, PT_Lab, false, "70 -20 40", {70, -20, 40}},
  };
  // The grey profile was already saved to bytes while the table was being built, so the curve is
  // no longer needed.
  cmsFreeToneCurve(gamma);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 128u) << "profile missing (scripts/install-deps.sh installs it)";
    const TempFile file(c.bytes);
    ASSERT_FALSE(file.Path().empty());

    // The profile reads from a copy that is zeroed and then freed. If it kept a pointer into the
    // caller's buffer, the checks below would fail.
    Bytes source = c.bytes;
    ISmartPtr<CColorProfile> profile =
        MakeRef<CColorProfile>(source.data(), static_cast<uint32_t>(source.size()));
    std::fill(source.begin(), source.end(), 0);
    // Swapping with an empty vector gives the memory back, which clear() alone would not do.
    Bytes().swap(source);

    ASSERT_NE(profile->GetHandle(), nullptr);
    EXPECT_EQ(profile->GetType(), 1);
    EXPECT_EQ(profile->GetChannelCount(), c.channels);
    EXPECT_EQ(profile->GetPixelFormat(), DoubleFormat(c.space, c.channels));
    EXPECT_EQ(profile->IsSubtractive(), c.subtractive);
    EXPECT_TRUE(profile->GetLabRange().Count() == 0);
    cmsHPROFILE handle = profile->GetHandle();
    // Offsets 8, 12 and 16 of the header hold the version, the device class and the colour space.
    // They are taken from the untouched bytes in c, not from the wiped copy.
    EXPECT_EQ(cmsGetEncodedICCversion(handle), BigEndian(c.bytes, 8));
    EXPECT_EQ(static_cast<uint32_t>(cmsGetDeviceClass(handle)), BigEndian(c.bytes, 12));
    EXPECT_EQ(static_cast<uint32_t>(cmsGetColorSpace(handle)), BigEndian(c.bytes, 16));

    const std::string quoted = "'" + file.Path() + "'";
    // Intent 1 is relative colorimetric, the same that ToLab uses, so the two sides are
    // comparable. The verbose output is needed for the description, and the terse run further down
    // for the numbers.
    const std::string verbose =
        RunTool("echo " + std::string(c.peerInput) + " | transicc -v3 -t1 -i" + quoted + " -o'*Lab'");
    const size_t at = verbose.find("Profile:\n");
    ASSERT_NE(at, std::string::npos) << verbose;
    // Skips the nine characters of the marker, its line break included. The description is the
    // rest of the following line.
    const size_t start = at + 9;
    EXPECT_EQ(Description(*profile), verbose.substr(start, verbose.find('\n', start) - start));

    std::istringstream peer(
        RunTool("echo " + std::string(c.peerInput) + " | transicc -n -t1 -i" + quoted + " -o'*Lab'"));
    // Should the tool print nothing, the values stay NaN and every comparison below fails, instead
    // of passing by chance against zeros.
    double want[3] = {NAN, NAN, NAN};
    peer >> want[0] >> want[1] >> want[2];
    const std::vector<double> got = ToLab(*profile, c.input);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 0.02) << "Lab component " << i;
  }
}

// The colour space alone decides the channel count, the format and the subtractive flag.
TEST(ColorProfile, ColourSpaceGivesChannelsFormatAndSubtractiveFlag) {
  // Among the generic multi-channel rows, 2 and 4 channels are expected not to be subtractive,
  // while 5, 8 and 15 are. CMY is subtractive with three channels, so the flag does not follow
  // from the count alone.
  struct Case {
    cmsColorSpaceSignature signature;
    int32_t channels;
    uint32_t space;
    bool subtractive;
  } cases[] = {
      {cmsSigGrayData, 1, PT_GRAY, false},
      {cmsSigRgbData, 3, PT_RGB, false},
      {cmsSigLabData, 3, PT_Lab, false},
      {cmsSigXYZData, 3, PT_XYZ, false},
      {cmsSigHsvData, 3, PT_HSV, false},
      {cmsSigCmyData, 3, PT_CMY, true},
      {cmsSigCmykData, 4, PT_CMYK, true},
      {cmsSig2colorData, 2, PT_MCH2, false},
      {cmsSig4colorData, 4, PT_MCH4, false},
      {cmsSig5colorData, 5, PT_MCH5, true},
      {cmsSigMCH8Data, 8, PT_MCH8, true},
      {cmsSig15colorData, 15, PT_MCH15, true},
      {static_cast<cmsColorSpaceSignature>(0x41424344), 0, 0, false},  // 'ABCD'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    // A placeholder has no tags, so what the profile object reports about its channels can come
    // from nothing but the header fields set here.
    cmsHPROFILE placeholder = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(placeholder, cmsSigOutputClass);
    cmsSetColorSpace(placeholder, c.signature);
    cmsSetPCS(placeholder, cmsSigLabData);
    const Bytes bytes = SaveAndClose(placeholder);
    ASSERT_FALSE(bytes.empty());
    ISmartPtr<CColorProfile> held = MakeRef<CColorProfile>(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const CColorProfile& profile = *held;
    if (c.channels == 0) {
      ExpectEmpty(profile);
      continue;
    }
    EXPECT_NE(profile.GetHandle(), nullptr);
    EXPECT_EQ(profile.GetChannelCount(), c.channels);
    EXPECT_EQ(profile.GetPixelFormat(), DoubleFormat(c.space, c.channels));
    EXPECT_EQ(profile.IsSubtractive(), c.subtractive);
  }
}

// Damaged and hostile bytes: no profile, or one on which no transform can be made or whose
// damaged tag is passed over; never a crash, and memory in proportion to the input.
TEST(ColorProfile, HostileBytesOpenNothingOrStayHarmless) {
  const Bytes srgb = SRGB(4.3);
  const Bytes cmyk = ReadFile(std::string(kSystemProfiles) + "default_cmyk.icc");
  ASSERT_GT(cmyk.size(), 128u);
  // Any: the library passes over the damaged tag; the profile may still work.
  enum Outcome { None, NoTransform, Any };
  // Each row builds its bytes in a function that runs before the measurement starts, so the copy
  // is not counted in the heap peak.
  struct Case {
    const char* name;
    Outcome outcome;
    std::function<Bytes()> make;
  } cases[] = {
      {"empty", None, [] { return Bytes(); }},
      {"shorter than a header", None, [&] { return Bytes(srgb.begin(), srgb.begin() + 100); }},
      {"header without tag table", None, [&] { return Bytes(srgb.begin(), srgb.begin() + 128); }},
      {"cut in the tag data", NoTransform,
       [&] { return Bytes(srgb.begin(), srgb.begin() + srgb.size() / 2); }},
      {"no signature", None,
       [&] {
         Bytes b = srgb;
         // Byte 36 starts the signature that marks a file as an ICC profile.
         b[36] = 'x';
         return b;
       }},
      {"unknown colour space", None,
       [&] {
         Bytes b = srgb;
         PutBigEndian(b, 16, 0x41424344);
         return b;
       }},
      {"colour space with the high bit", None,
       [&] {
         Bytes b = srgb;
         // The top bit makes this value negative when it is read as a signed 32-bit number.
         PutBigEndian(b, 16, 0x80613E20u);
         return b;
       }},
      {"garbage", None, [] { return Bytes(4096, 0xFF); }},
      {"size field of 2 GB", Any,
       [&] {
         Bytes b = srgb;
         PutBigEndian(b, 0, 0x80000000u);
         return b;
       }},
      {"4 billion tags", None,
       [&] {
         Bytes b = srgb;
         PutBigEndian(b, 128, 0xFFFFFFFFu);
         return b;
       }},
      {"tag of 4 GB", Any,
       [&] {
         Bytes b = srgb;
         // 140 is the size field of the first tag entry: the table starts at 132, after four bytes
         // of signature and four of offset.
         PutBigEndian(b, 140, 0xFFFFFF00u);
         return b;
       }},
      {"tag past the end", Any,
       [&] {
         Bytes b = srgb;
         // 136 is the offset field of the same entry, moved here to almost 2 GB while the size
         // stays as it was.
         PutBigEndian(b, 136, 0x7FFFFFF0u);
         return b;
       }},
      // A 16-bit LUT whose grid of 255 points a side claims 25 GB for four inputs.
      {"LUT grid of 25 GB", NoTransform,
       [&] {
         Bytes b = cmyk;
         // In a LUT tag, byte 10 is the number of grid points a side. With 255, four inputs need
         // 255 to the 4th, or 4228250625, nodes, and three 16-bit outputs for each make about 25
         // GB. The tag has to be in the profile, since an offset of 0 would aim the write at the
         // header.
         b[TagOffset(b, cmsSigAToB0Tag) + 10] = 255;
         return b;
       }},
      {"LUT of 15 inputs", NoTransform,
       [&] {
         Bytes b = cmyk;
         // Byte 8 is the number of input channels, which then contradicts the four channels of the
         // CMYK header.
         b[TagOffset(b, cmsSigAToB0Tag) + 8] = 15;
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const int64_t peak = HeapPeak::Of([&] {
      ISmartPtr<CColorProfile> profile =
          MakeRef<CColorProfile>(bytes.data(), static_cast<uint32_t>(bytes.size()));
      if (c.outcome == None) {
        ExpectEmpty(*profile);
      } else {
        // Inside the lambda a failed ASSERT leaves just the lambda. The measurement still ends and
        // the next case still runs.
        ASSERT_NE(profile->GetHandle(), nullptr);
        std::vector<double> colour(profile->GetChannelCount(), 0.5);
        const size_t made = ToLab(*profile, colour).size();
        if (c.outcome == NoTransform) {
          EXPECT_EQ(made, 0u);
        }
      }
    });
    if (HeapPeak::Available()) {
      // Four times the input plus 8 MiB of fixed cost. For the 4096 bytes of garbage that is 16384
      // + 8388608 = 8404992 bytes, so a size claimed by the data cannot turn into an allocation of
      // that size.
      EXPECT_LT(peak, int64_t{4} * static_cast<int64_t>(bytes.size()) + (8 << 20));
    }
  }
}

// Profiles built from CIE descriptions, checked by the colours they give.
TEST(ColorProfile, BuildsGreyLabAndRGBProfilesFromCIEDescriptions) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // The sRGB primaries and white point as XYZ, with linear curves.
  const float linearSRGB[15] = {0.9505f, 1,       1.089f,  0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f,
                                0.1192f, 0.1805f, 0.0722f, 0.9505f, 1,       1,       1};
  // White point as XYZ, then the gamma.
  const float grey22[4] = {0.9505f, 1, 1.089f, 2.2f};
  // White point as XYZ, then the lowest and highest a and the lowest and highest b.
  const float labD50[7] = {0.9642f, 1, 0.8249f, -128, 127, -100, 90};
  const float nanGamma[4] = {0.9505f, 1, 1.089f, kNaN};
  const float infWhite[7] = {kInf, 1, 1, -100, 100, -100, 100};

  // L* of a linear luminance Y (relative to white).
  auto lightness = [](double y) { return 116 * std::cbrt(y) - 16; };
  // A linear colour that mixes all three primaries, and what the built-in sRGB profile makes of
  // it once encoded with the sRGB curve.
  const std::vector<double> linearMix = {0.05, 0.4, 0.8};
  // Encodes with the power part of the sRGB curve alone, which is right because all three values
  // lie above its short linear part near black. For example, 0.05 becomes about 0.248.
  std::vector<double> encodedMix;
  for (double v : linearMix) encodedMix.push_back(1.055 * std::pow(v, 1 / 2.4) - 0.055);
  const std::vector<double> srgbMix = ToLab(*CColorProfile::CColorProfileSRGB(), encodedMix);
  ASSERT_EQ(srgbMix.size(), 3u);

  // The expected Lab of the grey row is worked out by hand: 0.5 with gamma 2.2 is a luminance of
  // about 0.218, and lightness turns that into an L* of about 53.8. The mixed RGB row gets its
  // expectation from the built-in profile, with a wider tolerance.
  struct Case {
    const char* name;
    // In the rows that yield a profile, the kind equals the number of floats in the array: 4 for
    // grey, 7 for Lab and 15 for RGB.
    CIEColorSpaceRecord description;
    int32_t channels;  // 0: no profile
    uint32_t space;
    std::vector<double> input;
    std::vector<double> lab;
    double tolerance;
  } cases[] = {
      {"grey", {4, grey22}, 1, PT_GRAY, {0.5}, {lightness(std::pow(0.5, 2.2)), 0, 0}, 0.05},
      {"Lab", {7, labD50}, 3, PT_Lab, {50, 10, -10}, {50, 10, -10}, 0.01},
      {"RGB grey", {15, linearSRGB}, 3, PT_RGB, {0.2, 0.2, 0.2}, {lightness(0.2), 0, 0}, 0.05},
      // The primaries are read as rows, red, green, blue.
      {"RGB mix", {15, linearSRGB}, 3, PT_RGB, linearMix, srgbMix, 0.3},
      {"unknown kind", {5, grey22}, 0, 0, {}, {}, 0},
      {"kind 0", {0, grey22}, 0, 0, {}, {}, 0},
      {"negative kind", {-4, grey22}, 0, 0, {}, {}, 0},
      {"no parameters", {15, nullptr}, 0, 0, {}, {}, 0},
      {"gamma not a number", {4, nanGamma}, 0, 0, {}, {}, 0},
      {"infinite white point", {7, infWhite}, 0, 0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CColorProfile> profile = CColorProfile::CColorProfileFromCIE(c.description);
    // A description that is refused still gives an object, so callers test the handle and not the
    // pointer.
    ASSERT_TRUE(profile);
    if (c.channels == 0) {
      ExpectEmpty(*profile);
      EXPECT_EQ(profile->GetLabRange().Count(), 0u);
      continue;
    }
    ASSERT_NE(profile->GetHandle(), nullptr);
    EXPECT_EQ(profile->GetChannelCount(), c.channels);
    EXPECT_EQ(profile->GetPixelFormat(), DoubleFormat(c.space, c.channels));
    EXPECT_FALSE(profile->IsSubtractive());
    const std::vector<double> got = ToLab(*profile, c.input);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.lab[i], c.tolerance) << "Lab component " << i;
  }

  // The Lab range is the given a and b limits with 0 to 100 for L* put in front, six values in
  // all.
  ISmartPtr<CColorProfile> lab = CColorProfile::CColorProfileFromCIE({7, labD50});
  const tq_array<float>& range = lab->GetLabRange();
  ASSERT_EQ(range.Count(), 6u);
  const float wantRange[6] = {0, 100, -128, 127, -100, 90};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(range[i], wantRange[i]) << i;
}

// Descriptions that content streams may carry: the defaults of a colour space dictionary without
// entries, and degenerate white points and primaries. Whatever the library makes of them, the
// profile and a transform on it stay usable or absent, never broken.
TEST(ColorProfile, DegenerateCIEDescriptionsNeverBreak) {
  // A white point of 1, 1, 1, the unit matrix as primaries and linear curves.
  const float identityRGB[15] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  const float zeroWhite[4] = {0, 0, 0, 1};
  const float negativeGamma[4] = {0.9505f, 1, 1.089f, -3};
  // All three primaries are the same colour, so the matrix made of them has no inverse.
  const float samePrimaries[15] = {0.9505f, 1,    1.089f, 0.4f,  0.2f, 0.02f, 0.4f, 0.2f,
                                   0.02f,   0.4f, 0.2f,   0.02f, 1,    1,     1};
  // Limits close to the largest float, and the lowest b lies above the highest.
  const float hugeRange[7] = {1, 1, 1, -3e38f, 3e38f, 3e38f, -3e38f};
  const CIEColorSpaceRecord cases[] = {
      {15, identityRGB}, {4, zeroWhite}, {4, negativeGamma}, {15, samePrimaries}, {7, hugeRange}};
  for (const CIEColorSpaceRecord& c : cases) {
    SCOPED_TRACE(c.kind);
    ISmartPtr<CColorProfile> profile = CColorProfile::CColorProfileFromCIE(c);
    // Either outcome is accepted. What must not happen is something in between, such as no handle
    // but a channel count.
    if (!profile->GetHandle()) {
      ExpectEmpty(*profile);
      continue;
    }
    EXPECT_GT(profile->GetChannelCount(), 0);
    // The results are ignored on purpose: the transforms just have to run to their end, or be
    // refused, at the lower end, middle and top of the range.
    for (double v : {0.0, 0.5, 1.0})
      (void)ToLab(*profile, std::vector<double>(profile->GetChannelCount(), v));
  }
}

TEST(ColorProfile, BuiltInSRGB) {
  ISmartPtr<CColorProfile> profile = CColorProfile::CColorProfileSRGB();
  ASSERT_NE(profile->GetHandle(), nullptr);
  EXPECT_EQ(profile->GetChannelCount(), 3);
  EXPECT_EQ(profile->GetPixelFormat(), static_cast<uint32_t>(TYPE_RGB_DBL));
  EXPECT_FALSE(profile->IsSubtractive());
  EXPECT_EQ(cmsGetColorSpace(profile->GetHandle()), cmsSigRgbData);
  // Relative colorimetric maps the profile's white to the white of Lab, so full RGB has to come
  // out with an L* of 100.
  const std::vector<double> white = ToLab(*profile, {1, 1, 1});
  ASSERT_EQ(white.size(), 3u);
  EXPECT_NEAR(white[0], 100, 0.01);
}

// The one-pass inverse gives the library's own inverse exactly, on the curves of the default RGB
// profile and on tables with flat steps, with ends short of the range, and of other lengths;
// curves it does not take (parametric, falling, non-monotonic, flat) go to the library.
TEST(ToneCurveInverse, EqualsTheLibrarysInverseSampleForSample) {
  const Bytes srgb = SRGB(2.1);
  // The curves read from this profile with cmsReadTag belong to it, so it stays open until all
  // comparisons are done.
  cmsHPROFILE srgbProfile = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  ASSERT_NE(srgbProfile, nullptr);
  // Samples f at n even steps from 0 to 1, both ends included, and scales to 16 bits. The flat
  // top, 1.5 * x over 100 entries, reaches 65535 at sample 66 and stays there.
  auto table = [](size_t n, const std::function<double(double)>& f) {
    std::vector<uint16_t> t(n);
    for (size_t i = 0; i < n; ++i)
      t[i] = static_cast<uint16_t>(std::lround(std::clamp(f(i / double(n - 1)), 0.0, 1.0) * 65535));
    return t;
  };
  struct Case {
    const char* name;
    std::vector<uint16_t> values;  // empty: `curve` is used
    const cmsToneCurve* curve;
  } cases[] = {
      {"sRGB v2 red", {}, static_cast<const cmsToneCurve*>(cmsReadTag(srgbProfile, cmsSigRedTRCTag))},
      {"sRGB v2 blue", {}, static_cast<const cmsToneCurve*>(cmsReadTag(srgbProfile, cmsSigBlueTRCTag))},
      {"gamma 2.2, 256", table(256, [](double x) { return std::pow(x, 2.2); }), nullptr},
      {"gamma 2.2, 1024", table(1024, [](double x) { return std::pow(x, 2.2); }), nullptr},
      {"gamma 0.45, 4096", table(4096, [](double x) { return std::pow(x, 0.45); }), nullptr},
      {"gamma 3, 5000", table(5000, [](double x) { return std::pow(x, 3.0); }), nullptr},
      {"stairs of 16", table(64, [](double x) { return std::floor(x * 15.999) / 15; }), nullptr},
      {"short of both ends", table(300, [](double x) { return 0.02 + 0.9 * x; }), nullptr},
      {"flat top", table(100, [](double x) { return std::min(1.0, 1.5 * x); }), nullptr},
      {"flat bottom", table(100, [](double x) { return std::max(0.0, 2 * x - 1); }), nullptr},
      {"two entries", {0, 65535}, nullptr},
      {"two close entries", {100, 200}, nullptr},
      {"ends on a sample", {0, 16, 4096, 65535, 65535}, nullptr},
      {"falling", table(256, [](double x) { return 1 - x; }), nullptr},
      {"dips", {0, 30000, 20000, 40000, 65535}, nullptr},
      {"constant", {3000, 3000, 3000}, nullptr},
  };
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // Holds the curves this test has to free. The two taken from the profile are left out, since
  // closing the profile frees them.
  std::vector<cmsToneCurve*> owned{gamma};
  std::vector<std::pair<const char*, const cmsToneCurve*>> curves{{"parametric gamma", gamma}};
  for (const Case& c : cases) {
    const cmsToneCurve* curve = c.curve;
    if (!c.values.empty()) {
      owned.push_back(cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(c.values.size()),
                                                   c.values.data()));
      curve = owned.back();
    }
    curves.emplace_back(c.name, curve);
  }
  for (const auto& [name, curve] : curves) {
    SCOPED_TRACE(name);
    ASSERT_NE(curve, nullptr);
    // The library's own inverse is the reference, so the comparison needs no tolerance.
    cmsToneCurve* want = cmsReverseToneCurve(curve);
    cmsToneCurve* got = InvertToneCurve(nullptr, curve);
    ASSERT_NE(want, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(cmsGetToneCurveParametricType(got), cmsGetToneCurveParametricType(want));
    const cmsUInt32Number n = cmsGetToneCurveEstimatedTableEntries(want);
    ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(got), n);
    const cmsUInt16Number* w = cmsGetToneCurveEstimatedTable(want);
    const cmsUInt16Number* g = cmsGetToneCurveEstimatedTable(got);
    // Counts every difference but prints the first three only, so a wrong curve of thousands of
    // entries does not flood the log.
    int differing = 0;
    for (cmsUInt32Number i = 0; i < n; ++i)
      if (w[i] != g[i] && differing++ < 3) ADD_FAILURE() << "sample " << i << ": " << g[i] << " != " << w[i];
    EXPECT_EQ(differing, 0);
    // The float path is compared as well, because a curve may evaluate floats by another way than
    // its 16-bit table.
    for (float x : {0.0f, 0.3f, 0.77f, 1.0f})
      EXPECT_EQ(cmsEvalToneCurveFloat(got, x), cmsEvalToneCurveFloat(want, x));
    cmsFreeToneCurve(want);
    cmsFreeToneCurve(got);
  }
  for (cmsToneCurve* curve : owned) cmsFreeToneCurve(curve);
  cmsCloseProfile(srgbProfile);
}

// Transforms into the output handle give, bit for bit, the colours of transforms into the profile
// itself: sources of one, three and four channels, every intent the shortcut serves, and each
// sample form the colour-space transformers make (8-bit with and without the precomputed table,
// float).
TEST(ColorProfile, OutputHandleGivesTheColoursOfTheProfileItself) {
  // Version 2.1 is chosen for its sampled curves. The version 4 form of the same profile appears
  // below among those that hand out their own handle.
  const Bytes srgbV2 = SRGB(2.1);
  ISmartPtr<CColorProfile> destination =
      MakeRef<CColorProfile>(srgbV2.data(), static_cast<uint32_t>(srgbV2.size()));
  ASSERT_NE(destination->GetHandle(), nullptr);
  EXPECT_EQ(destination->GetOutputHandle(INTENT_PERCEPTUAL), destination->GetHandle());
  EXPECT_NE(destination->GetOutputHandle(INTENT_RELATIVE_COLORIMETRIC), destination->GetHandle());
  // Both intents are served by one handle, while perceptual and a number that is no ICC intent get
  // the profile itself.
  EXPECT_EQ(destination->GetOutputHandle(INTENT_SATURATION),
            destination->GetOutputHandle(INTENT_RELATIVE_COLORIMETRIC));
  EXPECT_EQ(destination->GetOutputHandle(7), destination->GetHandle());

  // Profiles with nothing to gain serve themselves.
  const Bytes srgbV4 = SRGB(4.3);
  const Bytes cmyk = ReadFile(std::string(kSystemProfiles) + "default_cmyk.icc");
  ASSERT_GT(cmyk.size(), 128u);
  for (ISmartPtr<CColorProfile> same :
       {MakeRef<CColorProfile>(srgbV4.data(), static_cast<uint32_t>(srgbV4.size())),
        MakeRef<CColorProfile>(cmyk.data(), static_cast<uint32_t>(cmyk.size())),
        CColorProfile::CColorProfileSRGB()}) {
    ASSERT_NE(same->GetHandle(), nullptr);
    EXPECT_EQ(same->GetOutputHandle(INTENT_RELATIVE_COLORIMETRIC), same->GetHandle());
  }

  // White point, the XYZ of red, green and blue as rows, then one gamma for each channel.
  const float calRGB[15] = {0.9505f, 1,     1.089f, 0.64f, 0.33f, 0.03f, 0.3f, 0.6f,
                            0.1f,    0.15f, 0.06f,  0.79f, 1.8f,  1.8f,  1.8f};
  const Bytes grey = ReadFile(std::string(kSystemProfiles) + "default_gray.icc");
  const Bytes lab = SaveAndClose(cmsCreateLab2Profile(nullptr));
  struct Source {
    const char* name;
    ISmartPtr<CColorProfile> profile;
  } sources[] = {
      {"sRGB v2", MakeRef<CColorProfile>(srgbV2.data(), static_cast<uint32_t>(srgbV2.size()))},
      {"CalRGB", CColorProfile::CColorProfileFromCIE({15, calRGB})},
      {"CMYK", MakeRef<CColorProfile>(cmyk.data(), static_cast<uint32_t>(cmyk.size()))},
      {"grey", MakeRef<CColorProfile>(grey.data(), static_cast<uint32_t>(grey.size()))},
      {"Lab", MakeRef<CColorProfile>(lab.data(), static_cast<uint32_t>(lab.size()))},
  };
  // The default RGB profile, and a version 4 profile of other primaries and curves sampled at
  // other lengths.
  cmsCIExyY d65;
  cmsWhitePointFromTemp(&d65, 6504);
  const cmsCIExyYTRIPLE primaries{{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* sampledCurves[3];
  // Gives tables of 256, 956 and 1656 entries with exponents 1.8, 2.1 and 2.4, so no two channels
  // share a length or a shape.
  for (int i = 0; i < 3; ++i) {
    std::vector<uint16_t> table(256 + 700 * i);
    for (size_t k = 0; k < table.size(); ++k)
      table[k] =
          static_cast<uint16_t>(std::lround(std::pow(k / double(table.size() - 1), 1.8 + 0.3 * i) * 65535));
    sampledCurves[i] =
        cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
  }
  cmsHPROFILE v4 = cmsCreateRGBProfile(&d65, &primaries, sampledCurves);
  // Set before saving, because the version in the header also decides how the tags are written.
  cmsSetProfileVersion(v4, 4.3);
  const Bytes wideV4 = SaveAndClose(v4);
  for (cmsToneCurve* curve : sampledCurves) cmsFreeToneCurve(curve);
  ISmartPtr<CColorProfile> destinations[] = {
      destination, MakeRef<CColorProfile>(wideV4.data(), static_cast<uint32_t>(wideV4.size()))};
  // Without this the comparison below would hold the profile against itself and prove nothing.
  ASSERT_NE(destinations[1]->GetOutputHandle(INTENT_RELATIVE_COLORIMETRIC), destinations[1]->GetHandle());

  for (const ISmartPtr<CColorProfile>& into : destinations) {
    for (const Source& source : sources) {
      ASSERT_NE(source.profile->GetHandle(), nullptr) << source.name;
      const uint32_t channels = static_cast<uint32_t>(source.profile->GetChannelCount());
      const uint32_t format = source.profile->GetPixelFormat();
      const uint32_t space = T_COLORSPACE(format);
      // A lattice over the whole 8-bit cube, and the same colours as floats in the space's units.
      const int step = channels == 1 ? 1 : channels == 3 ? 5 : 17;
      std::vector<uint8_t> bytes;
      std::vector<int> index(channels, 0);
      // Counts like an odometer with the first channel turning fastest. The steps 1, 5 and 17 all
      // divide 255, so both ends are hit: 256 colours for one channel, 52 to the 3rd or 140608 for
      // three, and 16 to the 4th or 65536 for four.
      for (bool more = true; more;) {
        for (int v : index) bytes.push_back(static_cast<uint8_t>(v));
        more = false;
        for (uint32_t c = 0; c < channels && !more; ++c) {
          // A channel that passes 255 returns to 0 and the carry moves on to the next one. When
          // all have returned to 0, more stays false and the lattice is complete.
          index[c] = index[c] + step > 255 ? 0 : index[c] + step;
          more = index[c] != 0;
        }
      }
      std::vector<float> floats(bytes.size());
      for (size_t i = 0; i < bytes.size(); ++i) {
        // Float formats use the units of the colour space: 0 to 100 for CMYK, 0 to 100 for L* with
        // a and b from -128 to 127, and 0 to 1 for the rest. A byte of 255 is thus 100, 127 or 1.
        const float unit = bytes[i] / 255.0f;
        floats[i] = space == PT_CMYK  ? unit * 100
                    : space == PT_Lab ? (i % 3 == 0 ? unit * 100 : bytes[i] - 128.0f)
                                      : unit;
      }
      const size_t pixels = bytes.size() / channels;
      const cmsUInt32Number base = COLORSPACE_SH(space) | CHANNELS_SH(channels);
      // The flags matter because they choose the path through the library: a precomputed table,
      // the full calculation for each pixel, or floats.
      struct Form {
        const char* name;
        bool eightBit;
        cmsUInt32Number flags;
      } forms[] = {
          {"8-bit", true, cmsFLAGS_BLACKPOINTCOMPENSATION},
          {"8-bit exact", true, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE},
          {"float", false, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC},
      };
      // Runs over relative colorimetric, saturation and absolute colorimetric. Perceptual is left
      // out, since there the output handle is the profile itself.
      for (int intent = INTENT_RELATIVE_COLORIMETRIC; intent <= INTENT_ABSOLUTE_COLORIMETRIC; ++intent) {
        for (const Form& form : forms) {
          SCOPED_TRACE(std::string(into == destination ? "sRGB v2 <- " : "v4 <- ") + source.name + ", " +
                       form.name + ", intent " + std::to_string(intent));
          const cmsUInt32Number in = form.eightBit ? base | BYTES_SH(1) : base | FLOAT_SH(1) | BYTES_SH(4);
          const cmsUInt32Number out = form.eightBit ? TYPE_RGB_8 : TYPE_RGB_FLT;
          const void* input = form.eightBit ? static_cast<const void*>(bytes.data()) : floats.data();
          std::vector<uint8_t> results[2];
          // The first handle gives the reference result, the second the one under test. Everything
          // else about the two transforms is the same.
          void* handles[2] = {into->GetHandle(), into->GetOutputHandle(intent)};
          for (int k = 0; k < 2; ++k) {
            cmsHTRANSFORM transform =
                cmsCreateTransform(source.profile->GetHandle(), in, handles[k], out, intent, form.flags);
            ASSERT_NE(transform, nullptr);
            // Three output channels of one byte, or of four for floats. The buffer is sized in
            // bytes, so the 256 grey colours need 3072 bytes as floats.
            results[k].resize(pixels * 3 * (form.eightBit ? 1 : 4));
            cmsDoTransform(transform, input, results[k].data(), static_cast<cmsUInt32Number>(pixels));
            cmsDeleteTransform(transform);
          }
          // Compares the raw bytes, so even floats have to agree in every bit, the sign of a zero
          // included.
          EXPECT_TRUE(results[0] == results[1]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Encoders
