/*
 * Draws one in-page control or live note onto a Direct2D render target and picks the renderer
 * class by the kind the object reports. Draw resets the transform, has a control lay itself out
 * through the renderer, then hands over to the virtual DrawControl or DrawNote. The helpers share
 * the target, its factory, the config and m_opacity, which is put on each brush as it is made.
 * Brushes come back as raw pointers holding one reference that the caller must adopt or release.
 * SetTargetSize has to run before Draw, because the layout area starts as 0 by 0.
 */
#include "engine/graphics/renderers/controls/control_renderer.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/controls/custom_text_renderer.h"
#include "engine/graphics/renderers/controls/field_control_renderers.h"
#include "engine/graphics/renderers/controls/free_text_renderer.h"
#include "engine/graphics/renderers/controls/note_renderers.h"
#include "engine/graphics/renderers/controls/popup_renderer.h"
#include "engine/graphics/renderers/controls/rc_text_layout.h"
#include "engine/graphics/renderers/controls/rich_text_renderers.h"
#include "engine/graphics/renderers/controls/text_block.h"
#include "engine/graphics/renderers/controls/text_box_renderer.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer_config.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {
namespace {

// Direct2D wants edges, not a size: x 10 with width 30 becomes left 10 and right 40.
D2D1_RECT_F RectOf(const tq_rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
          static_cast<float>(r.y + r.height)};
}

// Covers both halves of a UTF-16 pair. A unit that passes this test but not IsHighSurrogate is
// therefore the low half, 0xDC00 to 0xDFFF.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

// Byte channels are divided by 255, so RGB8 (255, 128, 0) gives about (1, 0.502, 0); float
// channels are taken as they are. The result starts as opaque black, which is what a tag without a
// case here yields.
D2D1_COLOR_F ToColorF(const ColorRecord& colour, bool keepAlpha) {
  D2D1_COLOR_F c{0, 0, 0, 1};
  switch (colour.tag) {
    case ColorTagGray8:
      c.r = c.g = c.b = colour.data[0] / 255.0f;
      break;
    case ColorTagRGB8:
    case ColorTagRGBA8:
      c.r = colour.data[0] / 255.0f;
      c.g = colour.data[1] / 255.0f;
      c.b = colour.data[2] / 255.0f;
      // Alpha leaves its starting value of 1 only when the caller asks for it and the tag carries
      // a fourth channel.
      if (keepAlpha && colour.tag == ColorTagRGBA8) c.a = colour.data[3] / 255.0f;
      break;
    case ColorTagGrayFloat:
      c.r = c.g = c.b = colour.GetFloat(0);
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      c.r = colour.GetFloat(0);
      c.g = colour.GetFloat(1);
      c.b = colour.GetFloat(2);
      if (keepAlpha && colour.tag == ColorTagRGBAFloat) c.a = colour.GetFloat(3);
      break;
    default:
      break;
  }
  // Float records may hold values outside 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails
  // both comparisons and ends as 0.
  auto clamp = [](float v) { return v >= 0 && v <= 1 ? v : (v > 1 ? 1.0f : 0.0f); };
  return {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
}

CD2DControlRenderer::CD2DControlRenderer(ID2D1RenderTarget* deviceContext, Controls::IControl* control,
                                         Viewer::IViewerConfig* config, Viewer::IDynNote* note,
                                         IDrawingContextEx* context)
    : m_control(control), m_note(note), m_deviceContext(deviceContext), m_config(config), m_context(context) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // Geometries and stroke styles made later must come from the target's own factory, since
  // Direct2D does not mix resources of different factories.
  deviceContext->GetFactory(m_factory.ReleaseAndGetAddressOf());
  // The transform in force at construction is the base for Draw, so the caller has to set it
  // before creating the renderer.
  deviceContext->GetTransform(&m_savedTransform);
}

CD2DControlRenderer::~CD2DControlRenderer() = default;

// Raises an error instead of returning null, so the helpers use the result unchecked.
ID2D1RenderTarget* CD2DControlRenderer::Target() const {
  if (!m_deviceContext) ThrowPlatformError(E_POINTER);
  return m_deviceContext.Get();
}

void CD2DControlRenderer::SetTargetSize(const tq_size& size) {
  m_targetWidth = size.width;
  m_targetHeight = size.height;
}

