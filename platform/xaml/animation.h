#pragma once
// Storyboards of discrete key frames: each animation sets one property of one target to the
// value of each key frame once its key time has come, on the dispatcher's timer (and so on the
// clock that drives it). Completed is raised when the last key time has passed.

#include <cstdint>
#include <vector>

#include "platform/rt/dispatcher_timer.h"
#include "platform/xaml/dependency_object.h"
#include "platform/xaml/routed_events.h"

namespace TQ::Platform::Xaml {

class CFrameworkElement;

class CKeyFrame : public CDependencyObject {
 public:
  static const CDependencyProperty* KeyTimeProperty();
  TimeSpan GetKeyTime() const;
  // The value the frame sets, in the form of `property`; false when its text does not fit.
  virtual bool ValueFor(const CDependencyProperty* property, PropertyValue& value) const = 0;
};

// Discrete frames of any property: the value is markup text (or an object) converted at the
// time it is set.
class CDiscreteObjectKeyFrame final : public CKeyFrame {
 public:
  static const CDependencyProperty* ValueProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Animation.DiscreteObjectKeyFrame";
  }
  std::string_view GetXamlTypeName() const override { return "DiscreteObjectKeyFrame"; }
  bool ValueFor(const CDependencyProperty* property, PropertyValue& value) const override;
};

class CDiscreteDoubleKeyFrame final : public CKeyFrame {
 public:
  static const CDependencyProperty* ValueProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Animation.DiscreteDoubleKeyFrame";
  }
  std::string_view GetXamlTypeName() const override { return "DiscreteDoubleKeyFrame"; }
  bool ValueFor(const CDependencyProperty* property, PropertyValue& value) const override;
};

class CTimeline : public CDependencyObject {
 public:
  static const CDependencyProperty* TargetNameProperty();      // Storyboard.TargetName
  static const CDependencyProperty* TargetPropertyProperty();  // Storyboard.TargetProperty
  static const CDependencyProperty* RepeatBehaviorProperty();  // "Forever", or once
  ObjectEvent& Completed() { return m_completed; }

 protected:
  void OnClose() override {
    m_completed.Clear();
    CDependencyObject::OnClose();
  }
  ObjectEvent m_completed;
};

class CKeyFrameAnimation : public CTimeline {
 public:
  void AddKeyFrame(CRuntimePtr<CKeyFrame> frame) { m_frames.push_back(std::move(frame)); }
  const std::vector<CRuntimePtr<CKeyFrame>>& GetKeyFrames() const { return m_frames; }
  // The object the animation changes when it has no target name.
  void SetTarget(CDependencyObject* target) { m_target = CRuntimePtr<CDependencyObject>(target); }
  CDependencyObject* GetTarget() const { return m_target.Get(); }

 protected:
  void OnClose() override {
    m_frames.clear();
    m_target.Reset();
    CTimeline::OnClose();
  }

 private:
  std::vector<CRuntimePtr<CKeyFrame>> m_frames;
  CRuntimePtr<CDependencyObject> m_target;
};

class CObjectAnimationUsingKeyFrames final : public CKeyFrameAnimation {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Animation.ObjectAnimationUsingKeyFrames";
  }
  std::string_view GetXamlTypeName() const override { return "ObjectAnimationUsingKeyFrames"; }
};

class CDoubleAnimationUsingKeyFrames final : public CKeyFrameAnimation {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Animation.DoubleAnimationUsingKeyFrames";
  }
  std::string_view GetXamlTypeName() const override { return "DoubleAnimationUsingKeyFrames"; }
};

enum class ClockState : int32_t { Active = 0, Filling = 1, Stopped = 2 };

class CStoryboard final : public CTimeline {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Animation.Storyboard";
  }
  std::string_view GetXamlTypeName() const override { return "Storyboard"; }

  void AddChild(CRuntimePtr<CKeyFrameAnimation> animation) { m_children.push_back(std::move(animation)); }
  const std::vector<CRuntimePtr<CKeyFrameAnimation>>& GetChildren() const { return m_children; }
  // Where target names are looked up: the element of the page the storyboard belongs to.
  void SetNameScope(CFrameworkElement* scope);

  // Starts from the beginning (a running storyboard starts again): frames at key time 0 are set
  // at once, later ones as their time comes. A target name that names nothing raises
  // kInvalidArgument and starts nothing.
  void Begin();
  // Stops and gives the targets back the values they had before Begin.
  void Stop();
  ClockState GetCurrentState() const { return m_state; }
  // The time the storyboard runs (its last key time).
  TimeSpan GetDuration() const;

 protected:
  void OnClose() override;

 private:
  struct Step {
    CRuntimePtr<CDependencyObject> target;
    const CDependencyProperty* property;
    CRuntimePtr<CKeyFrame> frame;
    int64_t time;
  };
  struct Saved {
    CRuntimePtr<CDependencyObject> target;
    const CDependencyProperty* property;
    PropertyValue local;
  };
  void ApplyDue();
  void Schedule();
  void Finish();

  std::vector<CRuntimePtr<CKeyFrameAnimation>> m_children;
  CWeakRef<CFrameworkElement> m_scope;
  ClockState m_state = ClockState::Stopped;
  std::vector<Step> m_steps;  // by time
  std::vector<Saved> m_saved;
  size_t m_next = 0;
  int64_t m_now = 0;
  int64_t m_duration = 0;
  uint64_t m_run = 0;  // a Begin voids the ticks and completions of the runs before it
  CRuntimePtr<CDispatcherTimer> m_timer;
  EventRegistrationToken m_tickToken;
};

}  // namespace TQ::Platform::Xaml
