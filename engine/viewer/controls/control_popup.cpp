#include "engine/viewer/controls/control_popup.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ::Controls {
namespace {

// The smallest popup, in units of the scale.
constexpr double kMinWidth = 180;
constexpr double kMinHeight = 100;
// The close button, the grips and the scroll column are this wide.
constexpr double kColumn = 28;
// Pixels a wheel notch scrolls the contents.
constexpr double kWheelStep = 15;
// The edit mode of the PDF settings in which popups write their rectangle to the annotation.
constexpr int32_t kEditModeFull = 3;
// Pointer actions that a popup swallows when they fall on it.
constexpr uint32_t kSwallowed[] = {Viewer::PointerPress, Viewer::PointerRelease,  Viewer::PointerDoubleTap,
                                   Viewer::PointerHold,  Viewer::PointerRightTap, 0x60000};

double Round(double v) { return std::floor(v + 0.5); }

tq_rect Rounded(const tq_rect& r) { return tq_rect{Round(r.x), Round(r.y), Round(r.width), Round(r.height)}; }

double Right(const tq_rect& r) { return r.x + r.width; }
double Bottom(const tq_rect& r) { return r.y + r.height; }

bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

ColorRecord FloatRGB(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r);
  c.SetFloat(1, g);
  c.SetFloat(2, b);
  return c;
}

// Any colour record as float RGB components; false for a record without colour.
bool ComponentsOf(const ColorRecord& c, float rgb[3]) {
  auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  switch (c.tag) {
    case ColorTagGray8:
      rgb[0] = rgb[1] = rgb[2] = c.data[0] / 255.0f;
      return true;
    case ColorTagRGB8:
    case ColorTagRGBA8:
      for (int i = 0; i < 3; ++i) rgb[i] = c.data[i] / 255.0f;
      return true;
    case ColorTagCMYK8:
      for (int i = 0; i < 3; ++i) rgb[i] = (1 - c.data[i] / 255.0f) * (1 - c.data[3] / 255.0f);
      return true;
    case ColorTagGrayFloat:
      rgb[0] = rgb[1] = rgb[2] = clamp(c.GetFloat(0));
      return true;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      for (int i = 0; i < 3; ++i) rgb[i] = clamp(c.GetFloat(i));
      return true;
    case ColorTagCMYKFloat:
      for (int i = 0; i < 3; ++i) rgb[i] = (1 - clamp(c.GetFloat(i))) * (1 - clamp(c.GetFloat(3)));
      return true;
    default:
      return false;
  }
}

WString Text(const ISmartPtr<IStr>& text) { return GetRefStringText(text.Get()); }

}  // namespace

CControlPopup::CControlPopup(PDF::IAnnot* annotation) {
  m_background = FloatRGB(0, 0, 0);
  auto* popup = annotation && annotation->GetSubtype() == PDF::AnnotKindPopup
                    ? dynamic_cast<PDF::IPopup*>(annotation)
                    : nullptr;
  if (!popup) return;
  m_popupAnnot.Assign(popup);
  tq_rect rect{};
  if (popup->GetRect(rect) && Finite(rect)) {
    rect.Normalize();
    m_popupRect = rect;
  }
  m_parent = popup->GetParent();
  if (!m_parent) return;
  // A damaged parent costs the texts it would show, not the popup.
  try {
    PDF::IMarkupOperations* markup = PDF::GetMarkupOperations(m_parent.Get());
    if (markup) {
      float rgb[3];
      if (const ColorRecord* colour = markup->GetColor(); colour && ComponentsOf(*colour, rgb))
        m_background = FloatRGB(0.894f + rgb[0] * 0.106f, 0.894f + rgb[1] * 0.106f, 0.894f + rgb[2] * 0.106f);
      m_subject = Text(markup->GetSubject());
      m_title = Text(markup->GetTitle());
    }
    DateRecord date{};
    if (m_parent->GetModDate(date)) {
      const AString when = FormatDateString(date, false);
      m_title += u" [";
      m_title.append(when.begin(), when.end());
      m_title += u"]";
    }
    m_contents = EditorText(Text(m_parent->GetContents()));
    PDF::CRichText* rich = markup ? markup->GetRichText() : nullptr;
    if (rich && rich->GetRichContents()) {
      m_richText = rich->CreateRichTextDocument();
      if (m_richText && !SameEditorText(EditorText(Text(m_richText->GetText())), m_contents)) {
        m_richText->Delete(0, m_richText->GetLength());
        m_richText->InsertText(0, m_contents, nullptr);
      }
    }
  } catch (const CException&) {
    m_richText = nullptr;
  }
}

