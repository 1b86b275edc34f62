#pragma once
// The gesture recognizer: it is fed the pointer points of an element (down, moves, up, wheel)
// and answers with taps, right taps, holds, manipulations (translation, scale and rotation of up
// to two contacts, with inertia after the release) and horizontal cross-slides. Time is the
// user-interface thread's clock, so a virtual clock drives holds and inertia in tests; holds and
// inertia run on dispatcher timers of the thread that feeds the recognizer.
//
// Our thresholds (device-independent units and milliseconds):
// - a contact that stays within kTapTravel of where it went down is still a tap or a hold; the
//   first travel beyond it starts a manipulation (or a cross-slide);
// - a contact held that still for kHoldDelayMs starts a hold (touch and pen; the mouse only with
//   HoldWithMouse); its release completes the hold, travel or a second contact cancels it;
// - a tap whose down comes within kDoubleTapMs of the previous tap's up and within
//   kDoubleTapDistance of it is raised with TapCount 2 (the first one was raised with 1);
// - a wheel notch (delta 120) is a translation of kWheelNotchDips, or with Control a scale of
//   kWheelNotchScale; one wheel event is one whole manipulation (started, updated, completed);
// - a single touch contact whose first travel beyond kTapTravel is more horizontal than
//   vertical starts a cross-slide (with CrossSlide and CrossSlideHorizontally), which takes the
//   contact over from the manipulation until its release;
// - inertia (ManipulationTranslateInertia), after a release moving faster than kInertiaMinSpeed,
//   carries the translation on every kInertiaTickMs and loses kInertiaDecay of its speed at each
//   step, for at most kInertiaMaxMs; the speed is that of the last kVelocityWindowMs of movement.
//   A pinch stops where it is released: scale and rotation have no inertia;
// - at most kMaxContacts contacts are followed at once; further ones are ignored until one goes.

#include <cstdint>
#include <vector>

#include "platform/rt/dispatcher_timer.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/pointer_point.h"

namespace TQ::Platform::Xaml {

enum GestureSettings : uint32_t {
  GestureNone = 0,
  GestureTap = 0x1,
  GestureDoubleTap = 0x2,
  GestureHold = 0x4,
  GestureHoldWithMouse = 0x8,
  GestureRightTap = 0x10,
  GestureDrag = 0x20,
  ManipulationTranslateX = 0x40,
  ManipulationTranslateY = 0x80,
  ManipulationTranslateRailsX = 0x100,
  ManipulationTranslateRailsY = 0x200,
  ManipulationRotate = 0x400,
  ManipulationScale = 0x800,
  ManipulationTranslateInertia = 0x1000,
  ManipulationRotateInertia = 0x2000,
  ManipulationScaleInertia = 0x4000,
  GestureCrossSlide = 0x8000,
  ManipulationMultipleFingerPanning = 0x10000,
};
constexpr uint32_t kManipulationSettings =
    ManipulationTranslateX | ManipulationTranslateY | ManipulationRotate | ManipulationScale;

enum class HoldingState : int32_t { Started = 0, Completed = 1, Canceled = 2 };
enum class CrossSlidingState : int32_t {
  Started = 0,
  Dragging = 1,
  Selecting = 2,
  SelectSpeedBumping = 3,
  SpeedBumping = 4,
  Rearranging = 5,
  Completed = 6
};

// A step of a manipulation: translation (DIPs), scale factor, rotation (degrees, positive
// clockwise) and expansion (DIPs of contact distance).
struct ManipulationDelta {
  Point translation;
  float scale = 1;
  float rotation = 0;
  float expansion = 0;
};
struct ManipulationVelocities {
  Point linear;  // DIPs per millisecond
  float angular = 0;
  float expansion = 0;
};

struct TappedEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
  uint32_t tapCount = 1;
};
struct RightTappedEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
};
struct HoldingEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
  HoldingState holdingState = HoldingState::Started;
};
struct ManipulationStartedEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
  ManipulationDelta cumulative;
};
struct ManipulationUpdatedEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  // The centre of the contacts (or the inertial position, or the wheel's point).
  Point position;
  ManipulationDelta delta;
  ManipulationDelta cumulative;
  ManipulationVelocities velocities;
};
struct ManipulationCompletedEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
  ManipulationDelta cumulative;
  ManipulationVelocities velocities;
};
struct CrossSlidingEventArgs {
  PointerDeviceType pointerDeviceType = PointerDeviceType::Touch;
  Point position;
  CrossSlidingState crossSlidingState = CrossSlidingState::Started;
};

class CGestureRecognizer final : public CRtObject {
 public:
  static constexpr float kTapTravel = 10.0f;
  static constexpr uint32_t kHoldDelayMs = 800;
  static constexpr uint32_t kDoubleTapMs = 400;
  static constexpr float kDoubleTapDistance = 24.0f;
  static constexpr float kWheelNotchDips = 48.0f;
  static constexpr float kWheelNotchScale = 1.1f;
  static constexpr uint32_t kInertiaTickMs = 16;
  static constexpr float kInertiaMinSpeed = 0.05f;  // DIPs per millisecond
  static constexpr float kInertiaDecay = 0.1f;
  static constexpr uint32_t kInertiaMaxMs = 3000;
  static constexpr uint32_t kVelocityWindowMs = 100;
  static constexpr size_t kMaxContacts = 10;

