// Separation and DeviceN spaces (tint functions of types 0, 2 and 4 over RGB and grey alternates)
// against a peer renderer: fills of one colour, and images of 2 to 8 colorants. The peer is
// pdftoppm: mutool draw (1.21) renders sampled tint functions, one-input ones and those over a grey
// alternate approximately (up to 100 levels off; N 2 over grey comes out linear), while pdftoppm
// evaluates them as written. pdftoppm blends neighbouring samples of an image drawn 1:1, so images
// are drawn at four times the size, where each sample covers 4 x 4 pixels of its own colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/temp_folder.h"
#include "tests/pdf/content/colour/colour_test_support.h"

namespace TQ {
namespace PDF {
namespace ColourTest {
namespace {

const std::string kFixtures = TQ_COLOUR_FIXTURE_DIR;

std::vector<std::vector<std::string>> ManifestLines(const std::string& kind) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream manifest(kFixtures + "/manifest.txt");
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty() && fields[0] == kind) lines.push_back(fields);
  }
  return lines;
}

TEST(TintPeers, FillsMatchThePeer) {
  Testing::CTempFolder folder("colour-tints");
  const auto lines = ManifestLines("tint");
  ASSERT_GE(lines.size(), 27u);
  auto dom = OpenFile(kFixtures + "/tints.pdf");
  for (const auto& fields : lines) {
    const int page = std::stoi(fields[2]);
    SCOPED_TRACE(testing::Message() << "page " << page << " space " << fields[3]);
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, static_cast<uint32_t>(std::stoul(fields[3])));
    ASSERT_TRUE(transformer);
    std::vector<float> tints;
    for (size_t i = 4; i < fields.size(); ++i) tints.push_back(std::stof(fields[i]));
    const std::vector<float> rgb = ToRGB(*transformer, tints);
    const Pixmap drawn = DrawPage(kFixtures + "/tints.pdf", page, folder.File("page.ppm"), Renderer::Poppler);
    ASSERT_EQ(drawn.width, 8);
    const uint8_t* pixel = drawn.At(4, 4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Level(rgb[i]), pixel[i], 2) << "channel " << i;
  }
}

TEST(TintPeers, ImagesMatchThePeer) {
  Testing::CTempFolder folder("colour-tint-images");
  const auto lines = ManifestLines("image");
  ASSERT_EQ(lines.size(), 4u);
  auto dom = OpenFile(kFixtures + "/tint_images.pdf");
  for (const auto& fields : lines) {
    const int page = std::stoi(fields[2]);
    const int width = std::stoi(fields[5]), height = std::stoi(fields[6]);
    ISmartPtr<ICSTransformer> transformer = TransformerOf(*dom, static_cast<uint32_t>(std::stoul(fields[3])));
    ASSERT_TRUE(transformer);
    SCOPED_TRACE(testing::Message() << transformer->GetComponentCount() << " colorants");
    auto* image = static_cast<IStreamObject*>(ObjectOf(*dom, static_cast<uint32_t>(std::stoul(fields[4]))));
    ISmartPtr<IStream> data;
    image->GetDecodedData(data, false);
    const std::string samples = Content::Test::StreamBytes(data.Get());
    ASSERT_EQ(samples.size(), static_cast<size_t>(width) * height * transformer->GetComponentCount());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    transformer->ConvertBuffer(reinterpret_cast<const uint8_t*>(samples.data()), rgb.data(),
                               static_cast<size_t>(width) * height, 2);
    const Pixmap drawn =
        DrawPage(kFixtures + "/tint_images.pdf", page, folder.File("page.ppm"), Renderer::Poppler, 288);
    ASSERT_EQ(drawn.width, 4 * width);
    ASSERT_EQ(drawn.height, 4 * height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int i = 0; i < 3; ++i)
          worst = std::max(worst, std::abs(int(rgb[3 * (size_t(y) * width + x) + i]) -
                                           int(drawn.At(4 * x + 2, 4 * y + 2)[i])));
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace ColourTest
}  // namespace PDF
}  // namespace TQ
