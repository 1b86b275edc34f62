#include "platform/xaml/animation.h"

#include <algorithm>

#include "platform/rt/box.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/ui_element.h"
#include "platform/xaml/xaml_types.h"

namespace TQ::Platform::Xaml {

const CDependencyProperty* CKeyFrame::KeyTimeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"KeyTime", PropertyType::TimeSpan, "KeyFrame");
  return p;
}

TimeSpan CKeyFrame::GetKeyTime() const {
  PropertyValue v = GetValue(KeyTimeProperty());
  const TimeSpan* t = std::get_if<TimeSpan>(&v);
  return t ? *t : TimeSpan{};
}

const CDependencyProperty* CDiscreteObjectKeyFrame::ValueProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Value", PropertyType::Object, "DiscreteObjectKeyFrame");
  return p;
}

bool CDiscreteObjectKeyFrame::ValueFor(const CDependencyProperty* property, PropertyValue& value) const {
  CRuntimePtr<IRuntimeObject> object = GetObject(ValueProperty());
  HString text;
  if (property->Type() != PropertyType::Object && Unbox(object.Get(), text))
    return ConvertXamlText(property, text.ToUtf8(), value);
  if (property->Type() == PropertyType::String && !object) {
    value = std::u16string();
    return true;
  }
  if (property->Type() != PropertyType::Object) return false;
  value = object;
  return true;
}

const CDependencyProperty* CDiscreteDoubleKeyFrame::ValueProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Value", PropertyType::Double, "DiscreteDoubleKeyFrame");
  return p;
}

bool CDiscreteDoubleKeyFrame::ValueFor(const CDependencyProperty* property, PropertyValue& value) const {
  if (property->Type() != PropertyType::Double) return false;
  value = GetDouble(ValueProperty());
  return true;
}

const CDependencyProperty* CTimeline::TargetNameProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::RegisterAttached(u"TargetName", PropertyType::String, "Storyboard");
  return p;
}

const CDependencyProperty* CTimeline::TargetPropertyProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::RegisterAttached(u"TargetProperty", PropertyType::String, "Storyboard");
  return p;
}

const CDependencyProperty* CTimeline::RepeatBehaviorProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"RepeatBehavior", PropertyType::Enum, "Timeline", int32_t{0}, {}, {{"1x", 0}, {"Forever", 1}});
  return p;
}

void CStoryboard::SetNameScope(CFrameworkElement* scope) { m_scope = CWeakRef<CFrameworkElement>(scope); }

TimeSpan CStoryboard::GetDuration() const {
  int64_t duration = 0;
  for (const auto& child : m_children)
    for (const auto& frame : child->GetKeyFrames())
      duration = std::max(duration, frame->GetKeyTime().Duration);
  return TimeSpan{duration};
}

void CStoryboard::Begin() {
  CheckNotClosed();
  if (m_state != ClockState::Stopped) Stop();
  std::vector<Step> steps;
  std::vector<Saved> saved;
  CRuntimePtr<CFrameworkElement> scope = m_scope.Resolve();
  for (const auto& child : m_children) {
    CRuntimePtr<CDependencyObject> target(child->GetTarget());
    if (!target) {
      const std::u16string name = child->GetString(TargetNameProperty());
      CRuntimePtr<IRuntimeObject> found = scope ? scope->FindName(name) : nullptr;
      target = CRuntimePtr<CDependencyObject>(RtCast<CDependencyObject>(found.Get()));
    }
    if (!target) ThrowRuntimeError(kInvalidArgument);
    std::string path = HString(child->GetString(TargetPropertyProperty())).ToUtf8();
    // "(UIElement.Opacity)" names the property with its owner.
    if (path.size() > 2 && path.front() == '(' && path.back() == ')') path = path.substr(1, path.size() - 2);
    if (const size_t dot = path.rfind('.'); dot != std::string::npos) path = path.substr(dot + 1);
    const CDependencyProperty* property = FindXamlProperty(target->GetXamlTypeName(), path);
    if (!property) ThrowRuntimeError(kInvalidArgument);
    const bool known = std::any_of(saved.begin(), saved.end(), [&](const Saved& s) {
      return s.target.Get() == target.Get() && s.property == property;
    });
    if (!known) saved.push_back(Saved{target, property, target->ReadLocalValue(property)});
    for (const auto& frame : child->GetKeyFrames())
      steps.push_back(Step{target, property, frame, std::max<int64_t>(0, frame->GetKeyTime().Duration)});
  }
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.time < b.time; });
  m_steps = std::move(steps);
  m_saved = std::move(saved);
  m_duration = m_steps.empty() ? 0 : m_steps.back().time;
  m_now = 0;
  m_next = 0;
  ++m_run;
  m_state = ClockState::Active;
  ApplyDue();
  Schedule();
}