CControlPopup::CControlPopup(Viewer::IDynPopupEx* popup) : m_live(popup) {
  m_background = FloatRGB(0, 0, 0);
  Reload();
  if (m_live) m_popupRect = m_live->GetRect();
}

CControlPopup::~CControlPopup() {
  if (m_editor && m_active && m_sink) m_editor->Activate(false, m_sink);
}

void CControlPopup::Reload() {
  if (!m_live) return;
  m_contents = EditorText(Text(m_live->GetContents()));
  m_subject = Text(m_live->GetSubject());
  float rgb[3];
  if (ComponentsOf(m_live->GetColor(), rgb)) m_background = FloatRGB(rgb[0], rgb[1], rgb[2]);
  const tq_rect bounds = m_live->GetNoteBounds();
  SetAnchorRect(&bounds);
  if (m_editor && !m_editor->IsModified()) m_editor->SetText(m_contents, false);
}

ISmartPtr<PDF::IAnnot> CControlPopup::GetAnnot() { return m_parent; }

bool CControlPopup::KeepsAppearance() {
  return m_popupAnnot && !(m_parent && m_parent->GetSubtype() == PDF::AnnotKindRedact);
}

Viewer::IRichTextEditorEx* CControlPopup::GetEditor() { return m_editor.get(); }

bool CControlPopup::Raise(uint32_t activity) {
  if (!m_sink) return false;
  const tq_rect& r = m_parts[PartWhole];
  Viewer::CEvent_PopupActivity event(activity, Viewer::PopupRect{r.x, r.y, r.width, r.height},
                                     m_active ? 1 : 0, m_visible ? 1 : 0, m_popupAnnot.Get(),
                                     static_cast<Viewer::ITextEditorView*>(m_editor.get()));
  return m_sink->OnEvent(&event);
}

void CControlPopup::SetVisible(bool visible) {
  const bool changed = visible != m_visible;
  m_visible = visible;
  if (changed && !m_firstLayoutPending) Raise(ActivityVisible);
  if (!visible && m_editor && m_sink) m_editor->Activate(false, m_sink);
}

void CControlPopup::SetActive(bool active, Viewer::IViewerEvents* sink) {
  m_sink = sink;
  const bool changed = active != m_active;
  m_active = active;
  if (active) m_pressedPart = PartNone;
  if (m_editor) {
    m_editor->Activate(active, sink);
  }
  if (changed) Raise(ActivityEditing);
}

void CControlPopup::Attach(Viewer::IViewerConfig* config, bool edit) {
  m_config = config;
  if (config) {
    const double dpi = config->GetResolution();
    m_textScale = dpi > 0 ? dpi / 96 : 1;
    if (Viewer::IViewerConfigPDF* pdf = config->GetPDFConfig()) {
      const double size = pdf->GetFontSize();
      m_fontSize = std::isfinite(size) && size > 0 ? std::min(size, 1000.0) : 12;
      if (const char16_t* name = pdf->GetFontName()) m_fontName = name;
    }
  }
  if (m_fontName.empty()) m_fontName = u"Arial";
  if (m_editor) return;
  IRefObject* edited =
      m_live ? static_cast<IRefObject*>(m_live->GetNote()) : static_cast<IRefObject*>(m_popupAnnot.Get());
  m_editor = std::make_unique<CTextEditor>(!edit, edited, !edit);
  m_editor->SetText(m_contents, false);
  m_editor->SetFont(m_fontName, m_fontSize);
  m_editor->SetMultiline(true);
}

