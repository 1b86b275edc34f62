#pragma once
// How a viewer moves to a page in a presentation: the visual transition of the owner's "Trans"
// dictionary and the time the page stays on screen ("Dur" of the owner). The owner is a page
// dictionary or the dictionary of a transition action; "Trans" is created when a setter needs it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;

// Transition styles ("S").
enum TransitionStyle : int32_t {
  TransitionUnknown = 0,
  TransitionSplit = 1,
  TransitionBlinds = 2,
  TransitionBox = 3,
  TransitionWipe = 4,
  TransitionDissolve = 5,
  TransitionGlitter = 6,
  TransitionReplace = 7,
  TransitionFly = 8,
  TransitionPush = 9,
  TransitionCover = 10,
  TransitionUncover = 11,
  TransitionFade = 12,
};

// Direction flags: dimension ("Dm"), motion ("M") and the angle code n of "Di" in bits 4 to 7,
// (n - 1) x 45 degrees. A Fly transition without direction has none of the angle bits.
enum TransitionDirection : uint32_t {
  TransitionHorizontal = 0x1,
  TransitionVertical = 0x2,
  TransitionInward = 0x4,
  TransitionOutward = 0x8,
  TransitionAngleMask = 0xF0,
};

class IPageTransition : public IRefObject {
 public:
  // Seconds: durations are whole, a negative one reads as 0.
  virtual uint32_t GetDisplayDuration() = 0;
  virtual void SetDisplayDuration(uint32_t seconds) = 0;
  virtual uint32_t GetDuration() = 0;
  virtual void SetDuration(uint32_t seconds) = 0;
  virtual int32_t GetStyle() = 0;
  // 0 raises ErrorInvalidParam; Replace removes the transition; codes above 12 store Replace.
  virtual void SetStyle(int32_t style) = 0;
  virtual uint32_t GetDirection() = 0;
  // Flags the current style does not take raise ErrorInvalidParam.
  virtual void SetDirection(uint32_t flags) = 0;

 protected:
  ~IPageTransition() = default;
};

class CPageTransition final : public CRefCounter<IPageTransition> {
 public:
  // `owner` outlives the object (a null owner raises ErrorInvalidUse).
  explicit CPageTransition(IDictionary* owner);

  uint32_t GetDisplayDuration() override;
  void SetDisplayDuration(uint32_t seconds) override;
  uint32_t GetDuration() override;
  void SetDuration(uint32_t seconds) override;
  int32_t GetStyle() override;
  void SetStyle(int32_t style) override;
  uint32_t GetDirection() override;
  void SetDirection(uint32_t flags) override;

 private:
  ~CPageTransition() override = default;

  IDictionary* GetTrans() const;
  IDictionary* GetOrCreateTrans();
  void RemoveTrans();

  IDictionary* m_owner;
};

}  // namespace PDF
}  // namespace TQ
