/*
 * Keeps an ink drawing as a list of reference-counted strokes plus a box stored apart from them,
 * and passes it to the codec for loading and saving. Changing strokes does not move the stored
 * box; RecalcBoundingBox derives it anew when called. Changes to the list or the box mark the
 * image modified, while edits made directly on a stroke do not reach that mark. Loading goes from
 * CreateInkImage through ISFDecode, which fills the image by InsertSegment; saving goes through
 * SaveToSmartStream and ISFEncode. Erasing lets the geometry code work on the same list through a
 * small adapter.
 */
#include "engine/media/ink/ink_image.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/geometry/ink_eraser.h"
#include "engine/media/ink/isf_codec.h"

namespace TQ {
namespace ISF {

namespace {

constexpr double kEmpty = 0.001;

// The image's strokes as the eraser sees them: a cut's tail is a new stroke like the one cut.
class CImageStrokes final : public Graphics::IInkStrokes {
 public:
  explicit CImageStrokes(CInkImage& image) : m_image(image) {}

  uint32_t GetStrokeCount() override { return m_image.GetSegmentCount(); }
  // The smart pointer is gone when this returns; the raw pointer stays valid because the image's
  // list still holds its own reference.
  Graphics::IPointsArray* GetStroke(uint32_t index) override { return m_image.GetSegment(index).Get(); }
  // The new stroke goes right after the one cut, so cutting stroke 2 puts the tail at 3 and moves
  // later strokes up by one. It starts without points, which the caller has to add.
  Graphics::IPointsArray* InsertStroke(uint32_t index) override {
    ISmartPtr<CInkSegment> source = m_image.GetSegment(index);
    return m_image.InsertSegmentLike(source.Get(), static_cast<int32_t>(index + 1)).Get();
  }
  void RemoveStroke(uint32_t index) override { m_image.RemoveSegment(index); }

 private:
  CInkImage& m_image;
};

}  // namespace

// The colour starts zeroed, so setting component 3, the alpha, makes a new stroke opaque black.
// The tag is set first to fit the float form that SetColor also keeps.
CInkSegment::CInkSegment() {
  m_colour.tag = ColorTagRGBAFloat;
  m_colour.SetFloat(3, 1);
}

void CInkSegment::SetMatrix(const tq_matrix& matrix) { m_matrix = matrix; }

void CInkSegment::GetMatrix(tq_matrix& matrix) { matrix = m_matrix; }

// Whatever kind comes in, the stored colour ends up tagged as float RGBA, so readers of m_colour
// meet one form. A byte of 51 becomes 0.2. The result is built in a local and assigned last, so a
// conversion that throws leaves the old colour.
void CInkSegment::SetColor(const ColorRecord& colour) {
  ColorRecord out{};
  out.tag = ColorTagRGBAFloat;
  switch (colour.tag) {
    case ColorTagRGBA8:
      for (int i = 0; i < 4; ++i) out.SetFloat(i, std::min(colour.data[i] / 255.0f, 1.0f));
      break;
    case ColorTagRGBAFloat:
      out = colour;
      break;
    default: {
      ColorRecord rgb{};
      ColorToRGB(rgb, &colour);
      for (int i = 0; i < 3; ++i) out.SetFloat(i, rgb.GetFloat(i));
      out.SetFloat(3, 1);
      break;
    }
  }
  m_colour = out;
}

void CInkSegment::SetWidth(const double* width) {
  if (!width || !(*width >= 1)) ThrowEngineError(ErrorInvalidParam);
  m_width = *width;
}

void CInkSegment::GetPoint(uint32_t index, tq_point& point) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  point = m_points[index];
}

void CInkSegment::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points[index] = point;
}

