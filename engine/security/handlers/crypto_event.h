#pragma once
// Custom security: the application's handler does the cryptography of a document, one crypto
// event at a time, and the engine only hands it the data.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IRawProps;

enum CryptoEventKind : int32_t {
  CryptoEventWriteDictionary = 1,
  CryptoEventOpenDocument = 2,
  CryptoEventEncryptStream = 3,
  CryptoEventDecryptStream = 4,
  CryptoEventEncryptString = 5,
  CryptoEventDecryptString = 6,
};

// One event, valid only during the call that receives it.
class ICryptoEvent {
 public:
  virtual int32_t GetKind() const = 0;
  // The Encrypt dictionary, read and written through a property view.
  virtual ISmartPtr<IRawProps> GetDictionary() const = 0;
  // The data to process and the stream that receives the result (kinds 3 to 6; null otherwise).
  virtual ISmartPtr<IStream> GetInput() const = 0;
  virtual ISmartPtr<IStream> GetOutput() const = 0;
  // The numbers of the object the data belongs to (0 for kinds 1 and 2).
  virtual uint32_t GetObjectNumber() const = 0;
  virtual uint32_t GetGeneration() const = 0;

 protected:
  ~ICryptoEvent() = default;
};

// The application's side, kept alive by the application for as long as a document uses it.
class ICryptoHandler {
 public:
  // True when the event was handled; false refuses it, which fails what raised it.
  virtual bool OnCryptoEvent(ICryptoEvent* event) = 0;

 protected:
  ~ICryptoHandler() = default;
};

class CCryptoEvent final : public ICryptoEvent {
 public:
  CCryptoEvent(int32_t kind, IRawProps* dictionary, IStream* input = nullptr, IStream* output = nullptr,
               uint32_t objectNumber = 0, uint32_t generation = 0)
      : m_kind(kind),
        m_dictionary(dictionary),
        m_input(input),
        m_output(output),
        m_objectNumber(objectNumber),
        m_generation(generation) {}

  int32_t GetKind() const override { return m_kind; }
  ISmartPtr<IRawProps> GetDictionary() const override;
  ISmartPtr<IStream> GetInput() const override { return ISmartPtr<IStream>(m_input); }
  ISmartPtr<IStream> GetOutput() const override { return ISmartPtr<IStream>(m_output); }
  uint32_t GetObjectNumber() const override { return m_objectNumber; }
  uint32_t GetGeneration() const override { return m_generation; }

 private:
  int32_t m_kind;
  IRawProps* m_dictionary;
  IStream* m_input;
  IStream* m_output;
  uint32_t m_objectNumber;
  uint32_t m_generation;
};

}  // namespace PDF
}  // namespace TQ
