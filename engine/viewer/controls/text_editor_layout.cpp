// The text editor's layout pass, the displayed text, the caret rectangle and the scrolling that
// keeps the caret in view, and the positions under points.

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

// Sizes beyond this many pixels draw nothing a person could read: they are held here, so that a
// hostile font size cannot ask the layout for giant glyphs.
constexpr double kMaxFontPixels = 4096;

// MaskedPosition and UnmaskedPosition both rely on these two tests, which treat a surrogate as
// half of a pair only when its partner stands next to it; a lone one counts as a character of its
// own.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// NaN and infinities become 0, so one bad measure cannot spread through the sums and comparisons
// that follow.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

tq_rect Sanitised(const tq_rect& r) {
  tq_rect out{Finite(r.x), Finite(r.y), Finite(r.width), Finite(r.height)};
  if (out.width < 0) out.width = 0;
  if (out.height < 0) out.height = 0;
  return out;
}

// The password shows one mask character per character, a surrogate pair counting as one: the
// display position of a text position.
int32_t MaskedPosition(const WString& text, int32_t position) {
  int32_t shown = 0;
  // With "a", a surrogate pair and "b", position 3 gives 2 and position 4 gives 3. Position 2,
  // between the halves, also gives 2, because the pair is counted at its high half.
  for (int32_t i = 0; i < position && i < static_cast<int32_t>(text.size()); ++i)
    if (!(IsLow(text[i]) && i > 0 && IsHigh(text[i - 1]))) ++shown;
  return shown;
}

// The way back from MaskedPosition: it steps over whole pairs, so the answer never splits one. In
// the same example, 2 shown characters lead to text position 3. A count beyond the text stops at
// its end.
int32_t UnmaskedPosition(const WString& text, int32_t shown) {
  int32_t i = 0;
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t n = 0; n < shown && i < length; ++n)
    i += (IsHigh(text[i]) && i + 1 < length && IsLow(text[i + 1])) ? 2 : 1;
  return std::min(i, length);
}

WString SinkText(XHTML::IRichText* sink, bool multiline) {
  ISmartPtr<IStr> text = sink->GetText();
  const WString raw = GetRefStringText(text.Get());
  WString out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char16_t c = raw[i];
    // CR LF collapses into one character, so "a\r\nb" becomes "a\rb", or "a b" in a single-line
    // field. Positions in the result can therefore be smaller than those in the raw string.
    if (c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
    if (c == u'\n') c = u'\r';
    if (c == u'\r' && !multiline) c = u' ';
    out.push_back(c);
  }
  return out;
}

}  // namespace

