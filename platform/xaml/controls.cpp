/*
 * Gives the element classes their behaviour: registering their properties, keeping parent and
 * child links in step, sizing children, and editing text. Values live in the property store of the
 * base class; callbacks registered with a property carry a change on, adopting new content, moving
 * the caret or raising an event. An element that holds others adopts them when it takes them and
 * disowns them on removal, on close and in its destructor. Key presses in a text box go through
 * PressKey, ReplaceSelection and Edit, which sets the caret before the text is stored, so handlers
 * see both already updated.
 */
#include "platform/xaml/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"

namespace TQ::Platform::Xaml {

namespace {

// The numbers are those of the Orientation enum, and both CStackPanel and CScrollBar register with
// this list, so a change here reaches both.
const std::vector<CDependencyProperty::Enumeration>& OrientationNames() {
  static const std::vector<CDependencyProperty::Enumeration> names = {{"Vertical", 0}, {"Horizontal", 1}};
  return names;
}

// The size an element asks for by its Width and Height. Unset (NaN), infinite, zero and negative
// values count as 0, so Width 120 with no Height gives {120, 0}. A child that is no framework
// element gives {0, 0}.
Size OwnSize(CUIElement* child) {
  auto* element = RtCast<CFrameworkElement>(child);
  if (!element) return {};
  const auto own = [](double v) { return static_cast<float>(std::isfinite(v) && v > 0 ? v : 0.0); };
  return {own(element->GetWidth()), own(element->GetHeight())};
}

}  // namespace

// Panels.

const CDependencyProperty* CPanel::BackgroundProperty() {
  // The function-local static registers the property on the first call, and later calls return the
  // same pointer. The other property functions below work the same way.
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Background", PropertyType::Object, "Panel");
  return p;
}

// Others may hold references to the children, which then outlive the panel; disowning them keeps
// them from naming a parent that is gone.
CPanel::~CPanel() {
  for (auto& child : m_children) Disown(child.Get());
}

void CPanel::OnClose() {
  // The children move to a local list first, so the panel is already empty while they are disowned
  // and the destructor finds nothing left to do. The local references keep them alive until the
  // base has closed.
  std::vector<CRuntimePtr<CUIElement>> children;
  children.swap(m_children);
  for (auto& child : children) Disown(child.Get());
  CFrameworkElement::OnClose();
}

// Raises kInvalidPointer for null and kInvalidArgument for a child that already has a parent, this
// panel included, so adding the same element twice fails. The checks come before any change to the
// list.
void CPanel::AddChild(CUIElement* child) {
  CheckNotClosed();
  if (!child) ThrowRuntimeError(kInvalidPointer);
  // An element has one place in the tree.
  if (child->GetParent()) ThrowRuntimeError(kInvalidArgument);
  m_children.emplace_back(child);
  Adopt(child);
}

// An element that is not in this panel is ignored.
void CPanel::RemoveChild(CUIElement* child) {
  auto it =
      std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.Get() == child; });
  if (it == m_children.end()) return;
  // Erasing the entry could drop the last reference, so the child is held here until it has been
  // disowned.
  CRuntimePtr<CUIElement> gone = std::move(*it);
  m_children.erase(it);
  Disown(gone.Get());
}

// Walks the live list: `visit` must not add or remove children of this panel, as that would
// invalidate the iteration.
void CPanel::ForEachChild(const std::function<void(CUIElement*)>& visit) const {
  for (const auto& child : m_children) visit(child.Get());
}

// The canvas's own size plays no part, so children are neither stretched nor cut to it.
void CCanvas::ArrangeChildren(Size) {
  ForEachChild([](CUIElement* child) {
    if (auto* element = RtCast<CFrameworkElement>(child)) element->Arrange(OwnSize(child));
  });
}

const CDependencyProperty* CStackPanel::OrientationProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Orientation", PropertyType::Enum, "StackPanel", int32_t{0}, {}, OrientationNames());
  return p;
}

// In a vertical stack of 300 by 200, a child with Height 40 and no Width is arranged at 300 by 40;
// with Width 100 it gets 100 by 40. Only NaN, meaning unset, stretches: an explicit Width of 0
// stays 0.
void CStackPanel::ArrangeChildren(Size size) {
  const bool horizontal = GetInt32(OrientationProperty()) == 1;
  ForEachChild([&](CUIElement* child) {
    auto* element = RtCast<CFrameworkElement>(child);
    if (!element) return;
    Size own = OwnSize(child);
    // Across the stack children stretch; along it they take their own size.
    if (horizontal && std::isnan(element->GetHeight())) own.Height = size.Height;
    if (!horizontal && std::isnan(element->GetWidth())) own.Width = size.Width;
    element->Arrange(own);
  });
}

