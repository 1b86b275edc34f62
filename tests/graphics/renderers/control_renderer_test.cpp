// The control renderer base, its factories and the text block of the viewer's controls.

#include "engine/graphics/renderers/controls/control_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/custom_text_renderer.h"
#include "engine/graphics/renderers/controls/text_block.h"
#include "engine/graphics/renderers/controls/text_box_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer_config.h"
#include "engine/xhtml/rich_text.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

// Channels are bytes from 0 to 255, as the tag says; value-initialising the record leaves the rest
// of its data at zero.
ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r, c.data[1] = g, c.data[2] = b;
  return c;
}

// The real settings with the values these cases draw with: grayscale text, a blue selection,
// black note text at full opacity and no default font size.
class CTestConfig final : public Viewer::CViewerConfig {
 public:
  CTestConfig() {
    // The hidden-control case depends on this option: it starts from aliased text and expects a
    // visible control's Draw to switch the target to grayscale.
    SetRenderOptionC(2);
    SetSelectionColor(Rgb(0, 0, 255));
    Viewer::IViewerConfigPDF* pdf = GetPDFConfig();
    // The 15.0 font size and line height expected of the unsized block below are measured with
    // this factor and a zero font size, so a change to either can move them.
    pdf->SetFactor(1);
    pdf->SetFontName(u"Liberation Sans");
    pdf->SetFontSize(0);
    pdf->SetColor(Rgb(0, 0, 0));
  }
};

// A control whose kind and visibility the test sets directly. It counts its layouts, so a case can
// tell whether Draw got as far as laying the control out.
class CTestControl final : public Controls::CControlBase<Controls::IControl> {
 public:
  int32_t GetKind() override { return kind; }
  bool IsVisible() override { return visible; }
  tq_rect Layout(const tq_matrix&, const tq_rect& area, uint32_t, Controls::IControlRenderer*) override {
    ++layouts;
    // The area offered is taken as it is; the matrix and the renderer play no part, so the result
    // is predictable.
    return area;
  }
  int32_t kind = 1;
  bool visible = true;
  int layouts = 0;
};

// The kind is the one thing that varies, since the note factory chooses by it. Name and popup are
// null, so code drawing this note must not count on either.
class CTestNote final : public CRefCounter<Viewer::IDynNote> {
 public:
  explicit CTestNote(uint32_t k) : kind(k) {}
  uint32_t GetKind() override { return kind; }
  int32_t GetPage() override { return 0; }
  ISmartPtr<IStr> GetName() override { return nullptr; }
  void SetName(const char16_t*) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
  Viewer::IDynPopupEx* GetPopup() override { return nullptr; }
  void ResetPopup(bool) override {}
  uint32_t kind;
};

// An editor reduced to a selection and a caret rectangle, which the selection drawing reads. Text,
// tracker and annotation are null, and the editing calls do nothing.
class CTestEditor final : public CRefCounter<Viewer::IRichTextEditorEx> {
 public:
  ISmartPtr<IStr> GetText() override { return nullptr; }
  int32_t GetLength() override { return 0; }
  XHTML::IRichText* GetRichText() override { return nullptr; }
  bool GetCustomFlag() override { return false; }
  void SetCustomFlag(bool) override {}
  bool IsReadOnly() override { return false; }
  // The caret sits at the end of the selection, so moving `end` moves both.
  int32_t GetCaretPos() override { return end; }
  void SetCaretPos(int32_t) override {}
  int32_t GetSelStart() override { return start; }
  int32_t GetSelEnd() override { return end; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return nullptr; }
  ISmartPtr<IRefObject> GetDynNote() override { return nullptr; }
  void SetSelection(int32_t, int32_t) override {}
  void SetCaretCallback(Viewer::ITextEditCallback*) override {}
  const tq_rect* GetCaretRect() override { return &caret; }
  double GetCaretAngle() override { return 0; }
  void InsertText(const char16_t*) override {}
  void GetBox(tq_rect&) override {}
  bool CanCopy() override { return false; }
  bool CanPaste() override { return false; }
  void DeleteSelection() override {}
  Viewer::CTracker* GetTracker() override { return nullptr; }
  tq_point GetScrollOrigin() override { return tq_point{0, 0}; }
  // Returns true even for an empty selection (start equal to end) and passes the values on
  // unchecked, which lets a case hand the renderer a range far past the text.
  bool GetSelection(int32_t& s, int32_t& e, bool) override {
    s = start;
    e = end;
    return true;
  }
  int32_t start = 0, end = 0;
  tq_rect caret{0, 0, 0, 0};
};

