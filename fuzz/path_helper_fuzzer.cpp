// Bytes → path drawing calls with whatever numbers the bytes make (NaN, infinities, huge and
// singular values included): the calls build two path helpers (one under a device matrix), every
// query of the helper is asked of them, they are combined and streamed back, and the same calls
// are drawn by a bitmap context as a stroked outline and as an engine path, filled and stroked.
// Engine errors end a step; anything else is a finding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/engine_path.h"
#include "engine/os/system_tools.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::Graphics;

namespace {

// A cursor over bytes it does not own. Past the end it hands out zero bytes instead of failing, so
// a call begun near the end of the input is still completed; an exhausted Number() then gives (0 -
// 64) * 1 * 0.37 = -23.68, not zero.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Half of the numbers are raw bit patterns; the others small values that draw something.
  double Number() {
    // Bit 7 picks the raw form; otherwise the low three bits scale the next byte. A kind of 0x02
    // followed by 74 gives (74 - 64) * 3 * 0.37 = 11.1, and this form stays between -189.44 and
    // 565.36.
    const uint8_t kind = Byte();
    if (kind & 0x80) {
      uint64_t bits = 0;
      // Shifting puts the first byte highest whatever the host's byte order, so an input means the
      // same number on each machine: 3F F0 and six zero bytes make 1.0.
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    return (static_cast<int>(Byte()) - 64) * ((kind & 7) + 1) * 0.37;
  }
  tq_point Point() { return {Number(), Number()}; }
  // Braces evaluate their elements from left to right, so the fields take their bytes in a fixed
  // order; a plain constructor call in parentheses would not promise that.
  tq_matrix Matrix() { return {Number(), Number(), Number(), Number(), Number(), Number()}; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

enum Op : uint8_t {
  OpMove,
  OpLine,
  OpArc,
  OpRect,
  OpClose,
  OpCurve,
  OpCurveEnd,
  OpCurveStart,
  OpQuad,
  OpEnd,
  // Not a call but the modulus that turns an input byte into an Op, so a new operation belongs
  // above it. Adding one also changes what existing inputs mean.
  OpCount
};

// The three points are filled for each operation, used or not, so a call's length in the input
// does not depend on its kind.
struct Call {
  Op op;
  tq_point p[3];
  bool flag;
};

// The recorded calls, replayed into a drawer, or into an engine path as figures.
class CCalls final : public IPathSource {
 public:
  // Both replays read this same list without changing it, so it can be sent repeatedly.
  std::vector<Call> calls;

  void SendPath(IPathDrawer* drawer) override {
    for (const Call& c : calls) {
      switch (c.op) {
        case OpMove:
          drawer->MoveTo(c.p[0], c.flag);
          break;
        case OpLine:
          drawer->LineTo(c.p[0]);
          break;
        case OpArc:
          drawer->QuarterArcTo(c.p[0]);
          break;
        case OpRect:
          drawer->Rectangle(tq_rect(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y), c.flag);
          break;
        case OpClose:
          drawer->ClosePath(c.flag);
          break;
        case OpCurve:
          drawer->CurveTo(c.p[0], c.p[1], c.p[2]);
          break;
        case OpCurveEnd:
          drawer->CurveToEnd(c.p[0], c.p[1]);
          break;
        case OpCurveStart:
          drawer->CurveToStart(c.p[0], c.p[1]);
          break;
        case OpQuad: {
          tq_quad q;
          // A call carries three points, so the fourth corner repeats the first and the quad has
          // two coinciding corners.
          q.p[0] = c.p[0], q.p[1] = c.p[1], q.p[2] = c.p[2], q.p[3] = c.p[0];
          drawer->AddQuad(q);
          break;
        }
        // This is OpEnd: the operation was reduced modulo OpCount, so no other value arrives here.
        default:
          drawer->EndPath(c.flag);
          break;
      }
    }
  }

  // Gives a rougher shape than SendPath: a rectangle leaves just a move to its first point, an arc
  // becomes a straight line to its end, and the two-point curves become quadratic ones. The two
  // drawings are therefore not expected to match.
  ISmartPtr<CEnginePath> AsEnginePath() const {
    ISmartPtr<CEnginePath> path = MakeRef<CEnginePath>();
    for (const Call& c : calls) {
      switch (c.op) {
        case OpMove:
        case OpRect:
          path->MoveTo(c.p[0].x, c.p[0].y);
          break;
        case OpLine:
        case OpArc:
          path->LineTo(c.p[0].x, c.p[0].y);
          break;
        case OpCurve:
          path->CurveTo(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y);
          break;
        case OpCurveEnd:
        case OpCurveStart:
        case OpQuad:
          path->QuadTo(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y);
          break;
        // OpClose and OpEnd both close the figure here, and the flag is not used.
        default:
          path->ClosePath();
          break;
      }
    }
    return path;
  }
};

ISmartPtr<IPathHelper> Helper(const tq_matrix* matrix) {
  // Adopt takes over the reference that the library hands out, so the helper is released with the
  // smart pointer.
  return ISmartPtr<IPathHelper>::Adopt(
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreatePathHelper(matrix));
}

// Swallows what a combination streams.
class CSink final : public IPathDrawer {
 public:
  void MoveTo(const tq_point&, bool) override {}
  void LineTo(const tq_point&) override {}
  void QuarterArcTo(const tq_point&) override {}
  void Rectangle(const tq_rect&, bool) override {}
  void ClosePath(bool) override {}
  void CurveTo(const tq_point&, const tq_point&, const tq_point&) override {}
  void CurveToEnd(const tq_point&, const tq_point&) override {}
  void CurveToStart(const tq_point&, const tq_point&) override {}
  void AddQuads(IRegion*) override {}
  void AddQuad(const tq_quad&) override {}
  void EndPath(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CReader in(data, size);
  // The matrix, the width and the line style come first, and the calls use what is left.
  // Reordering these reads would give stored inputs another meaning.
  const tq_matrix device = in.Matrix();
  const double width = in.Number();
  const int32_t lineStyle = in.Byte() % 6;
  CCalls calls;
  while (!in.Done() && calls.calls.size() < 512) {
    // The operation byte is read before the flag byte, and the points follow. A call takes 14 to
    // 56 bytes, as a number takes two or nine.
    Call c{static_cast<Op>(in.Byte() % OpCount), {}, (in.Byte() & 1) != 0};
    for (tq_point& p : c.p) p = in.Point();
    calls.calls.push_back(c);
  }

  ISmartPtr<IPathHelper> plain;
  ISmartPtr<IPathHelper> snapped;
  // An engine error may leave the second helper null, or a helper holding just the calls sent
  // before the error; hence the test of both pointers below.
  Fuzz::Step([&] {
    plain = Helper(nullptr);
    calls.SendPath(plain.Get());
    snapped = Helper(&device);
    calls.SendPath(snapped.Get());
  });
  if (plain && snapped) {
    const tq_point probe = calls.calls.empty() ? tq_point() : calls.calls[0].p[1];
    tq_quad quad;
    // The corners are points 0, 1, 2 and 0 of the last call, the same repetition as in OpQuad.
    for (int i = 0; i < 4; ++i) quad.p[i] = calls.calls.empty() ? tq_point() : calls.calls.back().p[i % 3];
    tq_rect bounds;
    // Separate steps let the later queries run when an earlier one ends in an engine error.
    Fuzz::Step([&] { plain->HitTest(probe, width); });
    Fuzz::Step([&] { plain->IntersectsQuad(quad); });
    Fuzz::Step([&] { plain->CompareWith(snapped.Get(), false); });
    Fuzz::Step([&] { snapped->CompareWith(plain.Get(), true); });
    Fuzz::Step([&] { plain->ContainsRect(tq_rect(probe.x, probe.y, width, width), &device); });
    Fuzz::Step([&] { plain->GetBounds(bounds, width); });
    Fuzz::Step([&] { plain->OverlapRatio(snapped.Get(), true); });
    Fuzz::Step([&] { plain->IsRectangle(); });
    // Transformed hands back a helper of its own, which is adopted here and released when the step
    // ends.
    Fuzz::Step([&] { ISmartPtr<IPathHelper>::Adopt(plain->Transformed(device))->GetBounds(bounds, 0); });
    for (int32_t mode = 0; mode < 4; ++mode) {
      CSink sink;
      Fuzz::Step([&] { plain->Combine(snapped.Get(), device, mode, &sink); });
    }
    // Comes after the comparisons and the four combinations, which need the helper as it was
    // built; the last combination then sees the transformed one and gets no drawer.
    Fuzz::Step([&] { snapped->Transform(device); });
    Fuzz::Step([&] { plain->Combine(snapped.Get(), device, 0, nullptr); });
  }

  // Created once and kept for later inputs, so what one input does to the context can still be
  // there for the next.
  static ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(48, 48, 96, 96, false);
  ColorRecord black{};
  black.tag = ColorTagRGB8;
  const double alpha = 0.5;
  ISmartPtr<CEnginePath> path = calls.AsEnginePath();
  // EndDraw pairs with a BeginDraw that succeeded. The steps keep engine errors from leaving this
  // block early, which would leave the context in its drawing state for the next input.
  if (context->BeginDraw()) {
    Fuzz::Step([&] { context->StrokeOutline(&calls, device, black, width, alpha, lineStyle); });
    Fuzz::Step([&] { context->DrawPath(path.Get(), black, device, width, alpha, false, lineStyle); });
    Fuzz::Step([&] { context->DrawPath(path.Get(), black, device, width, alpha, true, lineStyle); });
    context->EndDraw();
  }
  return 0;
}
