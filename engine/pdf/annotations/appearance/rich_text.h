#pragma once
// The one accessor of the rich text of an annotation or text field: the rich contents (RC, or
// RV for fields), the default style DS, the quadding Q, the default appearance DA and the plain
// text beside them (Contents, or V for fields). The object that hands it out keeps it and
// deletes it with itself; it never owns the dictionary.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/xhtml/rich_text.h"

namespace TQ {
namespace XHTML {
class CXHTMLText;
}
namespace PDF {

class IDictionary;
class IObject;

class CRichText final : public CBaseMemObject, public XHTML::IRichTextAccessor {
 public:
  // Rich contents read from a stream larger than this (decoded) are refused as damaged.
  static constexpr uint32_t kMaxRichContents = 4u << 20;

  CRichText(IDictionary* dictionary, bool isField) : m_dictionary(dictionary), m_isField(isField) {}

  // RC (RV looked up along Parent for fields) as text: a string decoded, a stream read as UTF-8;
  // null for other values or none. A stream that decodes to more than kMaxRichContents raises
  // ErrorInvalidFormat.
  ISmartPtr<IStr> GetRichContents() override;
  // Null or empty removes the key; other text is stored as a PDF text string.
  void SetRichContents(const char16_t* text) override;
  ISmartPtr<IStr> GetDefaultStyle() override;
  void SetDefaultStyle(const char16_t* text) override;
  // Q of the dictionary (along Parent for fields, passing over values that are no number).
  uint32_t GetQuadding();
  void SetQuadding(uint32_t quadding);
  // A new rich text from the entries: the default appearance's size, colour, font and quadding
  // as its style, then the rich contents with DS, or else the plain text.
  ISmartPtr<XHTML::CXHTMLText> CreateRichTextDocument();
  // Writes the text's XHTML and default style; null removes the rich contents, DS and Q.
  void StoreRichTextDocument(XHTML::CXHTMLText* document);
  ISmartPtr<IStr> GetDefaultAppearanceText();
  void SetDefaultAppearanceText(const char16_t* text);
  // V (fields) or Contents of the dictionary itself.
  ISmartPtr<IStr> GetPlainText();

  IDictionary* GetDictionary() const { return m_dictionary; }

 private:
  void SetText(const char* key, const char16_t* text);
  ISmartPtr<IStr> GetText(const char* key);

  IDictionary* m_dictionary;
  bool m_isField;
};

// The resolved value of `key` on `dictionary` or the nearest dictionary along "Parent", of any
// type; null when the chain ends without one. A chain that comes back to a dictionary ends there.
IObject* FindInheritedValue(IDictionary* dictionary, std::string_view key);

}  // namespace PDF
}  // namespace TQ