// A style with three settable properties: size, underline and colour. The others are fixed, so two
// of these can differ in those three alone.
class CTestStyle final : public CRefCounter<XHTML::IRichTextStyle> {
 public:
  ISmartPtr<IStr> GetFontName() override { return CRefString::Create(u"Liberation Sans"); }
  double GetFontSize() override { return size; }
  bool IsItalic() override { return false; }
  int32_t GetWeight() override { return 400; }
  int32_t GetStretch() override { return 5; }
  bool IsUnderline() override { return underline; }
  bool IsStrikethrough() override { return false; }
  // Null means the style has no colour of its own, and the text is then left to the brush given to
  // the drawing call.
  const ColorRecord* GetColor() override { return hasColour ? &colour : nullptr; }
  int32_t GetAlignment() override { return 1; }
  double GetBaselineShift() override { return 0; }
  // Builds a mask with one bit for each property that differs. A plain style against one with
  // underline and colour gives RichStyleUnderline | RichStyleColor. Colours are compared by
  // presence, not value: two coloured styles count as equal even if one is red and the other blue.
  // The cast is unchecked, so `other` must be a CTestStyle.
  uint32_t Compare(XHTML::IRichTextStyle* other) override {
    auto* o = static_cast<CTestStyle*>(other);
    return (o->size != size ? XHTML::RichStyleSize : 0u) |
           (o->underline != underline ? XHTML::RichStyleUnderline : 0u) |
           (o->hasColour != hasColour ? XHTML::RichStyleColor : 0u);
  }
  double size = 12;
  bool underline = false;
  bool hasColour = false;
  ColorRecord colour = Rgb(255, 0, 0);
};

// Rich text with a single styled range over a base style. Reading works; calls that would edit the
// text throw, so an unexpected edit fails the case instead of passing unnoticed.
class CTestRichText final : public CRefCounter<XHTML::IRichText> {
 public:
  int32_t GetLength() override { return static_cast<int32_t>(text.size()); }
  ISmartPtr<IStr> GetText() override { return CRefString::Create(text.c_str()); }
  XHTML::IRichTextStyle* GetDefaultStyle() override { return &base; }
  // The range is half open: with styledFrom 6 and styledTo 9, positions 6, 7 and 8 get `styled`,
  // while 5 and 9 get `base`.
  XHTML::IRichTextStyle* GetStyleAt(int32_t i) override {
    return i >= styledFrom && i < styledTo ? static_cast<XHTML::IRichTextStyle*>(&styled) : &base;
  }
  // The renderer only reads the text.
  ISmartPtr<XHTML::IRichTextStyleEx> GetCurrentStyle() override { ThrowEngineError(ErrorNotImplemented); }
  void SetStyle(int32_t, int32_t, XHTML::IRichTextStyleEx*) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  void InsertText(int32_t, std::u16string_view, XHTML::IRichTextStyleEx*) override {
    ThrowEngineError(ErrorNotImplemented);
  }
  void InsertLineBreak(int32_t) override { ThrowEngineError(ErrorNotImplemented); }
  void Delete(int32_t, int32_t) override { ThrowEngineError(ErrorNotImplemented); }
  std::u16string text;
  // Handed out by address, so those pointers are valid no longer than this object lives.
  CTestStyle base, styled;
  // Equal bounds make an empty range: until a case sets them, every position has the base style.
  int32_t styledFrom = 0, styledTo = 0;
};