void CInkSegment::InsertPoint(uint32_t index, const tq_point& point) {
  // An index equal to the count is allowed here, unlike in the other point methods, and appends
  // the point.
  if (index > m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points.insert(m_points.begin() + index, point);
}

void CInkSegment::RemovePoint(uint32_t index) {
  if (index >= m_points.size()) ThrowEngineError(ErrorOutOfRange);
  m_points.erase(m_points.begin() + index);
}

// The box is copied out even when the result is false, so a caller can still use its origin.
bool CInkImage::GetBoundingBox(tq_rect& box) const {
  box = m_box;
  return !(std::fabs(m_box.width) < kEmpty || std::fabs(m_box.height) < kEmpty);
}

// The test is for exact zero, narrower than the one in GetBoundingBox: a width of 0.0005 is stored
// as given but still reported as empty there.
void CInkImage::SetBoundingBox(const tq_rect& box) {
  if (box.width != 0 && box.height != 0)
    m_box = box;
  else
    m_box = tq_rect(box.x, box.y, 0, 0);
  m_modified = 1;
}

// Works on the points as stored, without applying stroke matrices. With no strokes it returns
// false and leaves the argument untouched.
bool CInkImage::StrokeBox(tq_rect& box) const {
  if (m_strokes.empty()) return false;
  bool first = true;
  for (auto it = m_strokes.rbegin(); it != m_strokes.rend(); ++it) {
    CInkSegment* stroke = it->Get();
    const tq_vector<tq_point>& points = *stroke->GetPoints();
    // A stroke without points keeps this zero rectangle and so counts as a dot at the origin,
    // grown by its pen like the others.
    tq_rect one(0, 0, 0, 0);
    if (!points.empty()) one.SetBounds(points.data(), static_cast<uint32_t>(points.size()));
    const double half = stroke->GetWidth() / 2;
    // Half the pen sticks out on each side: bounds of (0, 0) sized 10 by 0 with a width of 8
    // become (-4, -4) sized 18 by 8.
    one = tq_rect(one.x - half, one.y - half, one.width + 2 * half, one.height + 2 * half);
    // The first stroke replaces the box instead of joining it, since the caller's rectangle may
    // hold anything.
    if (first) {
      box = one;
      first = false;
      continue;
    }
    const double left = std::min(box.x, one.x);
    const double top = std::min(box.y, one.y);
    // The union is taken on edges, because sizes alone cannot be merged: x 0 with width 10 and x
    // 20 with width 5 give right edge 25 and so width 25.
    const double right = std::max(box.x + box.width, one.x + one.width);
    const double bottom = std::max(box.y + box.height, one.y + one.height);
    box = tq_rect(left, top, right - left, bottom - top);
  }
  return true;
}

void CInkImage::RecalcBoundingBox() {
  // Computed in a local, so the stored box survives when there are no strokes and the call throws.
  tq_rect box;
  if (!StrokeBox(box)) ThrowEngineError(ErrorInvalidUse);
  m_box = box;
  m_modified = 1;
}

bool CInkImage::GetStrokeBounds(tq_rect& bounds) { return StrokeBox(bounds); }

// A smart stream is encoded into directly. Another kind of stream gets the finished bytes in one
// write from a scratch stream, so a failure while encoding leaves it untouched.
void CInkImage::Save(IStream* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (auto* smart = dynamic_cast<ISmartStream*>(target)) {
    SaveToSmartStream(smart);
    return;
  }
  ISmartPtr<ISmartStream> scratch = SaveToSmartStream(nullptr);
  const uint64_t size = scratch->GetSize();
  // The array size and the stream calls below take 32-bit counts, so a larger result must be
  // refused before the casts.
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  tq_array<uint8_t> bytes;
  bytes.Resize(static_cast<uint32_t>(size), false);
  // Encoding leaves the scratch stream positioned after its last byte; without the rewind the read
  // would come up short.
  scratch->Rewind();
  if (size != 0 && scratch->Read(bytes.Data(), static_cast<uint32_t>(size)) != size)
    ThrowEngineError(ErrorOutOfRange);
  if (size != 0 && target->Write(bytes.Data(), static_cast<uint32_t>(size)) != size)
    ThrowEngineError(ErrorOutOfSpace);
}

ISmartPtr<ISmartStream> CInkImage::SaveToSmartStream(ISmartStream* target) {
  ISmartPtr<ISmartStream> stream(target);
  if (!stream) {
    ISmartPtr<CSmartStream> created = CSmartStream::Create();
    // Multiplied in 64 bits, then held between 1 MiB and the 32-bit maximum. A budget of 100 gives
    // 819200 and is raised to 1048576; 1000 gives 8192000 and is passed on as it is.
    const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192;
    created->SetOption(
        static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(0x100000, budget), UINT32_MAX)));
    stream = created;
  }
  // Encoding does not clear the modified mark; a caller that treats the image as saved has to call
  // SetModified(0).
  ISFEncode(stream.Get(), this);
  return stream;
}

