/*
 * Shows and edits the text of a free-text annotation in place on its page. Layout loads the text
 * when needed, turns the annotation's text rectangle into part rectangles in view space and gives
 * the editor its box; OnPointer routes by those parts, so a layout has to come first. Edits stay
 * in the editor until Commit compares them with m_loadedText, asks the change sink, writes the
 * contents through ApplyRichText and has the appearance rebuilt. Reload refreshes border and
 * colours and can mark the text for loading again.
 */
#include "engine/viewer/controls/control_free_text.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ::Controls {
namespace {

// The corner moves in by the full amount even where a side stops at 0: 10 by 4 at the origin,
// deflated by 3, gives 4 by 0 at (3, 3).
tq_rect Deflated(const tq_rect& rect, double by) {
  const double w = std::max(rect.width - 2 * by, 0.0), h = std::max(rect.height - 2 * by, 0.0);
  return {rect.x + by, rect.y + by, w, h};
}

tq_rect Through(tq_rect rect, const tq_matrix& matrix) {
  matrix.TransformRect(rect);
  return rect;
}

ColorRecord RGB(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r);
  c.SetFloat(1, g);
  c.SetFloat(2, b);
  return c;
}

double UnitLength(const tq_matrix& matrix, tq_point v) {
  matrix.TransformVector(v);
  return std::hypot(v.x, v.y);
}

}  // namespace

CControlFreeText::CControlFreeText(PDF::CFreeText* annotation)
    : m_editor(false, static_cast<PDF::IAnnot*>(annotation), false), m_annot(annotation) {
  m_editor.SetMultiline(true);
  m_editor.SetWordWrap(true);
  if (annotation) {
    const uint32_t size = annotation->GetFontSize();
    // A size outside 1 to 1000, 0 included, leaves the editor's own font setting in place.
    if (size >= 1 && size <= 1000) m_editor.SetFont(WString(), double(size));
    const uint32_t quadding = annotation->GetQuadding();
    m_editor.SetHorizontalAlign(quadding == 1 ? 2 : quadding == 2 ? 3 : 1);
  }
  // Reads border and colours; m_loaded is still false, so the first Layout loads the text.
  Reload(false);
}

CControlFreeText::~CControlFreeText() = default;

ISmartPtr<PDF::IAnnot> CControlFreeText::GetAnnot() {
  return ISmartPtr<PDF::IAnnot>(static_cast<PDF::IAnnot*>(m_annot.Get()));
}

void CControlFreeText::Reload(bool dropText) {
  m_fillColour = RGB(1, 1, 1);
  m_textColour = RGB(0, 0, 0);
  m_borderWidth = 1;
  if (m_annot) {
    // The reads share one try in this order, so a border width that throws leaves both colours at
    // their defaults too.
    try {
      const double w = m_annot->GetBorderWidth();
      // A negative or non-finite width becomes 1 and a huge one 1000; 0 is kept and gives no inset
      // in Layout.
      m_borderWidth = std::isfinite(w) && w >= 0 ? std::min(w, 1000.0) : 1;
      const ColorRecord* fill = m_annot->GetColor();
      if (fill && fill->tag != ColorTagNone) ColorToRGB(m_fillColour, fill);
      if (const ColorRecord* text = m_annot->GetTextColor()) ColorToRGB(m_textColour, text);
    } catch (const CException&) {
      // A damaged border or colour entry leaves the defaults.
    }
  }
  if (dropText) m_loaded = false;
}

void CControlFreeText::SetActive(bool active, Viewer::IViewerEvents* sink) {
  m_active = active;
  m_editor.Activate(active, sink);
}

void CControlFreeText::LoadText() {
  WString text;
  // The document outlives the loading: ApplyRichText puts the edited text into it.
  m_richText = nullptr;
  if (m_annot) {
    try {
      if (PDF::CRichText* accessor = m_annot->GetRichText()) {
        if (accessor->GetRichContents()) m_richText = accessor->CreateRichTextDocument();
      }
    } catch (const CException&) {
      // Damaged rich contents cost the styles only: the plain contents are edited.
      m_richText = nullptr;
    }
    if (m_richText)
      text = GetRefStringText(m_richText->GetText().Get());
    else if (ISmartPtr<IStr> contents = m_annot->GetContents())
      text = GetRefStringText(contents.Get());
  }
  text = EditorText(text);
  if (text.size() > static_cast<size_t>(CTextEditor::kMaxTextLength))
    text.resize(CTextEditor::kMaxTextLength);
  // The reference copy is taken after EditorText and the length cut, so neither of them counts as
  // an edit in IsModified or Commit.
  m_loadedText = text;
  m_loaded = true;
  m_editor.SetText(text, false);
}

