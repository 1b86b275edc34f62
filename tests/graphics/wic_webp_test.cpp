// Animated WebP files through the imaging library: each frame the canvas as drawn so far, against
// the images img2webp made the animation of.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

int Frames(IBitmapDataEx* bitmap) {
  int frames = 0;
  for (ISmartPtr<IRefObject> at(bitmap); at; at = static_cast<IBitmapDataEx*>(at.Get())->GetAttachment())
    ++frames;
  return frames;
}

class WICWebpAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunProgram({"img2webp", "-version"}).status == 127 || RunProgram({"convert", "-version"}).status != 0)
      GTEST_SKIP() << "img2webp or convert is not installed";
    // Two opaque frames, then one transparent but for a rectangle: img2webp codes the later ones
    // as parts of the canvas drawn over or after clearing the one before.
    const std::vector<std::vector<std::string>> makes = {
        {"-size", "24x16", "-seed", "1", "plasma:"},
        {"-size", "24x16", "-seed", "2", "plasma:"},
        {"-size", "24x16", "xc:none", "-fill", "blue", "-draw", "rectangle 3,4 9,11"},
    };
    std::vector<std::string> encode = {"img2webp", "-lossless"};
    for (size_t i = 0; i < makes.size(); ++i) {
      const std::string path = m_folder.File("frame" + std::to_string(i) + ".png");
      std::vector<std::string> command = {"convert"};
      command.insert(command.end(), makes[i].begin(), makes[i].end());
      command.insert(command.end(), {"-depth", "8", "PNG32:" + path});
      ASSERT_EQ(RunProgram(command).status, 0);
      m_sources.push_back(path);
      encode.push_back(path);
    }
    encode.insert(encode.end(), {"-o", m_folder.File("anim.webp")});
    ASSERT_EQ(RunProgram(encode).status, 0);
    m_animation = ReadFileBytes(m_folder.File("anim.webp"));
  }

  Testing::CTempFolder m_folder{"wicwebp"};
  std::vector<std::string> m_sources;
  std::string m_animation;
};

TEST_F(WICWebpAnimationTest, EachFrameIsTheCanvasAsDrawnSoFar) {
  CWICLibrary library;
  uint32_t w = 0, h = 0, code = 0;
  library.GetImageInfo(StreamOf(m_animation).Get(), w, h, code, nullptr);
  EXPECT_EQ(code, BitmapRGBA);
  ISmartPtr<IBitmapDataEx> bitmap = library.DecodeStream(StreamOf(m_animation).Get(), nullptr);
  ASSERT_EQ(Frames(bitmap.Get()), 3);
  size_t index = 0;
  for (ISmartPtr<IRefObject> at(bitmap.Get()); at;
       at = static_cast<IBitmapDataEx*>(at.Get())->GetAttachment(), ++index) {
    SCOPED_TRACE(index);
    auto* frame = static_cast<IBitmapDataEx*>(at.Get());
    ASSERT_EQ(frame->GetFormat(), BitmapRGBA);
    const std::string peer = RunProgram({"convert", m_sources[index], "-depth", "8", "rgba:-"}, false).output;
    ASSERT_EQ(peer.size(), size_t{frame->GetWidth()} * frame->GetHeight() * 4);
    for (uint32_t y = 0; y < frame->GetHeight(); ++y) {
      const uint8_t* row = frame->GetRow(static_cast<int32_t>(y));
      for (uint32_t x = 0; x < frame->GetWidth(); ++x) {
        const uint8_t* want =
            reinterpret_cast<const uint8_t*>(peer.data()) + (size_t{y} * frame->GetWidth() + x) * 4;
        if (want[3] == 0 && row[4 * x + 3] == 0) continue;  // the colour of a transparent pixel is free
        ASSERT_EQ(std::memcmp(row + 4 * x, want, 4), 0) << x << "," << y;
      }
    }
    frame->GetRow(-1);
  }
}

// A canvas of 16383 squared claimed over the small frames, and a file cut inside its frames: errors,
// quickly, never a chain of blank canvases.
TEST_F(WICWebpAnimationTest, ClaimedCanvasesAndCutFilesAreErrors) {
  ASSERT_EQ(m_animation.compare(12, 4, "VP8X"), 0);
  std::string huge = m_animation;
  for (int at : {24, 27}) {
    const uint32_t edge = 16382;  // the edge less one
    huge[at] = static_cast<char>(edge & 0xff), huge[at + 1] = static_cast<char>(edge >> 8), huge[at + 2] = 0;
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"canvas of 16383 squared", huge},
      {"cut in the last frame", m_animation.substr(0, m_animation.size() - 20)},
  };
  CWICLibrary library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::clock_t start = std::clock();
    EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), ErrorInvalidFormat);
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 2.0);  // a bound on the work, not a timing
  }
}

}  // namespace
}  // namespace TQ::Graphics
