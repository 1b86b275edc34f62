/*
 * Hand-written implementations behind the generated sample classes, small enough for the tests to
 * predict each answer. A square keeps its side in a reference-counted record that doubles as its
 * engine object, and a corner keeps an anchor on such a record, so that bumping the record's
 * generation makes the corner stale. The public wrapper owns its implementation, and a square
 * refers back to its wrapper only weakly.
 */
#pragma once
// Implementations of the generator's sample classes (tests/winrt/generated/sample_classes.yaml).

#include <functional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/event_source.h"
#include "tq/uwp/sample/corner.h"
#include "tq/uwp/sample/square.h"

namespace TQ::UWP::Sample::Impl {

// An engine object for the samples to stand for.
class CShapeRecord final : public CRefCounter<> {
 public:
  double side = 0;
};

class CSquare : public IEngineHandle {
 public:
  CSquare() : CSquare(1) {}
  explicit CSquare(double side) : m_record(ISmartPtr<CShapeRecord>::Adopt(new CShapeRecord)) {
    m_record->side = side;
    // Counts live implementations, not wrappers in use: a closed square still counts until it is
    // destroyed.
    ++s_count;
  }
  ~CSquare() { --s_count; }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Document; }
  void* GetEnginePointer() const noexcept override { return m_record.Get(); }

  // The reference is weak because the wrapper owns this object; a strong one would form a cycle
  // that keeps both alive.
  void Attach(Square* self) { m_self = Platform::CWeakRef<Square>(self); }
  void OnClose() { closed = true; }

  double GetArea() const { return m_record->side * m_record->side; }
  double GetVolume() const { return m_record->side * m_record->side * m_record->side; }
  double GetSide() const { return m_record->side; }
  void PutSide(double value) {
    // Checked before the write, so a refused value leaves the old side in place.
    if (value < 0) ThrowEngineError(ErrorInvalidParam);
    m_record->side = value;
  }
  Platform::CRuntimePtr<Square> Scaled(double factor) { return Square::Create(m_record->side * factor); }
  void Fail(int32_t code) { ThrowEngineError(static_cast<EngineErrorCode>(code)); }
  spot GetCentre() const { return spot{m_record->side / 2, m_record->side / 2}; }
  void Split(int32_t& whole, Platform::HString& text) {
    whole = static_cast<int32_t>(m_record->side);
    text = Platform::HString(u"split");
  }
  Platform::EventRegistrationToken AddChanged(std::function<bool(Square*)> handler) {
    return m_changed.Add(std::move(handler));
  }
  void RemoveChanged(Platform::EventRegistrationToken token) { m_changed.Remove(token); }
  bool Raise() {
    // Handlers receive the public object, so the weak reference is made strong for the length of
    // the call.
    auto self = m_self.Resolve();
    // Stays false when no handler is registered.
    bool answer = false;
    m_changed.Raise(self.Get(), &answer);
    return answer;
  }
  bool OnThread(Platform::CCoreDispatcher* dispatcher) { return dispatcher && dispatcher->HasThreadAccess(); }
  static uint32_t Count() { return static_cast<uint32_t>(s_count); }

  bool closed = false;

 private:
  struct Answering {
    std::function<bool(Square*)> handler;
  };
  class CChanged {
   public:
    Platform::EventRegistrationToken Add(std::function<bool(Square*)> handler) {
      // Adapts a handler that returns bool to an event source whose handlers return nothing. Each
      // handler overwrites the same answer, so the last one called decides.
      return m_source.Add([h = std::move(handler)](Square* s, bool* answer) { *answer = h(s); });
    }
    void Remove(Platform::EventRegistrationToken token) { m_source.Remove(token); }
    void Raise(Square* s, bool* answer) { m_source.Raise(s, answer); }

   private:
    Platform::CEventSource<Square*, bool*> m_source;
  };

  ISmartPtr<CShapeRecord> m_record;
  Platform::CWeakRef<Square> m_self;
  CChanged m_changed;
  static inline int s_count = 0;
};

class CCorner {
 public:
  CCorner(IRefObject* owner, int32_t index) : m_anchor(owner), m_index(index) {}
  const CAnchor& GetAnchor() const { return m_anchor; }
  int32_t GetIndex() const { return m_index; }
  // Gives the same value as GetIndex on purpose of comparison: after Close the wrapper refuses
  // GetIndex but still answers GetPosition, while a stale anchor stops both.
  int32_t GetPosition() const { return m_index; }

 private:
  CAnchor m_anchor;
  int32_t m_index;
};

// A corner of a live shape record, for the boundary sweep.
inline Platform::CRuntimePtr<Corner> SampleCorner() {
  // The local reference ends with this function; the corner's anchor keeps the record alive after
  // that.
  ISmartPtr<CShapeRecord> record = ISmartPtr<CShapeRecord>::Adopt(new CShapeRecord);
  return Corner::FromImpl(std::make_unique<CCorner>(record.Get(), 0));
}

}  // namespace TQ::UWP::Sample::Impl