tq_rect CTextEditor::Layout(IControlRenderer* renderer, const tq_rect& given, double borderWidth,
                            double scale, bool recomputeCaret, const tq_matrix& view) {
  // A pending activation puts the caret at the end before anything is measured. The flag stays set
  // until the box is known, and the activation event goes out at the end of this pass.
  if (m_activationPending && m_sinkEvents) {
    const int32_t end = GetLength();
    MoveSelection(end, end, end, true);
  }
  m_layoutScale = std::isfinite(scale) && scale > 0 ? scale : 1;
  m_editorView = IsFinite(view) ? view : tq_matrix();
  // The layout is created on the first pass that has a renderer; one attached earlier is kept. Its
  // own multiline switch follows word wrap here, not m_multiline.
  if (!m_layout && renderer) {
    m_layout = ISmartPtr<ITextLayout>::Adopt(renderer->CreateTextLayout(m_multiline, m_horizontalAlign));
    if (m_layout) m_layout->SetMultiline(m_wordWrap);
  }

  tq_rect box = Sanitised(given);
  // A border of 2 at scale 1.5 takes 3 from each side, so a width of 100 becomes 94. A box
  // narrower than its borders ends at 0 instead of turning negative.
  const double inset = std::max(Finite(borderWidth) * m_layoutScale, 0.0);
  box.x += inset;
  box.y += inset;
  box.width = std::max(box.width - 2 * inset, 0.0);
  box.height = std::max(box.height - 2 * inset, 0.0);

  // Written as a negation so that a NaN size also counts as automatic.
  m_autoSize = !(m_fontSize >= 1);
  double size = m_fontSize * m_layoutScale;
  // An automatic single-line size follows the box: a height of 27 gives 20.
  if (m_autoSize) size = m_multiline ? 12 * m_layoutScale : box.height / 1.35;
  size = std::clamp(Finite(size), 0.0, kMaxFontPixels);

  if (m_layout) {
    const char16_t* family = m_fontFamily.empty() ? nullptr : m_fontFamily.c_str();
    double lineFactor = m_lineHeightFactor, ascentFactor = m_ascentFactor;
    // With rich text attached, the scale is passed where plain text passes its font size, and the
    // line factors are zero.
    if (m_sink) {
      double none = 0, alsoNone = 0;
      m_layout->Setup(box, m_layoutScale, family, &none, &alsoNone);
    } else {
      m_layout->Setup(box, size, family, &lineFactor, &ascentFactor);
    }
    Relayout();
    tq_size extent = m_layout->GetSize();

    // Shrinks an automatic single line until it fits. A text 200 wide in a box 100 wide halves the
    // size, unless the height asks for more. The tests above zero protect the divisions, and the
    // text must be laid out again before its extent is read.
    if (m_autoSize && !m_multiline && !m_sink && extent.width > 0 && extent.height > 0 &&
        (extent.width > box.width || extent.height > box.height)) {
      size *= std::min(box.width / extent.width, box.height / extent.height);
      double none = 0, alsoNone = 0;
      m_layout->Setup(box, size, family, &none, &alsoNone);
      Relayout();
      extent = m_layout->GetSize();
    }

    if (m_multiline) {
      const double textHeight = Finite(extent.height);
      if (textHeight < box.height) {
        // Text 40 high in a box of 100 leaves 60: alignment 3 moves the box down by 60, alignment
        // 2 by 30, and other values keep the full box. Text that overflows keeps the box top, and
        // scrolling takes over.
        const double room = box.height - textHeight;
        if (m_verticalAlign == 3 || m_verticalAlign == 2) {
          box.y += m_verticalAlign == 3 ? room : room / 2;
          box.height = textHeight;
        }
        m_layout->SetBox(box);
      }
    } else {
      const double line = std::max(Finite(m_layout->GetLineHeight()), 0.0);
      // A line taller than the box makes this offset negative, so the line sticks out equally
      // above and below.
      box.y += (box.height - line) / 2;
      box.height = line;
      m_layout->SetBox(box);
    }
  }
  m_sizeUsed = size;
  // Must be stored before RefreshCaret, which scrolls and clips against m_box.
  m_box = box;
  RefreshCaret(recomputeCaret, false);

  if (m_activationPending && m_sinkEvents) {
    // Cleared before the event, so a layout started by the handler does not announce the
    // activation again. The caret is recomputed afterwards because the handler may have moved it
    // or changed the text.
    m_activationPending = false;
    Viewer::CEvent_TextEditorActivate event(static_cast<Viewer::ITextEditorView*>(this));
    m_sinkEvents->OnEvent(&event);
    RefreshCaret(true, false);
  }
  return m_box;
}

// Passes the current content to the layout from one of three sources: in rich mode the layout
// updates itself, an attached rich text first overwrites m_text, and otherwise a display string is
// built from m_text.
bool CTextEditor::Relayout() {
  if (!m_layout) return false;
  if (m_rich) return m_layout->Update() != 0;
  if (m_sink) {
    m_text = SinkText(m_sink.Get(), m_multiline);
    const int32_t length = GetLength();
    // The rich text may have become shorter. If even one of the three positions lies past the end,
    // all of them go there and the selection collapses.
    if (m_caret > length || m_anchor > length || m_activeEnd > length)
      MoveSelection(length, length, length, true);
    return m_layout->SetRichText(m_sink.Get(), true);
  }
  WString display;
  if (m_password) {
    display.assign(static_cast<size_t>(MaskedPosition(m_text, GetLength())), m_maskChar);
  } else {
    display = m_mask ? m_mask->GetDisplayText() : m_text;
    // Replaced one for one, so display positions stay valid; the carriage return survives as the
    // line break.
    for (char16_t& c : display)
      if ((c < 0x20 && c != u'\r') || c == 0x7F) c = u' ';
  }
  double unit = 1.0;
  return m_layout->SetText(display, &unit);
}

