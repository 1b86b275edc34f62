// The public document kinds over real images made by ImageMagick: their pages drawn through
// RenderPages and RenderPage against the images themselves (compare -metric AE), fragments and
// composites with their refusals, the two document mappings, and hostile sizes and ranges.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/documents/acquisition_document.h"
#include "engine/documents/composite_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/documents/outline_item_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/media.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/documents/paged_fixtures.h"
#include "tests/winrt/support/result_of.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP {
namespace {

using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::RunProgram;

// Channels are in the order alpha, red, green, blue. This is the opaque backdrop handed to
// RenderPages; a page that fills its bitmap hides it, which lets the result be compared with the
// source image pixel for pixel.
const Platform::Color kWhite{255, 255, 255, 255};

// A document handed out as its interface, as the object apps pass back in.
Platform::IRuntimeObject* Object(IBaseDocument* document) {
  // The result is a plain pointer, so it is used only while the caller's own CRuntimePtr still
  // holds the document.
  return Platform::RtCast<Platform::IRuntimeObject>(document);
}

// The image files shared by the tests. The folder has to stay the first member: members are
// initialised in declaration order, and the path strings below it call folder.File.
struct Images {
  ::TQ::Testing::CTempFolder folder{"winrt-docs"};
  std::string png = folder.File("gradient.png");
  std::string tiff10 = folder.File("frames10.tiff");
  std::string tiff5 = folder.File("frames5.tiff");

  // EXPECT is used because a constructor cannot hold ASSERT, which returns from the function. When
  // ImageMagick fails, the failure is recorded and construction goes on, so later tests then fail
  // on missing files as well.
  Images() {
    // 150 dpi, odd sizes, colour changing along both axes: a shifted or scaled page shows.
    EXPECT_EQ(
        RunProgram({"convert", "-size", "37x23", "gradient:#d02010-#1040f0", "-fill", "#20c040", "-draw",
                    "rectangle 3,2 9,20", "-density", "150", "-units", "PixelsPerInch", "PNG24:" + png})
            .status,
        0);
    MakeFrames(tiff10, 10);
    MakeFrames(tiff5, 5);
  }
  // Frame i is 20 + i pixels wide and of its own colour.
  void MakeFrames(const std::string& path, int count) {
    // The whole TIFF comes from a single convert call: each "-size" and "xc:" pair adds one canvas
    // to ImageMagick's image list, and the list is written as the frames of one file.
    std::vector<std::string> args = {"convert"};
    for (int i = 0; i < count; ++i) {
      char colour[32];
      // Frame 6, for example, is 26 pixels wide and #7887a0: 20 * 6 = 120, 255 - 120 = 135 and 100
      // + 60 = 160. Up to frame 12 the values fit a byte without the masks; beyond that they wrap,
      // and the masks keep two hex digits per channel.
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (20 * i) & 0xFF, (255 - 20 * i) & 0xFF,
                    (100 + 10 * i) & 0xFF);
      args.insert(args.end(), {"-size", std::to_string(20 + i) + "x16", std::string("xc:") + colour});
    }
    // The 72 dpi density makes one image pixel one rendered pixel when the fragment test draws at
    // 72. TrueColor keeps the writer from choosing a palette for these single-colour frames.
    args.insert(args.end(),
                {"-density", "72", "-units", "PixelsPerInch", "-depth", "8", "-type", "TrueColor", path});
    EXPECT_EQ(RunProgram(args).status, 0);
  }
};

// The first call runs ImageMagick and later calls reuse the files. The object is deliberately left
// undeleted, so its destructor does not run during static destruction at exit; tests must treat
// the files as read-only because they share them.
const Images& Files() {
  static const Images* images = new Images();
  return *images;
}

// Reads the whole file into memory and lets the engine's factory decode it. A file that cannot be
// opened leaves the byte string empty, so the failure shows up in decoding and not here.
ISmartPtr<::TQ::Graphics::IBitmapDataEx> Decode(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing moves the stream position past the data; decoding has to start at the first byte.
  stream->Rewind();
  return CApp::Instance()->GetFactory()->LoadImage(stream.Get());
}

// Each call decodes the file again, so two documents made from one path do not share a bitmap.
// Every frame becomes a page: frames10.tiff gives ten.
Platform::CRuntimePtr<ImageDocument> ImageDocumentOf(const std::string& path) {
  auto document = WrapImageDocument(CApp::Instance()->GetFactory()->CreateImageDocument());
  document->Load(Graphics::WrapBitmap(Decode(path)).Get());
  return document;
}

