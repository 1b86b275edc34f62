// Colour-managed decoding: an image decoded with its ICC profile comes out in the package's sRGB,
// as ImageMagick's two -profile steps (assign the profile, convert to that sRGB) make it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::StreamOf;
using Testing::RunProgram;

const std::string kProfiles = "/usr/share/color/icc/ghostscript/";

// The package's sRGB profile, the one managed decodes go to.
std::string PackageSRGB() {
  ISmartPtr<IStream> stream;
  CApp::Instance()->GetResourceStream(stream, u"icm/rgb.icm");
  if (!stream) return {};
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  bytes.resize(stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// R, G, B, A bytes of a decoded 0x438 or 0x448 bitmap.
std::vector<uint8_t> Rgba(IBitmapDataEx* bitmap) {
  std::vector<uint8_t> out;
  const bool alpha = bitmap->GetFormat() == BitmapRGBA;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < bitmap->GetWidth(); ++x) {
      const uint8_t* p = row + x * (alpha ? 4 : 3);
      out.insert(out.end(), {p[0], p[1], p[2], alpha ? p[3] : uint8_t{255}});
    }
  }
  bitmap->GetRow(-1);
  return out;
}

// The 99th percentile of the colour differences, and the largest alpha difference.
struct Difference {
  int colour99 = 0;
  int alpha = 0;
};
Difference Compare(const std::vector<uint8_t>& ours, const std::string& peer) {
  Difference d;
  std::vector<int> colour;
  for (size_t i = 0; i + 3 < ours.size() && i + 3 < peer.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c)
      colour.push_back(std::abs(ours[i + c] - static_cast<uint8_t>(peer[i + c])));
    d.alpha = std::max(d.alpha, std::abs(ours[i + 3] - static_cast<uint8_t>(peer[i + 3])));
  }
  if (colour.empty()) return {999, 999};
  std::sort(colour.begin(), colour.end());
  d.colour99 = colour[colour.size() * 99 / 100];
  return d;
}

TEST(WICColourTest, ProfiledImagesDecodeToTheSRGBOfThePeersTwoProfileSteps) {
  if (RunProgram({"convert", "-version"}).status != 0) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wiccolour");
  const std::string srgb = PackageSRGB();
  ASSERT_FALSE(srgb.empty());
  const std::string srgbPath = folder.File("srgb.icc");
  std::ofstream(srgbPath, std::ios::binary) << srgb;
  struct Case {
    const char* name;
    std::vector<std::string> make;  // convert arguments before the output
    const char* profile;
  };
  const Case cases[] = {
      {"cmyk.jpg",
       {"-size", "64x48", "-seed", "1", "plasma:", "-colorspace", "CMYK", "-quality", "95"},
       "default_cmyk.icc"},
      {"adobe.png", {"-size", "64x48", "-seed", "2", "plasma:", "-depth", "8", "PNG24:"}, "a98.icc"},
      // Alpha is copied as it is, whatever the colours do.
      {"alpha.png",
       {"-size", "64x48", "-seed", "3", "plasma:", "-alpha", "set", "-channel", "A", "-evaluate", "set",
        "70%", "+channel", "-depth", "8", "PNG32:"},
       "a98.icc"},
      {"cmyk.tiff",
       {"-size", "40x30", "-seed", "4", "plasma:", "-colorspace", "CMYK", "-depth", "8"},
       "ps_cmyk.icc"},
  };
  CWICLibrary library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), c.make.begin(), c.make.end());
    if (command.back().back() == ':') {
      command.back() += path;
    } else {
      command.push_back(path);
    }
    ASSERT_EQ(RunProgram(command).status, 0);
    const std::string profile = kProfiles + c.profile;
    ISmartPtr<IBitmapDataEx> bitmap;
    ASSERT_EQ(ErrorOf([&] {
                bitmap = library.DecodeStream(StreamOf(ReadFileBytes(path)).Get(),
                                              StreamOf(ReadFileBytes(profile)).Get());
              }),
              0);
    EXPECT_EQ(bitmap->GetFormat(), BitmapRGBA);
    const std::string peer =
        RunProgram({"convert", path, "-profile", profile, "-profile", srgbPath, "-depth", "8", "rgba:-"},
                   false)
            .output;
    ASSERT_EQ(peer.size(), size_t{bitmap->GetWidth()} * bitmap->GetHeight() * 4);
    const Difference d = Compare(Rgba(bitmap.Get()), peer);
    EXPECT_LE(d.colour99, 2);
    EXPECT_EQ(d.alpha, 0);
    // The first frame for drawing goes through the same transform, premultiplied.
    TComPtr<IWICBitmap> drawn = library.DecodeToWICBitmap(StreamOf(ReadFileBytes(path)).Get(),
                                                          StreamOf(ReadFileBytes(profile)).Get());
    ASSERT_TRUE(drawn);
    ISmartPtr<IBitmapDataEx> fromDrawn = library.BitmapFromSource(drawn.Get(), nullptr);
    EXPECT_LE(Compare(Rgba(fromDrawn.Get()), peer).colour99, 2);
  }
}

// Without a profile nothing is managed; a profile the colour library cannot read, or one of another
// colour space than the image's, leaves the pixels unmanaged in the same format a managed decode has.
TEST(WICColourTest, ImagesWithoutAUsableProfilePassUnmanaged) {
  if (RunProgram({"convert", "-version"}).status != 0) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wiccolour");
  const std::string rgbPath = folder.File("rgb.png"), cmykPath = folder.File("cmyk.jpg");
  ASSERT_EQ(
      RunProgram({"convert", "-size", "24x16", "-seed", "5", "plasma:", "-depth", "8", "PNG24:" + rgbPath})
          .status,
      0);
  ASSERT_EQ(
      RunProgram({"convert", "-size", "24x16", "-seed", "6", "plasma:", "-colorspace", "CMYK", cmykPath})
          .status,
      0);
  const std::string rgb = ReadFileBytes(rgbPath);
  const std::string cmykProfile = ReadFileBytes(kProfiles + "default_cmyk.icc");
  CWICLibrary library;
  ISmartPtr<IBitmapDataEx> plain = library.DecodeStream(StreamOf(rgb).Get(), nullptr);
  ASSERT_EQ(plain->GetFormat(), BitmapRGB);
  const std::vector<uint8_t> unmanaged = Rgba(plain.Get());
  struct Case {
    const char* name;
    std::string profile;
  };
  const Case cases[] = {
      {"bytes that are no profile", std::string(200, 'x')},
      {"a CMYK profile for an RGB image", cmykProfile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IBitmapDataEx> bitmap = library.DecodeStream(StreamOf(rgb).Get(), StreamOf(c.profile).Get());
    EXPECT_EQ(bitmap->GetFormat(), BitmapRGBA);
    EXPECT_TRUE(Rgba(bitmap.Get()) == unmanaged);
  }
  // The CMYK file decodes as its inks without a profile, and as colours with one.
  const std::string cmyk = ReadFileBytes(cmykPath);
  EXPECT_EQ(library.DecodeStream(StreamOf(cmyk).Get(), nullptr)->GetFormat(), BitmapCMYK);
  EXPECT_EQ(library.DecodeStream(StreamOf(cmyk).Get(), StreamOf(cmykProfile).Get())->GetFormat(), BitmapRGBA);
}

}  // namespace
}  // namespace TQ::Graphics
