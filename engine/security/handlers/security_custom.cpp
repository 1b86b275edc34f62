/*
 * Lets the application's handler do all the cryptography of a document. One property view over the
 * Encrypt dictionary is shared by the open event, the write event and the two filters, so all of
 * them see the same entries. The direction is fixed at construction: a handler made for reading is
 * opened with Open, one made for saving is asked to Write.
 */
#include "engine/security/handlers/security_custom.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/security/handlers/crypto_event.h"

namespace TQ {
namespace PDF {

ISmartPtr<IRawProps> CCryptoEvent::GetDictionary() const { return ISmartPtr<IRawProps>(m_dictionary); }

SecurityHandlerPtr<CSecurityCustom> CSecurityCustom::Create(IDictionary* dictionary, ICryptoHandler* handler,
                                                            bool encrypt) {
  if (!dictionary || !handler) ThrowEngineError(ErrorInvalidParam);
  return SecurityHandlerPtr<CSecurityCustom>(new CSecurityCustom(dictionary, handler, encrypt));
}

// The filters take m_view, so it has to be built before them; members are initialised in the order
// of their declaration, which must keep m_view ahead of both.
CSecurityCustom::CSecurityCustom(IDictionary* dictionary, ICryptoHandler* handler, bool encrypt)
    : m_dictionary(dictionary),
      m_handler(handler),
      m_view(ISmartPtr<IRawProps>::Adopt(new CDictRawProps<IRawProps>(dictionary))),
      m_strings(CCustomCryptoFilter::Create(handler, m_view.Get(), true, encrypt)),
      m_streams(CCustomCryptoFilter::Create(handler, m_view.Get(), false, encrypt)) {}

CSecurityCustom::~CSecurityCustom() = default;

bool CSecurityCustom::Open() {
  CCryptoEvent event(CryptoEventOpenDocument, m_view.Get());
  return m_handler->OnCryptoEvent(&event);
}

ICryptoFilter* CSecurityCustom::GetCryptFilter(int32_t kind) {
  if (kind == CryptDataString) return m_strings.Get();
  // Metadata and embedded files have no event kinds of their own and reach the application as
  // ordinary stream events.
  if (kind == CryptDataStream || kind == CryptDataMetadata || kind == CryptDataEmbeddedFile)
    return m_streams.Get();
  return nullptr;
}

IDictionary* CSecurityCustom::Write(IDictionary*, AString&, int32_t&, bool) {
  CCryptoEvent event(CryptoEventWriteDictionary, m_view.Get());
  // The checks below look at the dictionary after the event, because only then does it hold what
  // the application has written.
  if (!m_handler->OnCryptoEvent(&event)) ThrowEngineError(ErrorDocSecurity);
  IName* filter = m_dictionary->GetName("Filter");
  if (!filter || filter->GetValue().empty()) ThrowEngineError(ErrorDocSecurity);
  // A file that claims one of the engine's own handlers would be read with it, not with the
  // application's, and could never be opened again.
  IName* subFilter = m_dictionary->GetName("SubFilter");
  // A missing SubFilter counts as empty and passes; only Filter is required.
  const AString sub = subFilter ? subFilter->GetValue() : AString();
  if (filter->GetValue() == "Standard" || sub == "adbe.pkcs7.s3" || sub == "adbe.pkcs7.s4" ||
      sub == "adbe.pkcs7.s5")
    ThrowEngineError(ErrorDocSecurity);
  return m_dictionary;
}

}  // namespace PDF
}  // namespace TQ