// Collects the chain of frames that starts at the bitmap's engine bitmap. The vector holds plain
// pointers, so the caller must keep the bitmap alive while using them. A null bitmap gives an
// empty vector.
std::vector<::TQ::Graphics::IBitmapDataEx*> Frames(Graphics::BitmapData* bitmap) {
  std::vector<::TQ::Graphics::IBitmapDataEx*> frames;
  // The limit of 1000 ends the walk even if a chain were to lead back to itself; the size check in
  // the caller then fails instead of the test hanging.
  for (::TQ::Graphics::IBitmapDataEx* f = bitmap ? bitmap->GetImplementation()->GetEngineBitmap() : nullptr;
       f && frames.size() < 1000; f = f->GetNextFrame().Get())
    frames.push_back(f);
  return frames;
}

// The frame written as PNG through the public Save, compared with `reference` by ImageMagick.
std::string AbsoluteError(::TQ::Graphics::IBitmapDataEx* frame, const std::string& reference,
                          const std::string& name) {
  // The file goes into the shared folder, so each call needs a name of its own that is not one of
  // the fixture images.
  const std::string out = Files().folder.File(name);
  auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  {
    // The inner block releases the stream before ImageMagick opens the file it wrote.
    auto stream = factory->GetImplementation()->CreateStreamFromPath(Platform::HString::FromUtf8(out), true);
    Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>(frame))->Save(stream.Get(), 3, 0);
  }
  // The AE metric counts differing pixels, so equal images give the text "0". The exit status is
  // not looked at: an error message from compare differs from "0" and fails the caller's check
  // too. "null:" discards the difference image.
  const auto result = RunProgram({"compare", "-metric", "AE", out, reference, "null:"});
  return result.output;
}

TEST(DocumentKinds, RenderPagesOfAnImageDocumentIsTheImageAtItsResolution) {
  auto document = ImageDocumentOf(Files().png);
  EXPECT_EQ(document->GetPageCount(), 1u);
  // The last two arguments are the first and last page, counted from 0. Drawing at 150 dpi, the
  // density stored in the PNG, maps each image pixel to one page pixel, so no resampling can blur
  // the comparison.
  auto rendered = document->RenderPages(kWhite, 150, 0, 0, 0, 0);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->GetWidth(), 37u);
  EXPECT_EQ(rendered->GetHeight(), 23u);
  EXPECT_EQ(rendered->GetResolution(), 150u);
  EXPECT_EQ(AbsoluteError(rendered->GetImplementation()->GetEngineBitmap(), Files().png, "page.png"), "0");
}

TEST(DocumentKinds, ClosingADocumentLetsGoOfItsSourceAndLeavesTheObjectUsable) {
  auto document = ImageDocumentOf(Files().png);
  ASSERT_TRUE(document->GetImage());
  // The runtime object's Close is the engine document's: the image goes, the object stays open.
  static_cast<Platform::CRtObjectBase*>(document.Get())->Close();
  EXPECT_FALSE(document->GetImage());
  // After closing, the wrapper still exists but has no pages to count, and the call reports
  // invalid use instead of returning 0.
  EXPECT_EQ(ResultOf([&] { document->GetPageCount(); }), Boundary(ErrorInvalidUse));
  // Loading again shows that Close ended the use of the image and not of the document object.
  document->Load(Graphics::WrapBitmap(Decode(Files().png)).Get());
  EXPECT_EQ(document->GetPageCount(), 1u);
  // Through the interface a document is handed out as.
  Platform::CRuntimePtr<IBaseDocument> asInterface(document);
  asInterface->CloseDocument();
  EXPECT_FALSE(document->GetImage());
  // Both pointers still lead to one engine document, so closing through the interface emptied it
  // without replacing it.
  EXPECT_EQ(UnwrapDocument(asInterface.Get()), UnwrapDocument(document.Get()));
}

