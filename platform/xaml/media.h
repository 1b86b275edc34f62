/*
 * Declares objects that mostly carry values for elements to use: their setters store into
 * dependency properties, and no painting or matrix work is done here. The typed getters and
 * setters are thin wrappers over the same property store, so a value set through the generic
 * SetValue is seen by them too. The transform group and the bitmap image differ: they hold
 * references to other objects in plain members, outside the property store.
 */
#pragma once
// Brushes, transforms, geometries and image sources: the objects elements are painted, moved,
// clipped and filled with.

#include <vector>

#include "platform/com/random_access_stream.h"
#include "platform/xaml/dependency_object.h"

namespace TQ::Platform::Xaml {

class CBrush : public CDependencyObject {
 public:
  static const CDependencyProperty* OpacityProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.Brush"; }
  std::string_view GetXamlTypeName() const override { return "Brush"; }
};

// The constructor may set the color even during static initialization, since ColorProperty
// registers itself when first called.
class CSolidColorBrush final : public CBrush {
 public:
  static const CDependencyProperty* ColorProperty();
  CSolidColorBrush() = default;
  explicit CSolidColorBrush(Color color) { SetColor(color); }
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.SolidColorBrush"; }
  std::string_view GetXamlTypeName() const override { return "SolidColorBrush"; }
  Color GetColor() const;
  void SetColor(Color color) { SetValue(ColorProperty(), color); }
};

class CTransform : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.Transform"; }
  std::string_view GetXamlTypeName() const override { return "Transform"; }
};

// Only the angle has typed accessors; the center is reached through GetValue and SetValue with
// CenterXProperty and CenterYProperty.
class CRotateTransform final : public CTransform {
 public:
  static const CDependencyProperty* AngleProperty();
  static const CDependencyProperty* CenterXProperty();
  static const CDependencyProperty* CenterYProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.RotateTransform"; }
  std::string_view GetXamlTypeName() const override { return "RotateTransform"; }
  double GetAngle() const { return GetDouble(AngleProperty()); }
  void SetAngle(double value) { SetValue(AngleProperty(), value); }
};

class CTranslateTransform final : public CTransform {
 public:
  static const CDependencyProperty* XProperty();
  static const CDependencyProperty* YProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.TranslateTransform";
  }
  std::string_view GetXamlTypeName() const override { return "TranslateTransform"; }
  double GetX() const { return GetDouble(XProperty()); }
  void SetX(double value) { SetValue(XProperty(), value); }
  double GetY() const { return GetDouble(YProperty()); }
  void SetY(double value) { SetValue(YProperty(), value); }
};

// Keeps its children in the order they were added and shares ownership of them.
class CTransformGroup final : public CTransform {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.TransformGroup"; }
  std::string_view GetXamlTypeName() const override { return "TransformGroup"; }
  // Nothing is filtered: a null pointer is stored as an entry, and a transform added twice appears
  // twice.
  void Add(CRuntimePtr<CTransform> transform) { m_children.push_back(std::move(transform)); }
  // This is a view of the live vector, so an Add while someone iterates over it can invalidate the
  // iterators.
  const std::vector<CRuntimePtr<CTransform>>& GetChildren() const { return m_children; }

 protected:
  // The references to the children are released at close, not only at destruction, which also
  // breaks a cycle that runs through a child. The base class closes after that.
  void OnClose() override {
    m_children.clear();
    CTransform::OnClose();
  }

 private:
  std::vector<CRuntimePtr<CTransform>> m_children;
};

class CRectangleGeometry final : public CDependencyObject {
 public:
  static const CDependencyProperty* RectProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.RectangleGeometry";
  }
  std::string_view GetXamlTypeName() const override { return "RectangleGeometry"; }
  Rect GetRect() const;
  void SetRect(Rect rect) { SetValue(RectProperty(), rect); }
};

// The common type for image sources; it adds no property of its own, so what an image holds is up
// to the derived class.
class CImageSource : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Media.ImageSource"; }
  std::string_view GetXamlTypeName() const override { return "ImageSource"; }
};

// An image source over an encoded image in a random-access stream (PNG, JPEG, …): the stream is
// kept as it was set and read by whoever shows the image.
class CBitmapImage final : public CImageSource {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Imaging.BitmapImage";
  }
  std::string_view GetXamlTypeName() const override { return "BitmapImage"; }
  // Null clears the source.
  void SetSource(IRandomAccessStream* stream) { m_source = CRuntimePtr<IRandomAccessStream>(stream); }
  // The pointer is borrowed: it holds only while this image keeps the stream, so a caller that
  // outlives the next SetSource needs its own reference.
  IRandomAccessStream* GetSource() const noexcept { return m_source.Get(); }

 private:
  CRuntimePtr<IRandomAccessStream> m_source;
};

}  // namespace TQ::Platform::Xaml
