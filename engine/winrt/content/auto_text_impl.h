#pragma once
// Auto text at the public boundary: the macro object an owner's AutoText event hands to the app,
// and the bridge through which the engine's auto-text updater reaches that event.
//
// The engine's macro lives on the updater's stack for one block. The public macro copies the page
// number and the pattern, and writes its result through to the engine only while the raise
// lasts; a macro the app kept reads its copies afterwards, and setting its result raises
// ErrorInvalidUse.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/rich_object_impl.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/content/auto_text_macro.h"
#include "tq/uwp/content/auto_text_pattern.h"

namespace TQ::UWP::Content {

// The engine's auto-text callback for one owner wrapper, which it holds only weakly: once the
// owner has gone every macro answers false (the engine keeps the block's text).
class CAutoText : public ::TQ::Content::IAutoText {
 public:
  virtual ~CAutoText() = default;

  // A new AutoTextMacro over the engine macro is raised through the owner's AutoText event; the
  // answer of its last handler goes back to the engine. A failing handler's error reaches the
  // code that started the update.
  bool ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) final;

 protected:
  // Raises the owner's event; `found` false when the owner has gone.
  virtual bool RaiseToOwner(AutoTextMacro* macro, bool& found) = 0;
};

// The bridge of an owner class whose implementation offers `bool RaiseAutoText(AutoTextMacro*)`.
template <class Owner>
class TAutoText final : public CAutoText {
 public:
  explicit TAutoText(Owner* owner) : m_owner(owner) {}

 protected:
  bool RaiseToOwner(AutoTextMacro* macro, bool& found) override {
    Platform::CRuntimePtr<Owner> owner = m_owner.Resolve();
    found = static_cast<bool>(owner);
    return owner ? owner->GetImplementation()->RaiseAutoText(macro) : false;
  }

 private:
  Platform::CWeakRef<Owner> m_owner;
};

// The AutoText event of an owner class and the bridge the engine reaches it through, made on the
// owner's first update and kept while the owner lives.
template <class Owner>
class TAutoTextEvent {
 public:
  void Attach(Owner* owner) { m_owner = Platform::CWeakRef<Owner>(owner); }

  CAutoText* Bridge() {
    if (!m_bridge) {
      Platform::CRuntimePtr<Owner> owner = m_owner.Resolve();
      if (!owner) ThrowEngineError(ErrorInvalidUse);
      m_bridge = std::make_unique<TAutoText<Owner>>(owner.Get());
    }
    return m_bridge.get();
  }

  Platform::EventRegistrationToken Add(std::function<bool(AutoTextMacro*)> handler) {
    if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    return m_handlers.Add(
        [h = std::move(handler)](AutoTextMacro* macro, bool* answer) { *answer = h(macro); });
  }
  void Remove(Platform::EventRegistrationToken token) { m_handlers.Remove(token); }
  // The answer of the last handler; false without one.
  bool Raise(AutoTextMacro* macro) {
    bool answer = false;
    m_handlers.Raise(macro, &answer);
    return answer;
  }

 private:
  Platform::CWeakRef<Owner> m_owner;
  Platform::CEventSource<AutoTextMacro*, bool*> m_handlers;
  std::unique_ptr<CAutoText> m_bridge;
};

// A new macro object over an engine macro, live until Detach.
Platform::CRuntimePtr<AutoTextMacro> MakeAutoTextMacro(::TQ::Content::IAutoTextMacro* macro);
// The pattern view of a text of the anchored content; null gives null.
Platform::CRuntimePtr<AutoTextPattern> MakeAutoTextPattern(const CAnchor& anchor,
                                                           ::TQ::Content::IAutoTextPattern* pattern);

namespace Impl {

class CAutoTextMacro {
 public:
  explicit CAutoTextMacro(::TQ::Content::IAutoTextMacro* macro);

  int32_t GetPageNumber() const { return m_page; }
  Platform::HString GetPattern() const { return m_pattern; }
  // The result set last; null before.
  Platform::HString GetResult() const;
  // Only during the raise (else ErrorInvalidUse); null passes no text.
  void PutResult(const Platform::HString& value);

  // Ends the raise: the engine macro is not touched again.
  void Detach();

 private:
  mutable std::mutex m_lock;
  ::TQ::Content::IAutoTextMacro* m_live;
  int32_t m_page;
  Platform::HString m_pattern;
  Platform::HString m_result;
};

// For the boundary sweep: a macro whose raise has ended.
Platform::CRuntimePtr<AutoTextMacro> SampleAutoTextMacro();

// The "tqautotext" block of a text: its pattern and alignment.
class CAutoTextPattern final : public CContentPart {
 public:
  CAutoTextPattern(const CAnchor& anchor, ::TQ::Content::IAutoTextPattern* pattern);

  Platform::HString GetPattern();
  // Null or empty removes the block.
  void PutPattern(const Platform::HString& value);
  int32_t GetAlign();
  void PutAlign(int32_t value);

 private:
  ::TQ::Content::IAutoTextPattern* m_pattern;
};

Platform::CRuntimePtr<AutoTextPattern> SampleAutoTextPattern();

}  // namespace Impl
}  // namespace TQ::UWP::Content
