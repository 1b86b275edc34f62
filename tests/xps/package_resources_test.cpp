// The resource registry of an XPS package over resources.xps of make_xps_fixtures.py: fonts
// plain and obfuscated (checked against the font files they were made from), images of every
// decoder with their resolutions, a colour profile, dictionaries inline and as parts, the writer's
// names and content types, and references that must open nothing (schemes, "..", escapes,
// backslashes, a loopback listener that must see no connection).

#include "engine/xps/package_resources.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/documents.h"
#include "engine/xps/font_part.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/resource_scope.h"
#include "engine/xps/text_extractor.h"
#include "engine/xps/xps_image.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Both paths are installed system fonts, read again at run time. The font parts must match these
// files byte for byte, so the fixtures and the tests have to see the same font versions on one
// machine.
constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kOdttf[] = "/Resources/Fonts/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf";

// The folder is created on the first call and shared by the whole test process; the static's
// destructor runs at exit, so paths inside it stay usable for as long as tests run.
Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-resources");
  return folder;
}

// Gives the path of one generated fixture. The script runs once per process, inside the
// initializer of the static, however many tests ask.
std::string Fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    // A failed script is recorded as a failure but doesn't stop anything: the path is still
    // returned. Since the initializer runs once, only the test that called first shows the
    // script's output; later ones just fail to open their package.
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

std::string Narrow(const WString& text) { return Utf16ToUtf8(std::u16string_view(text.data(), text.size())); }

// Opens a new package object for each caller. Tests rely on this: cached wrappers and added parts
// live in the package, so counts start from zero and names added by one test aren't taken in
// another.
ISmartPtr<CPackage> OpenResources() {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(Fixture("resources.xps").c_str()).c_str());
  return package;
}

// Reads in binary up to the end of the file. A file that can't be opened gives an empty string,
// not an error, so a missing font shows up as a failed comparison in the caller.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the whole stream from its start, wherever it stood, and leaves it at the start again. The
// size is taken before the single Read, so the stream must know its full length beforehand.
std::string ReadStream(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return bytes;
}

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte; without this a consumer reading from the
  // current position would find no data.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

TEST(XpsResourceFonts, PlainAndObfuscatedPartsGiveTheProgramsTheyWereMadeFrom) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  struct Case {
    const char* part;
    const char* file;
    const char* family;
  } cases[] = {
      {"/Resources/DejaVuSans.ttf", kSans, "DejaVu Sans"},
      // Names compare without case, and the GUID reads the same in either case.
      {kOdttf, kSerif, "Liberation Serif"},
      {"/resources/fonts/0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0.ODTTF", kSerif, "Liberation Serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    auto* font = static_cast<CFontPart*>(resources->GetFont(c.part, 0));
    ASSERT_NE(font, nullptr);
    // The cast above is unchecked, so the kind is tested here, before the members of CFontPart are
    // relied on.
    EXPECT_EQ(font->GetType(), CXPSFont::kKind);
    ISmartPtr<IStream> data;
    font->GetData(data);
    ASSERT_TRUE(data);
    // Compared inside EXPECT_TRUE so that a mismatch prints only "false"; EXPECT_EQ would write
    // two whole binary fonts into the log.
    EXPECT_TRUE(ReadStream(data.Get()) == ReadFile(c.file));
    EXPECT_EQ(Narrow(font->GetFamilyName()), c.family);
    EXPECT_EQ(font->GetWeight(), 400);
    // 5 is the normal width on the OpenType scale of 1 to 9, as 400 is the normal weight.
    EXPECT_EQ(font->GetStretch(), 5);
    EXPECT_FALSE(font->IsItalic());
  }
  // One part, one wrapper per key; the face index takes part in the key only.
  EXPECT_EQ(resources->GetFont(kOdttf, 0),
            resources->GetFont("/Resources/Fonts/./0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf", 0));
  // A different face index makes a different key, and so a second wrapper over the same part. The
  // index is written as a signed number in the name: UINT32_MAX becomes "#-1".
  CXPSFont* minusOne = resources->GetFont(kOdttf, UINT32_MAX);
  ASSERT_NE(minusOne, nullptr);
  EXPECT_NE(minusOne, resources->GetFont(kOdttf, 0));
  EXPECT_EQ(static_cast<CFontPart*>(minusOne)->GetName(), std::string(kOdttf) + "#-1");
}