TEST(DocumentKinds, AFragmentShowsTheFramesItsRangeNamesAndFollowsTheSourcesPageCount) {
  // A composite source, whose page count changes as its members do.
  auto source = WrapCompositeDocument(CApp::Instance()->GetFactory()->CreateCompositeDocument());
  source->Insert(ImageDocumentOf(Files().tiff10).Get(), 0);
  ASSERT_EQ(source->GetPageCount(), 10u);
  auto fragment = WrapFragmentDocument(CApp::Instance()->GetFactory()->CreateFragmentDocument());
  // The range text counts pages from 1 while the page methods count from 0: "2-4,7" becomes source
  // pages 1, 2, 3 and 6.
  fragment->Open(source.Get(), Platform::HString(u"2-4,7"));
  ASSERT_EQ(fragment->GetPageCount(), 4u);
  const std::vector<uint32_t> shown = {1, 2, 3, 6};
  // The last page asked for, 100, lies past the fragment's four pages. It is cut back to the last
  // one, which is why exactly four frames are expected.
  auto rendered = fragment->RenderPages(kWhite, 72, 0, 0, 0, 100);
  const auto frames = Frames(rendered.Get());
  ASSERT_EQ(frames.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fragment->GetSourcePage(static_cast<uint32_t>(i)), shown[i]);
    // ImageMagick's "[n]" picks frame n of the TIFF, counted from 0 like GetSourcePage. Since each
    // frame has its own width and colour, a wrong page cannot pass as the right one.
    EXPECT_EQ(AbsoluteError(frames[i], Files().tiff10 + "[" + std::to_string(shown[i]) + "]",
                            "fragment" + std::to_string(i) + ".png"),
              "0");
  }
  // FindPage is the inverse of GetSourcePage: source page 6 is page 3 of the fragment.
  EXPECT_EQ(fragment->FindPage(6), 3u);
  // The two directions refuse differently. Source page 4 is an existing page that the range does
  // not name, an invalid parameter; fragment page 4 is an index past the end, out of range.
  EXPECT_EQ(ResultOf([&] { fragment->FindPage(4); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { fragment->GetSourcePage(4); }), Boundary(ErrorOutOfRange));
  // The source now has five pages: page 7 is gone from the fragment.
  source->RemoveAt(0);
  // The fragment is not opened again. Its range is applied to the source's present page count, so
  // of "2-4,7" only 2, 3 and 4 remain.
  source->Insert(ImageDocumentOf(Files().tiff5).Get(), 0);
  EXPECT_EQ(fragment->GetPageCount(), 3u);
  EXPECT_EQ(UnwrapDocument(fragment->GetSource().Get()), UnwrapDocument(source.Get()));
}

