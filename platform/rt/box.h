#pragma once
// Boxed values: a runtime object carrying one value, for members typed as "any object".

#include <utility>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform {

template <class T>
class IReference {
 public:
  virtual T GetValue() const = 0;

 protected:
  ~IReference() = default;
};

template <class T>
class CBox final : public TRtObject<IRuntimeObject, IReference<T>> {
 public:
  explicit CBox(T value) : m_value(std::move(value)) {}
  const char16_t* GetClassName() const noexcept override { return u"Windows.Foundation.IReference`1"; }
  T GetValue() const override { return m_value; }

 private:
  T m_value;
};

template <class T>
CRuntimePtr<IRuntimeObject> Box(T value) {
  CRuntimePtr<CBox<T>> box = NewRtObject<CBox<T>>(std::move(value));
  return CRuntimePtr<IRuntimeObject>(box.Get());
}

// The value of a box of type `T`: false (and `out` untouched) for null or another type.
template <class T>
bool Unbox(IRuntimeObject* object, T& out) {
  auto* reference = RtCast<IReference<T>>(object);
  if (!reference) return false;
  out = reference->GetValue();
  return true;
}

}  // namespace TQ::Platform
