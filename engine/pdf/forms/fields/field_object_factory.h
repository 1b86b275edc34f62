#pragma once
// The object of a widget annotation dictionary: the widget of its form field.

namespace TQ {
namespace PDF {

class IDictionary;
class IAnnot;

// The widget object attached to `widget`, made for its field on first use (borrowed). The
// field classes are not built yet: raises ErrorNotImplemented.
IAnnot* CreateFieldObject(IDictionary* widget);

}  // namespace PDF
}  // namespace TQ