TEST(DocumentKinds, ACompositeNumbersThePagesOfItsMembersOneAfterAnother) {
  auto composite = WrapCompositeDocument(CApp::Instance()->GetFactory()->CreateCompositeDocument());
  auto tiff = ImageDocumentOf(Files().tiff5);
  auto png = ImageDocumentOf(Files().png);
  composite->Insert(tiff.Get(), 0);
  composite->Insert(png.Get(), 1);
  EXPECT_EQ(composite->GetCount(), 2u);
  EXPECT_EQ(composite->GetPageCount(), 6u);
  // The TIFF holds pages 0 to 4 and the PNG follows, so page 5 is page 0 of member 1. The three
  // lookups here must agree with one another.
  EXPECT_EQ(composite->GetDocumentOfPage(5), 1u);
  EXPECT_EQ(composite->GetPageInDocument(5), 0u);
  EXPECT_EQ(composite->GetPageOfDocument(1, 0), 5u);
  // Moving a member to its own place is allowed and changes nothing; the refused move after it
  // must leave the order alone too. The GetAt(1) check below covers both.
  composite->Move(1, 1);
  EXPECT_EQ(ResultOf([&] { composite->Move(0, 5); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { composite->GetAt(2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(UnwrapDocument(composite->GetAt(1).Get()), UnwrapDocument(png.Get()));
  // The composite's last page is the PNG.
  auto rendered = composite->RenderPages(kWhite, 150, 0, 0, 5, 5);
  EXPECT_EQ(AbsoluteError(rendered->GetImplementation()->GetEngineBitmap(), Files().png, "composite.png"),
            "0");
}

TEST(DocumentKinds, CompositeInsertRefusesItselfEachOtherForeignObjectsAndNull) {
  auto factory = CApp::Instance()->GetFactory();
  auto a = WrapCompositeDocument(factory->CreateCompositeDocument());
  auto b = WrapCompositeDocument(factory->CreateCompositeDocument());
  auto colour = tq_color_i_rgb::Create(1, 2, 3);
  auto bitmap = Graphics::WrapBitmap(Decode(Files().png));
  // A composite that contained itself, directly or through a member, would have no end to its page
  // count. Both the direct case and the cycle through b are refused.
  EXPECT_EQ(ResultOf([&] { a->Insert(a.Get(), 0); }), Boundary(ErrorInvalidParam));
  a->Insert(b.Get(), 0);
  EXPECT_EQ(ResultOf([&] { b->Insert(a.Get(), 0); }), Boundary(ErrorInvalidParam));
  // The casts give the three list entries one type. The objects are a colour, a bitmap and null:
  // none is a document, and all must be refused with the same error.
  for (Platform::IRuntimeObject* foreign : {static_cast<Platform::IRuntimeObject*>(colour.Get()),
                                            static_cast<Platform::IRuntimeObject*>(bitmap.Get()),
                                            static_cast<Platform::IRuntimeObject*>(nullptr)})
    EXPECT_EQ(ResultOf([&] { b->Insert(foreign, 0); }), Boundary(ErrorInvalidParam));
  // The refused calls must leave no trace: b is still empty and a holds just b.
  EXPECT_EQ(b->GetCount(), 0u);
  EXPECT_EQ(a->GetCount(), 1u);
}

TEST(DocumentKinds, WrapAndUnwrapCoverEveryKindThatExists) {
  auto factory = CApp::Instance()->GetFactory();
  // One row for each kind: the engine document, the class name its wrapper must report and the
  // result code WrapDocument must give. The null row expects success with no wrapper and an empty
  // name.
  struct Case {
    const char* name;
    ISmartPtr<TQ::IBaseDocument> engine;
    std::u16string wrapper;
    Platform::HResult result;
  };
  const std::vector<Case> cases = {
      {"image", ISmartPtr<TQ::IBaseDocument>(factory->CreateImageDocument().Get()), u"TQ.UWP.ImageDocument",
       0},
      {"fragment", ISmartPtr<TQ::IBaseDocument>(factory->CreateFragmentDocument().Get()),
       u"TQ.UWP.FragmentDocument", 0},
      {"composite", ISmartPtr<TQ::IBaseDocument>(factory->CreateCompositeDocument().Get()),
       u"TQ.UWP.CompositeDocument", 0},
      {"acquisition", ISmartPtr<TQ::IBaseDocument>(factory->CreateAcquisitionDocument().Get()),
       u"TQ.UWP.AcquisitionDocument", 0},
      {"PDF", ISmartPtr<TQ::IBaseDocument>(::TQ::PDF::CDoc::CreateNew().Get()), u"TQ.UWP.PDF.Document", 0},
      {"PDF part", ISmartPtr<TQ::IBaseDocument>(MakeRef<::TQ::PDF::CPartDocument>().Get()),
       u"TQ.UWP.PDF.PartDocument", 0},
      {"text", ISmartPtr<TQ::IBaseDocument>(factory->CreateTextDocument().Get()), u"TQ.UWP.TextDocument", 0},
      {"rich text", ISmartPtr<TQ::IBaseDocument>(factory->CreateRichTextDocument().Get()),
       u"TQ.UWP.XHTML.RichTextDocument", 0},
      {"null", nullptr, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::CRuntimePtr<IBaseDocument> wrapped;
    EXPECT_EQ(ResultOf([&] { wrapped = Platform::Guarded(nullptr, [&] { return WrapDocument(c.engine); }); }),
              c.result);
    // The name stays null when nothing was wrapped, and is then compared as an empty string with
    // the null row.
    const char16_t* name = nullptr;
    if (wrapped) Object(wrapped.Get())->GetRuntimeClassName(&name);
    EXPECT_EQ(std::u16string(name ? name : u""), c.wrapper);
    if (wrapped) {
      // Wrapping and unwrapping must return the very same engine object, since identity is what
      // IsSameDocument is tested for below.
      EXPECT_EQ(UnwrapDocument(wrapped.Get()), c.engine.Get());
      // Two wrappers of one document are one engine document; another document is not.
      auto again = WrapDocument(c.engine);
      EXPECT_TRUE(Application::IsSameDocument(Object(wrapped.Get()), Object(again.Get())));
      auto other = WrapDocument(ISmartPtr<TQ::IBaseDocument>(factory->CreateImageDocument().Get()));
      EXPECT_FALSE(Application::IsSameDocument(Object(wrapped.Get()), Object(other.Get())));
      EXPECT_FALSE(Application::IsSameDocument(Object(wrapped.Get()), nullptr));
      // The document wrapper every class holds stands for the same document.
      auto base = WrapBaseDocument(c.engine.Get());
      EXPECT_TRUE(Application::IsSameDocument(base.Get(), Object(wrapped.Get())));
    }
  }
  auto colour = tq_color_n::Create();
  // Unwrapping something that is not a document gives null instead of an error.
  EXPECT_EQ(UnwrapDocument(colour.Get()), nullptr);
  EXPECT_EQ(UnwrapDocument(nullptr), nullptr);
  EXPECT_FALSE(Application::IsSameDocument(colour.Get(), nullptr));
  // A colour is not the same document even as itself. Comparing the unwrapped pointers alone would
  // not be enough, as both are null here, and two null arguments do count as the same.
  EXPECT_FALSE(Application::IsSameDocument(colour.Get(), colour.Get()));
  EXPECT_TRUE(Application::IsSameDocument(nullptr, nullptr));
}

// The pixels of an image made by RenderPage, read back through the public stream copy (on a
// thread of its own: the test's thread is a dispatcher thread, which must not wait).
ISmartPtr<::TQ::Graphics::IBitmapDataEx> ImagePixels(Platform::Xaml::CBitmapImage* image) {
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> pixels;
  // The lambda writes to pixels by reference. The join below is what makes that safe to read: the
  // thread has ended before the function returns.
  std::thread reader([&] {
    auto stream = PDFOrvaneSDK::GetApplication()->GetFactory()->CreateStream();
    auto copy = stream->LoadFromStreamAsync(image->GetSource());
    EXPECT_EQ(copy->Wait(std::chrono::seconds(60)), Platform::AsyncStatus::Completed);
    IStream* engine = stream->GetEngineStream();
    // The copy leaves the position behind the data, so the stream goes back to its start before
    // decoding.
    engine->Rewind();
    pixels = CApp::Instance()->GetFactory()->LoadImage(engine);
  });
  reader.join();
  return pixels;
}

bool SamePixels(::TQ::Graphics::IBitmapDataEx* a, ::TQ::Graphics::IBitmapDataEx* b) {
  // Null bitmaps and differing sizes count as different. This check must come first, because the
  // loop reads rows of both bitmaps using the measurements of a.
  if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  auto ra = a->ConvertTo(1080), rb = b->ConvertTo(1080);
  // Only the three colour bytes of each pixel are compared, 3 * width in a row, so padding at the
  // end of a row has no influence.
  for (uint32_t y = 0; y < a->GetHeight(); ++y) {
    if (std::memcmp(ra->GetRow(static_cast<int32_t>(y)), rb->GetRow(static_cast<int32_t>(y)),
                    3 * a->GetWidth()))
      return false;
  }
  return true;
}

TEST(DocumentKinds, RenderPageDrawsTheSamePixelsWithoutADispatcherFromAWorkerAndOnTheDispatcher) {
  UWP::Testing::CUiHost host;
  auto dispatcher = Platform::CCoreDispatcher::GetForCurrentThread();
  ASSERT_TRUE(dispatcher);
  auto document = ImageDocumentOf(Files().png);
  // 100.2 x 50: 101 x 50 pixels, the page (37 x 23 at 150 dpi shown at 1:1) on grey.
  const Platform::Color grey{255, 128, 128, 128};
  const Graphics::tq_matrix identity{};
  // The width of 100.2 is rounded up to 101 pixels. This drawing, made without a dispatcher, is
  // the reference for the other two routes.
  auto plain = document->RenderPage(0, 100.2, 50, identity, 0, grey, nullptr);
  ASSERT_TRUE(plain);
  auto pixels = ImagePixels(plain.Get());
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->GetWidth(), 101u);
  EXPECT_EQ(pixels->GetHeight(), 50u);
  auto rgb = pixels->ConvertTo(1080);
  // The last pixel of the last row, column 100 of row 49, lies outside the 37 x 23 page. It must
  // be background, including in the column that exists only through rounding up.
  EXPECT_EQ(rgb->GetRow(49)[3 * 100], 128);
  // On the dispatcher's own thread: drawn at once, no wait for itself.
  auto inline_ = document->RenderPage(0, 100.2, 50, identity, 0, grey, dispatcher.Get());
  EXPECT_TRUE(SamePixels(ImagePixels(inline_.Get()).Get(), pixels.Get()));
  // From a worker: drawn on the dispatcher's thread while the worker waits.
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> posted;
  // Set after posted has been assigned; the loop below leaves when it sees the flag.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    posted = document->RenderPage(0, 100.2, 50, identity, 0, grey, dispatcher.Get());
    done = true;
  });
  // The worker's call waits for work that runs on this thread. Joining at once would leave each
  // thread waiting for the other, so the queue is pumped until the worker has its image.
  while (!done) {
    host.Pump();
    std::this_thread::yield();
  }
  worker.join();
  ASSERT_TRUE(posted);
  EXPECT_TRUE(SamePixels(ImagePixels(posted.Get()).Get(), pixels.Get()));
}

TEST(DocumentKinds, RenderPagesRefusesRangesOutsideTheDocumentAndRunsPastThePixelBudget) {
  auto document = ImageDocumentOf(Files().png);
  // The document has one page, so first page 1 is already outside. A last page that is too large
  // is merely cut back, as the next check shows with UINT32_MAX.
  EXPECT_EQ(ResultOf([&] { document->RenderPages(kWhite, 150, 0, 0, 1, 1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { document->RenderPages(kWhite, 150, 0, 0, 0, UINT32_MAX); }), 0);
  // 100000 pages at 1200 dpi: refused before any page is drawn.
  ISmartPtr<::TQ::PDF::CDoc> pdf = ::TQ::Testing::OpenPdf(::TQ::Testing::WidthPdf(100000));
  ISmartPtr<IFragmentDocument> engine = CApp::Instance()->GetFactory()->CreateFragmentDocument();
  engine->Open(pdf.Get(), u"1-100000");
  auto fragment = WrapFragmentDocument(engine);
  // The range itself is accepted and counted in full, so the refusal that follows comes from the
  // size of the drawing and not from the text.
  EXPECT_EQ(fragment->GetPageCount(), 100000u);
  EXPECT_EQ(ResultOf([&] { fragment->RenderPages(kWhite, 1200, 0, 0, 0, 99999); }),
            Boundary(ErrorOutOfMemory));
}

TEST(DocumentKinds, HostileRangeTextsEndCleanly) {
  auto source = ImageDocumentOf(Files().tiff10);
  auto fragment = WrapFragmentDocument(CApp::Instance()->GetFactory()->CreateFragmentDocument());
  // About a million digits, 1048576 of them, forming a single number far beyond any integer type.
  std::u16string huge(1 << 20, u'7');
  // The 20-digit number exceeds 64 bits as well. "3-1" has to stay last, because the checks after
  // the loop read the fragment as the final pass left it.
  for (const std::u16string& range :
       {huge, std::u16string(u"99999999999999999999-1"), std::u16string(u"3-1")}) {
    fragment->Open(source.Get(), Platform::HString(range));
    // Stays 0 if GetPageCount fails, so the limit below holds for either outcome.
    uint32_t count = 0;
    const Platform::HResult result = ResultOf([&] { count = fragment->GetPageCount(); });
    // Showing some pages and refusing the text are both accepted. What matters is that the call
    // ends with one of these results and shows no more than the source's ten pages.
    EXPECT_TRUE(result == 0 || result == Boundary(ErrorInvalidParam)) << std::hex << result;
    EXPECT_LE(count, 10u);
  }
  // "3-1" shows pages 2, 1, 0.
  EXPECT_EQ(fragment->GetSourcePage(0), 2u);
  EXPECT_EQ(fragment->GetSourcePage(2), 0u);
  EXPECT_EQ(ResultOf([&] { fragment->Open(nullptr, Platform::HString(u"1")); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { fragment->Open(source.Get(), Platform::HString()); }),
            Boundary(ErrorInvalidParam));
}

TEST(DocumentKinds, TheFactoryMakesTheDocumentsBitmapsAndToolsAndLeavesNothingAlive) {
  auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  // The tools are made once and stay with the factory.
  EXPECT_EQ(factory->GetColorTool().Get(), factory->GetColorTool().Get());
  EXPECT_EQ(factory->GetMatrixTool().Get(), factory->GetMatrixTool().Get());
  // Counted after the tools were made: they stay with the factory and would otherwise look like
  // objects left behind by the block below.
  const uint64_t before = Platform::GetLiveObjectCount();
  {
    EXPECT_TRUE(factory->CreateTextDocument());
    EXPECT_TRUE(factory->CreateRichTextDocument());
    EXPECT_TRUE(factory->CreateTextBox());
    const uint8_t grey[] = {0, 50, 100, 150, 200, 250};
    // Six bytes are one byte per pixel for 3 x 2. A 3 x 3 bitmap would need nine, so the array is
    // refused as too short.
    EXPECT_EQ(ResultOf([&] { factory->CreateBitmap(3, 3, 280, Platform::PassArray<uint8_t>(grey, 6)); }),
              Boundary(ErrorInvalidParam));
    auto bitmap = factory->CreateBitmap(3, 2, 280, Platform::PassArray<uint8_t>(grey, 6));
    ASSERT_TRUE(bitmap);
    // Row 1, column 2 is byte 1 * 3 + 2 = 5 of the array, the 250.
    EXPECT_EQ(bitmap->GetRow(1).Data()[2], 250);
    auto stream =
        factory->GetImplementation()->CreateStreamFromPath(Platform::HString::FromUtf8(Files().png), false);
    auto loaded = factory->LoadBitmap(stream.Get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetWidth(), 37u);
    EXPECT_EQ(ResultOf([&] { factory->LoadBitmap(nullptr); }), Boundary(ErrorInvalidParam));
    auto image = factory->CreateImageDocument();
    image->Load(loaded.Get());
    auto composite = factory->CreateCompositeDocument();
    auto fragment = factory->CreateFragmentDocument();
    fragment->Open(image.Get(), Platform::HString(u"1"));
    // The image is reached twice, through the fragment and directly. That forms no cycle, so it is
    // allowed, and each way adds one page.
    composite->Insert(fragment.Get(), 0);
    composite->Insert(image.Get(), 1);
    EXPECT_EQ(composite->GetPageCount(), 2u);
    EXPECT_EQ(factory->CreateRegion()->GetCount(), 0);
  }
  // The locals were released at the end of the block, so a higher count here means that some
  // object is still referenced, for instance by a document that kept its source.
  EXPECT_EQ(Platform::GetLiveObjectCount(), before);
}

TEST(OutlineItem, WalksChildrenAndAnswersForItsLink) {
  auto tree = MakeRef<::TQ::Content::CRCOutline>(u"Inhalt");
  // AddChild returns the new child, so the link is set on the child and not on the root.
  tree->AddChild(u"Kapitel \u00e9")->SetLocalTarget(3, ::TQ::tq_point{12.5, 40}, u"k1");
  tree->AddChild(u"Web")->SetURI(u"https://example.org/\u00fc");
  auto root = WrapOutlineItem(tree);
  ASSERT_TRUE(root);
  EXPECT_FALSE(WrapOutlineItem(nullptr));
  EXPECT_EQ(std::u16string(root->GetTitle().Data()), u"Inhalt");
  auto first = root->GetFirstChild();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->GetIsPageLink());
  EXPECT_EQ(first->GetPage(), 3);
  EXPECT_EQ(first->GetX(), 12.5);
  EXPECT_EQ(first->GetY(), 40);
  // An item answers only for its own kind of link. Asking a page link for a URI is invalid use, as
  // is asking the web link for a page below, so callers check GetIsPageLink first.
  EXPECT_EQ(ResultOf([&] { first->GetUri(); }), Boundary(ErrorInvalidUse));
  // Two wrappers of one item are the same item; the walk follows the engine's children.
  EXPECT_TRUE(first->IsSameItem(root->GetNextChild(nullptr).Get()));
  EXPECT_FALSE(first->IsSameItem(nullptr));
  // The walk starts with null, which gives the first child, and continues by passing in the
  // previous child. After the last child it returns null.
  auto second = root->GetNextChild(first.Get());
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->GetIsPageLink());
  EXPECT_EQ(std::u16string(second->GetUri().Data()), u"https://example.org/\u00fc");
  EXPECT_EQ(ResultOf([&] { second->GetPage(); }), Boundary(ErrorInvalidUse));
  EXPECT_FALSE(root->GetNextChild(second.Get()));
  // An item that is no child of this one has no next child here.
  EXPECT_FALSE(first->GetNextChild(second.Get()));
  // Identity belongs to the single item: a parent is not the same item as its child, although both
  // are in one tree.
  EXPECT_FALSE(root->IsSameItem(first.Get()));
}

}  // namespace
}  // namespace TQ::UWP
