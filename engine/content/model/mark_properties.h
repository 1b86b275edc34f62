#pragma once
// The property list of a marked-content sequence: a raw property view with four operations of
// its own. The raw views of PDF arrays and dictionaries answer them as plain views do.

#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {
class IDictionary;
struct COperandDict;
}  // namespace PDF
namespace Content {

class IMarkPropertiesEx : public PDF::IRawProps {
 public:
  // True for a list written inline in the content stream.
  virtual bool IsInline() = 0;
  // The layer of an optional-content list (not counted), else null.
  virtual IRefObject* GetOptionalContent() = 0;
  // The PDF dictionary of a list kept as a dictionary, else null.
  virtual PDF::IDictionary* GetDictionary() = 0;
  // The inline operand dictionary of an inline list, else null.
  virtual const PDF::COperandDict* GetInlineDictionary() = 0;

 protected:
  ~IMarkPropertiesEx() = default;
};

}  // namespace Content

namespace PDF {

template <>
class CRawPropsBase<::TQ::Content::IMarkPropertiesEx> : public CRefCounter<::TQ::Content::IMarkPropertiesEx> {
 public:
  bool IsInline() override { return true; }
  IRefObject* GetOptionalContent() override { return nullptr; }
  IDictionary* GetDictionary() override { return nullptr; }
  const COperandDict* GetInlineDictionary() override { return nullptr; }
};

}  // namespace PDF
}  // namespace TQ