double CControlPopup::SizeFactor() const { return m_popupAnnot ? 4.0 / 3.0 : 1.0; }

int32_t CControlPopup::EditMode() const {
  Viewer::IViewerConfigPDF* pdf = m_config ? m_config->GetPDFConfig() : nullptr;
  return pdf ? pdf->GetEditMode() : 0;
}

tq_rect CControlPopup::Fitted(tq_rect r) const {
  const double s = m_scale;
  const tq_rect& b = m_visibleArea;
  r.width = std::max(std::min(r.width, b.width), kMinWidth * s);
  r.height = std::max(std::min(r.height, b.height), kMinHeight * s);
  r.x = std::max(r.x, b.x);
  r.y = std::max(r.y, b.y);
  if (Right(r) > Right(b)) r.x = Right(b) - r.width;
  if (Bottom(r) > Bottom(b)) r.y = Bottom(b) - r.height;
  return Rounded(r);
}

void CControlPopup::PlaceParts(double textWidthCut) {
  const double s = m_scale, k = m_fontSize / 12;
  const tq_rect R = m_parts[PartWhole];
  const tq_rect I{R.x + 4 * s, R.y + 4 * s, std::max(R.width - 8 * s, 0.0), std::max(R.height - 8 * s, 0.0)};
  m_parts[PartGripLeftMark] = Rounded(tq_rect{R.x + 4 * s, Bottom(R) - 20 * s, 16 * s, 16 * s});
  m_parts[PartGripRightMark] = Rounded(tq_rect{Right(R) - 20 * s, Bottom(R) - 20 * s, 16 * s, 16 * s});
  m_parts[PartInner] = I;
  const tq_rect L1{I.x, I.y, std::max(I.width - 22 * s, 0.0), 16 * s * k};
  const tq_rect L2{I.x, Bottom(L1), L1.width, 14 * s * k};
  m_parts[PartTitleLine1] = L1;
  m_parts[PartTitleLine2] = L2;
  m_parts[PartCloseMark] = Rounded(tq_rect{Right(I) - 16 * s, I.y, 16 * s, 16 * s});
  const double textTop = Bottom(L2) + 8 * s;
  const tq_rect T{I.x, textTop, std::max(I.width - textWidthCut, 0.0),
                  std::max(Bottom(I) - textTop - 16 * s, 0.0)};
  m_parts[PartText] = T;
  const double titleHeight = Bottom(L2) - R.y + 4 * s;
  m_parts[PartClose] = tq_rect{Right(R) - kColumn * s, R.y, kColumn * s, titleHeight};
  m_parts[PartTitleBar] = tq_rect{R.x, R.y, std::max(R.width - kColumn * s, 0.0), titleHeight};
  const double contentsTop = Bottom(m_parts[PartTitleBar]);
  m_parts[PartContents] = tq_rect{R.x, contentsTop, std::max(R.width - kColumn * s, 0.0), T.height + 4 * s};
  m_parts[PartScrollColumn] = tq_rect{Right(R) - kColumn * s, contentsTop, kColumn * s, T.height + 4 * s};
  const double gripTop = Bottom(m_parts[PartScrollColumn]);
  const double gripHeight = std::max(Bottom(R) - gripTop, 0.0);
  m_parts[PartGripLeft] = tq_rect{R.x, gripTop, kColumn * s, gripHeight};
  m_parts[PartGripRight] = tq_rect{Right(R) - kColumn * s, gripTop, kColumn * s, gripHeight};
  m_parts[PartBottomEdge] =
      tq_rect{Right(m_parts[PartGripLeft]), gripTop,
              std::max(m_parts[PartGripRight].x - Right(m_parts[PartGripLeft]), 0.0), gripHeight};
}