ISmartPtr<CInkSegment> CInkImage::GetSegment(uint32_t index) const {
  if (index >= m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  return m_strokes[index];
}

ISmartPtr<CInkSegment> CInkImage::InsertSegment(int32_t index) {
  const auto count = static_cast<uint32_t>(m_strokes.size());
  uint32_t at = count;
  if (index != -1) {
    // Negative values other than -1 are turned away before the cast to unsigned, and the check
    // comes before anything is created, so a bad index leaves the list unchanged.
    if (index < 0 || static_cast<uint32_t>(index) > count) ThrowEngineError(ErrorOutOfRange);
    at = static_cast<uint32_t>(index);
  }
  ISmartPtr<CInkSegment> stroke = MakeRef<CInkSegment>();
  m_strokes.insert(m_strokes.begin() + at, stroke);
  m_modified = 1;
  return stroke;
}

ISmartPtr<CInkSegment> CInkImage::InsertSegmentLike(Graphics::IInkLineSegmentEx* source, int32_t index) {
  // The source may be a stroke of this same image: inserting shifts the pointers in the list but
  // does not move the stroke objects.
  ISmartPtr<CInkSegment> stroke = InsertSegment(index);
  if (!source) return stroke;
  tq_matrix matrix;
  source->GetMatrix(matrix);
  stroke->SetMatrix(matrix);
  ColorRecord colour{};
  source->GetColor(colour);
  stroke->SetColor(colour);
  const double width = source->GetWidth();
  // Another implementation may report a width below 1, which SetWidth would refuse with the new
  // stroke already in the list. Such a stroke keeps the default of 8 instead.
  if (width >= 1) stroke->SetWidth(&width);
  // The interface has no flags, so they are copied only from this module's own strokes; otherwise
  // they stay 0.
  if (auto* ours = dynamic_cast<CInkSegment*>(source)) stroke->SetFlags(ours->GetFlags());
  return stroke;
}

void CInkImage::RemoveSegment(uint32_t index) {
  if (index >= m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  // Drops the list's reference, which may destroy the stroke, so a raw pointer from GetStroke must
  // not be used afterwards unless a reference is held elsewhere.
  m_strokes.erase(m_strokes.begin() + index);
  m_modified = 1;
}

Graphics::IInkLineSegmentEx* CInkImage::GetStroke(uint32_t index) {
  if (index >= m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  return m_strokes[index].Get();
}

bool CInkImage::Erase(const tq_point& a, const tq_point& b, double width) {
  CImageStrokes strokes(*this);
  const bool changed = Graphics::EraseInkStrokes(strokes, width, a, b);
  // Inserting and removing already set the mark, but the eraser can also edit points inside a
  // stroke, which the image does not notice. The stored box is left as it was.
  if (changed) m_modified = 1;
  return changed;
}

ISmartPtr<CInkImage> CreateInkImage(ISequentialStream* source) {
  ISmartPtr<CInkImage> image = MakeRef<CInkImage>();
  // A null source or one that is not an IStream fails the cast and gives an empty image. The
  // rewind matters because the decoder checks the stored length against the whole stream.
  if (auto* stream = dynamic_cast<IStream*>(source)) {
    stream->Rewind();
    ISFDecode(stream, image.Get());
  }
  // Decoding inserts strokes and may set the box, both of which mark the image modified; a freshly
  // loaded one has to start unmodified.
  image->SetModified(0);
  return image;
}

}  // namespace ISF
}  // namespace TQ