// Border.

const CDependencyProperty* CBorder::BackgroundProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Background", PropertyType::Object, "Border");
  return p;
}

// CBorder derives from CFrameworkElement and not from CControl, so its looks are registered here
// for itself.
const CDependencyProperty* CBorder::BorderBrushProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"BorderBrush", PropertyType::Object, "Border");
  return p;
}

const CDependencyProperty* CBorder::BorderThicknessProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"BorderThickness", PropertyType::String, "Border");
  return p;
}

CBorder::~CBorder() { Disown(m_child.Get()); }

void CBorder::OnClose() {
  // Held locally so that the child lives through the disowning and the base's close.
  CRuntimePtr<CUIElement> child = std::move(m_child);
  Disown(child.Get());
  CFrameworkElement::OnClose();
}

// Null empties the border. Unlike CPanel::AddChild, this accepts the child it already has, which
// is disowned and adopted again; a child of another parent raises kInvalidArgument and leaves the
// border as it was.
void CBorder::SetChild(CUIElement* child) {
  CheckNotClosed();
  if (child && child->GetParent() && child->GetParent() != this) ThrowRuntimeError(kInvalidArgument);
  Disown(m_child.Get());
  // The temporary takes its reference before the old one is dropped, so setting the same child
  // again cannot release it in between.
  m_child = CRuntimePtr<CUIElement>(child);
  Adopt(child);
}

void CBorder::ForEachChild(const std::function<void(CUIElement*)>& visit) const {
  if (m_child) visit(m_child.Get());
}

// Controls.

const CDependencyProperty* CControl::BackgroundProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Background", PropertyType::Object, "Control");
  return p;
}

const CDependencyProperty* CControl::ForegroundProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Foreground", PropertyType::Object, "Control");
  return p;
}

const CDependencyProperty* CControl::IsEnabledProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsEnabled", PropertyType::Boolean, "Control", true);
  return p;
}

const CDependencyProperty* CControl::IsTabStopProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsTabStop", PropertyType::Boolean, "Control", true);
  return p;
}

const CDependencyProperty* CControl::FontSizeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"FontSize", PropertyType::Double, "Control", 14.0);
  return p;
}

// All three must hold: the control is a tab stop, it is enabled, and the base class agrees.
bool CControl::CanTakeFocus() const {
  return GetBoolean(IsTabStopProperty()) && GetIsEnabled() && CFrameworkElement::CanTakeFocus();
}

// The element a content value holds, or null.
static CUIElement* ContentElement(const PropertyValue& value) {
  // get_if gives null when the value holds another type. Content may also be an object that is not
  // an element; the cast then gives null, and such content has no place in the tree.
  const auto* object = std::get_if<CRuntimePtr<IRuntimeObject>>(&value);
  return object ? RtCast<CUIElement>(object->Get()) : nullptr;
}

const CDependencyProperty* CContentControl::ContentProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Content", PropertyType::Object, "ContentControl", {},
                                    [](CDependencyObject* object, const auto& args) {
                                      // The parent link is kept here and not in SetContent, so it
                                      // follows the property whichever way the value is set. The
                                      // old element is let go before the new one is adopted.
                                      auto* self = RtCast<CContentControl>(object);
                                      if (!self) return;
                                      self->Disown(ContentElement(args.oldValue));
                                      self->Adopt(ContentElement(args.newValue));
                                    });
  return p;
}

// The content sits in the property store, not in a field, and the property is not cleared here, so
// the change callback does not run and the element is disowned by hand.
CContentControl::~CContentControl() { Disown(ContentElement(ReadLocalValue(ContentProperty()))); }

void CContentControl::OnClose() {
  // Done ahead of the base's close, so it does not depend on what that leaves of the property
  // values.
  Disown(ContentElement(ReadLocalValue(ContentProperty())));
  CControl::OnClose();
}

void CContentControl::ForEachChild(const std::function<void(CUIElement*)>& visit) const {
  // This reference keeps the content alive during the visit, even if `visit` sets other content.
  CRuntimePtr<IRuntimeObject> content = GetContent();
  if (auto* element = RtCast<CUIElement>(content.Get())) visit(element);
}

const CDependencyProperty* CUserControl::ContentProperty() {
  // Works as CContentControl's Content does, but under an owner of its own, since CUserControl
  // derives from CControl directly.
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Content", PropertyType::Object, "UserControl", {}, [](CDependencyObject* object, const auto& args) {
        auto* self = RtCast<CUserControl>(object);
        if (!self) return;
        self->Disown(ContentElement(args.oldValue));
        self->Adopt(ContentElement(args.newValue));
      });
  return p;
}