// A control takes precedence over a note. An invisible control returns before the target is
// touched, so its text mode and transform stay as they were.
void CD2DControlRenderer::Draw(const tq_matrix& matrix, uint8_t flag) {
  if (m_control && !m_control->IsVisible()) return;
  ID2D1RenderTarget* target = Target();
  target->SetTextAntialiasMode(TextAntialiasModeOf(m_config ? m_config->GetTextAntialias() : 1));
  target->SetTransform(m_savedTransform);
  const tq_rect area{0, 0, m_targetWidth, m_targetHeight};
  if (m_control) {
    // The control receives this renderer so that it can make its text layouts and brushes here
    // while it is laid out. The rectangle it returns, not the full target area, is what
    // DrawControl gets. Without a config the layout assumes 96 dpi.
    const tq_rect drawIn = m_control->Layout(matrix, area, m_config ? m_config->GetDpi() : 96, this);
    DrawControl(flag, drawIn);
  } else if (m_note) {
    DrawNote(matrix, flag);
  }
  // DrawControl and DrawNote may change the transform; the caller gets back the one it had set.
  target->SetTransform(m_savedTransform);
}

// Both hooks do nothing by default, so a subclass overrides just the one for what it draws.
void CD2DControlRenderer::DrawControl(uint8_t, const tq_rect&) {}
void CD2DControlRenderer::DrawNote(const tq_matrix&, uint8_t) {}

Controls::ITextLayout* CD2DControlRenderer::CreateRichTextLayout(Content::IObjectTrunk* entry) {
  return new CD2DRCTextLayout(entry);
}

Controls::ITextLayout* CD2DControlRenderer::CreateTextLayout(bool multiline, int32_t alignment) {
  return new CTextBlock(m_config, multiline, alignment);
}

// The record's alpha is ignored: transparency comes from m_opacity alone. Returns null when
// Direct2D can't make the brush, and the drawing helpers accept a null brush by drawing nothing
// with it.
ID2D1Brush* CD2DControlRenderer::CreateBrush(const ColorRecord& colour) {
  D2D1_COLOR_F c = ToColorF(colour, false);
  c.a = 1.0f;
  TComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(Target()->CreateSolidColorBrush(c, nullptr, brush.ReleaseAndGetAddressOf())) || !brush)
    return nullptr;
  // The opacity is copied into the brush now; changing m_opacity later has no effect on brushes
  // already handed out.
  brush->SetOpacity(m_opacity);
  return brush.Detach();
}

ID2D1Brush* CD2DControlRenderer::CreateSolidBrush(const ColorRecord& colour) { return CreateBrush(colour); }

// Colour alpha and renderer opacity multiply: alpha 0.5 under opacity 0.5 paints at 0.25.
ID2D1Brush* CD2DControlRenderer::CreateBrushRGBA(const ColorRecord& colour) {
  const D2D1_COLOR_F c = ToColorF(colour, true);
  // The alpha is already clamped, so a negative float alpha ends here too, while a byte alpha of 1
  // still gets a brush. Callers must expect null for a fully transparent colour.
  if (c.a == 0) return nullptr;
  TComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(Target()->CreateSolidColorBrush(c, nullptr, brush.ReleaseAndGetAddressOf())) || !brush)
    return nullptr;
  brush->SetOpacity(m_opacity);
  return brush.Detach();
}

// The rectangle is placed by the transform current at this moment. Direct2D requires each push to
// be matched by a pop, innermost first, before drawing ends.
void CD2DControlRenderer::PushClip(const tq_rect& rect) {
  Target()->PushAxisAlignedClip(RectOf(rect), D2D1_ANTIALIAS_MODE_ALIASED);
}

void CD2DControlRenderer::PopClip() { Target()->PopAxisAlignedClip(); }

// A null style means a solid stroke to Direct2D, so codes outside 2 to 5, a missing factory and a
// failed creation all give a solid line.
TComPtr<ID2D1StrokeStyle> CD2DControlRenderer::StrokeStyleOf(int32_t lineStyle) {
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle < 2 || lineStyle > 5 || !m_factory) return style;
  // The order follows the line style codes from 2 up: code 4 reads index 2, dash-dot.
  static constexpr D2D1_DASH_STYLE kDashes[] = {D2D1_DASH_STYLE_DOT, D2D1_DASH_STYLE_DASH,
                                                D2D1_DASH_STYLE_DASH_DOT, D2D1_DASH_STYLE_DASH_DOT_DOT};
  // Direct2D's dots are dashes of zero length, so the square dash cap is what makes them visible;
  // a flat cap would leave nothing to see.
  const D2D1_STROKE_STYLE_PROPERTIES properties{D2D1_CAP_STYLE_SQUARE,
                                                D2D1_CAP_STYLE_SQUARE,
                                                D2D1_CAP_STYLE_SQUARE,
                                                D2D1_LINE_JOIN_MITER,
                                                0.0f,
                                                kDashes[lineStyle - 2],
                                                0.0f};
  m_factory->CreateStrokeStyle(properties, nullptr, 0, style.ReleaseAndGetAddressOf());
  return style;
}

