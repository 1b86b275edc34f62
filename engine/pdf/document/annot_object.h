#pragma once
// The annotation object attached to an annotation dictionary, and the form field behind a
// widget, as far as the object layer uses them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"

namespace TQ {
namespace PDF {

constexpr uint32_t kAnnotKindWidget = AnnotKindWidget;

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

// The annotation object of a form widget.
class IWidget : public IAnnot {
 public:
  // The form field of the widget (counted); null for a widget without a field.
  virtual ISmartPtr<IFormField> GetFormField() = 0;

 protected:
  ~IWidget() = default;
};

}  // namespace PDF
}  // namespace TQ
