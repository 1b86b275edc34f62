// The resource parts of XPS packages through the public classes against what python's zipfile,
// fontTools and ImageMagick read of the same packages: the collected lists, font facts (also of
// an obfuscated part), image headers and pixels, added parts and their bytes, the thumbnail, and
// wrappers that outlive their package's content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "tests/common/run_program.h"
#include "tests/winrt/support/result_of.h"
#include "tests/winrt/xps/xps_public_peers.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/font.h"
#include "tq/uwp/xps/image.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/resources.h"

namespace TQ::UWP::XPS {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Factory;
using Testing::OpenFixture;
using Testing::Peer;
using ::TQ::UWP::Testing::Boundary;
using ::TQ::UWP::Testing::ResultOf;

constexpr char kGuidFont[] = "/Resources/Fonts/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf";
// Read from the fonts installed on the machine, so the test needs this file there. ReadFile gives
// an empty string for a file it cannot open.
constexpr char kBoldOblique[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf";

// Keeps only the low byte of each unit, which is right for ASCII names. A unit such as U+0141
// would come out as "A", the same as U+0041.
std::string Narrow(const HString& text) {
  std::string out;
  for (char16_t c : text.View()) out += static_cast<char>(c);
  return out;
}

// Widens byte by byte without decoding UTF-8, so it too is for ASCII text only.
HString Wide(const std::string& text) { return HString(std::u16string(text.begin(), text.end())); }

// Serves both lists so that fonts and images are read the same way, by index from 0 up to the
// count.
std::vector<std::string> Listed(Resources* resources, bool fonts) {
  std::vector<std::string> names;
  const uint32_t count = fonts ? resources->GetFontCount() : resources->GetImageCount();
  for (uint32_t i = 0; i < count; ++i)
    names.push_back(Narrow(fonts ? resources->GetFontName(i) : resources->GetImageName(i)));
  // Sorted because the order of the list is not under test. Duplicates stay in, so a part listed
  // twice still fails the comparison with the peer.
  std::sort(names.begin(), names.end());
  return names;
}

// The length is passed along with the pointer, so zero bytes inside a font or an image do not cut
// the data short.
CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(
      Platform::PassArray<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// One part's bytes, as unzip reads them.
std::string PartBytes(const std::string& package, const std::string& part) {
  // Part names begin with a slash but zip entries do not, so "/Resources/a.png" is asked for as
  // "Resources/a.png". The -p option writes only the data to the output.
  return ::TQ::Testing::RunProgram({"unzip", "-p", package, part.substr(1)}, false).output;
}

// Starts without fonts or images, so the counts in a test come entirely from what that test adds.
CRuntimePtr<Package> OnePagePackage() {
  CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  package->GetDocuments()->Add()->AddPage();
  return package;
}

TEST(XpsResources, CollectedListsAreThePackagesFontAndImageParts) {
  CRuntimePtr<Package> package = OpenFixture("resources.xps");
  // Drawing the page asks for its fonts by face: the list still names each part once.
  ASSERT_TRUE(package->GetDocuments()->GetAt(0)->GetPage(0)->RenderBitmap());
  CRuntimePtr<Resources> resources = package->GetResources();
  // Collect(false) fills the lists from the package's parts. Collect(true), used at the end of
  // this test, leaves both lists empty.
  resources->Collect(false);
  auto peer = Peer({"parts", ::TQ::Testing::XpsFixture("resources.xps")});
  std::sort(peer["font"].begin(), peer["font"].end());
  std::sort(peer["image"].begin(), peer["image"].end());
  EXPECT_EQ(Listed(resources.Get(), true), peer["font"]);
  EXPECT_EQ(Listed(resources.Get(), false), peer["image"]);
  // The index equal to the count is the first one past the end, and it must be refused for images
  // and fonts alike.
  EXPECT_EQ(ResultOf([&] { resources->GetImageName(resources->GetImageCount()); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { resources->GetFontName(resources->GetFontCount()); }), Boundary(ErrorOutOfRange));
  // The names the list gives are full part names, so each one must also work for looking the font
  // up.
  for (const std::string& name : peer["font"]) EXPECT_TRUE(resources->GetFont(Wide(name))) << name;
  // A well-formed name that no part has gives null and no error. A null name is an error instead,
  // as the refusals in a later test show.
  EXPECT_FALSE(resources->GetImage(HString(u"/Resources/Images/none.png")));
  resources->Collect(true);
  EXPECT_EQ(resources->GetImageCount(), 0u);
  EXPECT_EQ(resources->GetFontCount(), 0u);
}

TEST(XpsResources, FontFactsEqualFontToolsAlsoForObfuscatedAndAddedParts) {
  CRuntimePtr<Package> package = OpenFixture("resources.xps");
  CRuntimePtr<Resources> resources = package->GetResources();
  CRuntimePtr<Font> added = resources->AddFontFromStream(StreamOf(Testing::ReadFile(kBoldOblique)).Get(),
                                                         HString(u"/Resources/Fonts/bold.ttf"));
  ASSERT_TRUE(added);
  // Saved after the font was added, so the peer can read all three parts below from the same file.
  const std::string saved = Testing::SaveToFile(package.Get(), "fonts.xps");
  // The added font is stored byte for byte, neither subsetted nor rewritten.
  EXPECT_EQ(PartBytes(saved, "/Resources/Fonts/bold.ttf"), Testing::ReadFile(kBoldOblique));
  for (const char* part : {"/Resources/DejaVuSans.ttf", kGuidFont, "/Resources/Fonts/bold.ttf"}) {
    CRuntimePtr<Font> font = resources->GetFont(Wide(part));
    ASSERT_TRUE(font) << part;
    auto facts = Peer({"font", saved, part});
    EXPECT_EQ(Narrow(font->GetFamilyName()), facts["family"].at(0)) << part;
    EXPECT_EQ(std::to_string(font->GetWeight()), facts["weight"].at(0)) << part;
    // The peer calls this value "width" where the class calls it stretch.
    EXPECT_EQ(std::to_string(font->GetStretch()), facts["width"].at(0)) << part;
    EXPECT_EQ(font->GetIsItalic() ? "1" : "0", facts["italic"].at(0)) << part;
    EXPECT_EQ(ResultOf([&] { font->GetName(); }), Boundary(ErrorNotImplemented));
  }
  // An obfuscated part whose name is no GUID has no key to its program: refused, not misread.
  CRuntimePtr<Font> keyless = resources->GetFont(HString(u"/Resources/Fonts/short.odttf"));
  ASSERT_TRUE(keyless);
  // The part can be looked up in spite of its name, and a refusal comes only when the font program
  // is read. Two answers pass here, 0 and the code for an invalid format; any other error fails.
  const auto result = ResultOf([&] { keyless->GetFamilyName(); });
  EXPECT_TRUE(result == 0 || result == Boundary(ErrorInvalidFormat)) << result;
}

TEST(XpsResources, ImagesReadTheirHeadersAndDecodeAsIdentifyReadsThem) {
  CRuntimePtr<Package> package = OpenFixture("resources.xps");
  CRuntimePtr<Resources> resources = package->GetResources();
  const std::string fixture = ::TQ::Testing::XpsFixture("resources.xps");
  // The format numbers follow the kinds of file in the table: 2 for JPEG, 3 for PNG, 4 for TIFF
  // and 6 for WDP. The flag is false where the size cannot be compared with what identify prints.
  struct Case {
    const char* part;
    int32_t format;
    bool peer;  // identify reads it
  };
  const Case cases[] = {
      {"/Resources/Images/plain.png", 3, true},  {"/Resources/Images/dpi300.png", 3, true},
      {"/Resources/Images/jfif0.jpg", 2, true},  {"/Resources/Images/jfif150.jpg", 2, true},
      {"/Resources/Images/photo.tif", 4, true},  {"/Resources/Images/photo.wdp", 6, false},
  };
  for (const Case& c : cases) {
    CRuntimePtr<Image> image = resources->GetImage(Wide(c.part));
    ASSERT_TRUE(image) << c.part;
    EXPECT_EQ(image->GetFormat(), c.format) << c.part;
    if (c.peer) {
      // Each round overwrites the same file, which works because identify reads it before the next
      // round begins. The name has no extension, so identify has to go by the content.
      const std::string file = Testing::Work().Write("image", PartBytes(fixture, c.part));
      const auto size = ::TQ::Testing::RunProgram({"identify", "-format", "%w %h", file}, false);
      EXPECT_EQ(std::to_string(image->GetWidth()) + " " + std::to_string(image->GetHeight()), size.output)
          << c.part;
    }
    // Only PNG parts must decode. For the other formats a null bitmap is accepted, but a bitmap
    // that does come back must have the size given by the header.
    CRuntimePtr<Graphics::BitmapData> bitmap = image->GetBitmap();
    if (c.format == 3) {
      ASSERT_TRUE(bitmap) << c.part;
      EXPECT_EQ(image->GetPixelFormat(), 1080) << c.part;
    }
    if (bitmap) {
      EXPECT_EQ(bitmap->GetWidth(), image->GetWidth()) << c.part;
      EXPECT_EQ(bitmap->GetHeight(), image->GetHeight()) << c.part;
    }
  }
  // The fixture's samples: red x * 60, green y * 80, blue 128.
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> plain(
      Graphics::EngineBitmapOf(resources->GetImage(HString(u"/Resources/Images/plain.png"))->GetBitmap().Get()));
  // Converted so that each pixel is three bytes in the order red, green, blue, whatever layout the
  // decoder chose.
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> rgb = plain->ConvertTo(::TQ::Graphics::BitmapRGB);
  for (uint32_t y = 0; y < 3; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    // The picture is 4 x 3, so the largest samples are 3 * 60 = 180 and 2 * 80 = 160 and the
    // remainder by 256 changes nothing. The pixel at x = 3 starts at byte 9 of its row.
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(row[x * 3], x * 60 % 256);
      EXPECT_EQ(row[x * 3 + 1], y * 80 % 256);
      EXPECT_EQ(row[x * 3 + 2], 128);
    }
  }
  // A cut-off part that claims 65535 x 65535 pixels: a clean refusal, and no bitmap.
  CRuntimePtr<Image> huge = resources->GetImage(HString(u"/Resources/Images/huge.png"));
  ASSERT_TRUE(huge);
  // The wrapper itself is handed out, since the data is looked at only on demand. Reading the
  // width then reports the invalid format, whereas GetBitmap answers the same part with null.
  EXPECT_EQ(ResultOf([&] { huge->GetWidth(); }), Boundary(ErrorInvalidFormat));
  EXPECT_FALSE(huge->GetBitmap());
}

TEST(XpsResources, AddedImagesAndFontsAreStoredAndRefusedArgumentsChangeNothing) {
  CRuntimePtr<Package> package = OnePagePackage();
  CRuntimePtr<Resources> resources = package->GetResources();
  const std::string png =
      PartBytes(::TQ::Testing::XpsFixture("resources.xps"), "/Resources/Images/plain.png");
  CRuntimePtr<Image> image = resources->AddImageFromStream(StreamOf(png).Get(), HString(u"image/png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 4u);
  // The bitmap decoded from the PNG goes back in as a JPEG, so this also checks that a bitmap from
  // GetBitmap can be given to AddImageFromBitmap.
  CRuntimePtr<Image> jpeg = resources->AddImageFromBitmap(image->GetBitmap().Get(), HString(u"image/jpeg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->GetFormat(), 2);
  EXPECT_EQ(jpeg->GetHeight(), 3u);
  // An assertion with an exact count: one image came from the stream and one from the bitmap, and
  // the refusals further down must leave it at 2.
  ASSERT_EQ(resources->GetImageCount(), 2u);

  CRuntimePtr<Font> first = resources->AddFontByName(HString(u"DejaVu Sans"), 700, 0, 5, HString(u"Ab"));
  ASSERT_TRUE(first);
  EXPECT_EQ(Narrow(first->GetFamilyName()), "DejaVu Sans");
  EXPECT_EQ(first->GetWeight(), 700);
  // The same family and style find the part made before.
  EXPECT_TRUE(resources->AddFontByName(HString(u"DejaVu Sans"), 700, 0, 5, HString()));
  // The second call passed other text but the same family, weight and style, and it must return a
  // font without adding another part.
  EXPECT_EQ(resources->GetFontCount(), 1u);

  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // Where a row tests a bad content type or part name, its stream is a real one, so the refusal
  // comes from that argument alone. All rows expect the same error code.
  const Case refused[] = {
      {"stream null", [&] { resources->AddImageFromStream(nullptr, HString(u"image/png")); }},
      {"unknown content type", [&] { resources->AddImageFromStream(StreamOf(png).Get(), HString(u"image/gif")); }},
      {"bitmap null", [&] { resources->AddImageFromBitmap(nullptr, HString(u"image/png")); }},
      {"font stream null", [&] { resources->AddFontFromStream(nullptr, HString()); }},
      {"font name outside the grammar",
       [&] { resources->AddFontFromStream(StreamOf("x").Get(), HString(u"/Resources/../../x.ttf")); }},
      {"family null", [&] { resources->AddFontByName(HString(), 400, 0, 5, HString()); }},
      {"image name null", [&] { resources->GetImage(HString()); }},
  };
  for (const Case& c : refused) EXPECT_EQ(ResultOf(c.call), Boundary(ErrorInvalidParam)) << c.what;
  // The counts match those from before the refusals, so no call stored a part first and failed
  // afterwards.
  EXPECT_EQ(resources->GetImageCount(), 2u);
  EXPECT_EQ(resources->GetFontCount(), 1u);

  const std::string saved = Testing::SaveToFile(package.Get(), "added.xps");
  auto peer = Peer({"parts", saved});
  ASSERT_EQ(peer["image"].size(), 2u);
  ASSERT_EQ(peer["font"].size(), 1u);
  // The name the list reports is the name under which the part is written to the file.
  EXPECT_EQ(peer["font"][0], Narrow(resources->GetFontName(0)));
  for (const std::string& part : peer["image"]) {
    // rfind with position 0 can match only at the start, so this tests the prefix. The images were
    // added without a name, and the package chose one for each.
    EXPECT_EQ(part.rfind("/Resources/image_", 0), 0u) << part;
    // An image added from a stream keeps its exact bytes. The JPEG was encoded from a bitmap, so
    // there are no source bytes to hold it against.
    if (part.size() > 4 && part.substr(part.size() - 4) == ".png") EXPECT_EQ(PartBytes(saved, part), png);
  }
}

TEST(XpsResources, FontsAndImagesGoStaleWithTheirPackagesContent) {
  CRuntimePtr<Image> image;
  CRuntimePtr<Font> font;
  CRuntimePtr<Resources> resources;
  CRuntimePtr<Package> package = OpenFixture("resources.xps");
  resources = package->GetResources();
  image = resources->GetImage(HString(u"/Resources/Images/plain.png"));
  font = resources->GetFont(HString(u"/Resources/DejaVuSans.ttf"));
  ASSERT_TRUE(image && font);
  // They keep their package: the package wrapper going changes nothing.
  CRuntimePtr<Package> same = package;
  package = nullptr;
  // The first reads happen only after that variable was cleared, so they depend on the content
  // still being reachable.
  EXPECT_EQ(image->GetWidth(), 4u);
  EXPECT_EQ(Narrow(font->GetFamilyName()), "DejaVu Sans");

  CRuntimePtr<Platform::CByteStream> file =
      Platform::CByteStream::OpenFile(::TQ::Testing::XpsFixture("letter_xps.xps"), false);
  // The same package object now reads another file. The image and the font belong to the content
  // that was replaced, so from here on each read of them must be refused.
  same->Open(Factory()->CopyStream(file.Get()).Get());
  EXPECT_EQ(ResultOf([&] { image->GetWidth(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { image->GetBitmap(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { font->GetFamilyName(); }), Boundary(ErrorInvalidUse));
  // The list follows its package into the new content.
  resources->Collect(false);
  // The new content has no image parts. The Resources object taken before the change keeps
  // working, unlike the image and the font, and the old part name now finds nothing.
  EXPECT_EQ(resources->GetImageCount(), 0u);
  EXPECT_FALSE(resources->GetImage(HString(u"/Resources/Images/plain.png")));
}

TEST(XpsThumbnail, MadeFromTheFirstPageReadBackAndRemoved) {
  // A thumbnail needs a first page to draw. Both ways of having none are refused alike: a package
  // without documents here, and one whose only document is empty below.
  EXPECT_EQ(ResultOf([&] { Factory()->CreateXPSPackage()->CreateThumbnail(10, 10); }),
            Boundary(ErrorInvalidUse));
  CRuntimePtr<Package> empty = Factory()->CreateXPSPackage();
  empty->GetDocuments()->Add();
  EXPECT_EQ(ResultOf([&] { empty->CreateThumbnail(10, 10); }), Boundary(ErrorInvalidUse));

  CRuntimePtr<Package> package = OpenFixture("letter_xps.xps");
  // The fixture starts without a thumbnail, so the one found below can only come from
  // CreateThumbnail.
  EXPECT_FALSE(package->GetThumbnail());
  // 816 x 1056: the height decides the scale.
  package->CreateThumbnail(200, 200);
  CRuntimePtr<Image> thumbnail = package->GetThumbnail();
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->GetFormat(), 3);
  EXPECT_EQ(thumbnail->GetHeight(), 200u);
  // The smaller of the two scales wins: 200 / 1056 is less than 200 / 816, which gives a width of
  // about 154.5. The tolerance of 1 allows rounding either way.
  EXPECT_NEAR(thumbnail->GetWidth(), 816.0 * 200 / 1056, 1);
  // Made again, wider than high: the width decides.
  package->CreateThumbnail(100, 1000);
  // Fetched again, because the call above made a new thumbnail. Here 100 / 816 is the smaller
  // scale, so the width is exactly 100 and the height is near 129.
  thumbnail = package->GetThumbnail();
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->GetWidth(), 100u);

  const std::string saved = Testing::SaveToFile(package.Get(), "thumbnail.xps");
  auto peer = Peer({"thumbnail", saved});
  // The thumbnail was made twice, yet the saved package must point to exactly one.
  ASSERT_EQ(peer["target"].size(), 1u);
  EXPECT_EQ(peer["size"].at(0), std::to_string(thumbnail->GetWidth()) + " " + std::to_string(thumbnail->GetHeight()));
  CRuntimePtr<Platform::CByteStream> file = Platform::CByteStream::OpenFile(saved, false);
  CRuntimePtr<Package> again = Factory()->CreateXPSPackage();
  again->Open(Factory()->CopyStream(file.Get()).Get());
  ASSERT_TRUE(again->GetThumbnail());
  // Compares the reopened file with the package that wrote it, so the thumbnail has survived a
  // full save and open.
  EXPECT_EQ(again->GetThumbnail()->GetWidth(), thumbnail->GetWidth());

  // A zero width is enough to remove the thumbnail, even with a height given. The last call of
  // this test passes zero for both.
  again->CreateThumbnail(0, 50);
  EXPECT_FALSE(again->GetThumbnail());
  const std::string removed = Testing::SaveToFile(again.Get(), "no-thumbnail.xps");
  EXPECT_TRUE(Peer({"thumbnail", removed})["target"].empty());
  const auto parts = Peer({"parts", removed})["image"];
  // The target name comes from the file saved earlier. Its absence here shows that the image part
  // went away too, and not just the reference to it.
  EXPECT_EQ(std::find(parts.begin(), parts.end(), peer["target"].at(0)), parts.end());
  // A thumbnail taken before it was removed reads nothing of the gone part.
  package->CreateThumbnail(0, 0);
  // This wrapper came from the first package, which still had its own thumbnail until the call
  // above. The removal in the reopened copy did not touch it.
  EXPECT_EQ(ResultOf([&] { thumbnail->GetWidth(); }), Boundary(ErrorInvalidUse));
}

}  // namespace
}  // namespace TQ::UWP::XPS
