#pragma once
// Masked input of text fields bound to XFA fields: while the user types, the text is kept within
// the field's picture, either a text mask with placeholders ("text{'ID-'9999}" shows "ID-12__")
// or a number with bounded counts of integer and fraction digits.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace OS {
class ILocale;
}
namespace PDFXFA {

class IMaskedInput {
 public:
  virtual ~IMaskedInput() = default;
  // The locale names the symbols of numeric pictures and their predefined patterns; text masks
  // do not use it.
  virtual void SetPicture(const char16_t* picture, OS::ILocale* locale) = 0;
  virtual int32_t ValueToDisplayPosition(int32_t position) = 0;
  virtual int32_t DisplayToValuePosition(int32_t position) = 0;
  // How many characters of `text`, from its start, may be inserted at `position` of the value.
  virtual int32_t CanInsert(const char16_t* text, int32_t position) = 0;
  virtual WString GetDisplayText() = 0;
  virtual bool IsComplete() = 0;
};

// `value` is the field's current text, read at each call; it must outlive the object.
std::unique_ptr<IMaskedInput> CreateMaskedInput(const WString* value, bool numeric);

}  // namespace PDFXFA
}  // namespace TQ
