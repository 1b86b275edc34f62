// Loads arbitrary bytes through the public PDF document class and walks what its surface reaches:
// the file name and save state, the linearization queries, the properties, the pages with their
// labels, transitions, annotations, fonts and images, the embedded files, every revision, a full
// and an incremental save, a combine into a second document, and Close. Any failure the boundary
// reports as an HRESULT is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/document_impl.h"
#include "fuzz/runtime_fuzz_support.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_security.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_file_ref.h"
#include "tq/uwp/pdf/i_image_object.h"
#include "tq/uwp/pdf/images.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/page_labels.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/raster_image.h"
#include "tq/uwp/pdf/viewer_options.h"

using namespace TQ;
using FuzzSupport::EmptyStream;
using FuzzSupport::StreamOf;
using FuzzSupport::Try;

namespace {

// The bounds of the walk: enough to reach every kind of object a small input can hold.
constexpr int32_t kMaxPages = 16;
// Caps each list on its own, not the walk as a whole: 16 pages of 32 annotations still allow 512
// annotation visits.
constexpr int32_t kMaxItems = 32;
// 262144 pixels, so a 512 x 512 image is the largest square one whose bitmap is requested.
constexpr int64_t kMaxBitmapPixels = 1 << 18;

// The outer Try covers fetching the properties object, and the inner ones let each getter fail
// without costing the getters after it.
void WalkProperties(UWP::PDF::Document* doc) {
  Try([&] {
    auto props = doc->GetProperties();
    Try([&] { props->GetTitle(); });
    Try([&] { props->GetAuthor(); });
    Try([&] { props->GetSubject(); });
    Try([&] { props->GetProducer(); });
    Try([&] { props->GetVersion(); });
    Try([&] { props->GetFileID(); });
    Try([&] { props->GetIsLinearized(); });
    Try([&] { props->GetCreationDate(); });
    Try([&] { props->GetModDate(); });
    Try([&] { props->GetMetadata(); });
    Try([&] {
      // The whole loop shares one Try, so the first key that fails ends the info walk. A zero or
      // negative count runs no iteration.
      const int32_t count = props->GetInfoCount();
      for (int32_t i = 0; i < count && i < kMaxItems; ++i) props->GetInfo(props->GetInfoKey(i));
    });
    Try([&] {
      auto viewer = props->GetViewerOptions();
      viewer->GetPageLayout();
      viewer->GetViewerFlags();
    });
    Try([&] {
      auto security = props->GetSecurity();
      security->GetKind();
      security->GetFilter();
      security->GetHandler();
    });
  });
}

void WalkAnnots(UWP::PDF::Page* page) {
  Try([&] {
    auto annots = page->GetAnnots();
    const int32_t count = annots->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      Try([&] {
        auto annot = annots->GetAt(i);
        // Leaves only the lambda for this index, so the loop goes on with the next annotation.
        if (!annot) return;
        Try([&] { annot->GetType(); });
        Try([&] { annot->GetRect(); });
        Try([&] { annot->GetContents(); });
        Try([&] { annot->GetFlags(); });
        Try([&] { annot->GetModDate(); });
        Try([&] { annots->IndexOf(annot.Get()); });
        // Fetches the same index a second time, so the comparison gets the results of two separate
        // GetAt calls.
        Try([&] { UWP::PDF::Annots::IsSameAnnot(annot.Get(), annots->GetAt(i).Get()); });
      });
    }
  });
}

void WalkFonts(UWP::PDF::Page* page) {
  Try([&] {
    auto fonts = page->GetFonts(0);
    const int32_t count = fonts->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      // One Try spans all the getters of a font, so a failing getter skips the rest of that font
      // but not the next one.
      Try([&] {
        auto font = fonts->Item(i);
        font->GetName();
        font->GetFontType();
        font->GetIsEmbedded();
        font->GetIsSubset();
        font->GetEncodingName();
        font->GetProgramName();
      });
    }
  });
}

void WalkImages(UWP::PDF::Page* page) {
  Try([&] {
    auto images = page->GetImages(0, 0);
    const int32_t count = images->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      Try([&] {
        auto image = images->Item(i);
        if (!image || !image->GetIsRaster()) return;
        auto* raster = dynamic_cast<UWP::PDF::RasterImage*>(image.Get());
        if (!raster) return;
        // Widened before multiplying, because 65536 x 65536 is 4294967296 and would overflow 32
        // bits. A size getter that throws here ends this image before its other members are read.
        const int64_t pixels = int64_t{raster->GetWidth()} * raster->GetHeight();
        raster->GetBitsPerComponent();
        raster->GetColorSpace();
        raster->GetFilter();
        Try([&] { raster->GetSoftMask(); });
        // The pixel count is checked before the bitmap is requested, so an image that merely
        // declares a huge size has its attributes read but no bitmap produced.
        if (pixels > 0 && pixels <= kMaxBitmapPixels) Try([&] { raster->GetBitmap(); });
      });
    }
  });
}