TEST(XpsResourceFonts, ObfuscatedPartsWithoutAUsableGuidOrDataAreInvalid) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  for (const char* part :
       {"/Resources/Fonts/short.odttf", "/Resources/Fonts/0b1c2d3e-4f50-6172-8394-ffffc7d8e9f0.odttf"}) {
    SCOPED_TRACE(part);
    auto* font = static_cast<CFontPart*>(resources->GetFont(part, 0));
    ASSERT_NE(font, nullptr);
    // The wrapper is handed out first and the part is decoded only when its stream is asked for,
    // so a broken font fails here and not in GetFont. The first name has no GUID in it; the second
    // has all 32 digits, so its failure comes from the data.
    EXPECT_EQ(ErrorOf([&] { font->GetStream(); }), ErrorInvalidFormat);
  }
  // Missing parts and markup parts are no fonts, and nothing is cached for them.
  EXPECT_EQ(resources->GetFont("/Resources/none.ttf", 0), nullptr);
  EXPECT_EQ(resources->GetFont("/Documents/1/Pages/1.fpage", 0), nullptr);
  // The two are the broken fonts above, which stay registered although their data can't be read.
  // The lookups that returned null added no entry.
  EXPECT_EQ(resources->GetFontCount(), 2u);
}

TEST(XpsResourceFonts, GuidNamesParseAsSixteenBytesInTextOrder) {
  struct Case {
    const char* name;
    bool valid;
    // Expected first and last GUID bytes. For names that must be refused they are zero and never
    // compared.
    uint8_t first, last;
  } cases[] = {
      {"/a/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf", true, 0x0B, 0xF0},
      {"0b1c2d3e4f5061728394a5b6c7d8e9f0.odttf", true, 0x0B, 0xF0},
      // After the last "\\", before the last "."; the parse ends at the first other character.
      {"a\\b\\  0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.x.odttf", true, 0x0B, 0xF0},
      {"/a/  0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf", true, 0x0B, 0xF0},
      {"/a/{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}.odttf", false, 0, 0},
      {"/a/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9.odttf", false, 0, 0},
      {"/a/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0AA.odttf", false, 0, 0},
      {"/a/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9FG.odttf", false, 0, 0},
      {"/a/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0", true, 0x0B, 0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t guid[16] = {};
    // The refused names yield 0, 30, 34 and 31 hex digits, in table order, where exactly 32 are
    // needed: a brace or a "G" ends the parse, and digits in excess are an error, not ignored.
    if (!c.valid) {
      EXPECT_EQ(ErrorOf([&] { ParseFontGuid(c.name, guid); }), ErrorInvalidFormat);
      continue;
    }
    ParseFontGuid(c.name, guid);
    EXPECT_EQ(guid[0], c.first);
    EXPECT_EQ(guid[15], c.last);
    // This byte tells text order from the memory layout of a Windows GUID. "0B1C2D3E" fills bytes
    // 0 to 3, so byte 4 is 0x4F; in the little-endian struct it would be 0x50, and byte 0 would be
    // 0x3E.
    EXPECT_EQ(guid[4], 0x4F);
  }
}

TEST(XpsResourceImages, EveryDecoderGivesSizeTypeAndResolution) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  struct Case {
    const char* part;
    int32_t type;
    // In dots per inch. Zero means that no exact value is expected, only a positive one.
    double resolution;
  } cases[] = {
      // No pHYs chunk, and a JFIF header with an aspect ratio only: 96 dpi.
      {"/Resources/Images/plain.png", ImageTypePNG, 96},
      {"/Resources/Images/dpi300.png", ImageTypePNG, 300},
      {"/Resources/Images/jfif0.jpg", ImageTypeJPEG, 96},
      {"/Resources/Images/jfif150.jpg", ImageTypeJPEG, 150},
      {"/Resources/Images/photo.tif", ImageTypeTIFF, 72},
      {"/Resources/Images/photo.wdp", ImageTypeJPEGXR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    CImage* image = resources->GetImage(c.part);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), CImage::kKind);
    EXPECT_EQ(image->GetImageType(), c.type);
    EXPECT_EQ(image->GetWidth(), 4u);
    EXPECT_EQ(image->GetHeight(), 3u);
    if (c.resolution) {
      // The tolerance is needed because PNG stores whole pixels per metre: 300 dpi is kept as
      // 11811, which reads back as 299.9994.
      EXPECT_NEAR(image->GetResolution(), c.resolution, 0.01);
    }
    EXPECT_GT(image->GetResolution(), 0);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = image->GetBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 4u);
    EXPECT_EQ(bitmap->GetHeight(), 3u);
    // The JPEG test must agree with the type for each row, so it is checked for the other formats
    // as well.
    EXPECT_EQ(resources->IsJpegImage(c.part), c.type == ImageTypeJPEG);
  }
  EXPECT_EQ(resources->GetImage("/Resources/Images/jfif0.jpg")->GetPixelFormat(),
            uint32_t{Graphics::BitmapRGB});
  // A header that claims 65535 x 65535 over 100 bytes decodes nothing.
  CImage* huge = resources->GetImage("/Resources/Images/huge.png");
  // The image object exists before anything is decoded; the error comes from GetBitmap. 65535 x
  // 65535 is 4,294,836,225 pixels, which just fits 32 bits, but the byte count at 3 or 4 bytes a
  // pixel doesn't.
  ASSERT_NE(huge, nullptr);
  const EngineErrorCode error = ErrorOf([&] { huge->GetBitmap(); });
  // Either code is accepted: decoding may stop at the claimed size or at the data that runs out.
  EXPECT_TRUE(error == ErrorOutOfMemory || error == ErrorInvalidFormat) << error;
  // A part that exists but isn't an image gives null just like a part that doesn't exist.
  EXPECT_EQ(resources->GetImage("/Resources/shared.dict"), nullptr);
  EXPECT_EQ(resources->GetImage("/Resources/Images/none.png"), nullptr);
}

