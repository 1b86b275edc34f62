// The plain-text document: its style word, the page layouts it refuses, loads that replace the
// pages, and what it forwards to its inner rich-text document.

#include "engine/documents/text_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/xhtml/import_props.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

using ::TQ::Testing::ErrorOf;

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// The cast gives the tests the concrete class behind the interface that the factory declares. If
// the factory made an object of another class, the result would be an empty pointer.
ISmartPtr<CTextDocument> NewDocument() {
  ISmartPtr<ITextDocument> made = CApp::Instance()->GetFactory()->CreateTextDocument();
  return ISmartPtr<CTextDocument>(dynamic_cast<CTextDocument*>(made.Get()));
}

constexpr XHTML::PageLayout kA4{72, 72, 72, 72, 595.3, 841.9};

TEST(TextDocument, SetFontPacksWeightStretchAndSlant) {
  struct Case {
    int32_t weight, style, stretch;
    uint32_t word;
  };
  // The word holds weight / 50 in the low byte, stretch from bit 8 and style from bit 12: 700, 1,
  // 9 gives 0x0E + 0x900 + 0x1000 = 0x190E. Weights 49 and 1200 count as 400 and stretches 0 and
  // 10 as 5, while the end values 50, 1000, 1 and 9 are kept. Style 7 comes out as 3.
  const Case cases[] = {
      {400, 0, 5, 0x508},  {1200, 0, 0, 0x508},  {49, 0, 10, 0x508},
      {700, 1, 9, 0x190E}, {1000, 2, 1, 0x2114}, {50, 7, 3, 0x3301},
  };
  ISmartPtr<CTextDocument> document = NewDocument();
  EXPECT_EQ(document->GetType(), DocumentKindText);
  EXPECT_EQ(document->GetStyleWord(), 0x508u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // One document takes all the rows, so each call has to replace the whole word; bits left from
    // the row before would show here.
    document->SetFont(nullptr, c.weight, c.style, 11, c.stretch);
    EXPECT_EQ(document->GetStyleWord(), c.word);
  }
  // The style and the colour reach the inner document's settings at the next load.
  document->SetFont(u"DejaVu Serif", 700, 2, 9.5, 3);
  ColorRecord red{};
  red.tag = ColorTagRGB8;
  red.data[0] = 255;
  document->SetTextColor(red);
  document->Load(StreamOf("styled text").Get(), kA4, false, 65001);
  XHTML::CImportProps& settings = document->GetInnerDocument()->GetSettings();
  ISmartPtr<IStr> name = settings.GetFontName();
  EXPECT_EQ(std::u16string(name->GetView()), u"DejaVu Serif");
  EXPECT_EQ(settings.GetWeight(), 700);
  EXPECT_TRUE(settings.IsItalic());
  EXPECT_EQ(settings.GetStretch(), 3);
  EXPECT_EQ(settings.GetFontSize(), 9.5);
  const ColorRecord* color = settings.GetColor();
  EXPECT_EQ(color->tag, ColorTagRGBFloat);
  EXPECT_EQ(color->GetFloat(0), 1.0f);
  EXPECT_EQ(color->GetFloat(1), 0.0f);
}

TEST(TextDocument, LoadRefusesLayoutsWithoutRoom) {
  struct Case {
    const char* what;
    XHTML::PageLayout layout;
    bool accepted;
  };
  // The two height rows put the limit between 13.3 and 17.3 points. Negative margins would leave
  // more room than the page itself, so a check of the room alone would accept them. Comparisons
  // with NaN are false, so a check that only asks whether the room is too small would let that row
  // pass.
  const Case cases[] = {
      // 15.3 points of content width.
      {"290 left and right", {290, 72, 290, 72, 595.3, 841.9}, false},
      // 17.3 points of content height.
      {"412.3 top and bottom", {72, 412.3, 72, 412.3, 595.3, 841.9}, true},
      {"414.3 top and bottom", {72, 414.3, 72, 414.3, 595.3, 841.9}, false},
      {"negative margins", {-10, -10, -10, -10, 595.3, 841.9}, false},
      {"no number", {72, 72, 72, 72, std::nan(""), 841.9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a fresh document: pages from the accepted row would let CreateViewable
    // succeed after a later refusal.
    ISmartPtr<CTextDocument> document = NewDocument();
    const EngineErrorCode code =
        ErrorOf([&] { document->Load(StreamOf("a few words").Get(), c.layout, false, 0); });
    EXPECT_EQ(code, c.accepted ? 0 : ErrorInvalidParam);
    // A refused layout leaves the document as new: nothing to show.
    if (!c.accepted) EXPECT_EQ(ErrorOf([&] { document->CreateViewable(); }), ErrorInvalidUse);
  }
  ISmartPtr<CTextDocument> document = NewDocument();
  EXPECT_EQ(ErrorOf([&] { document->Load(nullptr, kA4, false, 0); }), ErrorInvalidParam);
}

TEST(TextDocument, ASecondLoadReplacesThePagesAndCloseEmptiesThem) {
  ISmartPtr<CTextDocument> document = NewDocument();
  // The unary plus turns each lambda into a plain function pointer. Without it the three lambdas
  // have three types and the list has no common element type.
  for (auto operation :
       {+[](CTextDocument& d) { d.CreateViewable(); }, +[](CTextDocument& d) { d.CreateSearchProvider(); },
        +[](CTextDocument& d) { d.CreatePrintProvider(); }})
    EXPECT_EQ(ErrorOf([&] { operation(*document); }), ErrorInvalidUse);
  document->Close();

  std::string longText;
  for (int i = 0; i < 120; ++i) longText += "line " + std::to_string(i) + "\n";
  document->Load(StreamOf(longText).Get(), kA4, false, 65001);
  XHTML::CRichTextDocument* inner = document->GetInnerDocument();
  ASSERT_TRUE(inner);
  // Three pages for 120 lines means 40 to 59 lines on a full page, so this count depends on the
  // default font size and line height.
  EXPECT_EQ(inner->GetPageCount(), 3u);
  document->Load(StreamOf("<p>markup <b>now</b></p>").Get(), kA4, true, 0);
  // A second load keeps the inner document object and changes its pages, so the pointer taken
  // above stays usable to the end of the test.
  EXPECT_EQ(document->GetInnerDocument(), inner);
  ASSERT_EQ(inner->GetPageCount(), 1u);
  ISmartPtr<IStr> text = inner->GetText(0, 0);
  EXPECT_NE(std::u16string(text->GetView()).find(u"markup now"), std::u16string::npos);

  Viewer::IViewableDocument* viewable = document->CreateViewable();
  ASSERT_TRUE(viewable);
  auto* provider = dynamic_cast<Viewer::IDocumentProvider*>(viewable);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->GetPageCount(), 1u);
  // CreateViewable hands its reference to the caller. The cast to the provider adds none, so one
  // Release covers both pointers.
  viewable->Release();

  document->Close();
  EXPECT_EQ(inner->GetPageCount(), 0u);
}

}  // namespace
}  // namespace TQ