double CControlPopup::MeasureContents(IControlRenderer* renderer) {
  const tq_rect& T = m_parts[PartText];
  if (m_editor) {
    m_editor->Layout(renderer, T, 0, m_textScale, m_active, tq_matrix());
  } else if (m_layout) {
    double line = 0, baseline = 0;
    m_layout->Setup(T, m_fontSize * m_textScale, m_fontName.empty() ? nullptr : m_fontName.c_str(), &line,
                    &baseline);
    if (m_richText) {
      m_layout->SetRichText(m_richText.Get(), true);
    } else {
      double unit = 1;
      m_layout->SetText(m_contents, &unit);
    }
  }
  const double height = m_layout ? m_layout->GetSize().height : 0;
  return std::isfinite(height) && height > 0 ? height : 0;
}

void CControlPopup::Layout(IControlRenderer* renderer) {
  const double s = m_scale;
  if (m_pressedPart == PartNone) {
    tq_rect page = m_popupRect;
    tq_point centre{page.x + page.width / 2, page.y + page.height / 2};
    m_view.TransformPoint(centre);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) centre = tq_point{0, 0};
    const double f = SizeFactor();
    double w = std::abs(page.width) * s * f, h = std::abs(page.height) * s * f;
    if (!std::isfinite(w)) w = 0;
    if (!std::isfinite(h)) h = 0;
    m_parts[PartWhole] = Fitted(tq_rect{centre.x - w / 2, centre.y - h / 2, w, h});
  }
  PlaceParts(0);

  if (!m_layout && renderer) m_layout = ISmartPtr<ITextLayout>::Adopt(renderer->CreateTextLayout(true, 1));
  if (m_editor && !m_editor->GetLayout() && m_layout)
    m_editor->SetLayout(m_layout.Get(),
                        m_richText ? static_cast<XHTML::IRichText*>(m_richText.Get()) : nullptr);

  double height = MeasureContents(renderer);
  m_parts[PartScrollThumb] = m_parts[PartScrollTrack] = tq_rect{0, 0, 0, 0};
  const double textHeight = m_parts[PartText].height;
  if (!(height > textHeight)) {
    m_scrollMax = m_scrollPos = 0;
    m_scrollRatio = 1;
    if (m_editor) m_editor->SetScrollY(0);
  } else {
    PlaceParts(14 * s);
    height = MeasureContents(renderer);
    const tq_rect& T = m_parts[PartText];
    if (height > T.height) {
      m_scrollRatio = T.height / height;
      m_scrollMax = (height - T.height) * m_scrollRatio;
      const double limited = std::clamp(m_scrollPos, 0.0, m_scrollMax);
      if (limited != m_scrollPos) {
        m_scrollPos = limited;
        if (m_editor) m_editor->SetScrollY(m_scrollPos / m_scrollRatio);
        height = MeasureContents(renderer);
      }
      m_parts[PartScrollTrack] = tq_rect{Right(T) + 4 * s, T.y, 10 * s, T.height};
      m_parts[PartScrollThumb] =
          tq_rect{m_parts[PartScrollTrack].x, T.y + m_scrollPos, 10 * s, T.height * m_scrollRatio};
    } else {
      m_scrollMax = m_scrollPos = 0;
      m_scrollRatio = 1;
    }
  }
  if (m_firstLayoutPending) {
    m_firstLayoutPending = false;
    Raise(ActivityVisible);
  }
}

int32_t CControlPopup::PartAt(double x, double y) const {
  for (int32_t part = PartGripLeft; part <= PartScrollColumn; ++part) {
    const tq_rect& r = m_parts[part];
    if (x >= r.x && y >= r.y && x < Right(r) && y < Bottom(r)) return part;
  }
  return PartNone;
}

bool CControlPopup::HitTest(double x, double y) {
  if (!m_visible) return false;
  const tq_rect& r = m_parts[PartWhole];
  return x >= r.x && y >= r.y && x <= Right(r) && y <= Bottom(r);
}

void CControlPopup::ScrollTo(double position) {
  m_scrollPos = position;
  if (m_editor) m_editor->SetScrollY(m_scrollRatio > 0 ? position / m_scrollRatio : 0);
  const tq_rect& T = m_parts[PartText];
  if (!m_parts[PartScrollThumb].IsEmpty()) m_parts[PartScrollThumb].y = T.y + position;
}