void CControlFreeText::Layout(IControlRenderer* renderer) {
  if (!m_layout && renderer) m_layout = ISmartPtr<ITextLayout>::Adopt(renderer->CreateTextLayout(true, 1));
  if (!m_loaded) LoadText();
  if (!m_editor.GetLayout() && m_layout) m_editor.SetLayout(m_layout.Get(), nullptr);
  const double sx = UnitLength(m_view, {1, 0}), sy = UnitLength(m_view, {0, 1});
  m_viewScale = std::isfinite(sx) && std::isfinite(sy) && std::max(sx, sy) > 0 ? std::max(sx, sy) : 1;

  tq_rect box{0, 0, 0, 0};
  if (!m_annot || !m_annot->GetTextRect(box)) box = tq_rect{0, 0, 0, 0};
  box.Normalize();
  // Half a border width in lies the middle of the border line, a full width in its inner edge: a
  // box 100 by 50 with a width of 2 gives a border of 98 by 48 and a text area of 96 by 46, before
  // the view matrix applies.
  const tq_rect border = Through(Deflated(box, m_borderWidth / 2), m_view);
  const tq_rect text = Through(Deflated(box, m_borderWidth), m_view);
  m_textMatrix = tq_matrix();
  m_textMatrix.RotateAround(m_rotation, text.Center(), true);
  m_parts[PartText] = text;
  m_parts[PartBorder] = border;
  // The editor works in unturned space and gets m_textMatrix for the turn, so the text area is
  // first taken back through it: at a quarter turn an area 100 by 40 becomes an editor box 40 by
  // 100.
  tq_matrix back;
  if (!m_textMatrix.GetInverse(back)) back = tq_matrix();
  const tq_rect editorBox = Through(text, back);
  m_editor.Layout(renderer, editorBox, 0, m_viewScale, m_active, m_textMatrix);

  const double grow = 10 * GetViewScale();
  tq_rect borderHit = border, textHit = text;
  borderHit.Inflate(grow, grow);
  textHit.Inflate(grow, grow);
  m_parts[PartBorderHit] = borderHit;
  m_parts[PartTextHit] = textHit;
}

tq_rect CControlFreeText::Place(const tq_matrix& view, int32_t rotation, uint32_t dpi,
                                IControlRenderer* renderer) {
  // Stored before SetView, because Layout builds the text matrix from it.
  m_rotation = rotation;
  SetView(view, m_visibleArea, dpi, renderer);
  return m_parts[PartBorder];
}

void CControlFreeText::GetPartRect(int32_t part, tq_rect& rect) {
  if (part < 0 || part >= PartCount) ThrowEngineError(ErrorOutOfRange);
  rect = m_parts[part];
}

int32_t CControlFreeText::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  int32_t part = PartCount;
  // The lowest matching part wins, so a point inside both widened rectangles counts as text rather
  // than border.
  for (int32_t i = 0; i < PartCount; ++i) {
    if (m_parts[i].Contains(double(x), double(y))) {
      part = i;
      break;
    }
  }
  switch (flags & Viewer::PointerActionMask) {
    case Viewer::PointerPress:
      m_pressedPart = part;
      m_pressX = x;
      m_pressY = y;
      // Dragging starts with a press in the text part; a further press during a drag is not passed
      // to the editor.
      if (m_pressing || part != PartTextHit) return ControlResultNone;
      m_pressing = true;
      return m_editor.OnPointer(x, y, flags);
    case Viewer::PointerRelease: {
      if (!m_pressing) return ControlResultNone;
      // Passed on wherever the pointer is, so the editor can finish what the press began.
      const int32_t answer = m_editor.OnPointer(x, y, flags);
      m_pressing = false;
      m_pressedPart = PartCount;
      return answer;
    }
    case Viewer::PointerDoubleTap:
      return part == PartTextHit ? m_editor.OnPointer(x, y, flags) : ControlResultNone;
    case Viewer::PointerMove:
      return m_pressing ? m_editor.OnPointer(x, y, flags) : ControlResultHandled;
    default:
      return ControlResultNone;
  }
}

void CControlFreeText::RebuildAppearance() {
  if (!m_annot) return;
  try {
    m_annot->RebuildAppearance();
  } catch (const CException&) {
    // The annotation keeps the appearance it had.
  }
}

void CControlFreeText::Commit(bool flag) {
  if (!m_loaded) return;
  // Padding comes before the comparison, so the text compared is the text that gets stored.
  m_editor.PadEmptyLines();
  if (m_editor.Text() == m_loadedText) {
    if (!flag) return;
    m_changed = true;
    RebuildAppearance();
    return;
  }
  // A handler that refuses the change keeps the annotation as it is.
  if (m_changeSink && m_changeSink->OnBeforeChange(false)) return;
  m_changed = true;
  // Updated before ApplyRichText, which writes m_loadedText and not the editor's text.
  m_loadedText = m_editor.Text();
  // The appearance is drawn from the plain contents, so they go in before it is rebuilt.
  ApplyRichText();
  RebuildAppearance();
}

void CControlFreeText::ApplyRichText() {
  if (!m_changed || !m_annot) return;
  PDF::CRichText* accessor = nullptr;
  bool hadRich = false;
  try {
    accessor = m_annot->GetRichText();
    // Must be found out before SetContents, which can drop the rich contents being asked about.
    hadRich = m_richText && accessor && accessor->GetRichContents();
  } catch (const CException&) {
    hadRich = false;
  }
  // Setting the plain contents drops rich contents that no longer agree with them; rich contents
  // the annotation had are written again, with the new text.
  m_annot->SetContents(m_loadedText.c_str());
  if (!hadRich) return;
  try {
    m_richText->Delete(0, m_richText->GetLength());
    m_richText->InsertText(0, m_loadedText, nullptr);
    accessor->StoreRichTextDocument(m_richText.Get());
  } catch (const CException&) {
    // The plain contents stand; rich contents that cannot be written are left out.
  }
}

}  // namespace TQ::Controls