// At 96 dpi one drawing unit is one pixel, which lets the cases turn layout coordinates straight
// into pixel rows and columns.
ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

// The renderer reads the target's transform while it is constructed, so whatever is set on the
// target before this call is what a later Draw restores. The control may be null for cases that
// call DrawLayout directly.
ISmartPtr<CD2DControlRenderer> NewRenderer(CD2DBitmapContext* context, Controls::IControl* control,
                                           Viewer::IViewerConfig* config) {
  return ISmartPtr<CD2DControlRenderer>::Adopt(
      new CD2DControlRenderer(context->GetD2DTarget(), control, config, nullptr, nullptr));
}

// With the default factor of 12 plain text comes out at 12 pixels. A factor of 0 leaves the size
// to the scale given to SetText.
ISmartPtr<CTextBlock> NewBlock(CTestConfig* config, bool multiline, int32_t alignment, const tq_rect& box,
                               double sizeFactor = 12) {
  auto block = ISmartPtr<CTextBlock>::Adopt(new CTextBlock(config, multiline, alignment));
  block->Setup(box, sizeFactor, u"Liberation Sans", nullptr, nullptr);
  return block;
}

// Pixels of a context, blue, green, red, alpha.
std::vector<uint8_t> Read(CD2DBitmapContext* context, uint32_t& stride) {
  // The pixels are copied while the lock is held, because the data pointer is valid no longer than
  // the lock. Callers must step from row to row by the returned stride, which may be larger than
  // four bytes times the width.
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  return std::vector<uint8_t>(data, data + size);
}

// The renderer is built while the target has one transform, and the target is then given another.
// The offset found after Draw shows whether the saved transform was put back.
TEST(ControlRenderer, AHiddenControlDrawsNothingAndLeavesTheContextAlone) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(40, 40);
  CTestConfig config;
  ISmartPtr<CTestControl> control = ISmartPtr<CTestControl>::Adopt(new CTestControl());
  ID2D1RenderTarget* target = context->GetD2DTarget();
  const D2D1_MATRIX_3X2_F moved{2, 0, 0, 2, 5, 5};
  target->SetTransform(moved);
  target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
  ISmartPtr<CD2DControlRenderer> renderer = NewRenderer(context.Get(), control.Get(), &config);
  // Identity has offset 0 where the transform saved by the renderer has 5, so `now._31` tells the
  // two apart.
  target->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
  const tq_matrix identity = tq_matrix(1, 0, 0, 1, 0, 0);
  // Hidden has to come first: the layout count adds up over both passes, and the visible pass
  // changes the transform and text mode that the hidden pass expects to find untouched.
  for (bool visible : {false, true}) {
    control->visible = visible;
    renderer->SetTargetSize(tq_size{40, 40});
    renderer->Draw(identity, 1);
    D2D1_MATRIX_3X2_F now{};
    target->GetTransform(&now);
    EXPECT_EQ(control->layouts, visible ? 1 : 0);
    // A visible control restores the transform read at construction; a hidden one touches nothing.
    EXPECT_EQ(now._31, visible ? 5.0f : 0.0f);
    EXPECT_EQ(target->GetTextAntialiasMode(),
              visible ? D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE : D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
  }
}