int32_t CControlPopup::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  const uint32_t action = flags & Viewer::PointerActionMask;
  const int32_t part = PartAt(x, y);
  const bool onPopup = m_visible && HitTest(x, y);
  int32_t result = ControlResultNone;
  if (onPopup)
    for (uint32_t swallowed : kSwallowed)
      if (action == swallowed) result = ControlResultHandled;

  switch (action) {
    case Viewer::PointerPress:
      m_pressedPart = part;
      m_pressX = x;
      m_pressY = y;
      m_scrollAtPress = m_scrollPos;
      m_pressRect = m_parts[PartWhole];
      if (!m_editorCaptured && part == PartContents && m_editor) {
        m_editor->OnPointer(x, y, flags);
        m_editorCaptured = true;
      }
      return result;
    case Viewer::PointerMove: {
      const bool hot = part != PartNone;
      const bool hotChanged = hot != m_hovered;
      m_hovered = hot;
      if (m_pressedPart == PartNone && !m_editorCaptured) return hotChanged ? ControlResultRedraw : 0;
      if (m_editorCaptured && m_editor) {
        const int32_t edited = m_editor->OnPointer(x, y, flags);
        return edited == TextEditorChanged ? ControlResultRedraw : ControlResultHandled;
      }
      const double dx = x - m_pressX, dy = y - m_pressY;
      const double s = m_scale;
      const tq_rect& P = m_pressRect;
      const tq_rect& b = m_visibleArea;
      tq_rect r = m_parts[PartWhole];
      auto bottomEdge = [&] {
        r.height = std::max(P.height + dy, kMinHeight * s);
        if (Bottom(r) > Bottom(b)) r.height = std::max(Bottom(b) - r.y, 0.0);
      };
      switch (m_pressedPart) {
        case PartGripLeft:
          r.width = std::max(P.width - dx, kMinWidth * s);
          r.x = std::max(Right(P) - r.width, b.x);
          r.width = Right(P) - r.x;
          bottomEdge();
          break;
        case PartGripRight:
          r.width = std::max(P.width + dx, kMinWidth * s);
          if (Right(r) > Right(b)) r.width = std::max(Right(b) - r.x, 0.0);
          bottomEdge();
          break;
        case PartBottomEdge:
          bottomEdge();
          break;
        case PartTitleBar:
          r.x = P.x + dx;
          r.y = P.y + dy;
          break;
        case PartContents:
        case PartScrollColumn: {
          if (!(m_scrollMax > 0)) return ControlResultHandled;
          const double delta = m_pressedPart == PartContents ? -dy * m_scrollRatio : dy;
          const double position = std::clamp(m_scrollAtPress + delta, 0.0, m_scrollMax);
          if (position == m_scrollPos) return ControlResultHandled;
          ScrollTo(position);
          return ControlResultRedraw;
        }
        default:
          return ControlResultHandled;
      }
      r = Fitted(r);
      if (r.x == m_parts[PartWhole].x && r.y == m_parts[PartWhole].y && r.width == m_parts[PartWhole].width &&
          r.height == m_parts[PartWhole].height)
        return ControlResultHandled;
      m_parts[PartWhole] = r;
      PlaceParts(m_scrollMax > 0 ? 14 * s : 0);
      return ControlResultRedraw;
    }
    case Viewer::PointerRelease: {
      const int32_t pressed = m_pressedPart;
      m_pressedPart = PartNone;
      if (m_editorCaptured) {
        m_editorCaptured = false;
        if (m_editor) m_editor->OnPointer(x, y, flags);
        return result;
      }
      if (pressed == PartClose) return part == PartClose ? ControlResultDone : result;
      if (pressed == PartGripLeft || pressed == PartGripRight || pressed == PartBottomEdge ||
          pressed == PartTitleBar) {
        const tq_rect& R = m_parts[PartWhole];
        tq_point centre{R.x + R.width / 2, R.y + R.height / 2};
        m_inverse.TransformPoint(centre);
        const double unit = m_scale * SizeFactor();
        const double w = R.width / unit, h = R.height / unit;
        m_popupRect = tq_rect{centre.x - w / 2, centre.y - h / 2, w, h};
        if (m_popupAnnot && EditMode() == kEditModeFull) m_popupAnnot->SetRect(m_popupRect);
        Raise(ActivityMoved);
      }
      return result;
    }
    case Viewer::PointerDoubleTap:
      if (part == PartContents && m_editor) m_editor->OnPointer(x, y, flags);
      return result;
    case Viewer::PointerWheel: {
      if (!onPopup) return ControlResultNone;
      if (part != PartContents && part != PartScrollColumn) return ControlResultHandled;
      const double d = static_cast<int16_t>(flags & 0xFFFF);
      const double offset = GetScrollPosition();
      const double position = std::clamp((offset - d * kWheelStep) * m_scrollRatio, 0.0, m_scrollMax);
      if (position == m_scrollPos) return ControlResultHandled;
      ScrollTo(position);
      return ControlResultRedraw;
    }
    default:
      return result;
  }
}