CUserControl::~CUserControl() { Disown(ContentElement(ReadLocalValue(ContentProperty()))); }

void CUserControl::OnClose() {
  Disown(ContentElement(ReadLocalValue(ContentProperty())));
  CControl::OnClose();
}

void CUserControl::ForEachChild(const std::function<void(CUIElement*)>& visit) const {
  CRuntimePtr<CUIElement> content = GetContent();
  if (content) visit(content.Get());
}

// A closed button raises to the caller, as that check lies outside the try; a disabled one returns
// quietly.
void CButton::RaiseClick() {
  CheckNotClosed();
  if (!GetIsEnabled()) return;
  // A handler may drop the last outside reference to the button; this one keeps it alive until the
  // raise is over.
  CRuntimePtr<CButton> self(this);
  CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
  args->SetOriginalSource(this);
  // The click arrives from the platform's input: a handler's failure goes to the application as
  // unhandled, and that handler's work simply ends.
  try {
    m_click.Raise(this, args.Get());
  } catch (...) {
    ReportUnhandledException(CurrentExceptionResult());
  }
}

// Range controls.

struct CRangeBaseCallbacks {
  // Runs after a change of Value and passes the old and new numbers on. If either side is not a
  // double, no event is raised.
  static void ValueChanged(CDependencyObject* object, const DependencyPropertyChangedEventArgs& args) {
    auto* range = RtCast<CRangeBase>(object);
    const double* oldValue = std::get_if<double>(&args.oldValue);
    const double* newValue = std::get_if<double>(&args.newValue);
    if (!range || !oldValue || !newValue) return;
    CRuntimePtr<CRangeBaseValueChangedEventArgs> changed =
        NewRtObject<CRangeBaseValueChangedEventArgs>(*oldValue, *newValue);
    changed->SetOriginalSource(range);
    range->m_valueChanged.Raise(range, changed.Get());
  }
  // A new end brings the value inside again.
  static void RangeChanged(CDependencyObject* object, const DependencyPropertyChangedEventArgs&) {
    auto* range = RtCast<CRangeBase>(object);
    // Goes through the clamping SetValue. With a range of 0 to 100 and Value 80, lowering Maximum
    // to 50 stores 50 and ValueChanged reports 80 to 50. The 80 is not remembered: raising Maximum
    // again leaves Value at 50.
    if (range) range->SetValue(range->GetValue());
  }
};

const CDependencyProperty* CRangeBase::MinimumProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Minimum", PropertyType::Double, "RangeBase", 0.0, CRangeBaseCallbacks::RangeChanged);
  return p;
}

const CDependencyProperty* CRangeBase::MaximumProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Maximum", PropertyType::Double, "RangeBase", 1.0, CRangeBaseCallbacks::RangeChanged);
  return p;
}

const CDependencyProperty* CRangeBase::ValueProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Value", PropertyType::Double, "RangeBase", 0.0, CRangeBaseCallbacks::ValueChanged);
  return p;
}

const CDependencyProperty* CRangeBase::SmallChangeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"SmallChange", PropertyType::Double, "RangeBase", 0.1);
  return p;
}

const CDependencyProperty* CRangeBase::LargeChangeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"LargeChange", PropertyType::Double, "RangeBase", 1.0);
  return p;
}

// Clamps against the ends as they are now, so set those first: with the default range of 0 to 1,
// setting 80 stores 1, and a later Maximum of 100 does not bring 80 back.
void CRangeBase::SetValue(double value) {
  // NaN compares false with both ends and would pass through the clamp unchanged.
  if (std::isnan(value)) ThrowRuntimeError(kInvalidArgument);
  const double minimum = GetMinimum();
  // std::clamp needs its low end not to exceed its high end. A Maximum below Minimum counts as
  // Minimum: with 10 and 5, the value is 10 whatever is set.
  const double maximum = std::max(minimum, GetMaximum());
  CDependencyObject::SetValue(ValueProperty(), std::clamp(value, minimum, maximum));
}

const CDependencyProperty* CScrollBar::OrientationProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Orientation", PropertyType::Enum, "ScrollBar", int32_t{0}, {}, OrientationNames());
  return p;
}

const CDependencyProperty* CScrollBar::ViewportSizeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"ViewportSize", PropertyType::Double, "ScrollBar", 0.0);
  return p;
}

