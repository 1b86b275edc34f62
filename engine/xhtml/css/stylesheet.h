#pragma once
// A parsed piece of CSS (a stylesheet file, a style element's text, a style attribute), with the
// accessors the CSS manager and the value code read its records through.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/css/css_parser.h"

namespace TQ {
class IStream;
}

namespace TQ::CSS {

using Platform::CssDeclaration;
using Platform::CssOutput;
using Platform::CssRule;
using Platform::CssSelector;
using Platform::CssValue;

class IStylesheet : public IRefObject {
 public:
  // 0 when the object holds a declaration list.
  virtual uint32_t GetRuleCount() = 0;
  virtual CssRule* GetRule(uint32_t index) = 0;
  // The declarations of a declaration list; null for a stylesheet.
  virtual Platform::CssArray<CssDeclaration>* GetDeclarations() = 0;
  virtual uint32_t GetImportCount() = 0;
  // The address of an @import rule as written (UTF-8).
  virtual const char* GetImportHref(uint32_t index) = 0;

 protected:
  ~IStylesheet() = default;
};

class CStylesheet final : public CRefCounter<IStylesheet> {
 public:
  // Each returns a new object with one reference, or null.
  static CStylesheet* FromText(const char* text);
  // The value of a style attribute; null when it holds no declaration.
  static CStylesheet* FromDeclarations(const char* text);
  // Errors of the stream pass through; an empty stream gives null.
  static CStylesheet* FromStream(IStream* stream);

  // Parses the text after the first opening style tag (when there is one) as a stylesheet.
  bool ParseText(const char* text, size_t length);
  bool ParseStream(IStream* stream);

  uint32_t GetRuleCount() override;
  CssRule* GetRule(uint32_t index) override;
  Platform::CssArray<CssDeclaration>* GetDeclarations() override;
  uint32_t GetImportCount() override;
  const char* GetImportHref(uint32_t index) override;

 private:
  CStylesheet() = default;
  ~CStylesheet() override;
  void Adopt(CssOutput* output);

  CssOutput* m_output = nullptr;
};

// The end of the first opening style tag in the text and the line breaks and blanks after it
// ('<style>', '<STYLE type="text/css">'; not '<style media=screen>'), or npos.
size_t FindStyleTagEnd(const char* text, size_t length);

// True when the declaration has values and all are of kinds the system interprets.
bool AreValuesSupported(const CssDeclaration* declaration);
AString ValueToText(const CssValue* value);
// The values as one text: "1px solid red", "Arial, serif".
AString DeclarationText(const CssDeclaration* declaration);
AString SelectorToText(const CssSelector* selector);

uint32_t GetSelectorCount(const CssRule* rule);
CssSelector* GetSelector(const CssRule* rule, uint32_t index);
Platform::CssArray<CssDeclaration>* GetRuleDeclarations(const CssRule* rule);

}  // namespace TQ::CSS
