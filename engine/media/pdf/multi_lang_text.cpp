/*
 * Reads and edits a flat array of language and text entries stored under one key of a dictionary.
 * The array is fetched afresh in each method instead of being held, so changes made to the
 * dictionary elsewhere are seen. Languages sit at even positions with their texts right after
 * them. FindLanguage returns such an array position, which RemoveLanguage and SetText use
 * directly, while GetLanguage and GetText take pair numbers. Only SetText creates the array.
 */
#include "engine/media/pdf/multi_lang_text.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

CMultiLangText::CMultiLangText(IDictionary* dictionary, const char* key)
    : m_dictionary(dictionary), m_key(key) {
  if (!dictionary) ThrowEngineError(ErrorInvalidUse);
}

IArray* CMultiLangText::Array() { return m_dictionary->GetArray(m_key); }

uint32_t CMultiLangText::GetCount() {
  IArray* array = Array();
  return array ? array->GetCount() / 2 : 0;
}

ISmartPtr<IStr> CMultiLangText::Entry(uint32_t index, uint32_t pair) {
  IArray* array = Array();
  // Widened to 64 bits so that doubling a large index cannot wrap: 0x80000000 gives 0x100000000
  // and raises, where 32 bits would give 0.
  const uint64_t at = 2ull * index;
  if (!array || at >= array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // With five entries, pair 2 starts at 4, so its language can be read while its text, at 5, is
  // null.
  if (at + pair >= array->GetCount()) return nullptr;
  IString* string = array->GetStringAt(static_cast<uint32_t>(at + pair));
  return string ? string->GetText() : nullptr;
}

ISmartPtr<IStr> CMultiLangText::GetLanguage(uint32_t index) { return Entry(index, 0); }
ISmartPtr<IStr> CMultiLangText::GetText(uint32_t index) { return Entry(index, 1); }

int32_t CMultiLangText::FindLanguage(const char16_t* language) {
  IArray* array = Array();
  if (!array || !language) return -1;
  for (uint32_t i = 0; i < array->GetCount(); i += 2) {
    IString* string = array->GetStringAt(i);
    if (string && string->EqualsText(language)) return static_cast<int32_t>(i);
  }
  return -1;
}

void CMultiLangText::RemoveLanguage(const char16_t* language) {
  const int32_t at = FindLanguage(language);
  if (at < 0) return;
  IArray* array = Array();
  // The text goes first, because removing the language would shift it down to `at`.
  if (static_cast<uint32_t>(at) + 1 < array->GetCount()) array->RemoveAt(static_cast<uint32_t>(at) + 1);
  array->RemoveAt(static_cast<uint32_t>(at));
}

void CMultiLangText::SetText(const char16_t* language, const char16_t* text) {
  if (!language || !text) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_dictionary->GetObjectFactory();
  IArray* array = Array();
  if (!array) {
    array = factory->CreateArray(false);
    m_dictionary->Set(m_key, array);
  }
  const int32_t at = FindLanguage(language);
  if (at >= 0 && static_cast<uint32_t>(at) + 1 < array->GetCount()) {
    array->SetAt(static_cast<uint32_t>(at) + 1, factory->CreateTextString(text, false));
    return;
  }
  if (at >= 0) {
    // A language without its text at the end of the array: the text completes the pair.
    array->Insert(factory->CreateTextString(text, false), 0xFFFFFFFF);
    return;
  }
  array->Insert(factory->CreateTextString(language, false), 0xFFFFFFFF);
  array->Insert(factory->CreateTextString(text, false), 0xFFFFFFFF);
}

}  // namespace PDF
}  // namespace TQ
