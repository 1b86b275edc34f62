#pragma once
// The events a document hands to the event handler of its user: the handler reads the event,
// may answer through it and marks it handled; an event left unhandled goes to the document's
// own default handling. Events live on the raiser's stack for one raise; a handler that keeps
// anything from one takes references through the getters.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/forms/form_script.h"
#include "engine/pdf/objects/dom/pdf_event.h"

namespace TQ {

class IDocEvent {
 public:
  virtual int32_t GetKind() = 0;
  virtual bool IsHandled() = 0;
  virtual void SetHandled(uint8_t handled) = 0;
  // The object the event is about (the raising document for the plain and page events), with a
  // reference added; may be null.
  virtual ISmartPtr<IRefObject> GetData() = 0;

 protected:
  ~IDocEvent() = default;
};

// The event handler a document's user attaches to it.
class IDocEvents {
 public:
  // True marks the event handled, as SetHandled(1) does.
  virtual bool OnDocEvent(IDocEvent* event) = 0;

 protected:
  ~IDocEvents() = default;
};

class IDocPageEvent : public IDocEvent {
 public:
  virtual int32_t GetPage() = 0;

 protected:
  ~IDocPageEvent() = default;
};

// Events that arrive ready-made at a document, which sets itself as their source.
class IBaseDocEvent {
 public:
  virtual void SetData(IRefObject* data) = 0;

 protected:
  ~IBaseDocEvent() = default;
};

class IDocCJKFontEvent : public IDocEvent {
 public:
  virtual uint8_t GetOption1() = 0;
  virtual uint8_t GetOption2() = 0;
  virtual const char16_t* GetFontName() = 0;
  // With a reference added; null when the raiser gave none.
  virtual ISmartPtr<IRefObject> GetExtra() = 0;

 protected:
  ~IDocCJKFontEvent() = default;
};

class IDocFieldEvent : public IDocEvent {
 public:
  // 1, 2 or 3 for the three field event types (others are possible).
  virtual int32_t GetEventType() = 0;
  virtual ISmartPtr<PDF::IFormField> GetField() = 0;
  virtual ISmartPtr<IStr> GetText() = 0;
  virtual int32_t GetValue1() = 0;
  virtual int32_t GetValue2() = 0;
  virtual PDF::IPDFEventEx* GetTrigger() = 0;
  // A null text raises ErrorInvalidParam and changes nothing.
  virtual void SetText(const char16_t* text) = 0;
  virtual void MarkFinal() = 0;
  // Runs the field's script action for the trigger through the form-function emulation: 1 when
  // there is no script to run, 2 when the script is no built-in call, else the call's result.
  virtual int32_t RunScript() = 0;

 protected:
  ~IDocFieldEvent() = default;
};

class IDocFieldEventEx : public IDocFieldEvent {
 public:
  // The first string (selector not 0) or the second (selector 0); null when that one is empty.
  virtual ISmartPtr<IStr> GetString(int32_t selector) = 0;
  virtual bool IsFinal() = 0;
  // A null text leaves its string as it is.
  virtual void SetStrings(const char16_t* first, const char16_t* second) = 0;

 protected:
  ~IDocFieldEventEx() = default;
};

template <class I = IDocEvent>
class CDocEvent : public I {
 public:
  CDocEvent(int32_t kind, IRefObject* data) : m_kind(kind), m_data(data) {}
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;

  int32_t GetKind() override { return m_kind; }
  bool IsHandled() override { return m_handled != 0; }
  void SetHandled(uint8_t handled) override { m_handled = handled; }
  ISmartPtr<IRefObject> GetData() override { return ISmartPtr<IRefObject>(m_data); }

 protected:
  ~CDocEvent() = default;

  int32_t m_kind;
  uint8_t m_handled = 0;
  // Not counted: the raiser outlives the raise.
  IRefObject* m_data;
};

class CDocPlainEvent final : public CDocEvent<IDocEvent> {
 public:
  using CDocEvent::CDocEvent;
};

class CDocPageEvent final : public CDocEvent<IDocPageEvent> {
 public:
  CDocPageEvent(int32_t kind, IRefObject* data, int32_t page) : CDocEvent(kind, data), m_page(page) {}
  int32_t GetPage() override { return m_page; }

 private:
  int32_t m_page;
};

class CDocCJKFontEvent final : public CDocEvent<IDocCJKFontEvent>, public IBaseDocEvent {
 public:
  static constexpr int32_t kKind = 53;

  // A null font name is taken as none.
  CDocCJKFontEvent(uint8_t option1, uint8_t option2, const char16_t* fontName, IRefObject* extra);

  void SetData(IRefObject* data) override { m_data = data; }
  uint8_t GetOption1() override { return m_option1; }
  uint8_t GetOption2() override { return m_option2; }
  const char16_t* GetFontName() override { return m_fontName.c_str(); }
  ISmartPtr<IRefObject> GetExtra() override { return m_extra; }

 private:
  uint8_t m_option1;
  uint8_t m_option2;
  WString m_fontName;
  ISmartPtr<IRefObject> m_extra;
};

class CDocFieldEvent final : public CDocEvent<IDocFieldEventEx>, public IBaseDocEvent {
 public:
  static constexpr int32_t kKind = 52;
  enum EventType : int32_t { EventValueCommit = 1, EventFormat = 2, EventCalculate = 3 };

  // `value1` and `value2` are -1 when the raiser has none; a null text is taken as empty.
  CDocFieldEvent(PDF::IFormField* field, int32_t eventType, const char16_t* text, int32_t value1,
                 int32_t value2);

  void SetData(IRefObject* data) override { m_data = data; }
  int32_t GetEventType() override { return m_eventType; }
  ISmartPtr<PDF::IFormField> GetField() override { return m_field; }
  ISmartPtr<IStr> GetText() override { return CRefString::CreateFromWide(m_text); }
  int32_t GetValue1() override { return m_value1; }
  int32_t GetValue2() override { return m_value2; }
  PDF::IPDFEventEx* GetTrigger() override { return &m_trigger; }
  void SetText(const char16_t* text) override;
  void MarkFinal() override { m_final = 1; }
  int32_t RunScript() override;
  ISmartPtr<IStr> GetString(int32_t selector) override;
  bool IsFinal() override { return m_final != 0; }
  void SetStrings(const char16_t* first, const char16_t* second) override;

  // The handler replaced the text.
  bool IsTextChanged() const { return m_textChanged != 0; }
  // The handler refuses the change; the raiser keeps the old value.
  void Reject() { m_rejected = 1; }
  uint8_t GetFlagByte() const { return m_rejected; }

 private:
  ISmartPtr<PDF::IFormField> m_field;
  WString m_text;
  uint8_t m_final = 0;
  uint8_t m_textChanged = 0;
  uint8_t m_rejected = 0;
  int32_t m_eventType;
  int32_t m_value1;
  int32_t m_value2;
  PDF::CPDFEvent m_trigger;
  WString m_string1;
  WString m_string2;
};

// A value commit that is not final yet is validated right away: `observer` sees the event again
// with the validate trigger. One that the first delivery handled stays handled. Other events are
// left as they are.
void RedeliverUnfinishedCommit(IDocEvents& observer, IDocEvent& event);

}  // namespace TQ
