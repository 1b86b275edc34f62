/*
 * Answers what markup may name: which classes exist, which property a name means on a class, and
 * how attribute text becomes that property's value. One constant table ties each type name to its
 * base name, a maker and a type test; property lookup climbs it by base name and asks the
 * dependency property registry at each step. Both property lookups first make sure the properties
 * are registered, so they work before any object of the class was made. Text goes through the
 * property's own conversion except for brushes, which are built here from a colour.
 */
#include "platform/xaml/xaml_types.h"

#include <array>
#include <mutex>

#include "platform/rt/box.h"
#include "platform/xaml/animation.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/media_element.h"
#include "platform/xaml/resource_dictionary.h"
#include "platform/xaml/surface_image_source.h"
#include "platform/xaml/visual_state_manager.h"
#include "platform/xaml/xaml_values.h"

namespace TQ::Platform::Xaml {

namespace {

// Gives the makers of different classes one common signature so they fit one table column. T needs
// a constructor without arguments and must derive from CDependencyObject.
template <class T>
CRuntimePtr<CDependencyObject> Make() {
  CRuntimePtr<T> made = NewRtObject<T>();
  return CRuntimePtr<CDependencyObject>(made.Get());
}

// Reduces a cast to T to a yes or no, again so that each class can put a plain function pointer in
// the table.
template <class T>
bool Is(IRuntimeObject* object) {
  return RtCast<T>(object) != nullptr;
}

// Columns are name, base name, maker and type test. A null maker marks a class that can be named
// and inherited from but not made, such as Panel or Brush. Each base must be spelled as another
// row's name, because FindXamlProperty climbs by it: a misspelt base cuts off the inherited
// properties and a circle would never end. Only DependencyObject has an empty base. The array size
// must follow the number of rows; a larger one would leave blank rows whose empty name matches an
// empty search.
constexpr std::array<CXamlTypeEntry, 40> kTypes = {{
    {"DependencyObject", "", nullptr, Is<CDependencyObject>},
    {"UIElement", "DependencyObject", nullptr, Is<CUIElement>},
    {"FrameworkElement", "UIElement", nullptr, Is<CFrameworkElement>},
    {"Panel", "FrameworkElement", nullptr, Is<CPanel>},
    {"Grid", "Panel", Make<CGrid>, Is<CGrid>},
    {"Canvas", "Panel", Make<CCanvas>, Is<CCanvas>},
    {"StackPanel", "Panel", Make<CStackPanel>, Is<CStackPanel>},
    {"Border", "FrameworkElement", Make<CBorder>, Is<CBorder>},
    {"TextBlock", "FrameworkElement", Make<CTextBlock>, Is<CTextBlock>},
    {"Image", "FrameworkElement", Make<CImage>, Is<CImage>},
    {"MediaElement", "FrameworkElement", Make<CMediaElement>, Is<CMediaElement>},
    {"Control", "FrameworkElement", nullptr, Is<CControl>},
    {"ContentControl", "Control", Make<CContentControl>, Is<CContentControl>},
    {"Button", "ContentControl", Make<CButton>, Is<CButton>},
    {"UserControl", "Control", nullptr, Is<CUserControl>},
    {"RangeBase", "Control", nullptr, Is<CRangeBase>},
    {"ScrollBar", "RangeBase", Make<CScrollBar>, Is<CScrollBar>},
    {"TextBox", "Control", Make<CTextBox>, Is<CTextBox>},
    {"ProgressRing", "Control", Make<CProgressRing>, Is<CProgressRing>},
    {"Brush", "DependencyObject", nullptr, Is<CBrush>},
    {"SolidColorBrush", "Brush", Make<CSolidColorBrush>, Is<CSolidColorBrush>},
    {"Transform", "DependencyObject", nullptr, Is<CTransform>},
    {"RotateTransform", "Transform", Make<CRotateTransform>, Is<CRotateTransform>},
    {"TranslateTransform", "Transform", Make<CTranslateTransform>, Is<CTranslateTransform>},
    {"TransformGroup", "Transform", Make<CTransformGroup>, Is<CTransformGroup>},
    {"RectangleGeometry", "DependencyObject", Make<CRectangleGeometry>, Is<CRectangleGeometry>},
    {"ImageSource", "DependencyObject", nullptr, Is<CImageSource>},
    {"SurfaceImageSource", "ImageSource", nullptr, Is<CSurfaceImageSource>},
    {"KeyFrame", "DependencyObject", nullptr, Is<CKeyFrame>},
    {"DiscreteObjectKeyFrame", "KeyFrame", Make<CDiscreteObjectKeyFrame>, Is<CDiscreteObjectKeyFrame>},
    {"DiscreteDoubleKeyFrame", "KeyFrame", Make<CDiscreteDoubleKeyFrame>, Is<CDiscreteDoubleKeyFrame>},
    {"Timeline", "DependencyObject", nullptr, Is<CTimeline>},
    {"ObjectAnimationUsingKeyFrames", "Timeline", Make<CObjectAnimationUsingKeyFrames>,
     Is<CObjectAnimationUsingKeyFrames>},
    {"DoubleAnimationUsingKeyFrames", "Timeline", Make<CDoubleAnimationUsingKeyFrames>,
     Is<CDoubleAnimationUsingKeyFrames>},
    {"Storyboard", "Timeline", Make<CStoryboard>, Is<CStoryboard>},
    {"VisualState", "DependencyObject", Make<CVisualState>, Is<CVisualState>},
    {"VisualStateGroup", "DependencyObject", Make<CVisualStateGroup>, Is<CVisualStateGroup>},
    {"ResourceDictionary", "DependencyObject", Make<CResourceDictionary>, Is<CResourceDictionary>},
    {"Style", "DependencyObject", Make<CStyle>, Is<CStyle>},
    {"Setter", "DependencyObject", Make<CSetter>, Is<CSetter>},
}};

// The properties are registered as their classes first ask for them; markup may name any of
// them before that.
void RegisterAll() {
  static std::once_flag once;
  // Lookups may come from several threads: one registers while the others wait, so none searches a
  // half-filled registry. If a registration throws, the flag stays unset and the next lookup runs
  // the list again.
  std::call_once(once, [] {
    // The list holds accessor functions, and calling one registers its property. A property that
    // is missing here may not be found by markup until other code asks for it, so new ones belong
    // in the list.
    for (auto property : {
             CUIElement::VisibilityProperty,
             CUIElement::OpacityProperty,
             CUIElement::IsHitTestVisibleProperty,
             CUIElement::ClipProperty,
             CUIElement::RenderTransformProperty,
             CFrameworkElement::WidthProperty,
             CFrameworkElement::HeightProperty,
             CFrameworkElement::NameProperty,
             CFrameworkElement::DataContextProperty,
             CFrameworkElement::ResourcesProperty,
             CFrameworkElement::StyleProperty,
             CFrameworkElement::TagProperty,
             CFrameworkElement::HorizontalAlignmentProperty,
             CFrameworkElement::VerticalAlignmentProperty,
             CPanel::BackgroundProperty,
             CStackPanel::OrientationProperty,
             CBorder::BackgroundProperty,
             CBorder::BorderBrushProperty,
             CBorder::BorderThicknessProperty,
             CControl::BackgroundProperty,
             CControl::ForegroundProperty,
             CControl::IsEnabledProperty,
             CControl::IsTabStopProperty,
             CControl::FontSizeProperty,
             CContentControl::ContentProperty,
             CUserControl::ContentProperty,
             CRangeBase::MinimumProperty,
             CRangeBase::MaximumProperty,
             CRangeBase::ValueProperty,
             CRangeBase::SmallChangeProperty,
             CRangeBase::LargeChangeProperty,
             CScrollBar::OrientationProperty,
             CScrollBar::ViewportSizeProperty,
             CScrollBar::IndicatorModeProperty,
             CTextBlock::TextProperty,
             CTextBlock::FontSizeProperty,
             CTextBlock::ForegroundProperty,
             CTextBox::TextProperty,
             CTextBox::AcceptsReturnProperty,
             CTextBox::IsReadOnlyProperty,
             CTextBox::MaxLengthProperty,
             CImage::SourceProperty,
             CImage::StretchProperty,
             CProgressRing::IsActiveProperty,
             CMediaElement::VolumeProperty,
             CMediaElement::IsMutedProperty,
             CMediaElement::IsFullWindowProperty,
             CBrush::OpacityProperty,
             CSolidColorBrush::ColorProperty,
             CRotateTransform::AngleProperty,
             CRotateTransform::CenterXProperty,
             CRotateTransform::CenterYProperty,
             CTranslateTransform::XProperty,
             CTranslateTransform::YProperty,
             CRectangleGeometry::RectProperty,
             CKeyFrame::KeyTimeProperty,
             CDiscreteObjectKeyFrame::ValueProperty,
             CDiscreteDoubleKeyFrame::ValueProperty,
             CTimeline::TargetNameProperty,
             CTimeline::TargetPropertyProperty,
             CTimeline::RepeatBehaviorProperty,
             CVisualStateManager::VisualStateGroupsProperty,
         })
      property();
    // Layout positions the headless layout keeps without using.
    CDependencyProperty::RegisterAttached(u"Row", PropertyType::Int32, "Grid");
    // These have no accessor to call, so they are registered by hand. The last text is the owner
    // that markup writes before the dot: "Grid.Column" is found as owner "Grid" and name "Column".
    CDependencyProperty::RegisterAttached(u"Column", PropertyType::Int32, "Grid");
    // An element covers one row unless told otherwise, hence a default of 1 here and for
    // ColumnSpan.
    CDependencyProperty::RegisterAttached(u"RowSpan", PropertyType::Int32, "Grid", int32_t{1});
    CDependencyProperty::RegisterAttached(u"ColumnSpan", PropertyType::Int32, "Grid", int32_t{1});
    CDependencyProperty::RegisterAttached(u"Left", PropertyType::Double, "Canvas");
    CDependencyProperty::RegisterAttached(u"Top", PropertyType::Double, "Canvas");
    // A stacking order is a whole number, unlike the Double positions above.
    CDependencyProperty::RegisterAttached(u"ZIndex", PropertyType::Int32, "Canvas");
  });
}

// The type Object does not say which class a property expects, so brushes are told by name,
// whichever class owns the property. A brush property with another name must be added here, or its
// colour text goes to the general conversion.
bool IsBrushProperty(const CDependencyProperty* property) {
  const std::u16string& name = property->Name();
  return name == u"Background" || name == u"Foreground" || name == u"BorderBrush";
}

}  // namespace

// Compares exact names row by row. The result points into the constant table, so it stays valid
// and is not to be freed; an unknown or empty name gives null.
const CXamlTypeEntry* FindXamlType(std::string_view name) {
  for (const CXamlTypeEntry& entry : kTypes)
    if (entry.name == name) return &entry;
  return nullptr;
}

// Finds an ordinary property on the class or its nearest base that has it. "Width" on "Button" is
// looked up under Button, ContentControl, Control and then FrameworkElement. An unknown class
// gives null without any search.
const CDependencyProperty* FindXamlProperty(std::string_view typeName, std::string_view name) {
  // Has to precede Find, which would otherwise miss a property that nobody has asked for yet.
  RegisterAll();
  for (const CXamlTypeEntry* type = FindXamlType(typeName); type; type = FindXamlType(type->base)) {
    const CDependencyProperty* property = CDependencyProperty::Find(type->name, name);
    // An attached property is passed over and the climb goes on, so a plain Row attribute on a
    // Grid does not set Grid.Row.
    if (property && !property->IsAttached()) return property;
    // The topmost row has no base to search for.
    if (type->base.empty()) break;
  }
  return nullptr;
}

// Takes the owner as written, without climbing: "Grid.Row" is found, "StackPanel.Row" is not.
const CDependencyProperty* FindXamlAttachedProperty(std::string_view owner, std::string_view name) {
  RegisterAll();
  const CDependencyProperty* property = CDependencyProperty::Find(owner, name);
  // An ordinary property written with its owner, such as "Control.FontSize", also gives null, so
  // callers can tell the two kinds apart by which lookup succeeds.
  return property && property->IsAttached() ? property : nullptr;
}

// `property` must not be null. When colour text cannot be parsed the result is false and `value`
// keeps what it had.
bool ConvertXamlText(const CDependencyProperty* property, std::string_view text, PropertyValue& value) {
  // Both tests are needed: a property that has a brush's name but another type still takes the
  // general conversion.
  if (property->Type() == PropertyType::Object && IsBrushProperty(property)) {
    Color color;
    if (!ParseColorText(text, color)) return false;
    // Each conversion makes a new brush, so two elements with the same colour text do not share
    // one, and changing one brush's colour leaves the other alone.
    CRuntimePtr<CSolidColorBrush> brush = NewRtObject<CSolidColorBrush>(color);
    // Stored as the general object pointer, the form in which this function hands over an Object
    // value, rather than as a pointer to the brush class.
    value = CRuntimePtr<IRuntimeObject>(brush.Get());
    return true;
  }
  return property->ConvertText(text, value);
}

}  // namespace TQ::Platform::Xaml
