/*
 * Checks the engine's object factory: what the create operations return, which arguments raise,
 * how bitmap layouts are computed and which services are held by the factory. Tables drive most of
 * the tests: a row pairs a call or its arguments with the expected kind, error code or sizes, and
 * ErrorOf turns a raised engine error into a code, with 0 for none. KindOfNew and KindOf reduce a
 * new object to its kind number and check its reference count on the way. Each test makes a
 * factory of its own, but the memory service is shared by the process, so the test that changes it
 * must restore it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/documents/image_document.h"
#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/zip_package.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/regions/region.h"
#include "engine/media/barcode/barcode.h"
#include "engine/media/u3d/media_3d.h"
#include "engine/os/com_stream.h"
#include "engine/os/file.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/viewer/viewer.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "platform/com/com_object_stream.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"

// The engine only declares the interfaces of the subsystems that are not built yet. These
// stand-ins complete them for this test alone, so that their create operations can be called at
// all; no object of them is ever made (the operations raise first). The issue that builds a
// subsystem replaces its stand-ins with the subsystem's headers and marks its rows built.
namespace TQ {
// Deriving from IRefObject is enough for these types: KindOfNew calls nothing on an object but
// AddRef, Release and GetType.
class IFragmentDocument : public IRefObject {};
class ICompositeDocument : public IRefObject {};
class IAcquisitionDocument : public IRefObject {};
namespace Graphics {
class IInkImageEx : public IRefObject {};
}  // namespace Graphics
namespace XPS {
class IPackageEx : public IRefObject {};
}  // namespace XPS
namespace OCF {
class IPackage : public IRefObject {};
}  // namespace OCF
namespace PALM {
class IPackage : public IRefObject {};
}  // namespace PALM
namespace FB {
class IPackage : public IRefObject {};
}  // namespace FB
namespace Layout {
class IDocument : public IRefObject {};
}  // namespace Layout
namespace ZUGFeRD {
class IInvoiceDocument : public IRefObject {};
class IInvoiceStream : public IRefObject {};
}  // namespace ZUGFeRD
namespace EInvoice {
class IInvoiceDocument : public IRefObject {};
}  // namespace EInvoice
namespace NAV {
class INavPackageEx : public IRefObject {};
}  // namespace NAV
namespace XMP {
class IDocument : public IRefObject {};
}  // namespace XMP
}  // namespace TQ

namespace TQ {
namespace {

using ::TQ::Testing::ErrorOf;

// Widens byte by byte without decoding, so it is right for ASCII only; a multi-byte UTF-8
// character in a folder path would become several wrong units.
WString W(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

// The kind of a new object, which must come with exactly the caller's one reference.
template <class I>
int32_t KindOfNew(const ISmartPtr<I>& object) {
  // An empty pointer is recorded as a failure and answered with 0 instead of being dereferenced,
  // so the remaining rows of the table still run.
  if (!object) {
    ADD_FAILURE() << "no object";
    return 0;
  }
  // AddRef returns the new count: the caller's one reference plus this one makes 2, and a
  // reference leaked by the factory would make 3. The pointer comes in by const reference because
  // a copy of it would hold a reference too and spoil the count.
  EXPECT_EQ(object->AddRef(), 2);
  object->Release();
  return object->GetType();
}

using Call = std::function<int32_t(CAppFactory&)>;

// The kind of what an operation creates from the given arguments.
template <class R, class... P, class... A>
Call KindOf(R (CAppFactory::*operation)(P...), A... args) {
  // The operation and its arguments are captured by value, so a row can be called long after it
  // was built. For a pointer argument only the pointer is copied: the pixels below must outlive
  // the table. The object returned by the operation is a temporary that lives until KindOfNew has
  // finished with it.
  return [=](CAppFactory& factory) { return KindOfNew((factory.*operation)(args...)); };
}

TEST(AppFactoryTest, EveryCreateOperationGivesItsKindOrIsNotBuiltYet) {
  Testing::CTempFolder folder("tq-factory");
  ASSERT_TRUE(folder.Ok());
  // Opening for reading needs a file that is already on disk, so this one is written first; the
  // next path is only a name, and the factory has to create its file.
  const WString existing = W(folder.Write("existing.bin", "data"));
  const WString created = W(folder.File("created.bin"));
  Platform::IComObjectStream* com = nullptr;
  // This one reference belongs to the test until the Release at its end; the row that wraps the
  // stream only borrows the raw pointer.
  ASSERT_EQ(Platform::CreateMemoryComStream(&com), Platform::kOk);
  // Six bytes are exactly what 3 x 2 pixels of format 0x31 take: 3 bytes a row, two rows.
  const uint8_t pixels[6] = {};

  struct Case {
    const char* operation;
    int32_t kind;  // the kind of the created object; 0: the operation is not built yet
    Call call;
  };
  // Kinds are not unique: files, packages, barcodes and others all answer 1, so such a row shows
  // that a proper object came back but not which class it has. Several rows capture locals of this
  // test by reference and must not be called after it returns.
  const Case cases[] = {
      {"CreateMemoryStream", 3,
       [](CAppFactory& f) {
         ISmartPtr<ISmartStream> stream = f.CreateMemoryStream();
         EXPECT_EQ(stream->GetSize(), 0u);
         return KindOfNew(stream);
       }},
      {"OpenFileForRead", 1, [&](CAppFactory& f) { return KindOfNew(f.OpenFileForRead(existing.c_str())); }},
      {"OpenFileForWrite", 1, [&](CAppFactory& f) { return KindOfNew(f.OpenFileForWrite(created.c_str())); }},
      {"CreateStreamOverComStream", 1,
       [&](CAppFactory& f) {
         ISmartPtr<IComStream> stream = f.CreateStreamOverComStream(com);
         EXPECT_EQ(stream->GetComStream(), com);
         // Written through the wrapper but measured on the COM stream itself, so the 3 bytes must
         // really have arrived there.
         EXPECT_EQ(stream->Write("abc", 3), 3u);
         uint64_t size = 0;
         EXPECT_EQ(com->Stat(&size), Platform::kOk);
         EXPECT_EQ(size, 3u);
         return KindOfNew(stream);
       }},
      {"CreateCryptoCert", 5, KindOf(&CAppFactory::CreateCryptoCert)},
      {"CreateCryptoKey", 4, KindOf(&CAppFactory::CreateCryptoKey)},
      {"CreateRegion", 7,
       [](CAppFactory& f) {
         ISmartPtr<Graphics::IRegionEx> region = f.CreateRegion();
         EXPECT_EQ(region->GetCount(), 0u);
         return KindOfNew(region);
       }},
      {"LoadImage", 6,
       [](CAppFactory& f) {
         // A BMP of one pixel, 24 bits.
         const std::string bmp =
             std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
             std::string(24, '\0') + std::string("\x10\x20\x30\0", 4);
         ISmartPtr<ISmartStream> stream = f.CreateMemoryStream();
         stream->Write(bmp.data(), static_cast<uint32_t>(bmp.size()));
         // Writing leaves the position at the end; without the rewind the loader would start
         // behind the last byte.
         stream->Rewind();
         ISmartPtr<Graphics::IBitmapDataEx> bitmap = f.LoadImage(stream.Get());
         EXPECT_EQ(bitmap->GetFormat(), 0x438u);
         // A 24-bit BMP stores blue, green, red, while the bitmap's row begins with red: 10 20 30
         // in the file reads back as 30 20 10.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap->GetRow(0)), 3), "\x30\x20\x10");
         bitmap->GetRow(-1);
         return KindOfNew(bitmap);
       }},
      {"CreateBitmap", 6, KindOf(&CAppFactory::CreateBitmap, 3u, 2u, 0x31u, pixels)},
      {"CreateInkImage", 1, KindOf(&CAppFactory::CreateInkImage, static_cast<ISequentialStream*>(nullptr))},
      {"CreateDrawingContext", 9, KindOf(&CAppFactory::CreateDrawingContext, 1)},
      {"CreateTextDocument", 47, KindOf(&CAppFactory::CreateTextDocument)},
      {"CreateRichTextDocument", 52, KindOf(&CAppFactory::CreateRichTextDocument)},
      {"CreateImageDocument", 41, KindOf(&CAppFactory::CreateImageDocument)},
      {"CreatePDFDocument", 11, KindOf(&CAppFactory::CreatePDFDocument)},
      {"CreateXPSPackage", 34, KindOf(&CAppFactory::CreateXPSPackage)},
      {"CreateOOXMLPackage", 1, KindOf(&CAppFactory::CreateOOXMLPackage)},
      {"CreateEPUBPackage", 1, KindOf(&CAppFactory::CreateEPUBPackage)},
      {"CreatePalmPackage", 1, KindOf(&CAppFactory::CreatePalmPackage)},
      {"CreateFictionBookPackage", 1, KindOf(&CAppFactory::CreateFictionBookPackage)},
      {"CreateZipPackage", 1, KindOf(&CAppFactory::CreateZipPackage)},
      {"CreateFragmentDocument", 42, KindOf(&CAppFactory::CreateFragmentDocument)},
      {"CreateCompositeDocument", 46, KindOf(&CAppFactory::CreateCompositeDocument)},
      {"CreateAcquisitionDocument", 48, KindOf(&CAppFactory::CreateAcquisitionDocument)},
      {"CreateLayoutDocument", 49, KindOf(&CAppFactory::CreateLayoutDocument)},
      {"CreateZUGFeRDDocument", 33, KindOf(&CAppFactory::CreateZUGFeRDDocument)},
      {"CreateEInvoiceDocument", 54, KindOf(&CAppFactory::CreateEInvoiceDocument)},
      {"CreateTextBox", 1, KindOf(&CAppFactory::CreateTextBox)},
      {"CreateNavigatorPackage", 1, KindOf(&CAppFactory::CreateNavigatorPackage)},
      {"CreateXMPDocument", 51, KindOf(&CAppFactory::CreateXMPDocument)},
      {"CreateBarcode(1)", 1, KindOf(&CAppFactory::CreateBarcode, 1)},
      {"CreateBarcode(3)", 1, KindOf(&CAppFactory::CreateBarcode, 3)},
      {"CreateInvoiceStream", 1, KindOf(&CAppFactory::CreateInvoiceStream)},
      {"CreateViewer", 1, KindOf(&CAppFactory::CreateViewer)},
  };

  CAppFactory factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Reset for each row: when a call raises, the assignment in the lambda is not reached, and a
    // kind left from the row before would be compared instead.
    int32_t kind = 0;
    const EngineErrorCode code = ErrorOf([&] { kind = c.call(factory); });
    if (c.kind != 0) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(kind, c.kind);
    } else {
      EXPECT_EQ(code, ErrorNotImplemented);
      EXPECT_EQ(kind, 0);
    }
  }
  com->Release();
}

TEST(AppFactoryTest, ArgumentErrorsRaiseAndNoneGivesNone) {
  CAppFactory factory;
  // No image stream is not an error: the answer is an empty pointer. Missing pixels or a null file
  // path, in the table below, raise instead.
  EXPECT_FALSE(factory.LoadImage(nullptr));
  EXPECT_FALSE(factory.ConvertImage(nullptr));
  Testing::CTempFolder folder("tq-factory");
  ASSERT_TRUE(folder.Ok());
  const WString missing = W(folder.File("missing.bin"));
  struct Case {
    const char* call;
    std::function<void()> run;
    EngineErrorCode code;
  };
  // The numbers sit just outside what is accepted. Drawing contexts 1 and 2 do not raise while 0,
  // 3 and -1 do; barcodes 1 and 3 are made while 0 and 4 are refused.
  const Case cases[] = {
      {"CreateDrawingContext(0)", [&] { factory.CreateDrawingContext(0); }, ErrorInvalidParam},
      {"CreateDrawingContext(3)", [&] { factory.CreateDrawingContext(3); }, ErrorInvalidParam},
      {"CreateDrawingContext(-1)", [&] { factory.CreateDrawingContext(-1); }, ErrorInvalidParam},
      {"CreateBarcode(0)", [&] { factory.CreateBarcode(0); }, ErrorInvalidParam},
      {"CreateBarcode(4)", [&] { factory.CreateBarcode(4); }, ErrorInvalidParam},
      {"CreateBitmap without pixels", [&] { factory.CreateBitmap(3, 2, 0x31, nullptr); }, ErrorInvalidParam},
      // The file service's errors pass through.
      {"OpenFileForRead(missing)", [&] { factory.OpenFileForRead(missing.c_str()); }, ErrorPathNotFound},
      {"OpenFileForRead(none)", [&] { factory.OpenFileForRead(nullptr); }, ErrorInvalidParam},
      {"OpenFileForWrite(empty)", [&] { factory.OpenFileForWrite(u""); }, ErrorInvalidParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(ErrorOf(c.run), c.code);
  }

  // 2 is a valid argument that gives no object, unlike 3, which raises. A caller has to test the
  // pointer even when no error came.
  EXPECT_FALSE(factory.CreateDrawingContext(2));
  EXPECT_FALSE(factory.CreateStreamOverComStream(nullptr));
}

TEST(AppFactoryTest, BitmapArgumentsAreCheckedAndSizedIn64Bits) {
  const uint8_t pixels[1] = {};
  struct Case {
    const char* what;
    uint32_t width, height, format;
    const void* pixels;
    bool accepted;
    uint64_t rowSize, dataSize;
  };
  // A row takes width x bits, rounded up to whole bytes, times the components. For 3 pixels of
  // 0x31 that is 3 bits, so 1 byte, times 3 = 3; for 3 pixels of 0x219 it is 27 bits, so 4 bytes,
  // times 1 = 4. Formats 0x210 and 0x219 are the accepted neighbours of the refused 0x211 to
  // 0x218.
  const Case cases[] = {
      {"width 0", 0, 2, 0x31, pixels, false, 0, 0},
      {"height 0", 3, 0, 0x31, pixels, false, 0, 0},
      {"format 0", 3, 2, 0, pixels, false, 0, 0},
      {"no pixel data", 3, 2, 0x31, nullptr, false, 0, 0},
      {"format 0x211", 3, 2, 0x211, pixels, false, 0, 0},
      {"format 0x214", 3, 2, 0x214, pixels, false, 0, 0},
      {"format 0x218", 3, 2, 0x218, pixels, false, 0, 0},
      {"format 0x210", 3, 2, 0x210, pixels, true, 0, 0},
      {"format 0x219", 3, 2, 0x219, pixels, true, 4, 8},
      // Compared as signed: a negative format is not in the refused range.
      {"format 0x80000211", 3, 2, 0x80000211, pixels, true, 1, 2},
      // 1 bit, 3 components: every component's bits are rounded to whole bytes.
      {"3 x 2 of 0x31", 3, 2, 0x31, pixels, true, 3, 6},
      {"5 x 2 RGB", 5, 2, 0x438, pixels, true, 15, 30},
      {"widest RGB row", 0xFFFFFFFF, 1, 0x438, pixels, true, 0xFFFFFFFFull * 3, 0xFFFFFFFFull * 3},
      {"data size past 64 bits", 0xFFFFFFFF, 0xFFFFFFFF, 0xFF, pixels, false, 0, 0},
  };
  CAppFactory factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One byte stands behind the pointer while the largest accepted layout is nearly 13 GB, so the
    // computation may compare the pointer with null but must never read through it.
    BitmapDataLayout layout{};
    const EngineErrorCode code =
        ErrorOf([&] { layout = CAppFactory::GetBitmapDataLayout(c.width, c.height, c.format, c.pixels); });
    EXPECT_EQ(code, c.accepted ? 0 : ErrorInvalidParam);
    if (c.accepted) {
      // The low four bits are the bits per component and the next four the component count: 0x438
      // gives 8 and 3. Higher bits do not enter either number.
      EXPECT_EQ(layout.bitsPerComponent, c.format & 0xF);
      EXPECT_EQ(layout.components, (c.format & 0xFF) >> 4);
      EXPECT_EQ(layout.rowSize, c.rowSize);
      EXPECT_EQ(layout.dataSize, c.dataSize);
    }
    // The operation itself checks first (the accepted sizes here are more than the pixels).
    if (!c.accepted) {
      EXPECT_EQ(ErrorOf([&] { factory.CreateBitmap(c.width, c.height, c.format, c.pixels); }), ErrorInvalidParam);
    }
  }
}

TEST(AppFactoryTest, BitmapsCopyThePixelsAndGetAGreyPalette) {
  CAppFactory factory;
  struct Case {
    uint32_t width, height, format;
    std::vector<uint8_t> pixels;
    uint32_t paletteEntries;
  };
  const Case cases[] = {
      {3, 2, 0x31, {0xA0, 0x40, 0xE0, 0x20, 0x60, 0x80}, 2},
      {2, 2, 0x118, {1, 2, 3, 4}, 256},
      {2, 1, 0x438, {9, 8, 7, 6, 5, 4}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The factory gets a second copy, so that wiping it below leaves the row's own pixels intact
    // for the comparison.
    std::vector<uint8_t> pixels = c.pixels;
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = factory.CreateBitmap(c.width, c.height, c.format, pixels.data());
    ASSERT_TRUE(bitmap);
    // A copy: the caller's pixels may go.
    std::fill(pixels.begin(), pixels.end(), 0);
    EXPECT_EQ(bitmap->GetWidth(), c.width);
    EXPECT_EQ(bitmap->GetHeight(), c.height);
    EXPECT_EQ(bitmap->GetFormat(), c.format);
    EXPECT_EQ(bitmap->GetResolution(), 72.0);
    EXPECT_EQ(bitmap->GetTransformOption(), 2);
    // The palette size follows the bits of one component, not the component count: 1 bit gives 2
    // entries, 8 bits give 256, also for the three components of 0x438.
    EXPECT_EQ(bitmap->GetPalette()->GetCount(), c.paletteEntries);
    IStream* stream = bitmap->GetStream();
    // The stored size equals the input size, so rows are kept without padding: 3 x 2 of 0x31 stays
    // 6 bytes. A different size ends the test before the bytes are compared.
    ASSERT_EQ(stream->GetSize(), c.pixels.size());
    std::vector<uint8_t> stored(c.pixels.size());
    stream->Seek(0, SeekFromStart);
    EXPECT_EQ(stream->Read(stored.data(), static_cast<uint32_t>(stored.size())), stored.size());
    EXPECT_EQ(stored, c.pixels);
  }
}

TEST(AppFactoryTest, MemoryStreamsStayInMemoryUpToTheFactoryLimit) {
  OS::CMemory& memory = OS::CMemory::Instance();
  // The cache fraction belongs to the whole process. It is put back at the end, and the checks
  // between are EXPECTs, which do not return early and skip that.
  const uint32_t fraction = memory.GetCacheFraction();
  CAppFactory factory;
  // The default budget gives less than 8 MB; the whole memory level as budget gives more.
  memory.SetCacheFraction(32);
  // 0x800000 is 8 MB, the lower bound of the limit: a smaller cache budget does not reduce it.
  EXPECT_EQ(factory.CreateMemoryStream()->GetOption(), 0x800000u);
  memory.SetCacheFraction(1024);
  // The budget counts units of 64 KB, so 8 MB is 128 of them. The check after this one makes sure
  // the budget is above 128; otherwise the lower bound would decide here as well.
  EXPECT_EQ(factory.CreateMemoryStream()->GetOption(), memory.GetCacheBudget() * 65536u);
  EXPECT_GT(memory.GetCacheBudget() * 65536u, 0x800000u);
  memory.SetCacheFraction(fraction);
}

TEST(AppFactoryTest, FilesOpenForWritingAreTruncatedAndReadBack) {
  Testing::CTempFolder folder("tq-factory");
  ASSERT_TRUE(folder.Ok());
  // The old content is longer than the new, so anything left by a missing truncation would show in
  // the size and in the text read back.
  const WString path = W(folder.Write("file.bin", "old content"));
  CAppFactory factory;
  {
    // The inner block drops the writer's reference before the same file is opened for reading.
    ISmartPtr<OS::IFile> file = factory.OpenFileForWrite(path.c_str());
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(file->Write("new", 3), 3u);
  }
  ISmartPtr<OS::IFile> file = factory.OpenFileForRead(path.c_str());
  // Zero-filled and larger than the content: the read asks for 8 bytes, gets 3, and the zeros
  // behind them end the string.
  char text[8] = {};
  EXPECT_EQ(file->Read(text, sizeof text), 3u);
  EXPECT_EQ(std::string(text), "new");
}

TEST(AppFactoryTest, HeldServices) {
  CAppFactory factory;
  // These services come as plain pointers that stay the same from call to call; nothing here
  // releases them, unlike the objects from the create operations.
  Graphics::IMatrixEx* matrices = factory.GetMatrixService();
  ASSERT_NE(matrices, nullptr);
  EXPECT_EQ(factory.GetMatrixService(), matrices);
  // Scales by 2 and 4, then moves by 10 and 20. The inverse, written into the same matrix, has a =
  // 1/2 and f = -20/4 = -5.
  tq_matrix m(2, 0, 0, 4, 10, 20);
  EXPECT_TRUE(matrices->Invert(m));
  EXPECT_DOUBLE_EQ(m.a, 0.5);
  EXPECT_DOUBLE_EQ(m.f, -5);

  Graphics::IColor* colours = factory.GetColorService();
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(factory.GetColorService(), colours);

  Media::IMedia* media = factory.GetMedia();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(factory.GetMedia(), media);
  Media3D::I3D* media3D = factory.GetMedia3D();
  ASSERT_NE(media3D, nullptr);
  EXPECT_EQ(factory.GetMedia3D(), media3D);
}

}  // namespace
}  // namespace TQ