TEST(ControlRenderer, FactoriesChooseByKind) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(10, 10);
  CTestConfig config;
  ID2D1RenderTarget* target = context->GetD2DTarget();
  // No control is not an error: the factory answers with a null renderer, whereas an unsupported
  // kind below throws.
  EXPECT_FALSE(CreateControlRendererOfKind(target, nullptr, &config, nullptr, nullptr, 0, nullptr));
  {
    // The control lives on the stack, and the renderer is declared after it so that the renderer
    // is destroyed first.
    CTestControl text;
    text.kind = Controls::ControlText;
    ISmartPtr<CD2DControlRenderer> renderer =
        CreateControlRendererOfKind(target, &text, &config, nullptr, nullptr, 7, nullptr);
    EXPECT_TRUE(dynamic_cast<CD2DTextBoxRenderer*>(renderer.Get()));
    // The 7 handed to the factory has to reach the renderer unchanged.
    EXPECT_EQ(renderer->GetAppearanceOption(), 7);
  }
  // Kinds with no control renderer, among them a negative one, must throw rather than return null.
  for (int32_t kind : {0, 8, 10, -1}) {
    CTestControl control;
    control.kind = kind;
    EXPECT_EQ(Testing::ErrorOf([&] {
                CreateControlRendererOfKind(target, &control, &config, nullptr, nullptr, 0, nullptr);
              }),
              ErrorNotImplemented);
  }
  // These note kinds are known but have no renderer, so the factory returns null and callers have
  // to check for it. Kind 0 below is refused with an error instead.
  for (uint32_t kind : {3u, 5u, 6u, 7u, 0x400u}) {
    CTestNote note(kind);
    EXPECT_FALSE(CreateNoteRendererOfKind(target, &note, &config, nullptr)) << kind;
  }
  CTestNote zero(0);
  EXPECT_EQ(Testing::ErrorOf([&] { CreateNoteRendererOfKind(target, &zero, &config, nullptr); }),
            ErrorNotImplemented);
  // The drawing context draws nothing for a note kind without a renderer.
  ASSERT_TRUE(context->BeginDraw());
  CTestNote five(5);
  // Kind 5 is one of those that get a null renderer above; the context has to cope with that in
  // the middle of a drawing pass, without throwing.
  context->DrawLiveNote(&five, &config, tq_matrix(1, 0, 0, 1, 0, 0), 0);
  context->EndDraw();
  EXPECT_FALSE(CreateNoteRendererOfKind(target, nullptr, &config, nullptr));
}

