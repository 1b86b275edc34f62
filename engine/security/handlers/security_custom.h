#pragma once
// Custom security: the document is decrypted and encrypted by the application's handler through
// crypto events, for every string and stream and for opening and writing the Encrypt dictionary.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/custom_crypto_filter.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {

class ICryptoHandler;
class IDictionary;
class IRawProps;

class CSecurityCustom final : public CBaseMemObject, public IStandardSecurityHandler {
 public:
  // A handler over the Encrypt dictionary (the one read, or a new empty one) and the
  // application's handler, which the application keeps alive; `encrypt` chooses the direction
  // of its filters.
  static SecurityHandlerPtr<CSecurityCustom> Create(IDictionary* dictionary, ICryptoHandler* handler,
                                                    bool encrypt);

  // Raises the open event; false when the application refuses the document.
  bool Open();
  IDictionary* GetDictionary() const { return m_dictionary; }
  ICryptoHandler* GetCallback() const { return m_handler; }

  // IStandardSecurityHandler
  ICryptoFilter* GetCryptFilterByName(std::string_view) override { return nullptr; }
  ICryptoFilter* GetCryptFilter(int32_t kind) override;
  bool HasFileKey() const override { return true; }
  // Raises the write event: the application fills the dictionary, which must then name a
  // Filter that no engine handler claims (not "Standard", no public-key SubFilter), else
  // ErrorDocSecurity. Returns the dictionary.
  IDictionary* Write(IDictionary* trailer, AString& version, int32_t& extensionLevel, bool adjust) override;
  void Destroy() override { delete this; }

 private:
  CSecurityCustom(IDictionary* dictionary, ICryptoHandler* handler, bool encrypt);
  ~CSecurityCustom() override;

  IDictionary* m_dictionary;
  ICryptoHandler* m_handler;
  ISmartPtr<IRawProps> m_view;
  ISmartPtr<CCustomCryptoFilter> m_strings;
  ISmartPtr<CCustomCryptoFilter> m_streams;
};

}  // namespace PDF
}  // namespace TQ
