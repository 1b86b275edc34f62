/*
 * Registers the dependency properties of the brushes, transforms and geometry, and reads the
 * struct-valued ones back. Each property accessor holds a function-local static, so registration
 * happens once, at the first call, and later calls return the same pointer. That pointer is the
 * key under which an object's value is set and read.
 */
#include "platform/xaml/media.h"

namespace TQ::Platform::Xaml {

// Registered for the base brush, so a solid color brush takes its opacity through this same
// property.
const CDependencyProperty* CBrush::OpacityProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Opacity", PropertyType::Double, "Brush", 1.0);
  return p;
}

const CDependencyProperty* CSolidColorBrush::ColorProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Color", PropertyType::Color, "SolidColorBrush", Color{0, 255, 255, 255});
  return p;
}

Color CSolidColorBrush::GetColor() const {
  // The value is kept in a local because std::get_if hands back a pointer into it. A value of
  // another type gives null, and the getter then returns Color{} instead of throwing.
  PropertyValue v = GetValue(ColorProperty());
  const Color* c = std::get_if<Color>(&v);
  return c ? *c : Color{};
}

const CDependencyProperty* CRotateTransform::AngleProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Angle", PropertyType::Double, "RotateTransform");
  return p;
}

const CDependencyProperty* CRotateTransform::CenterXProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"CenterX", PropertyType::Double, "RotateTransform");
  return p;
}

const CDependencyProperty* CRotateTransform::CenterYProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"CenterY", PropertyType::Double, "RotateTransform");
  return p;
}

const CDependencyProperty* CTranslateTransform::XProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"X", PropertyType::Double, "TranslateTransform");
  return p;
}

const CDependencyProperty* CTranslateTransform::YProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Y", PropertyType::Double, "TranslateTransform");
  return p;
}

const CDependencyProperty* CRectangleGeometry::RectProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Rect", PropertyType::Rect, "RectangleGeometry");
  return p;
}

Rect CRectangleGeometry::GetRect() const {
  // As with the brush color, a value that holds no Rect reads as Rect{}.
  PropertyValue v = GetValue(RectProperty());
  const Rect* r = std::get_if<Rect>(&v);
  return r ? *r : Rect{};
}

}  // namespace TQ::Platform::Xaml