const CDependencyProperty* CScrollBar::IndicatorModeProperty() {
  // The numbers must stay those of ScrollingIndicatorMode, as GetIndicatorMode casts the stored
  // number straight to it.
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IndicatorMode", PropertyType::Enum, "ScrollBar", int32_t{0}, {},
                                    {{"None", 0}, {"TouchIndicator", 1}, {"MouseIndicator", 2}});
  return p;
}

// Text.

const CDependencyProperty* CTextBlock::TextProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Text", PropertyType::String, "TextBlock");
  return p;
}

// CTextBlock is not a CControl, so it does not inherit that class's FontSize and Foreground and
// registers its own, with the same default size of 14.
const CDependencyProperty* CTextBlock::FontSizeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"FontSize", PropertyType::Double, "TextBlock", 14.0);
  return p;
}

const CDependencyProperty* CTextBlock::ForegroundProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Foreground", PropertyType::Object, "TextBlock");
  return p;
}

struct CTextBoxCallbacks {
  static void TextChanged(CDependencyObject* object, const DependencyPropertyChangedEventArgs&) {
    auto* box = RtCast<CTextBox>(object);
    if (!box) return;
    // Edit sets this flag after placing the caret itself, so its position must not be overwritten
    // here. For other changes the old selection may lie beyond the new text: setting "hello" puts
    // the caret at 5 with nothing selected.
    if (!box->m_editing) {
      // Text set from code: the caret goes to the end.
      box->m_selectionStart = static_cast<int32_t>(box->GetText().size());
      box->m_selectionLength = 0;
    }
    CRuntimePtr<CTextChangedEventArgs> args = NewRtObject<CTextChangedEventArgs>();
    args->SetOriginalSource(box);
    box->m_textChanged.Raise(box, args.Get());
  }
};

const CDependencyProperty* CTextBox::TextProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Text", PropertyType::String, "TextBox", {}, CTextBoxCallbacks::TextChanged);
  return p;
}

const CDependencyProperty* CTextBox::AcceptsReturnProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"AcceptsReturn", PropertyType::Boolean, "TextBox");
  return p;
}

const CDependencyProperty* CTextBox::IsReadOnlyProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsReadOnly", PropertyType::Boolean, "TextBox");
  return p;
}

// Limits what ReplaceSelection puts in; 0 or less means no limit. SetText does not consult it.
const CDependencyProperty* CTextBox::MaxLengthProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"MaxLength", PropertyType::Int32, "TextBox");
  return p;
}

void CTextBox::SetText(std::u16string text) { CDependencyObject::SetValue(TextProperty(), std::move(text)); }

// Keeps the selection inside the text, which GetSelectedText and ReplaceSelection rely on. In a
// text of 5, Select(3, 10) gives start 3 and length 2, and Select(9, 1) gives start 5 and length
// 0. Positions count UTF-16 units.
void CTextBox::Select(int32_t start, int32_t length) {
  if (start < 0 || length < 0) ThrowRuntimeError(kInvalidArgument);
  const int32_t size = static_cast<int32_t>(GetText().size());
  m_selectionStart = std::min(start, size);
  // Comparing with what is left after the start avoids adding start and length, which could
  // overflow.
  m_selectionLength = std::min(length, size - m_selectionStart);
}

// substr throws when the start is past the end, so this depends on m_selectionStart never
// exceeding the text's size.
std::u16string CTextBox::GetSelectedText() const {
  return GetText().substr(static_cast<size_t>(m_selectionStart), static_cast<size_t>(m_selectionLength));
}

void CTextBox::Edit(std::u16string text, int32_t caret) {
  // The caret is where the edit leaves it before TextChanged is raised, as handlers read it.
  const int32_t start = m_selectionStart, length = m_selectionLength;
  // Tells CTextBoxCallbacks::TextChanged, which runs inside the SetValue below, to leave the caret
  // alone.
  m_editing = true;
  m_selectionStart = caret;
  m_selectionLength = 0;
  try {
    CDependencyObject::SetValue(TextProperty(), std::move(text));
  } catch (...) {
    // The flag must be cleared on failure too, or later texts set from code would no longer move
    // the caret to the end. The old selection is put back and the error goes on to the caller.
    m_editing = false;
    m_selectionStart = start;
    m_selectionLength = length;
    throw;
  }
  m_editing = false;
}

