#pragma once
// The viewer control's "Document" dependency property, described once for the whole library.
// The runtime layer's property system keeps the values per control; this descriptor says what the
// property is called, which types it joins and whom to tell when its value changes.

namespace TQ::UWP {

// Objects of the runtime layer that carry property values, and the old and new value of a change.
class DependencyObject;
struct DependencyPropertyChangedEventArgs;

using PropertyChangedCallback = void (*)(DependencyObject* sender,
                                         const DependencyPropertyChangedEventArgs& args);

struct PropertyMetadata {
  const void* defaultValue;  // null: a control starts without a document
  PropertyChangedCallback changed;
};

struct DependencyProperty {
  const char16_t* name;
  const char16_t* propertyType;  // runtime type name of the value
  const char16_t* ownerType;     // runtime type name of the class that owns the property
  PropertyMetadata metadata;
};

// The statics of the viewer control that exist from library load on.
class PDFOrvaneControl {
public:
  // Never null; lives until the library unloads.
  static const DependencyProperty* const DocumentProperty;

  // Called by the property system for every change of a control's Document value.
  static void OnDocumentChanged(DependencyObject* sender, const DependencyPropertyChangedEventArgs& args);
};

}  // namespace TQ::UWP
