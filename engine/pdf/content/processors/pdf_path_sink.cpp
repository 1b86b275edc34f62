/*
 * Turns path drawing calls into content stream operators as they arrive, without buffering, while
 * the calls that add a segment or rectangle also raise a flag for the caller to read.
 */
#include "engine/pdf/content/processors/pdf_path_sink.h"

#include "engine/pdf/content/model/content_stream.h"

namespace TQ {
namespace PDF {
namespace Content {

// m_drawn stays as it was, so a path of moves alone still counts as nothing drawn.
void CPDFPathSink::MoveTo(const tq_point& point, bool) { m_target.AddOp_m(point.x, point.y); }

void CPDFPathSink::LineTo(const tq_point& point) {
  m_target.AddOp_l(point.x, point.y);
  m_drawn = true;
}

void CPDFPathSink::Rectangle(const tq_rect& rect, bool) {
  m_target.AddOp_re(rect.x, rect.y, rect.width, rect.height);
  m_drawn = true;
}

void CPDFPathSink::ClosePath(bool close) {
  if (close) m_target.AddOp_h();
}

void CPDFPathSink::CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) {
  m_target.AddOp_c(control1.x, control1.y, control2.x, control2.y, end.x, end.y);
  m_drawn = true;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
