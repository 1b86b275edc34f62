#pragma once
// The crypt filter of custom security: every string or stream it is given becomes a crypto event
// for the application's handler, which writes the result.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/crypto_filter.h"

namespace TQ {
namespace PDF {

class ICryptoHandler;
class IRawProps;

class CCustomCryptoFilter final : public CRefCounter<ICryptoFilter> {
 public:
  // Raises the encrypt events (strings 5, streams 3) or the decrypt events (6, 4).
  static ISmartPtr<CCustomCryptoFilter> Create(ICryptoHandler* handler, IRawProps* dictionary, bool strings,
                                               bool encrypt);

  // The handler's output replaces the text (empty when it wrote nothing). A refused event
  // raises ErrorDocSecurity.
  bool ProcessString(AString& text, uint32_t objectNumber, uint32_t generation) override;
  // The handler reads the input and writes the output, both from their start.
  bool ProcessStream(IStream* input, IStream* output, uint32_t objectNumber, uint32_t generation) override;
  bool IsIdentity() const override { return false; }

  int32_t GetEventKind() const { return m_kind; }

 private:
  CCustomCryptoFilter(ICryptoHandler* handler, IRawProps* dictionary, int32_t kind);
  ~CCustomCryptoFilter() override;

  // Not counted: the application keeps its handler alive.
  ICryptoHandler* m_handler;
  ISmartPtr<IRawProps> m_dictionary;
  int32_t m_kind;
};

}  // namespace PDF
}  // namespace TQ