// Filling ignores both width and line style, so style 0 suppresses an outline but not a fill. An
// outline is centred on the edge: a width of 2 reaches 1 unit outside the rectangle.
void CD2DControlRenderer::DrawRect(const tq_rect& rect, ID2D1Brush* brush, bool stroke, double width,
                                   int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  if (!brush) return;
  if (!stroke) {
    target->FillRectangle(RectOf(rect), brush);
    return;
  }
  if (lineStyle == 0) return;
  TComPtr<ID2D1StrokeStyle> style = StrokeStyleOf(lineStyle);
  target->DrawRectangle(RectOf(rect), brush, static_cast<float>(width), style.Get());
}

void CD2DControlRenderer::StrokeLine(double x0, double y0, double x1, double y1, ID2D1Brush* brush,
                                     int32_t lineStyle, double width) {
  ID2D1RenderTarget* target = Target();
  if (!brush || lineStyle == 0) return;
  TComPtr<ID2D1StrokeStyle> style = StrokeStyleOf(lineStyle);
  target->DrawLine(D2D1_POINT_2F{static_cast<float>(x0), static_cast<float>(y0)},
                   D2D1_POINT_2F{static_cast<float>(x1), static_cast<float>(y1)}, brush,
                   static_cast<float>(width), style.Get());
}

void CD2DControlRenderer::StrokeLineBetween(const tq_point& from, const tq_point& to, ID2D1Brush* brush,
                                            int32_t lineStyle, double width) {
  StrokeLine(from.x, from.y, to.x, to.y, brush, lineStyle, width);
}

// On success the caller owns the format. Its pointer is cleared first, so an early failure does
// not leave an old value in it.
bool CD2DControlRenderer::CreateTextFormat(IDWriteTextFormat** format, const char16_t* family, double* size,
                                           uint32_t descriptor, bool bold, bool italic, int32_t alignment) {
  if (!format) return false;
  *format = nullptr;
  // Bold and italic count only when no descriptor is given: both together make 0x250E, neither
  // makes 0x508.
  if (descriptor == 0) descriptor = 0x500 | (bold ? 14 : 8) | (italic ? 0x2000 : 0);
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!library || !library->CreateTextFormat(family, size, descriptor, format) || !*format) return false;
  // Other codes keep whatever alignment the library gave the format.
  switch (alignment) {
    case 1:
    case 4:
      (*format)->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
      break;
    case 2:
      (*format)->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
      break;
    case 3:
      (*format)->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
      break;
    default:
      break;
  }
  return true;
}

