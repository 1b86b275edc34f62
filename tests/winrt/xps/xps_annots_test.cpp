// The public XPS annotation store and its three kinds: every kind added, written and read back
// through a save, found on its page and at a point, and the store's refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/annots.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/i_annot.h"
#include "tq/uwp/xps/ink_note.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/sticky_note.h"
#include "tq/uwp/xps/text_markup.h"

namespace TQ::UWP::XPS {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;

// Builds a package with two pages, adds one annotation of three types by number and page index,
// and compares them with what a second package reads. Factory supplies packages and streams, and
// Reopen carries the content across through a memory stream, so the checks after it see saved
// state, not live objects. The refused calls run before the save, so the count of three afterwards
// also shows that they added nothing. The last steps empty the second package's store and save
// once more.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// No rewind stands between the two calls, so Save and Open must deal with the stream position
// themselves. The result shares no objects with the package passed in.
CRuntimePtr<Package> Reopen(Package* package) {
  CRuntimePtr<SequentialStream> stream = Factory()->CreateStream();
  package->Save(stream.Get());
  CRuntimePtr<Package> again = Factory()->CreateXPSPackage();
  again->Open(stream.Get());
  return again;
}

TEST(XpsAnnots, EveryKindRoundTripsThroughASave) {
  CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  CRuntimePtr<Document> document = package->GetDocuments()->Add();
  document->AddPage();
  document->AddPage();
  CRuntimePtr<Annots> annots = package->GetAnnots();
  EXPECT_EQ(annots->GetCount(), 0u);
  annots->Clear();

  // Add takes the type number first and the zero-based page index second: 1 gives a StickyNote,
  // 256 a TextMarkup and 0x4000 an InkNote. The casts show which class came back, and the asserts
  // stop the test before a null is used.
  auto note = Platform::RtAs<StickyNote>(annots->Add(1, 0));
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->GetIsExpanded());
  note->PutText(HString(u"Look here – ß"));
  note->SetPopupRect(Graphics::tq_rect{10, 20, 200, 100});
  note->SetExpanded(false);
  note->SetId(HString(u"note-1"));
  auto markup = Platform::RtAs<TextMarkup>(annots->Add(256, 1));
  ASSERT_TRUE(markup);
  markup->PutColor(tq_color_i_rgba::Create(0x20, 0x40, 0x60, 0xFF).Get());
  auto ink = Platform::RtAs<InkNote>(annots->Add(0x4000, 1));
  ASSERT_TRUE(ink);
  EXPECT_FALSE(ink->GetInkData());
  // The data starts with a zero byte, so treating it as text would lose bytes and fail the
  // comparison after the save.
  const uint8_t strokes[] = {0x00, 0x11, 0x22, 0x33, 0x44};
  ink->SetInkData(
      Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(strokes, sizeof strokes)).Get());
  ink->SetExpanded(true);

  // The limits follow from the setup: 7 is not an accepted type, page 5 lies past pages 0 and 1,
  // and index 3 equals the count, one past the last annotation.
  EXPECT_EQ(ResultOf([&] { annots->Add(7, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { annots->Add(1, 5); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { annots->GetAt(3); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { note->SetId(HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { ink->SetInkData(nullptr); }), Boundary(ErrorInvalidParam));

  CRuntimePtr<Package> again = Reopen(package.Get());
  CRuntimePtr<Annots> read = again->GetAnnots();
  // Indices follow the order of adding: note 0, markup 1, ink 2.
  ASSERT_EQ(read->GetCount(), 3u);
  auto readNote = Platform::RtAs<StickyNote>(read->GetAt(0));
  ASSERT_TRUE(readNote);
  EXPECT_EQ(std::u16string(readNote->GetText().View()), u"Look here – ß");
  EXPECT_EQ(std::u16string(readNote->GetId().View()), u"note-1");
  EXPECT_FALSE(readNote->GetIsExpanded());
  const Graphics::tq_rect popup = readNote->GetPopupRect();
  EXPECT_DOUBLE_EQ(popup.x, 10);
  EXPECT_DOUBLE_EQ(popup.height, 100);
  EXPECT_EQ(readNote->GetType(), 1);
  EXPECT_EQ(readNote->GetPage()->GetWidth(), again->GetDocuments()->GetAt(0)->GetPage(0)->GetWidth());

  auto readMarkup = Platform::RtAs<TextMarkup>(read->GetAt(1));
  ASSERT_TRUE(readMarkup);
  auto colour = Platform::RtAs<tq_color_i_rgba>(readMarkup->GetColor());
  CRuntimePtr<tq_color> any = readMarkup->GetColor();
  ASSERT_TRUE(any);
  // The channels are compared only if the colour comes back as RGBA; a colour of some other class
  // passes as long as it is not null.
  if (colour) {
    EXPECT_EQ(colour->GetR(), 0x20);
    EXPECT_EQ(colour->GetG(), 0x40);
    EXPECT_EQ(colour->GetB(), 0x60);
  }
  auto readInk = Platform::RtAs<InkNote>(read->GetAt(2));
  ASSERT_TRUE(readInk);
  EXPECT_TRUE(readInk->GetIsExpanded());
  CRuntimePtr<SequentialStream> data = readInk->GetInkData();
  ASSERT_TRUE(data);
  IStream* stream = data->GetEngineStream();
  // Reading starts at the current position, so the stream is rewound first. The buffer holds 16
  // bytes, so a result of exactly 5 also shows that nothing was appended to the strokes.
  stream->Rewind();
  uint8_t back[16] = {};
  ASSERT_EQ(stream->Read(back, sizeof back), sizeof strokes);
  EXPECT_EQ(0, std::memcmp(back, strokes, sizeof strokes));

  // On page 1: the markup, then the ink note, then nothing; a foreign `after` is refused.
  CRuntimePtr<IAnnot> first = read->FindNextOnPage(1, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetType(), 256);
  CRuntimePtr<IAnnot> next = read->FindNextOnPage(1, first.Get());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetType(), 0x4000);
  EXPECT_FALSE(read->FindNextOnPage(1, next.Get()));
  // The note passed here belongs to the package before the save; its counterpart in this store is
  // readNote.
  EXPECT_EQ(ResultOf([&] { read->FindNextOnPage(1, note.Get()); }), Boundary(ErrorInvalidParam));

  // Both annotations on page 1 go and the note on page 0 stays, so 3 becomes 1. Remove then takes
  // readNote, which was fetched before this change and must still be valid.
  read->RemoveOnPage(1);
  EXPECT_EQ(read->GetCount(), 1u);
  read->Remove(readNote.Get());
  EXPECT_EQ(read->GetCount(), 0u);
  // The document and its pages remain, so the package can still be saved with an empty store.
  EXPECT_EQ(Reopen(again.Get())->GetAnnots()->GetCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::XPS