void CStoryboard::ApplyDue() {
  CRuntimePtr<CStoryboard> self(this);
  while (m_next < m_steps.size() && m_steps[m_next].time <= m_now) {
    const Step step = m_steps[m_next++];
    PropertyValue value;
    // A frame whose value does not fit its property sets nothing.
    if (step.frame->ValueFor(step.property, value)) step.target->SetValue(step.property, std::move(value));
  }
}

void CStoryboard::Schedule() {
  if (m_next >= m_steps.size()) {
    Finish();
    return;
  }
  const int64_t wait = m_steps[m_next].time - m_now;
  if (!m_timer) {
    if (!CCoreDispatcher::GetForCurrentThread()) {
      // Without a dispatcher there is no time: the frames are set at once.
      m_now = m_steps[m_next].time;
      ApplyDue();
      Schedule();
      return;
    }
    m_timer = CDispatcherTimer::Create();
    m_tickToken = m_timer->AddTick([weak = CWeakRef<CStoryboard>(this)](IRuntimeObject*, IRuntimeObject*) {
      CRuntimePtr<CStoryboard> self = weak.Resolve();
      if (!self || self->m_state != ClockState::Active || self->m_next >= self->m_steps.size()) return;
      self->m_timer->Stop();
      self->m_now = self->m_steps[self->m_next].time;
      self->ApplyDue();
      self->Schedule();
    });
  }
  m_timer->SetInterval(TimeSpan{std::max<int64_t>(wait, 10000)});
  m_timer->Start();
}

void CStoryboard::Finish() {
  if (m_timer) m_timer->Stop();
  if (GetInt32(RepeatBehaviorProperty()) == 1 && m_duration > 0) {
    m_now = 0;
    m_next = 0;
    ApplyDue();
    Schedule();
    return;
  }
  m_state = ClockState::Filling;
  // Completed comes after the call that ended the storyboard, as the platform raises it.
  const uint64_t run = m_run;
  auto raise = [weak = CWeakRef<CStoryboard>(this), run] {
    CRuntimePtr<CStoryboard> self = weak.Resolve();
    if (!self || self->m_run != run || self->m_state != ClockState::Filling) return;
    self->m_completed.Raise(self.Get(), nullptr);
  };
  if (CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::GetForCurrentThread()) {
    dispatcher->RunAsync(CoreDispatcherPriority::Normal, std::move(raise));
  } else {
    raise();
  }
}

void CStoryboard::Stop() {
  ++m_run;
  m_state = ClockState::Stopped;
  if (m_timer) m_timer->Stop();
  std::vector<Saved> saved;
  saved.swap(m_saved);
  m_steps.clear();
  for (Saved& s : saved) {
    if (std::holds_alternative<std::monostate>(s.local)) {
      s.target->ClearValue(s.property);
    } else {
      s.target->SetValue(s.property, std::move(s.local));
    }
  }
}

void CStoryboard::OnClose() {
  ++m_run;
  m_state = ClockState::Stopped;
  if (m_timer) {
    m_timer->RemoveTick(m_tickToken);
    m_timer->Close();
    m_timer.Reset();
  }
  m_steps.clear();
  m_saved.clear();
  m_children.clear();
  CTimeline::OnClose();
}

}  // namespace TQ::Platform::Xaml