TEST(XpsResourceProfiles, AnRgbProfileTransformsIntoSrgb) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  CColorTansformer* profile = resources->GetColorTransformer("/Resources/profile.icc");
  ASSERT_NE(profile, nullptr);
  ASSERT_NE(profile->GetColorSpace(), nullptr);
  EXPECT_EQ(profile->GetName(), u"/Resources/profile.icc");
  const float blue[3] = {0.0f, 0.0f, 1.0f};
  double rgb[3] = {};
  // The limits below are loose because the profile's blue need not land exactly on the blue of
  // sRGB; they only show that the channels keep their order and range.
  ASSERT_TRUE(profile->Transform(blue, 3, rgb));
  EXPECT_LT(rgb[0], 0.1);
  EXPECT_LT(rgb[1], 0.1);
  EXPECT_GT(rgb[2], 0.9);
  const float seven[7] = {};
  // An unsupported number of channels throws, while a part that holds no usable profile makes
  // Transform return false. Callers have to handle both.
  EXPECT_EQ(ErrorOf([&] { profile->Transform(seven, 7, rgb); }), ErrorInvalidFormat);
  // A part that is no profile transforms nothing.
  CColorTansformer* notProfile = resources->GetColorTransformer("/Resources/Images/plain.png");
  // Null is returned for a missing part only; the content isn't judged until Transform is called.
  ASSERT_NE(notProfile, nullptr);
  EXPECT_FALSE(notProfile->Transform(blue, 3, rgb));
  EXPECT_EQ(resources->GetColorTransformer("/Resources/none.icc"), nullptr);
}

