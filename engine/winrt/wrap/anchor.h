#pragma once
// Anchors of wrappers over parts that their owner keeps without counting (rich objects, list
// entries, palettes …): the wrapper holds a counted reference to the owner's engine object, so
// the owner cannot go while the wrapper lives, and the owner's generation at the time it was
// made. An owner that replaces or removes such parts bumps its generation; every call through an
// older anchor then raises ErrorInvalidUse instead of reaching a part that may be gone.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::UWP {

class CAnchorCell;

class CAnchor {
 public:
  CAnchor() noexcept = default;
  // Holds `owner` (a reference added) at its generation now; a null owner gives an anchor whose
  // Check always raises.
  explicit CAnchor(IRefObject* owner);
  CAnchor(const CAnchor& o) noexcept;
  CAnchor& operator=(const CAnchor& o) noexcept;
  ~CAnchor();

  // Raises ErrorInvalidUse once the owner has bumped its generation since, or without owner.
  void Check() const;
  bool IsCurrent() const noexcept;
  IRefObject* GetOwner() const noexcept { return m_owner.Get(); }

  // Called by an owner that replaces or removes parts: every anchor made on it before goes
  // stale. Costs nothing while no anchor is on the owner.
  static void Bump(const IRefObject* owner) noexcept;

  // The wrappers whose parts are anchored on `owner` (the Document wrappers of an engine
  // document, which hand out its parts): each counts itself in when made and out when it goes.
  // When the last goes, the anchors on the owner go stale as Bump makes them, although the owner
  // lives on while they hold it.
  static void AddHolder(const IRefObject* owner);
  static void RemoveHolder(const IRefObject* owner) noexcept;

 private:
  ISmartPtr<IRefObject> m_owner;
  CAnchorCell* m_cell = nullptr;
  uint64_t m_generation = 0;
};

}  // namespace TQ::UWP
