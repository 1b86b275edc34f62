/*
 * Turns pointer points into taps, right taps, holds, cross-slides and manipulations. The first
 * contact down opens a tap or right tap candidate and may start the hold timer; travel beyond the
 * tap distance ends those and begins a cross-slide or a manipulation, and the last contact up
 * decides what is reported. A fast release leaves the manipulation open while a timer goes on
 * moving it with falling speed. All paths share the contact list, the candidate flags and
 * m_manipulating, which are set before the matching event is raised so that a handler calling back
 * in sees the new state. A wheel turn makes a whole manipulation within one call.
 */
#include "platform/xaml/gesture_recognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/os/virtual_clock.h"
#include "platform/rt/dispatcher_timer.h"

namespace TQ::Platform::Xaml {

namespace {

// Positions that are NaN or infinite are kept out of the contacts, where they would spoil each
// later centre and distance.
bool Finite(Point p) { return std::isfinite(p.X) && std::isfinite(p.Y); }
float Distance(Point a, Point b) { return std::hypot(a.X - b.X, a.Y - b.Y); }
uint64_t NowMs() { return OS::CVirtualClock::Now(); }

// TimeSpan counts units of 100 ns, so 1 ms is 10000. The cast comes first because a 32-bit product
// would wrap from 429497 ms on.
TimeSpan Milliseconds(uint32_t ms) { return TimeSpan{static_cast<int64_t>(ms) * 10000}; }

// Keeps deltas of far-away or collapsing contacts finite.
float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Covers a recognizer released without a close; after a close the timer pointers are null and
// nothing is left to stop.
CGestureRecognizer::~CGestureRecognizer() { StopTimers(); }

void CGestureRecognizer::OnClose() {
  // Stopping goes through the pointers, so it has to precede their reset.
  StopTimers();
  m_holdTimer.Reset();
  m_inertiaTimer.Reset();
  m_tapped.Clear();
  m_rightTapped.Clear();
  m_holding.Clear();
  m_manipulationStarted.Clear();
  m_manipulationUpdated.Clear();
  m_manipulationCompleted.Clear();
  m_crossSliding.Clear();
}

// The pointer leads into m_contacts and is stale once a contact is added or erased.
CGestureRecognizer::Contact* CGestureRecognizer::FindContact(uint32_t id) {
  for (Contact& c : m_contacts)
    if (c.id == id) return &c;
  return nullptr;
}

Point CGestureRecognizer::Centroid() const {
  // The manipulation follows the first two contacts: a third finger neither pans nor pinches.
  const size_t n = std::min<size_t>(m_contacts.size(), 2);
  if (n == 0) return m_position;
  // Summed in double, so two large float coordinates do not overflow before the division. Contacts
  // at (0, 0) and (10, 20) give (5, 10).
  double x = 0, y = 0;
  for (size_t i = 0; i < n; ++i) {
    x += m_contacts[i].at.X;
    y += m_contacts[i].at.Y;
  }
  return Point{static_cast<float>(x / n), static_cast<float>(y / n)};
}

void CGestureRecognizer::StopTimers() {
  if (m_holdTimer) m_holdTimer->Stop();
  if (m_inertiaTimer) m_inertiaTimer->Stop();
}

void CGestureRecognizer::StartHoldTimer() {
  // Created at the first use and kept. The tick handler is added here once, so restarting the
  // timer does not make it run twice per tick.
  if (!m_holdTimer) {
    m_holdTimer = CDispatcherTimer::Create();
    m_holdTimer->SetInterval(Milliseconds(kHoldDelayMs));
    m_holdTimer->AddTick(WeakHandler(this, &CGestureRecognizer::OnHoldTick));
  }
  m_holdTimer->Start();
}

void CGestureRecognizer::ProcessDownEvent(const PointerPoint& point) {
  CheckNotClosed();
  // A repeated down for a known id is ignored, which keeps the point where that contact first went
  // down.
  if (!Finite(point.position) || FindContact(point.pointerId)) return;
  // A contact over the limit is not recorded, so its later moves and its up find no contact and do
  // nothing.
  if (m_contacts.size() >= kMaxContacts) return;
  CRuntimePtr<CGestureRecognizer> alive(this);
  if (m_inertial) {
    // A new touch catches the sliding content.
    m_inertial = false;
    m_inertiaTimer->Stop();
    // Completed before the new contact is added, so the press starts with m_manipulating false and
    // can become a tap.
    CompleteManipulation(m_position);
  }
  // The first position stays as the origin for measuring travel; the second follows the moves.
  m_contacts.push_back(Contact{point.pointerId, point.deviceType, point.position, point.position});
  if (m_contacts.size() == 1) {
    m_device = point.deviceType;
    m_position = point.position;
    // Samples of an earlier gesture would otherwise count into the speed of this one.
    m_samples.clear();
    RecordSample(point.position);
    const bool mouse = point.deviceType == PointerDeviceType::Mouse;
    // A right mouse button (or a pen's barrel button) makes the press a right tap candidate.
    m_rightCandidate =
        (mouse && point.properties.isRightButtonPressed && !point.properties.isLeftButtonPressed) ||
        (point.deviceType == PointerDeviceType::Pen && point.properties.isBarrelButtonPressed);
    // Set whatever the settings say: the hold timer needs it too, and ProcessUpEvent checks
    // whether taps are wanted.
    m_tapCandidate = !m_rightCandidate;
    if (Has(mouse ? GestureHoldWithMouse : GestureHold) && !m_rightCandidate) StartHoldTimer();
    return;
  }
  // A second contact ends any tap or hold.
  m_tapCandidate = m_rightCandidate = false;
  // The timer stops before the hold is cancelled, so it cannot begin a new hold with two contacts
  // down.
  if (m_holdTimer) m_holdTimer->Stop();
  CancelHold();
}

void CGestureRecognizer::OnHoldTick(IRuntimeObject*, IRuntimeObject*) {
  // The timer repeats until stopped, and one press makes at most one hold.
  m_holdTimer->Stop();
  // The press may have turned into something else since the timer was started.
  if (m_contacts.size() != 1 || !m_tapCandidate || m_manipulating || m_crossSlidingNow) return;
  CRuntimePtr<CGestureRecognizer> alive(this);
  // The hold takes the place of the tap, so letting go later reports the end of the hold.
  m_tapCandidate = false;
  m_holdingNow = true;
  m_holding.Raise(this, HoldingEventArgs{m_contacts[0].device, m_contacts[0].at, HoldingState::Started});
}

void CGestureRecognizer::CancelHold() {
  // Clearing the flag before the event gives each hold a single end, even when a handler leads
  // back here.
  if (!m_holdingNow) return;
  m_holdingNow = false;
  m_holding.Raise(this, HoldingEventArgs{m_device, m_position, HoldingState::Canceled});
}

// Drops samples older than the window from the front but keeps the newest. After a rest longer
// than the window that one alone is left, and Velocity answers zero.
void CGestureRecognizer::RecordSample(Point at) {
  const uint64_t now = NowMs();
  m_samples.push_back(Sample{now, at});
  // Only the last stretch of movement counts for the speed.
  size_t drop = 0;
  while (drop + 1 < m_samples.size() && now - m_samples[drop].ms > kVelocityWindowMs) ++drop;
  if (drop) m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Distance per millisecond between the oldest and newest sample kept: (0, 0) at 100 ms and (30, 0)
// at 120 ms give 1.5 along X.
ManipulationVelocities CGestureRecognizer::Velocity() const {
  ManipulationVelocities v;
  if (m_samples.size() < 2) return v;
  const Sample& first = m_samples.front();
  const Sample& last = m_samples.back();
  // Equal times would divide by zero, and a clock that went back would wrap the unsigned
  // difference.
  if (last.ms <= first.ms) return v;
  const float dt = static_cast<float>(last.ms - first.ms);
  v.linear = Point{FiniteOr((last.at.X - first.at.X) / dt, 0), FiniteOr((last.at.Y - first.at.Y) / dt, 0)};
  return v;
}

void CGestureRecognizer::StartManipulation(PointerDeviceType device, Point from) {
  m_manipulating = true;
  m_device = device;
  m_cumulative = ManipulationDelta{};
  m_manipulationStarted.Raise(this, ManipulationStartedEventArgs{device, from, m_cumulative});
}

// Filters the change by the settings before adding it up, so a part that is switched off appears
// neither in the delta nor in the total. The neutral value is 1 for scale and 0 for the rest.
void CGestureRecognizer::RaiseUpdate(const ManipulationDelta& raw, Point position) {
  ManipulationDelta delta = raw;
  if (!Has(ManipulationTranslateX)) delta.translation.X = 0;
  if (!Has(ManipulationTranslateY)) delta.translation.Y = 0;
  if (!Has(ManipulationRotate)) delta.rotation = 0;
  if (!Has(ManipulationScale)) {
    delta.scale = 1;
    delta.expansion = 0;
  }
  m_cumulative.translation.X += delta.translation.X;
  m_cumulative.translation.Y += delta.translation.Y;
  // Scales multiply where the other parts add: 2 followed by 1.5 makes 3. A product that is not
  // finite leaves the old total.
  m_cumulative.scale = FiniteOr(m_cumulative.scale * delta.scale, m_cumulative.scale);
  m_cumulative.rotation += delta.rotation;
  m_cumulative.expansion += delta.expansion;
  m_position = position;
  // While sliding on, the samples are old, so the falling inertia speed is reported in their
  // place.
  m_manipulationUpdated.Raise(this,
                              ManipulationUpdatedEventArgs{m_device, position, delta, m_cumulative,
                                                           m_inertial ? m_inertiaVelocity : Velocity()});
}

void CGestureRecognizer::CompleteManipulation(Point position) {
  // Lets callers complete without asking first; a second call raises nothing.
  if (!m_manipulating) return;
  m_manipulating = false;
  m_inertial = false;
  m_manipulationCompleted.Raise(this,
                                ManipulationCompletedEventArgs{m_device, position, m_cumulative, Velocity()});
}

// Moves one contact and adds its share to pending, leaving the update event to ProcessMoveEvents.
// It does raise the start events itself, once the travel is long enough.
void CGestureRecognizer::MoveContact(const PointerPoint& point, ManipulationDelta& pending, bool& moved) {
  Contact* contact = FindContact(point.pointerId);
  if (!contact || !Finite(point.position)) return;
  const bool first = !m_contacts.empty() && contact == &m_contacts[0];
  const bool counts = contact - m_contacts.data() < 2;

  // Before the move: the centre, distance and angle of the first two contacts.
  const Point centreBefore = Centroid();
  const bool pair = m_contacts.size() >= 2;
  float distanceBefore = 0, angleBefore = 0;
  // Taken now because the next assignment overwrites one end of the pair.
  if (pair) {
    distanceBefore = Distance(m_contacts[0].at, m_contacts[1].at);
    angleBefore =
        std::atan2(m_contacts[1].at.Y - m_contacts[0].at.Y, m_contacts[1].at.X - m_contacts[0].at.X);
  }
  contact->at = point.position;
  // The speed follows the first contact alone, so the second finger of a pinch adds none.
  if (first) RecordSample(point.position);

  // Measured from the down point, not the last move, so many small steps add up to a drag.
  const float travel = Distance(contact->at, contact->down);
  if (m_crossSlidingNow) {
    if (first) {
      m_position = point.position;
      m_crossSliding.Raise(this,
                           CrossSlidingEventArgs{m_device, point.position, CrossSlidingState::Dragging});
    }
    return;
  }
  if (!m_manipulating) {
    // Travel of exactly kTapTravel still counts as a tap.
    if (!(travel > kTapTravel)) return;
    // The candidates end here even if neither a cross-slide nor a manipulation follows, so a long
    // drag is not reported as a tap.
    m_tapCandidate = m_rightCandidate = false;
    if (m_holdTimer) m_holdTimer->Stop();
    CancelHold();
    const float dx = std::fabs(contact->at.X - contact->down.X);
    const float dy = std::fabs(contact->at.Y - contact->down.Y);
    // Needs a single touch moving more sideways than up or down; equal dx and dy go on to the
    // manipulation.
    if (m_contacts.size() == 1 && contact->device == PointerDeviceType::Touch && Has(GestureCrossSlide) &&
        m_crossSlideHorizontally && dx > dy) {
      m_crossSlidingNow = true;
      m_position = contact->at;
      m_crossSliding.Raise(this, CrossSlidingEventArgs{m_device, contact->down, CrossSlidingState::Started});
      return;
    }
    if (!Has(kManipulationSettings)) return;
    // The manipulation takes the whole travel since the contacts went down.
    Point downCentre{};
    const size_t n = std::min<size_t>(m_contacts.size(), 2);
    for (size_t i = 0; i < n; ++i) {
      downCentre.X += m_contacts[i].down.X / n;
      downCentre.Y += m_contacts[i].down.Y / n;
    }
    StartManipulation(contact->device, downCentre);
    const Point centre = Centroid();
    ManipulationDelta delta;
    // One contact down at (10, 10) and now at (30, 10) gives (20, 0), so the content does not lag
    // behind the finger by the tap distance.
    delta.translation = Point{centre.X - downCentre.X, centre.Y - downCentre.Y};
    if (n == 2) {
      const float downDistance = Distance(m_contacts[0].down, m_contacts[1].down);
      const float distance = Distance(m_contacts[0].at, m_contacts[1].at);
      // Contacts that went down on one spot have no ratio, so the scale stays 1. From 100 apart to
      // 150 the scale is 1.5 and the expansion 50.
      delta.scale = downDistance > 0 ? FiniteOr(distance / downDistance, 1) : 1;
      delta.expansion = FiniteOr(distance - downDistance, 0);
      const float a0 = std::atan2(m_contacts[1].down.Y - m_contacts[0].down.Y,
                                  m_contacts[1].down.X - m_contacts[0].down.X);
      const float a1 =
          std::atan2(m_contacts[1].at.Y - m_contacts[0].at.Y, m_contacts[1].at.X - m_contacts[0].at.X);
      // Brings the turn into -180 to 180 degrees: from 179 to -179 the difference is -358, which
      // becomes 2.
      delta.rotation = std::remainder((a1 - a0) * 180.0f / std::numbers::pi_v<float>, 360.0f);
    }
    Accumulate(pending, delta);
    moved = true;
    return;
  }
  // A third contact keeps its position up to date, because it can move into the first two when one
  // of them lifts.
  if (!counts) return;
  const Point centre = Centroid();
  ManipulationDelta delta;
  // Measured from just before this move, so the shares of several points can be added. One of two
  // fingers moving by 10 shifts the centre by 5.
  delta.translation = Point{FiniteOr(centre.X - centreBefore.X, 0), FiniteOr(centre.Y - centreBefore.Y, 0)};
  if (pair) {
    const float distance = Distance(m_contacts[0].at, m_contacts[1].at);
    const float angle =
        std::atan2(m_contacts[1].at.Y - m_contacts[0].at.Y, m_contacts[1].at.X - m_contacts[0].at.X);
    delta.scale = distanceBefore > 0 ? FiniteOr(distance / distanceBefore, 1) : 1;
    delta.expansion = FiniteOr(distance - distanceBefore, 0);
    delta.rotation =
        FiniteOr(std::remainder((angle - angleBefore) * 180.0f / std::numbers::pi_v<float>, 360.0f), 0);
  }
  Accumulate(pending, delta);
  moved = true;
}

// Each part falls back to its own earlier value, so an overflow in one does not lose the others.
void CGestureRecognizer::Accumulate(ManipulationDelta& into, const ManipulationDelta& delta) {
  into.translation.X = FiniteOr(into.translation.X + delta.translation.X, into.translation.X);
  into.translation.Y = FiniteOr(into.translation.Y + delta.translation.Y, into.translation.Y);
  into.scale = FiniteOr(into.scale * delta.scale, into.scale);
  into.rotation = FiniteOr(into.rotation + delta.rotation, into.rotation);
  into.expansion = FiniteOr(into.expansion + delta.expansion, into.expansion);
}

void CGestureRecognizer::ProcessMoveEvents(const std::vector<PointerPoint>& points) {
  CheckNotClosed();
  if (m_contacts.empty()) return;
  CRuntimePtr<CGestureRecognizer> alive(this);
  // The points of one call make one update, however many there are.
  ManipulationDelta pending;
  bool moved = false;
  for (const PointerPoint& point : points) MoveContact(point, pending, moved);
  // Tested again because a handler of the start event may have completed the gesture meanwhile.
  if (moved && m_manipulating) RaiseUpdate(pending, Centroid());
}

// Only the last contact to lift ends a gesture. The outcomes are tried in order: cross-slide,
// hold, right tap, tap, manipulation.
void CGestureRecognizer::ProcessUpEvent(const PointerPoint& point) {
  CheckNotClosed();
  Contact* contact = FindContact(point.pointerId);
  if (!contact) return;
  CRuntimePtr<CGestureRecognizer> alive(this);
  if (Finite(point.position)) contact->at = point.position;
  // A contact that rested before it let go has no speed left.
  if (contact == &m_contacts[0]) RecordSample(contact->at);
  // Copied because erasing the contact invalidates the pointer to it.
  const Contact gone = *contact;
  const bool last = m_contacts.size() == 1;
  m_contacts.erase(m_contacts.begin() + (contact - m_contacts.data()));
  // With contacts left the manipulation goes on. It does not jump, since the next move is measured
  // from the centre of those that remain.
  if (!last) return;
  if (m_holdTimer) m_holdTimer->Stop();
  const Point at = gone.at;

  if (m_crossSlidingNow) {
    m_crossSlidingNow = false;
    m_crossSliding.Raise(this, CrossSlidingEventArgs{gone.device, at, CrossSlidingState::Completed});
    return;
  }
  if (m_holdingNow) {
    m_holdingNow = false;
    m_holding.Raise(this, HoldingEventArgs{gone.device, at, HoldingState::Completed});
    // Letting go of a hold is the touch form of a right tap.
    if (Has(GestureRightTap)) m_rightTapped.Raise(this, RightTappedEventArgs{gone.device, at});
    return;
  }
  if (m_rightCandidate) {
    m_rightCandidate = false;
    if (Has(GestureRightTap)) m_rightTapped.Raise(this, RightTappedEventArgs{gone.device, at});
    return;
  }
  if (m_tapCandidate) {
    m_tapCandidate = false;
    const uint64_t now = NowMs();
    // A second tap must come soon enough after the remembered one and close enough to it.
    const bool second = m_haveTap && Has(GestureDoubleTap) && now - m_lastTapMs <= kDoubleTapMs &&
                        Distance(at, m_lastTapAt) <= kDoubleTapDistance;
    // A finished pair is forgotten, so three quick taps count 1, 2, 1 and not two pairs.
    m_haveTap = !second;
    m_lastTapMs = now;
    m_lastTapAt = at;
    // A double tap is reported even when single taps are off; the first tap is then remembered
    // without an event.
    if (second || Has(GestureTap)) m_tapped.Raise(this, TappedEventArgs{gone.device, at, second ? 2u : 1u});
    return;
  }
  if (!m_manipulating) return;
  const ManipulationVelocities v = Velocity();
  const float speed = std::hypot(v.linear.X, v.linear.Y);
  if (Has(ManipulationTranslateInertia) && speed > kInertiaMinSpeed) {
    // m_manipulating stays set, so the completed event waits for the end of the slide, a new touch
    // or CompleteGesture.
    m_inertial = true;
    m_inertiaVelocity = v;
    m_inertiaStart = NowMs();
    if (!m_inertiaTimer) {
      m_inertiaTimer = CDispatcherTimer::Create();
      m_inertiaTimer->SetInterval(Milliseconds(kInertiaTickMs));
      m_inertiaTimer->AddTick(WeakHandler(this, &CGestureRecognizer::OnInertiaTick));
    }
    m_inertiaTimer->Start();
    return;
  }
  CompleteManipulation(m_position);
}

void CGestureRecognizer::OnInertiaTick(IRuntimeObject*, IRuntimeObject*) {
  if (!m_inertial) {
    m_inertiaTimer->Stop();
    return;
  }
  CRuntimePtr<CGestureRecognizer> alive(this);
  // A reference, so the decay below changes the member that RaiseUpdate reports.
  ManipulationVelocities& v = m_inertiaVelocity;
  const float speed = std::hypot(v.linear.X, v.linear.Y);
  // The time limit ends a slide whose speed has not fallen to the minimum by then.
  if (speed <= kInertiaMinSpeed || NowMs() - m_inertiaStart >= kInertiaMaxMs) {
    m_inertiaTimer->Stop();
    CompleteManipulation(m_position);
    return;
  }
  ManipulationDelta delta;
  // Speed per millisecond times the nominal tick length, so a late tick does not make a longer
  // step.
  delta.translation = Point{v.linear.X * kInertiaTickMs, v.linear.Y * kInertiaTickMs};
  // Lowered after the step is computed, so the first step runs at the full release speed and the
  // event carries the speed of the next one.
  v.linear.X *= 1 - kInertiaDecay;
  v.linear.Y *= 1 - kInertiaDecay;
  RaiseUpdate(delta, Point{m_position.X + delta.translation.X, m_position.Y + delta.translation.Y});
}

void CGestureRecognizer::ProcessMouseWheelEvent(const PointerPoint& point, bool isShiftKeyDown,
                                                bool isControlKeyDown) {
  CheckNotClosed();
  if (!Finite(point.position) || !Has(kManipulationSettings)) return;
  // A wheel turn during a touch manipulation would jump the view under the fingers.
  if (m_manipulating) return;
  CRuntimePtr<CGestureRecognizer> alive(this);
  // Divided as double so that fine wheels count in fractions: a delta of 60 is half a notch.
  const double notches = static_cast<double>(point.properties.mouseWheelDelta) / 120.0;
  ManipulationDelta delta;
  if (isControlKeyDown) {
    // Notches multiply, so turning back by the same amount restores the size, and no turn gives 1.
    // The clamp keeps huge deltas within a usable scale.
    delta.scale = static_cast<float>(std::clamp(std::pow(kWheelNotchScale, notches), 1e-3, 1e3));
  } else {
    const float along = static_cast<float>(std::clamp(notches * kWheelNotchDips, -1e7, 1e7));
    // A tilt (or a Shift turn) to the right moves the content to the left.
    if (point.properties.isHorizontalMouseWheel || isShiftKeyDown) {
      delta.translation.X = -along;
    } else {
      delta.translation.Y = along;
    }
  }
  StartManipulation(PointerDeviceType::Mouse, point.position);
  try {
    RaiseUpdate(delta, point.position);
  } catch (...) {
    // The wheel's manipulation never outlives its event.
    CompleteManipulation(point.position);
    throw;
  }
  CompleteManipulation(point.position);
}

// Ends whatever is going on at once. Neither a tap nor a right tap comes of it.
void CGestureRecognizer::CompleteGesture() {
  CheckNotClosed();
  CRuntimePtr<CGestureRecognizer> alive(this);
  StopTimers();
  // Saved first, because handlers of the events below may feed in new points and move m_position.
  const Point at = m_position;
  // Emptied before the events, so later moves and ups of fingers still down are ignored.
  m_contacts.clear();
  m_tapCandidate = m_rightCandidate = false;
  CancelHold();
  if (m_crossSlidingNow) {
    m_crossSlidingNow = false;
    m_crossSliding.Raise(this, CrossSlidingEventArgs{m_device, at, CrossSlidingState::Completed});
  }
  // Ends a slide as well, since it clears m_inertial together with m_manipulating.
  CompleteManipulation(at);
}

}  // namespace TQ::Platform::Xaml