TEST(XpsResourceDictionaries, InlineAndPartDictionariesResolveKeys) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  XML::Node* shared = resources->GetResourceDictionary("/Resources/shared.dict");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(std::u16string_view(shared->GetName()), u"ResourceDictionary");
  // The same node comes back for a name in another case, so the dictionary is parsed once and its
  // nodes can be compared by pointer.
  EXPECT_EQ(resources->GetResourceDictionary("/resources/SHARED.dict"), shared);
  EXPECT_EQ(resources->GetResourceDictionary("/Resources/none.dict"), nullptr);
  EXPECT_EQ(resources->GetResourceDictionary("/Resources/profile.icc"), nullptr);

  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  // The page's folder is the base for relative references to dictionary parts.
  ResourceScope scope(package.Get(), page->GetFolder());
  XML::Node* root = page->GetMarkup();
  XML::Node* pageResources = root->GetFirstChild();
  XML::Node* canvas = pageResources->GetNextSibling();
  // Outer dictionary first, then the canvas's own, as nesting in the markup would push them. The
  // canvas needs one more step down, because its dictionary sits inside a property element.
  scope.PushDictionary(pageResources->GetFirstChild());
  scope.PushDictionary(canvas->GetFirstChild()->GetFirstChild());
  AString folder;
  XML::Node* ink = scope.FindResource(u"ink", &folder);
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(std::u16string_view(ink->GetAttribute(u"Color")), u"#FF2040A0");
  // The folder belongs to the dictionary part that holds the entry, not to the page. Relative URIs
  // inside the found resource have to be resolved against it.
  EXPECT_EQ(folder, "/Resources/");
  ASSERT_NE(scope.FindResource(u"red"), nullptr);
  // An unknown key is an ordinary result, null, and doesn't throw.
  EXPECT_EQ(scope.FindResource(u"blue"), nullptr);
}

TEST(XpsResourceRegistry, RefreshLoadsEveryFontAndImagePart) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  resources->Refresh(false);
  // Four fonts include the two whose data is broken, and seven images include the oversized PNG:
  // loading registers parts without decoding them.
  EXPECT_EQ(resources->GetFontCount(), 4u);
  EXPECT_EQ(resources->GetImageCount(), 7u);
  EXPECT_EQ(Narrow(resources->GetImageName(0)), "/Resources/Images/dpi300.png");
  // Fonts loaded by Refresh are keyed with face index -1, so they are other entries than those of
  // GetFont(part, 0).
  EXPECT_EQ(Narrow(resources->GetFontName(0)), "/Resources/DejaVuSans.ttf#-1");
  // With seven images the valid indexes are 0 to 6, so 7 is the first one out of range.
  EXPECT_EQ(ErrorOf([&] { resources->GetImageName(7); }), ErrorOutOfRange);
  // FindFont takes the bare part name, without the "#-1" that GetFontName shows.
  EXPECT_NE(resources->FindFont(u"/Resources/DejaVuSans.ttf"), nullptr);
  EXPECT_NE(resources->FindImage(u"/Resources/Images/photo.tif"), nullptr);
  // With true the registry ends up empty; the parts aren't loaded again by this call.
  resources->Refresh(true);
  EXPECT_EQ(resources->GetFontCount(), 0u);
  EXPECT_EQ(resources->GetImageCount(), 0u);
}

