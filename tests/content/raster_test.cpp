/*
 * Tests shared bitmaps, raster objects and image brushes against real JPEG and JPEG 2000 files.
 * The suite makes one picture with command-line codecs in a temporary directory, and the tests
 * read the files back as memory streams. Each test gets a fresh page whose edits are recorded on
 * an undo stack, and creates its bitmaps and objects through that page. Refused calls are checked
 * by the error code that ErrorOf returns, where 0 means that no error was raised.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// A file that cannot be opened gives an empty string and no error, so a missing picture shows up
// only in the checks on its content.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte, so without the rewind a reader would start
  // at the end.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// The samples of a binary PNM file (P5 or P6 with a maximum of 255), comment lines skipped.
std::string PnmSamples(const std::string& pnm) {
  std::istringstream in(pnm);
  std::string field;
  // The header is four fields, for the picture here P6, 61, 37 and 255. A token starting with # is
  // not counted, and the rest of its line is dropped.
  for (int fields = 0; fields < 4 && in >> field;) {
    if (field[0] == '#') {
      std::getline(in, field);
      continue;
    }
    ++fields;
  }
  // One whitespace byte ends the header. Skipping more would eat samples whose value happens to be
  // a whitespace code, and for the same reason the rest is read unformatted.
  in.get();
  std::string samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return samples;
}

// RowSize sets the bytes per row, so the buffer fits packed formats such as BitmapGray1 as well as
// BitmapRGB. The tests compare size, format and identity of these bitmaps, never their pixel
// values.
ISmartPtr<Graphics::CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height, uint32_t format) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  const std::string pixels(Graphics::CStreamBitmap::RowSize(format, width) * height, '\x55');
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, format);
}

// A 61 × 37 picture as PPM, written to JPEG by cjpeg and to JPEG 2000 by opj_compress, with
// the peers' own decodings beside them.
class EncodedImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test runs that share the temporary directory apart.
    dir = ::testing::TempDir() + "rich_raster_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    std::ofstream ppm(dir + "/in.ppm", std::ios::binary);
    ppm << "P6\n61 37\n255\n";
    // The last product wraps at 256: the pixel at x 60, y 36 is 240, 216 and 2160 & 0xFF = 112.
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 61; ++x) ppm << char(x * 4) << char(y * 6) << char((x * y) & 0xFF);
    // Closing writes out the buffered samples. The codecs are separate processes and could
    // otherwise read a truncated file.
    ppm.close();
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(
        std::system(("cjpeg -quality 85 -outfile " + dir + "/a.jpg " + dir + "/in.ppm" + quiet).c_str()), 0);
    // The reference is decoded from a.jpg and not taken from in.ppm, because JPEG at quality 85
    // does not give the input samples back.
    ASSERT_EQ(std::system(("djpeg -pnm -outfile " + dir + "/a.pnm " + dir + "/a.jpg" + quiet).c_str()), 0);
    ASSERT_EQ(std::system(("opj_compress -i " + dir + "/in.ppm -o " + dir + "/a.jp2" + quiet).c_str()), 0);
    ASSERT_EQ(std::system(("opj_decompress -i " + dir + "/a.jp2 -o " + dir + "/b.ppm" + quiet).c_str()), 0);
  }

  static void TearDownTestSuite() { static_cast<void>(std::system(("rm -rf " + dir).c_str())); }

  void SetUp() override {
    stack.SetLimit(100);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    root = page->GetRootCollection();
  }

  static std::string dir;
  // Members are destroyed in reverse order, so the page is released before its holder, and the
  // undo stack outlives both.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichCollectionEx* root = nullptr;
};

std::string EncodedImages::dir;

TEST_F(EncodedImages, SharedBitmapsStayEncodedUntilUsedAndDecodeAsThePeers) {
  struct Case {
    const char* file;
    const char* peer;
  };
  for (const Case& c : {Case{"a.jpg", "a.pnm"}, Case{"a.jp2", "b.ppm"}}) {
    SCOPED_TRACE(c.file);
    ISmartPtr<ISharedBitmap> shared = page->CreateSharedBitmap();
    ISmartPtr<IStream> data = StreamOf(ReadFile(dir + "/" + c.file));
    shared->SetEncodedData(data.Get());
    uint32_t width = 0, height = 0;
    // The size is asked for before GetBitmap, so it has to come from the encoded data. The stream
    // must still be there afterwards.
    shared->GetSize(width, height);
    EXPECT_EQ(width, 61u);
    EXPECT_EQ(height, 37u);
    EXPECT_EQ(shared->GetEncodedData(), data.Get());
    EXPECT_EQ(shared->GetName().size(), 16u);
    Graphics::IBitmapData* bitmap = shared->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // A second call returns the same bitmap, so the decoded result is kept.
    EXPECT_EQ(shared->GetBitmap(), bitmap);
    ASSERT_EQ(bitmap->GetFormat(), Graphics::BitmapRGB);
    std::string pixels;
    // Rows are copied one at a time, 61 * 3 = 183 bytes each, which leaves out any padding between
    // them. The total is 183 * 37 = 6771 bytes.
    for (uint32_t y = 0; y < height; ++y)
      pixels.append(reinterpret_cast<const char*>(bitmap->GetRow(static_cast<int32_t>(y))), 61 * 3);
    const std::string expected = PnmSamples(ReadFile(dir + "/" + c.peer));
    ASSERT_EQ(pixels.size(), expected.size());
    // Counting the unequal bytes reports a mismatch as one number instead of up to 6771 failures.
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != expected[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(EncodedImages, SizesAreFixedAndNamesChange) {
  ISmartPtr<ISharedBitmap> shared = page->CreateSharedBitmap();
  // The temporary stream lives until the end of the full expression, so the raw pointer stays
  // valid during the call. Neither this refusal nor the next one fixes a size, as the 61 × 37 JPEG
  // is accepted afterwards.
  EXPECT_EQ(ErrorOf([&] { shared->SetEncodedData(StreamOf("not an image at all").Get()); }),
            ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { shared->SetBitmap(nullptr); }), ErrorInvalidParam);
  shared->SetEncodedData(StreamOf(ReadFile(dir + "/a.jpg")).Get());
  const AString first = shared->GetName();
  // 37 × 61 has as many pixels as 61 × 37, so the two sides must be compared and not just the
  // area.
  EXPECT_EQ(ErrorOf([&] { shared->SetBitmap(MakeBitmap(37, 61, Graphics::BitmapRGB).Get()); }),
            ErrorInvalidUse);
  shared->SetBitmap(MakeBitmap(61, 37, Graphics::BitmapRGB).Get());
  EXPECT_NE(shared->GetName(), first);
  // Once plain pixels replace the JPEG, the old encoded stream no longer describes the image and
  // is gone.
  EXPECT_EQ(shared->GetEncodedData(), nullptr);
  EXPECT_TRUE(shared->Load(StreamOf(ReadFile(dir + "/a.jp2")).Get()));
  // Load reports bad data by returning false, where SetEncodedData raises an error.
  EXPECT_FALSE(shared->Load(StreamOf("garbage").Get()));
  EXPECT_FALSE(shared->Load(nullptr));
  // Another size is refused through Load as well.
  ISmartPtr<ISharedBitmap> small = page->CreateSharedBitmap();
  small->SetBitmap(MakeBitmap(2, 2, Graphics::BitmapRGB).Get());
  EXPECT_FALSE(small->Load(StreamOf(ReadFile(dir + "/a.jpg")).Get()));
}

TEST_F(EncodedImages, HugeHeadersDecodeToNothing) {
  std::string jpeg = ReadFile(dir + "/a.jpg");
  // The frame header (FFC0): precision, then height and width.
  const size_t sof = jpeg.find("\xFF\xC0");
  // Without a match the offsets below would be computed from npos and wrap around.
  ASSERT_NE(sof, std::string::npos);
  // Offsets 0 to 4 hold the marker, a two-byte length and the precision. Bytes 5 to 8 become 0xFF,
  // so height and width both read 65535, about 12.9 GB as RGB.
  for (size_t i = 5; i < 9; ++i) jpeg[sof + i] = '\xFF';
  // Refused when the data is set, or decoding to nothing; never an allocation of its size.
  ISmartPtr<ISharedBitmap> shared = page->CreateSharedBitmap();
  const EngineErrorCode error = ErrorOf([&] { shared->SetEncodedData(StreamOf(jpeg).Get()); });
  if (error == 0) {
    EXPECT_EQ(shared->GetBitmap(), nullptr);
  } else {
    EXPECT_EQ(error, ErrorInvalidFormat);
  }
  // Load may succeed on the header alone, but then GetBitmap has to return null.
  EXPECT_FALSE(shared->Load(StreamOf(jpeg).Get()) && shared->GetBitmap());
}

TEST_F(EncodedImages, RastersCheckSizesAndUndoTheirImages) {
  auto* raster = static_cast<IRichRasterEx*>(root->CreateObject(0, RichObjectRaster));
  // Starting from 9 shows that the zero is written by the call.
  uint32_t width = 9, height = 9;
  raster->GetPixelSize(width, height);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(ErrorOf([&] {
              tq_rect r{};
              raster->GetBounds(tq_matrix(), r);
            }),
            ErrorInvalidUse);
  // The first image fixes the size at 100 × 50. A later one may change the format, here to gray,
  // but not the size.
  raster->SetBitmap(MakeBitmap(100, 50, Graphics::BitmapRGB).Get());
  raster->SetBitmap(MakeBitmap(100, 50, Graphics::BitmapGray8).Get());
  EXPECT_EQ(ErrorOf([&] { raster->SetBitmap(MakeBitmap(50, 100, Graphics::BitmapRGB).Get()); }),
            ErrorInvalidUse);
  tq_rect bounds{};
  // One pixel is one unit before the matrix, so 100 * 2 = 200 and 50 * 3 = 150.
  raster->GetBounds(tq_matrix(2, 0, 0, 3, 0, 0), bounds);
  EXPECT_EQ(bounds, tq_rect(0, 0, 200, 150));

  struct Case {
    uint32_t width;
    uint32_t format;
    bool inlineImage;
  };
  // At 32 rows, one more column of BitmapGray1 is enough to lose the inline flag, and so is
  // BitmapCMYK at the same 32 × 32.
  for (const Case& c : {Case{32, Graphics::BitmapGray1, true}, Case{33, Graphics::BitmapGray1, false},
                        Case{32, Graphics::BitmapCMYK, false}}) {
    SCOPED_TRACE(c.width);
    auto* small = static_cast<IRichRasterEx*>(root->CreateObject(0, RichObjectRaster));
    small->SetBitmap(MakeBitmap(c.width, 32, c.format).Get());
    EXPECT_EQ((ToRichObjectEx(small)->GetInternalFlags() & RichFlagInlineImage) != 0, c.inlineImage);
  }

  // New image data drops the shared bitmap; undo brings both back.
  auto* shown = static_cast<IRichRasterEx*>(root->CreateObject(0, RichObjectRaster));
  ISmartPtr<ISharedBitmap> shared = page->CreateSharedBitmap();
  shared->SetEncodedData(StreamOf(ReadFile(dir + "/a.jpg")).Get());
  shown->SetSharedBitmap(shared.Get());
  ISmartPtr<Graphics::CStreamBitmap> replacement = MakeBitmap(61, 37, Graphics::BitmapRGB);
  shown->SetBitmap(replacement.Get());
  EXPECT_EQ(shown->GetSharedBitmapPtr(), nullptr);
  EXPECT_EQ(shown->GetBitmap(), replacement.Get());
  // A single undo restores the shared bitmap, so SetBitmap must record the change of both as one
  // step.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(shown->GetSharedBitmapPtr(), shared.Get());
  // The redo also puts the replacement back, which the copy below is expected to share.
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(shown->GetSharedBitmapPtr(), nullptr);

  // A copy in another content shares the image and copies the mask brush.
  shown->SetMaskBrush(page->CreateBrush(BrushSolid));
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  // A brush belongs to the content that created it. That is why the copy below needs a new mask
  // brush, owned by the other content.
  EXPECT_EQ(ErrorOf([&] { shown->SetMaskBrush(other->CreateBrush(BrushSolid)); }), ErrorInvalidUse);
  auto* copy = static_cast<IRichRasterEx*>(other->GetRootCollection()->Insert(0, shown));
  EXPECT_EQ(copy->GetBitmap(), replacement.Get());
  ASSERT_NE(copy->GetMaskBrush(), nullptr);
  EXPECT_EQ(copy->GetMaskBrush()->GetContent().Get(), other.Get());

  // An image brush takes a shared bitmap's pixel size.
  auto* brush = static_cast<IImageBrushEx*>(page->CreateBrush(BrushImage));
  brush->SetSharedBitmap(shared.Get());
  tq_rect viewport{};
  brush->GetViewport(viewport);
  EXPECT_EQ(viewport, tq_rect(0, 0, 61, 37));
}

}  // namespace
}  // namespace TQ::Content
