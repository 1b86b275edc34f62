/*
 * Turns each string or stream to be encrypted or decrypted into one synchronous call of the
 * application's handler. Strings travel through two temporary memory streams, while streams are
 * handed over directly. The event lives on the stack of the call and carries the dictionary view,
 * the data and the object's numbers. A handler that returns false makes the call throw.
 */
#include "engine/security/handlers/custom_crypto_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/security/handlers/crypto_event.h"

namespace TQ {
namespace PDF {

ISmartPtr<CCustomCryptoFilter> CCustomCryptoFilter::Create(ICryptoHandler* handler, IRawProps* dictionary,
                                                           bool strings, bool encrypt) {
  // Direction and data type are folded into one event kind here, so a filter serves either strings
  // or streams: encrypting strings gives 5, decrypting streams gives 4.
  const int32_t kind = strings ? (encrypt ? CryptoEventEncryptString : CryptoEventDecryptString)
                               : (encrypt ? CryptoEventEncryptStream : CryptoEventDecryptStream);
  return ISmartPtr<CCustomCryptoFilter>::Adopt(new CCustomCryptoFilter(handler, dictionary, kind));
}

CCustomCryptoFilter::CCustomCryptoFilter(ICryptoHandler* handler, IRawProps* dictionary, int32_t kind)
    : m_handler(handler), m_dictionary(dictionary), m_kind(kind) {}

CCustomCryptoFilter::~CCustomCryptoFilter() = default;

bool CCustomCryptoFilter::ProcessString(AString& text, uint32_t objectNumber, uint32_t generation) {
  if (!m_handler) ThrowEngineError(ErrorDocSecurity);
  // The stream calls below take 32-bit counts; a longer text would be cut by the cast.
  if (text.size() > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
  if (!text.empty() && input->Write(text.data(), static_cast<uint32_t>(text.size())) != text.size())
    ThrowEngineError(ErrorOutOfMemory);
  input->Rewind();
  CCryptoEvent event(m_kind, m_dictionary.Get(), input.Get(), output.Get(), objectNumber, generation);
  if (!m_handler->OnCryptoEvent(&event)) ThrowEngineError(ErrorDocSecurity);
  const uint64_t size = output->GetSize();
  // A string is at most as large as the engine's strings can be.
  if (size > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
  AString result(static_cast<size_t>(size), '\0');
  output->Rewind();
  if (size > 0 && output->Read(result.data(), static_cast<uint32_t>(size)) != size)
    ThrowEngineError(ErrorSystem);
  // The text is replaced only after the whole result has been read, so a refused event or a failed
  // read leaves the caller's string as it was.
  text.swap(result);
  return true;
}

bool CCustomCryptoFilter::ProcessStream(IStream* input, IStream* output, uint32_t objectNumber,
                                        uint32_t generation) {
  if (!input || !output) ThrowEngineError(ErrorInvalidParam);
  if (!m_handler) ThrowEngineError(ErrorDocSecurity);
  input->Rewind();
  output->Rewind();
  CCryptoEvent event(m_kind, m_dictionary.Get(), input, output, objectNumber, generation);
  if (!m_handler->OnCryptoEvent(&event)) ThrowEngineError(ErrorDocSecurity);
  // The handler leaves the output wherever it stopped writing; the caller gets it back at the
  // start of the result.
  output->Rewind();
  return true;
}

}  // namespace PDF
}  // namespace TQ
