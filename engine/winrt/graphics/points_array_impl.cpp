#include "engine/winrt/graphics/points_array_impl.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ::UWP::Graphics::Impl {

CPointsArray::CPointsArray(::TQ::Graphics::IPointsArray* points, IRefObject* owner)
    : m_points(points), m_owner(owner) {
  if (!m_points) ThrowEngineError(ErrorInvalidParam);
}

CPointsArray::~CPointsArray() = default;

uint32_t CPointsArray::GetCount() const { return m_points->GetCount(); }

tq_point CPointsArray::GetPoint(uint32_t index) {
  if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::tq_point p{};
  m_points->GetPoint(index, p);
  return FromEngine(p);
}

void CPointsArray::SetPoint(uint32_t index, const tq_point& p) {
  if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_points->SetPoint(index, ToEngine(p));
}

void CPointsArray::InsertPoint(uint32_t index, const tq_point& p) {
  if (index > m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_points->InsertPoint(index, ToEngine(p));
}

void CPointsArray::RemovePoint(uint32_t index) {
  if (index >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_points->RemovePoint(index);
}

namespace {

// A counted list that is its own owner.
class COwnedPoints final : public CRefCounter<IRefObject>, public ::TQ::Graphics::IPointsArray {
 public:
  uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
  void GetPoint(uint32_t i, ::TQ::tq_point& p) override { p = m_points.at(i); }
  void SetPoint(uint32_t i, const ::TQ::tq_point& p) override { m_points.at(i) = p; }
  void InsertPoint(uint32_t i, const ::TQ::tq_point& p) override { m_points.insert(m_points.begin() + i, p); }
  void RemovePoint(uint32_t i) override { m_points.erase(m_points.begin() + i); }

 private:
  ~COwnedPoints() override = default;
  std::vector<::TQ::tq_point> m_points = std::vector<::TQ::tq_point>(2);
};

}  // namespace

Platform::CRuntimePtr<PointsArray> SamplePointsArray() {
  auto points = MakeRef<COwnedPoints>();
  return PointsArray::FromImpl(std::make_unique<CPointsArray>(points.Get(), points.Get()));
}

}  // namespace TQ::UWP::Graphics::Impl