TEST(XpsResourceRegistry, NewPartsGetUniqueNamesContentTypesAndStorage) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  OPC::Package* opc = package->GetOPCPackage();
  // This one stream is added three times below without a rewind, and the last copy still decodes
  // after reopening, so AddImage must not depend on where the caller left the position.
  ISmartPtr<IStream> jpegData = resources->GetImage("/Resources/Images/jfif150.jpg")->GetStream();
  const AString first = resources->AddImage(jpegData.Get(), ImageTypeJPEG, nullptr);
  const AString second = resources->AddImage(jpegData.Get(), ImageTypeJPEG, nullptr);
  EXPECT_TRUE(std::regex_match(first.c_str(), std::regex("/Resources/image_X[0-9]{3}\\.jpg")));
  EXPECT_TRUE(std::regex_match(second.c_str(), std::regex("/Resources/image_X[0-9]{3}\\.jpg")));
  EXPECT_NE(first, second);
  EXPECT_EQ(resources->GetImage(first.c_str())->GetWidth(), 4u);
  // TIFF is stored deflated, the other image types as they are.
  const std::string zeros(4096, '\0');
  // The data is 4096 zeros, not an image, which shows that adding doesn't decode. Zeros also
  // shrink under deflate for certain, so the stored size tells whether the entry was compressed.
  const AString tiff = resources->AddImage(StreamOf(zeros).Get(), ImageTypeTIFF, nullptr);
  const AString png = resources->AddImage(StreamOf(zeros).Get(), ImageTypePNG, u"/Resources/Added/zeros.png");
  // Archive entries are named without the leading slash of a part name, hence the + 1.
  EXPECT_LT(opc->LookupEntry(tiff.c_str() + 1)->Data->GetSize(), 4096u);
  EXPECT_EQ(opc->LookupEntry(png.c_str() + 1)->Data->GetSize(), 4096u);
  // A caller's name with its own extension still gets a content type of its own.
  const AString jpe = resources->AddImage(jpegData.Get(), ImageTypeJPEG, u"/Resources/Added/photo.jpe");
  EXPECT_EQ(opc->GetContentType(jpe.c_str()), "image/jpeg");

  const AString font = resources->AddFont(StreamOf(ReadFile(kSans)).Get(), nullptr);
  EXPECT_TRUE(std::regex_match(font.c_str(), std::regex("/Resources/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                        "[0-9a-f]{4}-[0-9a-f]{12}\\.ttf")));
  EXPECT_EQ(opc->GetContentType(font.c_str()), kFontContentType);
  ISmartPtr<CFontPart> named =
      resources->AddFontData(StreamOf(ReadFile(kSans)).Get(), u"/Resources/Added/sans.otf");
  EXPECT_EQ(Narrow(named->GetFamilyName()), "DejaVu Sans");
  EXPECT_EQ(opc->GetContentType("/Resources/Added/sans.otf"), kFontContentType);
  // A font name from the caller must have an extension; none is added for it.
  EXPECT_EQ(ErrorOf([&] { resources->AddFont(StreamOf("x").Get(), u"/Resources/Added/noext"); }),
            ErrorInvalidParam);

  // Installed faces are stored once per family and style; bitmaps are encoded into new parts.
  ISmartPtr<CFontPart> system = resources->AddSystemFont(u"DejaVu Sans", 400, 0, 5, nullptr);
  EXPECT_EQ(Narrow(system->GetFamilyName()), "DejaVu Sans");
  // Compared by pointer: the same family and style must give back the part already stored, while
  // weight 700 below is another face and gets its own.
  EXPECT_EQ(resources->AddSystemFont(u"DejaVu Sans", 400, 0, 5, nullptr).Get(), system.Get());
  EXPECT_NE(resources->AddSystemFont(u"DejaVu Sans", 700, 0, 5, nullptr).Get(), system.Get());
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = resources->GetImage("/Resources/Images/plain.png")->GetBitmap();
  ISmartPtr<CImage> encoded = resources->AddBitmap(bitmap.Get(), ImageTypePNG, nullptr);
  EXPECT_EQ(encoded->GetWidth(), 4u);
  EXPECT_EQ(encoded->GetImageType(), ImageTypePNG);

  const AString profile = resources->AddColorProfile(
      StreamOf(ReadFile("/usr/share/color/icc/ghostscript/default_rgb.icc")).Get());
  EXPECT_TRUE(std::regex_match(profile.c_str(), std::regex("/Resources/color_profile_X[0-9]{3}\\.icc")));
  EXPECT_EQ(opc->GetContentType(profile.c_str()), CPackageResources::kColorProfileContentType);

  // What was added survives a save and reads back in a new package.
  ISmartPtr<CMemoryStream> saved = MakeRef<CMemoryStream>();
  package->SaveStream(saved.Get());
  auto reopened = MakeRef<CPackage>();
  // Saving leaves the stream at its end, and opening needs it at the start.
  saved->Rewind();
  reopened->OpenStream(saved.Get());
  // This part holds only zeros, so its type can't have come from a signature in the data; it has
  // to survive through the part's name or content type.
  EXPECT_EQ(reopened->GetResources()->GetImage(tiff.c_str())->GetImageType(), ImageTypeTIFF);
  EXPECT_EQ(reopened->GetResources()->GetImage(jpe.c_str())->GetHeight(), 3u);
  EXPECT_NE(reopened->GetResources()->GetFont(font.c_str(), 0), nullptr);
}

TEST(XpsResourceRegistry, CallerNamesOutsideThePackagingGrammarAreRefused) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  // Neither an image nor a font, so a refusal in the loop must come from the name. The last call
  // of the test stores the same bytes under a good name and succeeds.
  ISmartPtr<IStream> data = StreamOf("not checked");
  const char16_t* bad[] = {
      u"/Resources/../x.png",
      u"/Resources/%2e%2e/x.png",
      u"/Resources/%2E%2E/x.png",
      u"\\Resources\\x.png",
      u"/Resources//x.png",
      u"/Resources/./",
      u"/Resources/a%2Fb.png",
      u"/[Content_Types].xml",
      u"/_rels/x.png",
      u"",
      // Taken already (in another case).
      u"/resources/images/PLAIN.png",
  };
  for (const char16_t* name : bad) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string_view(name)));
    // Both ways of adding go through the same name rules. An empty name is refused too; only a
    // null pointer asks for a generated one.
    EXPECT_EQ(ErrorOf([&] { resources->AddImage(data.Get(), ImageTypePNG, name); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { resources->AddFont(data.Get(), name); }), ErrorInvalidParam);
  }
  EXPECT_EQ(ErrorOf([&] { resources->AddImage(data.Get(), 1, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { resources->AddImage(nullptr, ImageTypePNG, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { resources->AddBitmap(nullptr, ImageTypePNG, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { resources->AddSystemFont(nullptr, 400, 0, 5, nullptr); }), ErrorInvalidParam);
  // "./" steps are dropped and escapes decoded before the name is used.
  EXPECT_EQ(resources->AddImage(data.Get(), ImageTypePNG, u"/Resources/./Added/%41.png"),
            "/Resources/Added/A.png");
}

TEST(XpsResourceRegistry, SharedDictionaryEntriesAndUniqueKeys) {
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  EXPECT_EQ(resources->GetDictionaryPartName(), u"/Resources/tq.dict");
  XML::Node* linear = resources->GetDictionaryEntry(u"k1", DictionaryLinearGradient);
  EXPECT_EQ(std::u16string_view(linear->GetName()), u"LinearGradientBrush");
  // Gives the entry a child, so that the reuse of "k1" below has something to remove.
  linear->AppendChild(u"LinearGradientBrush.GradientStops", XML::XmlElement);
  XML::Node* visual = resources->GetDictionaryEntry(u"k2", DictionaryVisualBrush);
  EXPECT_EQ(std::u16string_view(visual->GetName()), u"VisualBrush");
  // A key met again is reused, emptied, whatever kind is asked for.
  XML::Node* again = resources->GetDictionaryEntry(u"k1", DictionaryRadialGradient);
  EXPECT_EQ(again, linear);
  EXPECT_EQ(again->GetFirstChild(), nullptr);
  EXPECT_EQ(package->GetOPCPackage()->GetContentType("/Resources/tq.dict"),
            CPackageResources::kDictionaryContentType);
  EXPECT_EQ(resources->MakeUniqueKey(u"k"), u"k1");
  EXPECT_EQ(resources->MakeUniqueKey(u"k"), u"k2");
  // The number runs on across prefixes: after k1 and k2 the next key is brush3, not brush1.
  EXPECT_EQ(resources->MakeUniqueKey(u"brush"), u"brush3");
}

// A listener on a loopback port of its own: no reference may ever reach it.
class CLoopbackListener {
 public:
  // Port 0 is left in the address, so the system picks a free port and parallel runs don't
  // collide. The number is known only after bind, which is why getsockname has to follow.
  CLoopbackListener() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 4) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no loopback listener";
    m_port = ntohs(address.sin_port);
  }
  ~CLoopbackListener() { close(m_socket); }
  int Port() const { return m_port; }
  // A listening socket becomes readable when a connection waits in its queue, so no accept is
  // needed. The timeout of 0 makes this a snapshot: it has to be called after the work it is meant
  // to watch.
  bool SawConnection() const {
    pollfd entry{m_socket, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }

 private:
  int m_socket = -1;
  int m_port = 0;
};

TEST(XpsResourceHostile, SchemesDotsEscapesAndBackslashesOpenNothing) {
  CLoopbackListener listener;
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  // The path after the port names a font that does exist in the package. Code that merely dropped
  // the scheme and host would find it, and the checks below would fail.
  const std::string http =
      "http://127.0.0.1:" + std::to_string(listener.Port()) + "/Resources/DejaVuSans.ttf";
  for (const std::string& uri :
       {std::string("file:///etc/passwd"), http, std::string("/Resources/../Resources/DejaVuSans.ttf"),
        std::string("/Resources/%2e%2e/Resources/DejaVuSans.ttf"), std::string("\\Resources\\DejaVuSans.ttf"),
        std::string("//127.0.0.1/x.png")}) {
    SCOPED_TRACE(uri);
    AString part;
    // Most of these forms would reach the real DejaVuSans.ttf if they were normalized, so a
    // refusal here shows that the form itself is rejected, not that the part is missing.
    EXPECT_FALSE(resources->Resolve("/Documents/1/Pages/1.fpage", uri.c_str(), part));
    EXPECT_EQ(resources->GetFont(uri.c_str(), 0), nullptr);
    EXPECT_EQ(resources->GetImage(uri.c_str()), nullptr);
  }
  // The same references in page markup: the text is still read, the hostile runs without a font.
  const std::string markup =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
      "<Glyphs FontUri=\"../../../Resources/DejaVuSans.ttf\" FontRenderingEmSize=\"12\" OriginX=\"96\" "
      "OriginY=\"100\" UnicodeString=\"Ok\"/>"
      "<Glyphs FontUri=\"" +
      http +
      "\" FontRenderingEmSize=\"12\" OriginX=\"96\" OriginY=\"200\" UnicodeString=\"Net\"/>"
      "<Glyphs FontUri=\"file:///etc/passwd\" FontRenderingEmSize=\"12\" OriginX=\"96\" OriginY=\"300\" "
      "UnicodeString=\"File\"/>"
      "<Path Data=\"M 0,0 h 10 v 10 z\"><Path.Fill><ImageBrush ImageSource=\"" +
      http +
      "\" Viewbox=\"0,0,4,3\" ViewboxUnits=\"Absolute\" Viewport=\"0,0,4,3\" ViewportUnits=\"Absolute\"/>"
      "</Path.Fill></Path></FixedPage>";
  XML::Document document;
  document.LoadFromText(markup.data(), static_cast<uint32_t>(markup.size()));
  // Adopt takes over the reference that the create function returns. The base may be a part name,
  // as here, or a folder ending in a slash, as in the last test.
  ISmartPtr<Graphics::IGlyphsMeasure> measure = ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(
      Graphics::CreateXPSGlyphsMeasure(resources, "/Documents/1/Pages/1.fpage"));
  CTextExtractor extractor(document.GetRoot(), package.Get(), "/Documents/1/Pages/",
                           TextSpaces | TextLineBreaks, measure.Get());
  extractor.SetRange(0, UINT32_MAX, true);
  tq_vector<tq_quad> quads;
  const WString text = extractor.ExtractPage(quads);
  EXPECT_NE(Narrow(text).find("Ok"), std::string::npos);
  EXPECT_NE(Narrow(text).find("Net"), std::string::npos);
  EXPECT_NE(Narrow(text).find("File"), std::string::npos);
  // One quad for each UTF-16 unit, including the spaces and line breaks the extractor puts in, so
  // text and quads share their indexes.
  EXPECT_EQ(quads.size(), text.size());
  ASSERT_FALSE(quads.empty());
  EXPECT_GT(quads[0].p[1].x - quads[0].p[0].x, 1.0);  // "O" measured with the package's font
  // Checked last, so that it covers the direct lookups as well as the extraction from markup.
  EXPECT_FALSE(listener.SawConnection());
}

TEST(XpsResourceText, QuadsOfEmbeddedFontsFollowTheGlyphAdvances) {
  ISmartPtr<CPackage> package = OpenResources();
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  tq_vector<tq_quad> quads;
  const WString text = page->GetTextRegion(TextSpaces | TextLineBreaks, quads);
  // Fatal on purpose: the loop below indexes the quads with positions found in the text.
  ASSERT_EQ(quads.size(), text.size());
  const std::string narrow = Narrow(text);
  for (const char* run : {"Plain sans text", "Obfuscated serif text"}) {
    SCOPED_TRACE(run);
    // The position is an offset in UTF-8 but is used as an index of UTF-16 units. The two agree
    // only while the text before the run is plain ASCII, which page text added to the fixture must
    // respect.
    const size_t at = narrow.find(run);
    ASSERT_NE(at, std::string::npos);
    // Each character starts where the one before it ends, at the run's origin first.
    EXPECT_NEAR(quads[at].p[0].x, 96, 1e-6);
    for (size_t i = at + 1; i < at + std::strlen(run); ++i)
      EXPECT_NEAR(quads[i].p[0].x, quads[i - 1].p[1].x, 1e-6);
    // Equal edges alone would also hold if each quad had no width, so the first character must
    // have a real one.
    EXPECT_GT(quads[at].p[1].x - quads[at].p[0].x, 3.0);
  }
}

TEST(XpsResourceText, OneUriTextFromTwoFoldersMeasuresWithTheFontOfEach) {
  // The package's measurers share one collection: a face must be kept under the part it came
  // from, not under the URI as written.
  ISmartPtr<CPackage> package = OpenResources();
  CPackageResources* resources = package->GetResources();
  resources->AddFont(StreamOf(ReadFile(kSans)).Get(), u"/A/Fonts/f.ttf");
  resources->AddFont(StreamOf(ReadFile(kSerif)).Get(), u"/B/Fonts/f.ttf");
  const std::string markup =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
      "<Glyphs FontUri=\"../Fonts/f.ttf\" FontRenderingEmSize=\"20\" OriginX=\"0\" OriginY=\"50\" "
      "UnicodeString=\"m\"/></FixedPage>";
  XML::Document document;
  document.LoadFromText(markup.data(), static_cast<uint32_t>(markup.size()));
  double widths[2] = {};
  const char* folders[2] = {"/A/Pages/", "/B/Pages/"};
  // Both passes measure the same element with the same URI text; only the folder changes. If faces
  // were cached by that text, the second pass would reuse the sans font and give 19.48 instead of
  // 15.56.
  for (int i = 0; i < 2; ++i) {
    ISmartPtr<Graphics::IGlyphsMeasure> measure =
        ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(Graphics::CreateXPSGlyphsMeasure(resources, folders[i]));
    tq_vector<Graphics::GlyphClusterBox> boxes;
    measure->MeasureElement(document.GetRoot()->GetFirstChild(), boxes, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    widths[i] = boxes[0].width;
  }
  // "m" is 0.974 em wide in DejaVu Sans and 0.778 em in Liberation Serif.
  EXPECT_NEAR(widths[0], 20 * 1995.0 / 2048, 0.05);
  // Both fonts have 2048 units per em, so an advance of 1593 at size 20 is 15.56, and 1995 is
  // 19.48. The gap of nearly 4 is far above the tolerance, so the fonts can't be confused.
  EXPECT_NEAR(widths[1], 20 * 1593.0 / 2048, 0.05);
}

}  // namespace
}  // namespace TQ::XPS