// With a hidden caret or no callback nothing happens, scrolling included. Without `recompute` the
// callback still runs, but finds an empty caret rectangle.
bool CTextEditor::RefreshCaret(bool recompute, bool userInput) {
  if (m_caretHidden || !m_caretCallback) return false;
  double scrollX = m_scrollX, scrollY = m_scrollY;
  m_caretRect = tq_rect{0, 0, 0, 0};
  if (recompute && m_layout) {
    const int32_t position = m_password ? MaskedPosition(m_text, m_caret)
                             : m_mask   ? m_mask->ValueToDisplayPosition(m_caret)
                                        : m_caret;
    tq_rect cell{0, 0, 0, 0};
    bool trailing = false;
    m_layout->GetCaretRect(position, cell, trailing);
    cell = Sanitised(cell);
    const tq_rect* layoutBox = m_layout->GetBox();
    // Measured without the scroll, so it tells whether the caret is on the first line wherever the
    // view stands.
    const double topOffset = cell.y - (layoutBox ? layoutBox->y : m_box.y);
    if (trailing) cell.x += cell.width;
    const double width = std::max(m_layoutScale, 1.0);
    tq_rect caret{cell.x - (m_scrollX + width / 2), cell.y - m_scrollY, width, std::max(cell.height, 1.0)};

    const bool transformed = m_layout->UsesContentLayout();
    if (!m_autoScrollOff && !transformed && !m_box.IsEmpty()) {
      if (m_multiline) {
        const double boxBottom = m_box.y + m_box.height;
        // A caret at 95 with height 12 over a box bottom of 100 scrolls 7 further down.
        if (caret.y + caret.height > boxBottom) scrollY += caret.y + caret.height - boxBottom;
        if (topOffset < caret.height)
          scrollY = 0;
        else if (caret.y < m_box.y)
          scrollY = std::max(scrollY - (m_box.y - caret.y), 0.0);
      } else if (m_layout->GetSize().width <= m_box.width) {
        scrollX = scrollY = 0;
      } else {
        const double boxRight = m_box.x + m_box.width;
        if (caret.x + caret.width > boxRight) scrollX += caret.x + caret.width - boxRight;
        if (caret.x < m_box.x) {
          // Alignment 1 jumps 100 further back, so that text before the caret comes into view: a
          // caret 5 left of the box at scroll 250 leads to 145. Only this alignment stops at 0;
          // the others may scroll to negative values.
          scrollX -= m_box.x - caret.x + (m_horizontalAlign == 1 ? 100 : 0);
          if (m_horizontalAlign == 1) scrollX = std::max(scrollX, 0.0);
        }
      }
    }
    // The caret was placed with the old scroll, so it is shifted by the difference before
    // clipping.
    caret.x += m_scrollX - scrollX;
    caret.y += m_scrollY - scrollY;
    if (!transformed) {
      tq_rect clipped = caret;
      clipped.Intersect(m_box);
      if (clipped.width <= 0 || clipped.height <= 0 || !caret.Intersects(m_box)) {
        // A caret outside the box keeps its place but has no size.
        clipped = tq_rect{caret.x, caret.y, 0, 0};
      }
      caret = clipped;
    }

    tq_matrix layoutMatrix;
    m_layout->GetMatrix(layoutMatrix);
    // Both ends are mapped separately, so a rotation in either matrix shows up in the direction
    // between them.
    tq_point top{caret.x, caret.y}, bottom{caret.x, caret.y + caret.height};
    layoutMatrix.TransformPoint(top);
    layoutMatrix.TransformPoint(bottom);
    m_editorView.TransformPoint(top);
    m_editorView.TransformPoint(bottom);
    const double dx = bottom.x - top.x, dy = bottom.y - top.y;
    const double length = std::hypot(dx, dy);
    // Upright in the view is 0 degrees; view y grows downwards.
    const double angle = length < 0.001 ? 0 : -std::atan2(dy, dx) * 180 / 3.14159265358979323846;
    m_caretAngle = angle + 90;
    // Not a bounding box: x and y are the mapped top end and the height is the length along the
    // slant, to be read together with m_caretAngle.
    m_caretRect = tq_rect{top.x, top.y, caret.width * m_editorView.GetMaxScale(), length};
  }
  m_caretCallback->OnCaretChanged(this, userInput);
  if (scrollX == m_scrollX && scrollY == m_scrollY) return false;
  m_scrollX = scrollX;
  m_scrollY = scrollY;
  return true;
}

int32_t CTextEditor::HitTestPosition(const tq_point& point) {
  if (!m_layout) return -1;
  // The scroll is added back because the layout knows only unscrolled text. Outside rich mode it
  // also expects points relative to the text box.
  double x = point.x + m_scrollX, y = point.y + m_scrollY;
  if (!m_rich) {
    x -= m_box.x;
    y -= m_box.y;
  }
  const int32_t position = m_layout->HitTest(x, y, true);
  if (position < 0) return -1;
  // Turns the display position back into a text position, choosing password before mask just as
  // RefreshCaret does on the way out.
  if (m_password) return std::min(UnmaskedPosition(m_text, position), GetLength());
  if (m_mask) return std::min(m_mask->DisplayToValuePosition(position), GetLength());
  return std::min(position, GetLength());
}

bool CTextEditor::IsPointInText(double x, double y) {
  if (!m_layout) return false;
  tq_point point{x, y};
  tq_matrix inverse;
  // A view matrix without an inverse leaves the point as given.
  if (m_editorView.GetInverse(inverse)) inverse.TransformPoint(point);
  point.x += m_scrollX;
  point.y += m_scrollY;
  if (!m_rich) {
    point.x -= m_box.x;
    point.y -= m_box.y;
  }
  return m_layout->IsInside(point.x, point.y);
}

}  // namespace TQ::Controls
