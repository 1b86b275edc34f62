#pragma once
// The small event object that the viewer and the form fields pass to a document's observer: a
// trigger code and the object it comes from.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IPDFEvent {
 public:
  virtual int32_t GetCode() = 0;
  // Not counted.
  virtual IRefObject* GetSource() = 0;

 protected:
  ~IPDFEvent() = default;
};

class IPDFEventEx : public IPDFEvent {
 public:
  // Only a keystroke event may become a validate event and back: both the current and the new
  // code must be 256 or 1024, else ErrorInvalidUse.
  virtual void SetCode(int32_t code) = 0;

 protected:
  ~IPDFEventEx() = default;
};

class CPDFEvent final : public IPDFEventEx {
 public:
  enum Trigger : int32_t {
    TriggerKeystroke = 256,
    TriggerFormat = 512,
    TriggerValidate = 1024,
    TriggerCalculate = 2048
  };

  CPDFEvent(IRefObject* source, int32_t code) : m_source(source), m_code(code) {}

  int32_t GetCode() override { return m_code; }
  IRefObject* GetSource() override { return m_source; }
  void SetCode(int32_t code) override;

 private:
  IRefObject* m_source;
  int32_t m_code;
};

}  // namespace PDF
}  // namespace TQ
