#pragma once
// A multi-language text: an array of pairs, a language identifier followed by the text in that
// language (both text strings), under one key of its dictionary.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;

class IMultiLangText : public IRefObject {
 public:
  // Pairs in the array; 0 without one.
  virtual uint32_t GetCount() = 0;
  // Pair `index`: its language (null when that entry is no string) and its text (null when
  // missing); an index past the array raises ErrorOutOfRange.
  virtual ISmartPtr<IStr> GetLanguage(uint32_t index) = 0;
  virtual ISmartPtr<IStr> GetText(uint32_t index) = 0;
  // The array index of `language` (compared exactly), or -1.
  virtual int32_t FindLanguage(const char16_t* language) = 0;
  virtual void RemoveLanguage(const char16_t* language) = 0;
  // Replaces the text of `language` or appends the pair; null arguments raise ErrorInvalidParam.
  virtual void SetText(const char16_t* language, const char16_t* text) = 0;

 protected:
  ~IMultiLangText() = default;
};

class CMultiLangText final : public CRefCounter<IMultiLangText> {
 public:
  // The dictionary belongs to its document and is not counted.
  CMultiLangText(IDictionary* dictionary, const char* key);

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetLanguage(uint32_t index) override;
  ISmartPtr<IStr> GetText(uint32_t index) override;
  int32_t FindLanguage(const char16_t* language) override;
  void RemoveLanguage(const char16_t* language) override;
  void SetText(const char16_t* language, const char16_t* text) override;

 private:
  ~CMultiLangText() override = default;

  IArray* Array();
  ISmartPtr<IStr> Entry(uint32_t index, uint32_t pair);

  IDictionary* m_dictionary;
  const char* m_key;
};

}  // namespace PDF
}  // namespace TQ
