#pragma once
// Raw property views: one PDF array or dictionary (or stream dictionary) read and edited as a
// bag of typed properties addressed by text keys, for code that knows nothing of the PDF object
// model. A dictionary key is the entry's name in the ANSI code page; an array key is the
// element's index in decimal. Views hold their object by plain pointer and must not outlive
// its document.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObject;
class IObjectFactory;
class IDOMService;

// Kinds of GetKind.
enum RawPropKind : int32_t {
  RawPropNone = 0,
  RawPropName = 1,
  RawPropString = 2,
  RawPropNumber = 3,
  RawPropBoolean = 4,
  RawPropDictionary = 5,
  RawPropArray = 6,
  RawPropStream = 7,
};

class IRawProps : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<IStr> GetKeyAt(uint32_t index) = 0;
  virtual int32_t GetKind(const char16_t* key) = 0;
  virtual ISmartPtr<IStr> GetText(const char16_t* key) = 0;
  virtual void SetText(const char16_t* key, const char16_t* text, bool asName) = 0;
  virtual double GetNumber(const char16_t* key) = 0;
  virtual void SetNumber(const char16_t* key, double value) = 0;
  virtual bool GetBoolean(const char16_t* key) = 0;
  virtual void SetBoolean(const char16_t* key, bool value) = 0;
  // A new view of the same flavour over the container under the key.
  virtual ISmartPtr<IRawProps> GetChild(const char16_t* key) = 0;
  virtual void CreateChild(const char16_t* key, bool asDictionary) = 0;
  // The decoded data of the stream under the key; without a key (dictionary views), of the
  // view's own stream.
  virtual ISmartPtr<IStream> GetStreamData(const char16_t* key) = 0;
  virtual void SetStreamData(const char16_t* key, ISequentialStream* data) = 0;
  virtual void Remove(const char16_t* key) = 0;

 protected:
  ~IRawProps() = default;
};

// The counted base of a view of flavour I; the marked-content flavour adds its operations.
template <class I>
class CRawPropsBase : public CRefCounter<I> {};

template <class I>
class CArrayRawProps : public CRawPropsBase<I> {
 public:
  CArrayRawProps(IArray* array, IDOMService* dom);

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKeyAt(uint32_t index) override;
  int32_t GetKind(const char16_t* key) override;
  ISmartPtr<IStr> GetText(const char16_t* key) override;
  void SetText(const char16_t* key, const char16_t* text, bool asName) override;
  double GetNumber(const char16_t* key) override;
  void SetNumber(const char16_t* key, double value) override;
  bool GetBoolean(const char16_t* key) override;
  void SetBoolean(const char16_t* key, bool value) override;
  ISmartPtr<IRawProps> GetChild(const char16_t* key) override;
  void CreateChild(const char16_t* key, bool asDictionary) override;
  ISmartPtr<IStream> GetStreamData(const char16_t* key) override;
  void SetStreamData(const char16_t* key, ISequentialStream* data) override;
  void Remove(const char16_t* key) override;

 protected:
  ~CArrayRawProps() override = default;

 private:
  // The element the key names, resolved; an index beyond the elements raises ErrorInvalidParam.
  IObject* Element(const char16_t* key);
  // The document's factory for new values; a view without a document cannot make any.
  IObjectFactory* Factory();
  // Replaces the element at the key's index or appends at index = count; a larger index
  // raises `beyond`.
  void Store(const char16_t* key, IObject* value, int32_t beyond);

  IArray* m_array;
  IDOMService* m_dom;
};

template <class I>
class CDictRawProps : public CRawPropsBase<I> {
 public:
  explicit CDictRawProps(IDictionary* dictionary);

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKeyAt(uint32_t index) override;
  int32_t GetKind(const char16_t* key) override;
  ISmartPtr<IStr> GetText(const char16_t* key) override;
  void SetText(const char16_t* key, const char16_t* text, bool asName) override;
  double GetNumber(const char16_t* key) override;
  void SetNumber(const char16_t* key, double value) override;
  bool GetBoolean(const char16_t* key) override;
  void SetBoolean(const char16_t* key, bool value) override;
  ISmartPtr<IRawProps> GetChild(const char16_t* key) override;
  void CreateChild(const char16_t* key, bool asDictionary) override;
  ISmartPtr<IStream> GetStreamData(const char16_t* key) override;
  void SetStreamData(const char16_t* key, ISequentialStream* data) override;
  void Remove(const char16_t* key) override;

 protected:
  ~CDictRawProps() override = default;

  IDictionary* GetDictionaryObject() const { return m_dictionary; }

 private:
  IDictionary* m_dictionary;
};

}  // namespace PDF
}  // namespace TQ