TEST(TextBlock, OverflowOfSingleAndMultilineBlocks) {
  CTestConfig config;
  ISmartPtr<CTextBlock> single = NewBlock(&config, false, 1, tq_rect{0, 0, 40, 20});
  // SetText answers whether the text overflows the box. The short text after it shows that the
  // answer is worked out afresh for each text and does not stick.
  EXPECT_TRUE(single->SetText(u"Far too wide for the box", nullptr));
  EXPECT_FALSE(single->SetText(u"ok", nullptr));

  // A multiline block: the box holds one 12-pixel line (13.8 pixels high in Liberation Sans).
  const double line = 12.0 * (1854 + 434 + 67) / 2048;
  struct Case {
    double height;
    bool overflow;
  };
  // The text grows to two lines: more than 1.0 past the box overflows, less does not.
  const Case cases[] = {{line + 0.5, true}, {line * 2 - 1.5, true}, {line * 2 - 0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    ISmartPtr<CTextBlock> block = NewBlock(&config, true, 1, tq_rect{0, 0, 60, c.height});
    // One line fits at each of the heights, so an overflow reported next comes from the text
    // wrapping at the 60 unit width.
    EXPECT_FALSE(block->SetText(u"one", nullptr));
    EXPECT_EQ(block->SetText(u"one two three", nullptr), c.overflow);
  }
}

TEST(TextBlock, LineBreaksSizesAndAlignment) {
  CTestConfig config;
  ISmartPtr<CTextBlock> block = NewBlock(&config, true, 1, tq_rect{0, 0, 200, 100});
  // A CR LF pair becomes one line feed and a lone CR becomes one too, so six units shrink to five.
  // Text positions in the block therefore count in the converted text, not in the string passed
  // in.
  block->SetText(u"a\r\nb\rc", nullptr);
  EXPECT_EQ(*block->GetText(), WString(u"a\nb\nc"));

  ISmartPtr<CTextBlock> unsized = NewBlock(&config, true, 1, tq_rect{0, 0, 200, 100}, 0);
  double scale = 1.5;
  // With neither a size factor nor a configured font size, the scale decides: 1.5 gives 15.0 for
  // both font size and line height.
  unsized->SetText(u"x", &scale);
  EXPECT_DOUBLE_EQ(unsized->GetFontSize(), 15.0);
  EXPECT_DOUBLE_EQ(unsized->GetLineHeight(), 15.0);

  struct Case {
    const char16_t* text;
    DWRITE_READING_DIRECTION direction;
    DWRITE_TEXT_ALIGNMENT alignment;
  };
  // Both texts are to end up at the right edge. DirectWrite's alignment follows the reading
  // direction: right is the leading side of right-to-left text but the trailing side of
  // left-to-right text, hence the two different values.
  const Case cases[] = {
      {u"\u05E9\u05DC\u05D5\u05DD", DWRITE_READING_DIRECTION_RIGHT_TO_LEFT, DWRITE_TEXT_ALIGNMENT_LEADING},
      {u"Latin", DWRITE_READING_DIRECTION_LEFT_TO_RIGHT, DWRITE_TEXT_ALIGNMENT_TRAILING},
  };
  for (const Case& c : cases) {
    ISmartPtr<CTextBlock> right = NewBlock(&config, false, 3, tq_rect{0, 0, 200, 20});
    right->SetText(c.text, nullptr);
    ASSERT_TRUE(right->GetDWriteLayout());
    EXPECT_EQ(right->GetDWriteLayout()->GetReadingDirection(), c.direction);
    EXPECT_EQ(right->GetDWriteLayout()->GetTextAlignment(), c.alignment);
  }
}

TEST(TextBlock, HitTestAdvancesPastTheWholeCluster) {
  CTestConfig config;
  struct Case {
    std::u16string text;
    int32_t advanced;
  };
  // Lengths of the first cluster in UTF-16 units: a character outside the basic plane is a
  // surrogate pair (2), a letter with two combining marks is 3, a plain letter is 1.
  const Case cases[] = {
      {u"\U0001D400bc", 2},
      {u"e\u0301\u0302bc", 3},
      {u"abc", 1},
  };
  for (const Case& c : cases) {
    ISmartPtr<CTextBlock> block = NewBlock(&config, false, 1, tq_rect{0, 0, 300, 20});
    block->SetText(WString(c.text.data(), c.text.size()), nullptr);
    float x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS first{};
    // Gives the rectangle of the whole first cluster. The box starts at (0, 0), so these layout
    // coordinates can be passed to HitTest as they are.
    ASSERT_EQ(block->GetDWriteLayout()->HitTestTextPosition(0, false, &x, &y, &first), S_OK);
    // Three quarters across lies in the trailing half of the cluster, one quarter in the leading
    // half. The trailing half moves to the next caret position if advancing is asked for; in all
    // other cases the hit stays at 0.
    const double trailingX = first.left + first.width * 0.75;
    EXPECT_EQ(block->HitTest(trailingX, first.top + 2, true), c.advanced);
    EXPECT_EQ(block->HitTest(trailingX, first.top + 2, false), 0);
    EXPECT_EQ(block->HitTest(first.left + first.width * 0.25, first.top + 2, true), 0);
  }
  // This block never had Setup or SetText called. Queries must still answer: no position, not
  // inside, no width.
  ISmartPtr<CTextBlock> empty = ISmartPtr<CTextBlock>::Adopt(new CTextBlock(&config, false, 1));
  EXPECT_EQ(empty->HitTest(1, 1, true), -1);
  EXPECT_FALSE(empty->IsInside(1, 1));
  EXPECT_EQ(empty->GetSize().width, 0);
}

// Code points from 0x10000 up become a surrogate pair. For 0x1D400 the remainder is 0xD400; its
// upper bits give 0xD835 and its lower ten bits give 0xDC00.
std::u16string Utf16(uint32_t cp) {
  if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// Every line of the Unicode grapheme break test as a two-line block: hit tests and navigation from
// every caret position answer caret positions only.
TEST(TextBlock, HitTestAndNavigateNeverLandInsideACluster) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  if (!in) GTEST_SKIP() << "no GraphemeBreakTest.txt";
  CTestConfig config;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Drops the trailing remark; without a '#' the search gives npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string word;
    std::u16string text;
    std::set<int32_t> carets;
    while (words >> word) {
      // A break mark records the current length in UTF-16 units as a caret position, a no-break
      // mark is skipped, and any other word is a hexadecimal code point. Break, 0061, no break,
      // 0301, break gives two units of text and carets 0 and 2.
      if (word == "\xC3\xB7")
        carets.insert(static_cast<int32_t>(text.size()));
      else if (word != "\xC3\x97")
        text += Utf16(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    }
    // The block turns carriage returns into line feeds (one for a pair): other caret positions.
    if (text.find(u'\r') != std::u16string::npos) continue;
    // The same text again on a second line.
    const std::u16string twice = text + u"\n" + text;
    // Positions on the second line are shifted by the text length plus one for the line feed:
    // carets {0, 2} of a two-unit text become {0, 2, 3, 5}.
    std::set<int32_t> all = carets;
    for (int32_t c : carets) all.insert(c + static_cast<int32_t>(text.size()) + 1);
    ISmartPtr<CTextBlock> block = NewBlock(&config, true, 1, tq_rect{0, 0, 500, 100});
    block->SetText(WString(twice.data(), twice.size()), nullptr);
    const tq_size size = block->GetSize();
    // The grid starts left of the text and runs past its right edge, so points outside are held to
    // the same rule. Steps of 7 are smaller than a 13.8 pixel line, so neither line is stepped
    // over.
    for (double y = 1; y < size.height; y += 7) {
      for (double x = -1; x < size.width + 1; x += 0.75) {
        for (bool advance : {false, true}) {
          const int32_t hit = block->HitTest(x, y, advance);
          ASSERT_TRUE(all.count(hit)) << line << " at " << x << "," << y << ": " << hit;
        }
      }
    }
    // The first and last positions are included, so a move with nowhere left to go must also
    // answer a caret position.
    for (int32_t caret : all) {
      for (int32_t direction : {0, 1, 2, 4, 5}) {
        const int32_t to = block->Navigate(caret, direction);
        ASSERT_TRUE(all.count(to)) << line << " from " << caret << " way " << direction << ": " << to;
      }
    }
    ++checked;
  }
  // Guards against passing on nothing, for instance if the file were empty or nearly every line
  // were skipped.
  EXPECT_GT(checked, 500);
}

TEST(ControlRenderer, SelectionCellsAreHeldToTheTextAndLineBreaksGetFourUnits) {
  CTestConfig config;
  ISmartPtr<CD2DBitmapContext> context = NewContext(200, 60);
  ISmartPtr<CD2DControlRenderer> renderer = NewRenderer(context.Get(), nullptr, &config);
  ISmartPtr<CTextBlock> block = NewBlock(&config, true, 1, tq_rect{10, 10, 180, 50});
  block->SetText(u"ab\ncd", nullptr);
  CTestEditor editor;
  // The line break alone, then a range reaching far past the text.
  struct Case {
    int32_t start, end;
  };
  // In "ab\ncd" position 2 is the line feed, so {2, 3} selects it alone. The second range has to
  // be cut to the five units of the text.
  for (const Case& c : {Case{2, 3}, Case{0, INT32_MAX}}) {
    editor.start = c.start;
    editor.end = c.end;
    // Processor time is measured because walking unit by unit to INT32_MAX would show up here even
    // if the picture came out right. The ASSERT inside leaves the lambda, not the test.
    const double seconds = Testing::CpuSeconds([&] {
      ASSERT_TRUE(context->BeginDraw());
      context->Clear(Rgb(255, 255, 255), true, 1);
      renderer->DrawLayout(tq_rect{0, 0, 200, 60}, block.Get(), nullptr, 0, 0, &editor);
      context->EndDraw();
    });
    EXPECT_LT(seconds, 2.0);
    uint32_t stride = 0;
    const std::vector<uint8_t> pixels = Read(context.Get(), stride);
    float x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS lineBreak{};
    // Asks for the cell of the line feed, to find the height at which the first line can be
    // probed.
    block->GetDWriteLayout()->HitTestTextPosition(2, true, &x, &y, &lineBreak);
    // Layout coordinates are relative to the box, whose top is at 10; half the height puts the row
    // in the middle of the line.
    const uint32_t row = static_cast<uint32_t>(10 + lineBreak.top + lineBreak.height / 2);
    int blue = 0;
    for (uint32_t px = 0; px < 200; ++px) {
      const uint8_t* p = pixels.data() + row * stride + px * 4;
      // Bytes are blue, green, red, alpha. White also has a high blue, so a low red is needed to
      // count a pixel as selected.
      if (p[0] > 200 && p[2] < 200) ++blue;
    }
    // The line feed has no glyph, yet its cell is drawn four units wide: exactly four pixels. The
    // long range adds the cells of "ab" on the same row.
    if (c.end == 3)
      EXPECT_EQ(blue, 4);
    else
      EXPECT_GT(blue, 10);
  }
}

TEST(ControlRenderer, RichTextRangesDrawTheirUnderlineInTheirColour) {
  CTestConfig config;
  CTestRichText rich;
  rich.text = u"plain red";
  rich.styled.underline = true;
  rich.styled.hasColour = true;
  // "red" takes up positions 6 to 8 of "plain red".
  rich.styledFrom = 6;
  rich.styledTo = 9;
  ISmartPtr<CD2DBitmapContext> context = NewContext(200, 40);
  ISmartPtr<CD2DControlRenderer> renderer = NewRenderer(context.Get(), nullptr, &config);
  ISmartPtr<CTextBlock> block = NewBlock(&config, true, 1, tq_rect{5, 5, 190, 30}, 1);
  EXPECT_FALSE(block->SetRichText(&rich, false));
  EXPECT_TRUE(block->IsRich());
  bool underline = false;
  DWRITE_TEXT_RANGE range{};
  // Position 7 is inside the styled range; a reported start of 6 shows that the underline was set
  // on that range and not on the whole text.
  block->GetDWriteLayout()->GetUnderline(7, &underline, &range);
  EXPECT_TRUE(underline);
  EXPECT_EQ(range.startPosition, 6u);
  IUnknown* effect = nullptr;
  // The layout hands the effect out with an added reference, which the Release below gives back.
  ASSERT_EQ(block->GetDWriteLayout()->GetDrawingEffect(7, &effect), S_OK);
  ASSERT_TRUE(effect);
  void* other = nullptr;
  // The effect must refuse interfaces it does not implement, here that of a text renderer.
  EXPECT_EQ(effect->QueryInterface(IDWriteTextRenderer::kIID, &other), E_NOINTERFACE);
  // The layout holds the effect's one reference; this call added the second.
  EXPECT_EQ(effect->Release(), 1u);
  // The brush for text without its own colour is black, so red pixels can come only from the
  // styled range.
  TComPtr<ID2D1SolidColorBrush> black;
  context->GetD2DTarget()->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, nullptr,
                                                 black.ReleaseAndGetAddressOf());
  ASSERT_TRUE(context->BeginDraw());
  context->Clear(Rgb(255, 255, 255), true, 1);
  renderer->DrawLayout(tq_rect{0, 0, 200, 40}, block.Get(), black.Get(), 5, 5, nullptr);
  context->EndDraw();
  uint32_t stride = 0;
  const std::vector<uint8_t> pixels = Read(context.Get(), stride);
  int red = 0;
  // Strong red with little green leaves out both the white ground, whose green is 255, and black
  // text, whose red is 0. Pale antialiased edges are not counted either.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) red += pixels[i + 2] > 200 && pixels[i + 1] < 80;
  EXPECT_GE(red, 10);
}

}  // namespace
}  // namespace TQ::Graphics