int32_t CControlPopup::OnKey(uint32_t key, uint32_t flags) {
  if (!m_editor) return ControlResultNone;
  const int32_t result = m_editor->OnKey(key, flags);
  return result == TextEditorChanged ? ControlResultRedraw : result;
}

double CControlPopup::GetScrollPosition() {
  if (m_editor) return m_editor->GetScrollOrigin().y;
  return m_scrollRatio > 0 ? m_scrollPos / m_scrollRatio : 0;
}

void CControlPopup::SetAnchorRect(const tq_rect* rect) {
  m_anchorSet = rect != nullptr;
  m_anchor = rect ? *rect : tq_rect{0, 0, 0, 0};
}

void CControlPopup::GetPartRect(int32_t part, tq_rect& rect) {
  if (part < 0 || part >= PartCount) ThrowEngineError(ErrorInvalidUse);
  rect = m_parts[part];
}

bool CControlPopup::GetAnchorRect(tq_rect& rect) {
  bool found = false;
  if (m_live) {
    rect = m_anchor;
    found = m_anchorSet;
  } else if (m_parent && m_parent->GetRect(rect) && Finite(rect)) {
    found = true;
  }
  if (!found) return false;
  m_view.TransformRect(rect);
  rect.Normalize();
  rect.Inflate(-4, -4);
  return Finite(rect);
}

void CControlPopup::Commit(bool) {
  if (m_live) {
    if (m_editor && m_editor->IsModified()) {
      m_contents = m_editor->Text();
      m_live->SetContents(m_contents.c_str());
      m_editor->ClearModified();
    }
    m_live->SetOpen(m_visible);
    m_live->SetRect(m_popupRect);
    return;
  }
  if (!m_popupAnnot) return;
  m_popupAnnot->SetOpen(m_visible);
  if (!m_editor) return;
  if (m_editor->IsModified() && m_parent) {
    m_editor->PadEmptyLines();
    const WString text = m_editor->Text();
    ISmartPtr<IStr> stored = m_parent->GetContents();
    if (!stored || EditorText(Text(stored)) != text) {
      // Setting the contents drops the rich contents, which are then written again.
      PDF::IMarkupOperations* markup = PDF::GetMarkupOperations(m_parent.Get());
      PDF::CRichText* rich = markup ? markup->GetRichText() : nullptr;
      const bool hadRich = rich && rich->GetDictionary() && rich->GetDictionary()->Get("RC");
      m_parent->SetContents(text.c_str());
      m_contents = text;
      if (hadRich && m_richText) rich->StoreRichTextDocument(m_richText.Get());
      Raise(ActivityCommitted);
      if (m_parent->GetSubtype() == PDF::AnnotKindFreeText)
        if (PDF::IAnnotEx* ex = PDF::GetAnnotEx(m_parent.Get())) ex->GetAppearanceDict(true);
    }
  }
  m_editor->ClearModified();
}

}  // namespace TQ::Controls