// Paints the selection first and the text over it, both inside `clip`. When there is an editor,
// its scroll origin replaces the origin passed in.
void CD2DControlRenderer::DrawLayout(const tq_rect& clip, Controls::ITextLayout* layout, ID2D1Brush* brush,
                                     double originX, double originY, Viewer::IRichTextEditorEx* editor) {
  ID2D1RenderTarget* target = Target();
  // Pushed before the layout is checked, so the early return below has to pop it as well.
  PushClip(clip);
  IDWriteTextLayout* text = layout ? layout->GetDWriteLayout() : nullptr;
  if (!text) {
    PopClip();
    return;
  }
  if (editor) {
    const tq_point scroll = editor->GetScrollOrigin();
    originX = scroll.x;
    originY = scroll.y;
  }
  const tq_rect* box = layout->GetBox();
  // Scrolling moves the text the opposite way: a box at x 20 with an origin of 5 is drawn at 15.
  const float offsetX = static_cast<float>(box->x - originX);
  const float offsetY = static_cast<float>(box->y - originY);
  int32_t start = 0, end = 0;
  if (editor && editor->GetSelection(start, end, false)) {
    // The selection is held to the text, whatever range the editor reports.
    const WString* chars = layout->GetText();
    const int32_t length = chars ? static_cast<int32_t>(std::min<size_t>(chars->size(), INT32_MAX)) : 0;
    // The ends may come in reverse order. In a text of 5 characters, start 8 and end 3 become 3
    // and 8, then 3 and 5. Without text the length is 0, the loop never runs and `chars` is not
    // read.
    if (start > end) std::swap(start, end);
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // Has to be set before CreateBrush, which copies it into the selection brush.
    m_opacity = 0.5f;
    TComPtr<ID2D1Brush> selection;
    if (m_config) selection = TComPtr<ID2D1Brush>::Adopt(CreateBrush(m_config->GetSelectionColor()));
    for (int32_t i = start; i < end && selection; ++i) {
      // The low half of a surrogate pair shares its character's cell with the high half. Filling
      // that cell twice with a half transparent brush would make it darker than its neighbours.
      if (i > 0 && IsSurrogate((*chars)[i]) && !IsHighSurrogate((*chars)[i]) &&
          IsHighSurrogate((*chars)[i - 1]))
        continue;
      float x = 0, y = 0;
      DWRITE_HIT_TEST_METRICS hit{};
      // The filled area comes from `hit`; x and y are required by the call but not used. A
      // position that can't be measured is skipped and the rest of the selection is still painted.
      if (FAILED(text->HitTestTextPosition(static_cast<uint32_t>(i), true, &x, &y, &hit))) continue;
      // A character without width, as a line break can be, still shows as selected through a bar 4
      // units wide.
      float width = hit.width == 0 ? 4.0f : hit.width;
      target->FillRectangle(D2D1_RECT_F{hit.left + offsetX, hit.top + offsetY, hit.left + offsetX + width,
                                        hit.top + offsetY + hit.height},
                            selection.Get());
    }
    // Must be restored before the text is drawn: the text renderer calls CreateBrush for coloured
    // ranges, which would otherwise come out half transparent.
    m_opacity = 1.0f;
  }
  // Lives on the stack, which works because the layout calls it back only during Draw. Nothing may
  // keep a pointer to it afterwards.
  CCustomTextRenderer renderer(this, brush, target, m_factory.Get());
  text->Draw(nullptr, &renderer, offsetX, offsetY);
  PopClip();
}

// Null text is treated as empty. The checks come before the clip is pushed, so returning early
// leaves the clip stack balanced.
void CD2DControlRenderer::DrawTextInRect(const tq_rect& rect, const char16_t* text, IDWriteTextFormat* format,
                                         ID2D1Brush* brush) {
  ID2D1RenderTarget* target = Target();
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  IDWriteFactory* factory = library ? library->GetFactory() : nullptr;
  if (!format || !brush || !factory) return;
  const std::u16string_view chars = text ? std::u16string_view(text) : std::u16string_view();
  TComPtr<IDWriteTextLayout> layout;
  PushClip(rect);
  // A negative width or height is raised to 0, since DirectWrite refuses negative layout limits.
  if (SUCCEEDED(factory->CreateTextLayout(chars.data(), static_cast<uint32_t>(chars.size()), format,
                                          static_cast<float>(std::max(rect.width, 0.0)),
                                          static_cast<float>(std::max(rect.height, 0.0)),
                                          layout.ReleaseAndGetAddressOf())) &&
      layout)
    target->DrawTextLayout(D2D1_POINT_2F{static_cast<float>(rect.x), static_cast<float>(rect.y)},
                           layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
  PopClip();
}

void CD2DControlRenderer::DrawPlainText(const char16_t* text, const tq_rect& rect, IDWriteTextFormat* format,
                                        ID2D1Brush* brush, bool wrap) {
  ID2D1RenderTarget* target = Target();
  if (!text || !*text || !format || !brush) return;
  // This changes the caller's format and is not undone, so later users of the same format inherit
  // the wrapping chosen here.
  format->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
  const std::u16string_view chars(text);
  // An unwrapped line is cut off at the rectangle; wrapped text that needs more height than the
  // rectangle has runs on below it.
  target->DrawText(chars.data(), static_cast<uint32_t>(chars.size()), format, RectOf(rect), brush,
                   wrap ? D2D1_DRAW_TEXT_OPTIONS_NONE : D2D1_DRAW_TEXT_OPTIONS_CLIP,
                   DWRITE_MEASURING_MODE_NATURAL);
}

ISmartPtr<CD2DControlRenderer> CreateControlRendererOfKind(
    ID2D1RenderTarget* deviceContext, Controls::IControl* control, Viewer::IViewerConfig* config,
    const RenderSettings* settings, IRefObject* extra, uint8_t appearanceOption, IDrawingContextEx* context) {
  if (!control) return nullptr;
  // A control of one kind that lacks that kind's interface gets no renderer of it.
  auto typed = [control]<class I>(I*) {
    // The null pointer arguments at the calls only name the interface wanted. The check is made on
    // the object itself, so a kind that doesn't match its class raises an error instead of giving
    // a bad cast.
    I* face = dynamic_cast<I*>(control);
    if (!face) ThrowEngineError(ErrorNotImplemented);
    return face;
  };
  // The buttons and redaction marks draw through the annotation renderer the caller began.
  auto* annotRenderer = dynamic_cast<IPDFAnnotRenderer*>(extra);
  ISmartPtr<CD2DControlRenderer> renderer;
  switch (control->GetKind()) {
    case Controls::ControlPopup:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DPopupRenderer(
          deviceContext, typed(static_cast<Controls::IControlPopup*>(nullptr)), config, context));
      break;
    case Controls::ControlText:
      // The one kind that takes the plain control, so it needs no interface check.
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(
          new CD2DTextBoxRenderer(deviceContext, control, config, nullptr, context));
      break;
    case Controls::ControlCombo:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DComboRenderer(
          deviceContext, typed(static_cast<Controls::IControlCombo*>(nullptr)), config, context));
      break;
    case Controls::ControlList:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DListRenderer(
          deviceContext, typed(static_cast<Controls::IControlList*>(nullptr)), config, context));
      break;
    // `annotRenderer` is null when `extra` is null or of another type, and is passed on like that.
    case Controls::ControlButton:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(
          new CD2DButtonRenderer(deviceContext, typed(static_cast<Controls::IControlWidget*>(nullptr)),
                                 config, annotRenderer, context));
      break;
    case Controls::ControlCalendar:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DCalendarRenderer(
          deviceContext, typed(static_cast<Controls::IControlCalendar*>(nullptr)), config, context));
      break;
    case Controls::ControlRedact:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(
          new CD2DRedactRenderer(deviceContext, typed(static_cast<Controls::IControlRedact*>(nullptr)),
                                 config, annotRenderer, context));
      break;
    case Controls::ControlFreeText:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DFreeTextRenderer(
          deviceContext, typed(static_cast<Controls::IControlFreeText*>(nullptr)), config, context));
      break;
    case Controls::ControlRichTextBox:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DRichTextBoxRenderer(
          deviceContext, typed(static_cast<Controls::IControlRichTextBox*>(nullptr)), config, context));
      break;
    case Controls::ControlRCText:
      renderer = ISmartPtr<CD2DControlRenderer>::Adopt(new CD2DRCTextRenderer(
          deviceContext, typed(static_cast<Controls::IControlRCText*>(nullptr)), config, settings, context));
      break;
    default:
      ThrowEngineError(ErrorNotImplemented);
  }
  // Set after construction, so renderer constructors still see an appearance option of 0.
  renderer->SetAppearanceOption(appearanceOption);
  return renderer;
}