void WalkPages(UWP::PDF::Document* doc) {
  Try([&] {
    auto pages = doc->GetPages();
    const int32_t count = pages->GetCount();
    for (int32_t i = 0; i < count && i < kMaxPages; ++i) {
      Try([&] {
        auto page = pages->GetPage(i);
        Try([&] { page->GetWidth(); });
        Try([&] { page->GetHeight(); });
        Try([&] { page->GetRotation(); });
        Try([&] { page->GetCropBox(); });
        Try([&] { page->GetLabel(); });
        Try([&] {
          auto transition = page->GetTransition();
          transition->GetStyle();
          transition->GetDuration();
          transition->GetOptions();
        });
        Try([&] {
          auto files = page->GetAssociatedFiles();
          const int32_t items = files->GetCount();
          for (int32_t f = 0; f < items && f < kMaxItems; ++f) {
            Try([&] {
              auto file = files->Item(f);
              if (!file) return;
              file->GetFileName();
              file->GetRelationship();
            });
          }
        });
        // These walkers catch boundary failures themselves, so a page whose annotations fail still
        // has its fonts and images walked.
        WalkAnnots(page.Get());
        WalkFonts(page.Get());
        WalkImages(page.Get());
      });
    }
    int32_t ranges = 0;
    // The ranges form a chain with no count, so the cap is what ends a chain that leads back to
    // itself. No step has its own Try: a failure in any range ends the chain.
    for (auto range = pages->FirstLabelRange(); range && ranges < kMaxItems; ++ranges) {
      range->GetStyle();
      range->GetPrefix();
      range->GetStartNumber();
      range = pages->NextLabelRange(range.Get());
    }
  });
}

void WalkEmbeddedFiles(UWP::PDF::Document* doc) {
  Try([&] {
    auto files = doc->GetEmbeddedFiles();
    const int32_t count = files->GetCount();
    for (int32_t i = 0; i < count && i < kMaxItems; ++i) {
      Try([&] {
        // Goes from index to name to file, so the lookup by name runs on names taken from the
        // input.
        auto file = files->Find(files->NameAt(i));
        if (!file) return;
        file->GetFileName();
        file->GetMimeType();
        file->GetSize();
        file->GetDescription();
        Try([&] { file->GetModDate(); });
        Try([&] { file->GetCreationDate(); });
      });
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs of up to 16 MiB inclusive are taken. The limit also keeps the size within the 32 bits
  // that StreamOf narrows it to.
  if (size > (16u << 20)) return 0;
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  // The first three load attempts share this stream and the same document, with no rewind here
  // between them, so each starts from whatever the one before left behind.
  auto input = StreamOf(data, size);
  Try([&] { doc->LoadLinearized(input.Get(), 1); });
  Try([&] { doc->LoadLinearized(input.Get(), 2); });
  bool loaded = false;
  Try([&] {
    // The flag is set only once Load has returned, so a throw leaves it false.
    doc->Load(input.Get());
    loaded = true;
  });
  // Builds a new stream over the same bytes, since the shared one has already been through three
  // attempts.
  if (!loaded) Try([&] { doc->LoadLinearized(StreamOf(data, size).Get(), 0); });
  // From here on everything runs even when no load succeeded, so the members also meet a document
  // that failed to load. This call and the next are outside Try, so an exception from them ends
  // the run.
  doc->GetFileName();
  doc->GetCanSaveIncremental();
  WalkProperties(doc.Get());
  WalkPages(doc.Get());
  WalkEmbeddedFiles(doc.Get());
  int32_t revisions = 0;
  Try([&] { revisions = doc->GetProperties()->GetRevisionCount(); });
  // Goes down from the highest index through at most eight revisions: a count of 10 selects 9 to
  // 2, a count of 3 selects 2 to 0. If the count query threw, revisions is still 0 and nothing is
  // selected.
  for (int32_t revision = revisions - 1; revision >= 0 && revision >= revisions - 8; --revision)
    Try([&] { doc->SelectRevision(static_cast<uint32_t>(revision)); });
  // Both saves work on the document as the revision loop left it, and each gets its own empty
  // stream.
  Try([&] { doc->Save(EmptyStream().Get()); });
  Try([&] { doc->SaveIncremental(EmptyStream().Get()); });
  // The loaded document as a combine source: every page it has, stopped after a few.
  auto target = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  // Registered before the combine begins. It returns true for indexes 0 to 3 and false from 4 on.
  target->AddCombineStatus([](uint32_t index, uint32_t) { return index < 4; });
  Try([&] {
    target->BeginCombine(doc.Get(), 0);
    target->CombineAll(0, 0xFFFFFFFFu);
  });
  // Has its own Try so that the combine is ended, and the target then saved, even when beginning
  // or combining threw.
  Try([&] { target->EndCombine(); });
  Try([&] { target->Save(EmptyStream().Get()); });
  // Closed only after the combine, which uses this document as its source.
  doc->CloseDocument();
  return 0;
}
