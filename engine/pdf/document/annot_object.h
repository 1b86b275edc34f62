#pragma once
// The annotation object attached to an annotation dictionary, and the form field behind a
// widget, as far as the object layer uses them. Both are built with the annotations and the
// forms; until then CreateAnnotObject raises ErrorNotImplemented.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;

// Annotation kinds are single bits.
constexpr uint32_t kAnnotKindWidget = 0x100000;

// Field kinds, and the kinds of button fields.
enum FormFieldKind : int32_t { FormFieldButton = 1 };
enum ButtonKind : int32_t { ButtonPush = 1, ButtonRadio = 2, ButtonCheckBox = 3 };

class IFormField : public IRefObject {
 public:
  virtual int32_t GetFieldKind() = 0;

 protected:
  ~IFormField() = default;
};

class IFieldButton : public IFormField {
 public:
  virtual int32_t GetButtonKind() = 0;
  // Stores the flag in the field; nothing else happens until the forms read it.
  virtual void SetStateFlag(bool value) = 0;

 protected:
  ~IFieldButton() = default;
};

class IAnnot : public IRefObject {
 public:
  virtual uint32_t GetAnnotKind() = 0;
  // The form field of a widget (counted); null for other kinds or a widget without a field.
  virtual ISmartPtr<IFormField> GetFormField() = 0;

 protected:
  ~IAnnot() = default;
};

// The annotation object attached to the dictionary, made for its subtype on first use; null
// when there is none.
ISmartPtr<IAnnot> CreateAnnotObject(IDictionary* dictionary);

}  // namespace PDF
}  // namespace TQ