ISmartPtr<CD2DControlRenderer> CreateNoteRendererOfKind(ID2D1RenderTarget* deviceContext,
                                                        Viewer::IDynNote* note, Viewer::IViewerConfig* config,
                                                        IDrawingContextEx* context) {
  if (!note) return nullptr;
  // `tag` is a null pointer that is never read; its type alone selects the class. Each class used
  // here must therefore accept the same five constructor arguments. The control is passed as null,
  // which is what makes Draw take its note branch.
  auto make = [&](auto* tag) -> ISmartPtr<CD2DControlRenderer> {
    using Renderer = std::remove_pointer_t<decltype(tag)>;
    return ISmartPtr<CD2DControlRenderer>::Adopt(new Renderer(deviceContext, nullptr, config, note, context));
  };
  switch (note->GetKind()) {
    case 0:
      ThrowEngineError(ErrorNotImplemented);
    case Viewer::DynNoteSticky:
      return make(static_cast<CD2DDynStickyNoteRenderer*>(nullptr));
    case Viewer::DynNoteHighlight:
    case Viewer::DynNoteUnderline:
    case Viewer::DynNoteStrikeOut:
      return make(static_cast<CD2DNoteTextMurkupRenderer*>(nullptr));
    case Viewer::DynNoteLine:
    case Viewer::DynNoteRectangle:
    case Viewer::DynNoteCircle:
    case Viewer::DynNotePolyline:
      return make(static_cast<CD2DNoteGeometryRenderer*>(nullptr));
    case Viewer::DynNoteInk:
      return make(static_cast<CD2DNoteInkRenderer*>(nullptr));
    case Viewer::DynNoteStamp:
      return make(static_cast<CD2DDynStampNoteRenderer*>(nullptr));
    // Unlike an unknown control kind, an unknown note kind is no error, so callers have to test
    // the result for null.
    default:
      return nullptr;
  }
}

}  // namespace TQ::Graphics