  template <class Args>
  using GestureEvent = CEventSource<CGestureRecognizer*, const Args&>;

  CGestureRecognizer() = default;
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Input.GestureRecognizer"; }

  uint32_t GetGestureSettings() const { return m_settings; }
  void SetGestureSettings(uint32_t settings) { m_settings = settings; }
  bool GetCrossSlideHorizontally() const { return m_crossSlideHorizontally; }
  void SetCrossSlideHorizontally(bool horizontally) { m_crossSlideHorizontally = horizontally; }
  // Contacts are down or a manipulation runs (inertia included).
  bool IsActive() const { return !m_contacts.empty() || m_manipulating || m_inertial; }
  bool IsInertial() const { return m_inertial; }

  // Points whose position is not finite are ignored; so are moves and ups of pointers that are
  // not down. The points of one ProcessMoveEvents give at most one ManipulationUpdated.
  void ProcessDownEvent(const PointerPoint& point);
  void ProcessMoveEvents(const std::vector<PointerPoint>& points);
  void ProcessUpEvent(const PointerPoint& point);
  void ProcessMouseWheelEvent(const PointerPoint& point, bool isShiftKeyDown, bool isControlKeyDown);
  // Ends whatever runs now (a hold is canceled, a cross-slide and a manipulation complete, inertia
  // stops) and forgets the contacts.
  void CompleteGesture();

  GestureEvent<TappedEventArgs>& Tapped() { return m_tapped; }
  GestureEvent<RightTappedEventArgs>& RightTapped() { return m_rightTapped; }
  GestureEvent<HoldingEventArgs>& Holding() { return m_holding; }
  GestureEvent<ManipulationStartedEventArgs>& ManipulationStarted() { return m_manipulationStarted; }
  GestureEvent<ManipulationUpdatedEventArgs>& ManipulationUpdated() { return m_manipulationUpdated; }
  GestureEvent<ManipulationCompletedEventArgs>& ManipulationCompleted() { return m_manipulationCompleted; }
  GestureEvent<CrossSlidingEventArgs>& CrossSliding() { return m_crossSliding; }

 protected:
  ~CGestureRecognizer() override;
  void OnClose() override;

 private:
  struct Contact {
    uint32_t id = 0;
    PointerDeviceType device = PointerDeviceType::Touch;
    Point down;
    Point at;
  };
  struct Sample {
    uint64_t ms = 0;
    Point at;
  };
  Contact* FindContact(uint32_t id);
  Point Centroid() const;
  bool Has(uint32_t flags) const { return (m_settings & flags) != 0; }
  void MoveContact(const PointerPoint& point, ManipulationDelta& pending, bool& moved);
  static void Accumulate(ManipulationDelta& into, const ManipulationDelta& delta);
  void StartManipulation(PointerDeviceType device, Point from);
  void RaiseUpdate(const ManipulationDelta& delta, Point position);
  void CompleteManipulation(Point position);
  void CancelHold();
  void StartHoldTimer();
  void StopTimers();
  void OnHoldTick(IRuntimeObject*, IRuntimeObject*);
  void OnInertiaTick(IRuntimeObject*, IRuntimeObject*);
  void RecordSample(Point at);
  ManipulationVelocities Velocity() const;

  uint32_t m_settings = 0;
  bool m_crossSlideHorizontally = false;
  std::vector<Contact> m_contacts;
  // The first contact of the gesture, while it has not travelled: a tap or hold candidate.
  bool m_tapCandidate = false;
  bool m_rightCandidate = false;
  bool m_holdingNow = false;
  bool m_manipulating = false;
  bool m_crossSlidingNow = false;
  bool m_inertial = false;
  PointerDeviceType m_device = PointerDeviceType::Touch;
  Point m_position;
  ManipulationDelta m_cumulative;
  std::vector<Sample> m_samples;
  ManipulationVelocities m_inertiaVelocity;
  uint64_t m_inertiaStart = 0;
  bool m_haveTap = false;
  uint64_t m_lastTapMs = 0;
  Point m_lastTapAt;
  CRuntimePtr<CDispatcherTimer> m_holdTimer;
  CRuntimePtr<CDispatcherTimer> m_inertiaTimer;

  GestureEvent<TappedEventArgs> m_tapped;
  GestureEvent<RightTappedEventArgs> m_rightTapped;
  GestureEvent<HoldingEventArgs> m_holding;
  GestureEvent<ManipulationStartedEventArgs> m_manipulationStarted;
  GestureEvent<ManipulationUpdatedEventArgs> m_manipulationUpdated;
  GestureEvent<ManipulationCompletedEventArgs> m_manipulationCompleted;
  GestureEvent<CrossSlidingEventArgs> m_crossSliding;
};

}  // namespace TQ::Platform::Xaml