void CTextBox::ReplaceSelection(std::u16string_view inserted) {
  CheckNotClosed();
  if (GetBoolean(IsReadOnlyProperty())) return;
  std::u16string text = GetText();
  const int32_t maxLength = GetInt32(MaxLengthProperty());
  if (maxLength > 0) {
    // Room is counted as if the selection were already gone. With MaxLength 5, a text of 4 and 2
    // selected, room is 5 - (4 - 2) = 3, so the first 3 units of a longer insertion go in. The
    // text may already exceed the limit, which makes room negative; then nothing is inserted but
    // the selection is still removed.
    const int64_t room = int64_t{maxLength} - (static_cast<int64_t>(text.size()) - m_selectionLength);
    if (room <= 0)
      inserted = {};
    else if (static_cast<int64_t>(inserted.size()) > room)
      inserted = inserted.substr(0, static_cast<size_t>(room));
  }
  text.replace(static_cast<size_t>(m_selectionStart), static_cast<size_t>(m_selectionLength), inserted);
  // The caret lands after what was really put in, so the cut length counts and not the length
  // asked for.
  Edit(std::move(text), m_selectionStart + static_cast<int32_t>(inserted.size()));
}

// KeyDown handlers go first; a key they mark handled returns false, because the box itself did
// nothing with it.
bool CTextBox::PressKey(VirtualKey key) {
  CheckNotClosed();
  // Handlers of KeyDown or TextChanged may release the box; this keeps it alive for the rest of
  // the method.
  CRuntimePtr<CTextBox> self(this);
  CRuntimePtr<CKeyRoutedEventArgs> args = NewRtObject<CKeyRoutedEventArgs>(key);
  RaiseKeyDown(args.Get());
  if (args->GetHandled()) return false;
  constexpr VirtualKey kBack = 8, kEnter = 13, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;
  // Read after the KeyDown handlers have run, since they may have changed the text.
  const std::u16string text = GetText();
  const int32_t size = static_cast<int32_t>(text.size());
  switch (key) {
    case kBack:
      // With no selection, the unit before the caret is selected and then deleted like any
      // selection: "abc" with the caret at 2 becomes "ac" with the caret at 1. At the start
      // nothing changes, yet the key counts as taken.
      if (m_selectionLength == 0 && m_selectionStart > 0) Select(m_selectionStart - 1, 1);
      if (m_selectionLength > 0) ReplaceSelection({});
      return true;
    case kDelete:
      // The mirror of Back: "abc" with the caret at 1 becomes "ac", and the caret stays at 1.
      if (m_selectionLength == 0 && m_selectionStart < size) Select(m_selectionStart, 1);
      if (m_selectionLength > 0) ReplaceSelection({});
      return true;
    case kLeft:
      // A selection collapses to its start without a further step; a bare caret moves one back and
      // stops at 0.
      m_selectionStart = m_selectionLength ? m_selectionStart : std::max(0, m_selectionStart - 1);
      m_selectionLength = 0;
      return true;
    case kRight:
      // A selection collapses to its end: start 1 with length 3 puts the caret at 4. A bare caret
      // moves one on, up to the end of the text.
      m_selectionStart = std::min(size, m_selectionStart + (m_selectionLength ? m_selectionLength : 1));
      m_selectionLength = 0;
      return true;
    case kHome:
      m_selectionStart = m_selectionLength = 0;
      return true;
    case kEnd:
      m_selectionStart = size;
      m_selectionLength = 0;
      return true;
    case kEnter:
      if (!GetBoolean(AcceptsReturnProperty())) return false;
      // Goes in as typing does, so it replaces a selection and obeys IsReadOnly and MaxLength.
      ReplaceSelection(u"\r");
      return true;
    default:
      return false;
  }
}

// Raises ContextMenuOpening with the point and does no more. Nothing is caught here, unlike in
// CButton::RaiseClick, so an error that leaves the raise reaches the caller.
void CTextBox::OpenContextMenu(double x, double y) {
  CheckNotClosed();
  CRuntimePtr<CTextBox> self(this);
  CRuntimePtr<CContextMenuEventArgs> args = NewRtObject<CContextMenuEventArgs>(x, y);
  args->SetOriginalSource(this);
  m_contextMenuOpening.Raise(this, args.Get());
}

// Images and progress.

const CDependencyProperty* CImage::SourceProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Source", PropertyType::Object, "Image");
  return p;
}

const CDependencyProperty* CImage::StretchProperty() {
  // The default of 2 is Uniform. The numbers match the Stretch enum, which GetStretch and
  // SetStretch cast to and from without a check.
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Stretch", PropertyType::Enum, "Image", int32_t{2}, {},
                                    {{"None", 0}, {"Fill", 1}, {"Uniform", 2}, {"UniformToFill", 3}});
  return p;
}

const CDependencyProperty* CProgressRing::IsActiveProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsActive", PropertyType::Boolean, "ProgressRing");
  return p;
}

}  // namespace TQ::Platform::Xaml
