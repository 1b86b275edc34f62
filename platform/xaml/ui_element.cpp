/*
 * Registers the properties of elements and carries events, focus, layout and lookups through the
 * element tree. Bubbling, the focus check and the name and resource searches climb the parent
 * links that Adopt sets and Disown clears, while Arrange, RaiseLoaded and RaiseUnloaded go down
 * through ForEachChild. The focus is one weak reference per thread, shared by CUIElement and
 * CFocusManager. Handlers can run any code, so bubbling and the loaded walks hold strong
 * references to the elements they still need.
 */
#include "platform/xaml/ui_element.h"

#include <cmath>

#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/resource_dictionary.h"

namespace TQ::Platform::Xaml {

namespace {

// Weak, so having the focus does not keep an element alive. Each thread has its own focused
// element.
thread_local CWeakRef<CUIElement> t_focused;

const std::vector<CDependencyProperty::Enumeration>& VisibilityNames() {
  static const std::vector<CDependencyProperty::Enumeration> names = {{"Visible", 0}, {"Collapsed", 1}};
  return names;
}

}  // namespace

// Registered at the first call and only once, as a function's static is initialized a single time
// even when threads race. The other property getters here take the same form.
const CDependencyProperty* CUIElement::VisibilityProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Visibility", PropertyType::Enum, "UIElement", int32_t{0}, {}, VisibilityNames());
  return p;
}

const CDependencyProperty* CUIElement::OpacityProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Opacity", PropertyType::Double, "UIElement", 1.0);
  return p;
}

const CDependencyProperty* CUIElement::IsHitTestVisibleProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsHitTestVisible", PropertyType::Boolean, "UIElement", true);
  return p;
}

const CDependencyProperty* CUIElement::ClipProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Clip", PropertyType::Object, "UIElement");
  return p;
}

const CDependencyProperty* CUIElement::RenderTransformProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"RenderTransform", PropertyType::Object, "UIElement");
  return p;
}

CUIElement::~CUIElement() = default;

void CUIElement::OnClose() {
  // Closing the focused element clears the focus silently: no LostFocus is raised, and its
  // handlers are dropped just after.
  if (t_focused.Resolve().Get() == this) t_focused = CWeakRef<CUIElement>();
  m_keyDown.Clear();
  m_keyUp.Clear();
  for (PointerEvent* e :
       {&m_pointerPressed, &m_pointerMoved, &m_pointerReleased, &m_pointerEntered, &m_pointerExited,
        &m_pointerCanceled, &m_pointerCaptureLost, &m_pointerWheelChanged})
    e->Clear();
  m_tapped.Clear();
  m_gotFocus.Clear();
  m_lostFocus.Clear();
  CDependencyObject::OnClose();
}

void CUIElement::Adopt(CUIElement* child) {
  if (child) child->m_parent = this;
}

void CUIElement::Disown(CUIElement* child) {
  // The child may have been adopted by another parent in the meantime, and that link must stay.
  if (child && child->m_parent == this) child->m_parent = nullptr;
}

// The next parent is read after the current element's handlers have run, so a handler that moves
// the element changes the rest of the way. Arguments already handled on entry reach no handler.
template <class Args>
void CUIElement::Bubble(Args* args, CEventSource<IRuntimeObject*, Args*> CUIElement::*event) {
  if (!args) ThrowRuntimeError(kInvalidPointer);
  // Set once and kept while the sender changes: when an event starts on a text inside a button,
  // the button's handlers get the button as sender and the text as original source.
  if (!args->GetOriginalSource()) args->SetOriginalSource(this);
  // Each element on the way stays alive while its handlers run.
  for (CRuntimePtr<CUIElement> at(this); at && !args->GetHandled();
       at = CRuntimePtr<CUIElement>(at->m_parent)) {
    ((*at.Get()).*event).Raise(at.Get(), args);
  }
}

template void CUIElement::Bubble<CPointerRoutedEventArgs>(CPointerRoutedEventArgs*,
                                                          PointerEvent CUIElement::*);
template void CUIElement::Bubble<CTappedRoutedEventArgs>(CTappedRoutedEventArgs*, TappedEvent CUIElement::*);

void CUIElement::RaiseTapped(CTappedRoutedEventArgs* args) {
  if (!args) ThrowRuntimeError(kInvalidPointer);
  // An exception that leaves the walk ends the bubbling and is reported instead of reaching the
  // caller. The key events below have no such catch.
  try {
    Bubble(args, &CUIElement::m_tapped);
  } catch (...) {
    ReportUnhandledException(CurrentExceptionResult());
  }
}

void CUIElement::RaiseKeyDown(CKeyRoutedEventArgs* args) { Bubble(args, &CUIElement::m_keyDown); }
void CUIElement::RaiseKeyUp(CKeyRoutedEventArgs* args) { Bubble(args, &CUIElement::m_keyUp); }

// A collapsed ancestor hides everything under it, so the whole chain up to the root has to be
// visible.
bool CUIElement::CanTakeFocus() const {
  for (const CUIElement* at = this; at; at = at->m_parent)
    if (at->GetVisibility() != Visibility::Visible) return false;
  return true;
}

bool CUIElement::Focus(FocusState state) {
  CheckNotClosed();
  if (state == FocusState::Unfocused) ThrowRuntimeError(kInvalidArgument);
  if (!CanTakeFocus()) return false;
  CRuntimePtr<CUIElement> previous = t_focused.Resolve();
  if (previous.Get() == this) {
    m_focusState = state;
    return true;
  }
  // The new focus is in place before either event is raised, so a LostFocus handler asking for the
  // focused element gets the new one. LostFocus comes first, then GotFocus.
  t_focused = CWeakRef<CUIElement>(this);
  m_focusState = state;
  if (previous) {
    previous->m_focusState = FocusState::Unfocused;
    CRuntimePtr<CRoutedEventArgs> lost = NewRtObject<CRoutedEventArgs>();
    lost->SetOriginalSource(previous.Get());
    previous->m_lostFocus.Raise(previous.Get(), lost.Get());
  }
  CRuntimePtr<CRoutedEventArgs> got = NewRtObject<CRoutedEventArgs>();
  got->SetOriginalSource(this);
  m_gotFocus.Raise(this, got.Get());
  return true;
}

CRuntimePtr<CUIElement> CFocusManager::GetFocusedElement() { return t_focused.Resolve(); }

void CFocusManager::Reset() { t_focused = CWeakRef<CUIElement>(); }

// NaN stands for a width that is not set; Arrange then takes the available one.
const CDependencyProperty* CFrameworkElement::WidthProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Width", PropertyType::Double, "FrameworkElement", std::nan(""));
  return p;
}

const CDependencyProperty* CFrameworkElement::HeightProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Height", PropertyType::Double, "FrameworkElement", std::nan(""));
  return p;
}

const CDependencyProperty* CFrameworkElement::NameProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Name", PropertyType::String, "FrameworkElement");
  return p;
}

const CDependencyProperty* CFrameworkElement::DataContextProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"DataContext", PropertyType::Object, "FrameworkElement");
  return p;
}

const CDependencyProperty* CFrameworkElement::ResourcesProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Resources", PropertyType::Object, "FrameworkElement");
  return p;
}

const CDependencyProperty* CFrameworkElement::StyleProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"Style", PropertyType::Object, "FrameworkElement", {},
      [](CDependencyObject* object, const auto& args) {
        // Applied in the change callback, so assigning a style sets its values at once. Null or an
        // object that is not a CStyle sets nothing, and values from a former style stay in place.
        const auto* style = std::get_if<CRuntimePtr<IRuntimeObject>>(&args.newValue);
        if (style && *style) {
          if (CStyle* s = RtCast<CStyle>(style->Get())) s->ApplyTo(object);
        }
      });
  return p;
}

const CDependencyProperty* CFrameworkElement::TagProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Tag", PropertyType::Object, "FrameworkElement");
  return p;
}

const CDependencyProperty* CFrameworkElement::HorizontalAlignmentProperty() {
  static const CDependencyProperty* p = CDependencyProperty::Register(
      u"HorizontalAlignment", PropertyType::Enum, "FrameworkElement", int32_t{3}, {},
      {{"Left", 0}, {"Center", 1}, {"Right", 2}, {"Stretch", 3}});
  return p;
}

const CDependencyProperty* CFrameworkElement::VerticalAlignmentProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"VerticalAlignment", PropertyType::Enum, "FrameworkElement", int32_t{3},
                                    {}, {{"Top", 0}, {"Center", 1}, {"Bottom", 2}, {"Stretch", 3}});
  return p;
}

// Makes the dictionary at the first request. FindResource reads the property directly instead, so
// a search creates no dictionaries.
CRuntimePtr<CResourceDictionary> CFrameworkElement::GetResources() {
  CRuntimePtr<CResourceDictionary> resources = GetObjectAs<CResourceDictionary>(ResourcesProperty());
  if (!resources) {
    resources = NewRtObject<CResourceDictionary>();
    SetObject(ResourcesProperty(), resources.Get());
  }
  return resources;
}

void CFrameworkElement::OnClose() {
  m_names.clear();
  m_loadedEvent.Clear();
  m_unloadedEvent.Clear();
  m_sizeChanged.Clear();
  CUIElement::OnClose();
}

void CFrameworkElement::Arrange(Size available) {
  CheckNotClosed();
  const auto finite = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
  Size size{};
  if (GetVisibility() == Visibility::Visible) {
    const double width = GetWidth();
    const double height = GetHeight();
    // A set size wins over the available one: with 300 by 200 available, a Width of 120 and no
    // Height give 120 by 200. Negative and infinite lengths become 0.
    size.Width = static_cast<float>(std::isnan(width) ? finite(available.Width) : finite(width));
    size.Height = static_cast<float>(std::isnan(height) ? finite(available.Height) : finite(height));
  }
  // Keeps this element alive through the handlers, since its size and children are still used
  // after them.
  CRuntimePtr<CFrameworkElement> self(this);
  if (!(size == m_actual)) {
    const Size previous = m_actual;
    // Stored before the event, so handlers read the new size. An unchanged size raises nothing,
    // but the children are arranged either way.
    m_actual = size;
    CRuntimePtr<CSizeChangedEventArgs> args = NewRtObject<CSizeChangedEventArgs>(previous, size);
    args->SetOriginalSource(this);
    m_sizeChanged.Raise(this, args.Get());
  }
  ArrangeChildren(m_actual);
}

void CFrameworkElement::ArrangeChildren(Size size) {
  ForEachChild([&](CUIElement* child) {
    if (auto* element = RtCast<CFrameworkElement>(child)) element->Arrange(size);
  });
}

void CFrameworkElement::RaiseLoaded() {
  CRuntimePtr<CFrameworkElement> self(this);
  // This element comes before its children. The flag is set before the raise, so a repeated call
  // raises nothing here yet still visits the children, and one added since gets its event.
  if (!m_loaded) {
    m_loaded = true;
    CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
    args->SetOriginalSource(this);
    m_loadedEvent.Raise(this, args.Get());
  }
  // Collected first, as a handler may change the list of children while they are being told.
  std::vector<CRuntimePtr<CFrameworkElement>> children;
  ForEachChild([&](CUIElement* child) {
    if (auto* element = RtCast<CFrameworkElement>(child)) children.emplace_back(element);
  });
  for (auto& child : children) child->RaiseLoaded();
}

// Children come first, then this element, the reverse of RaiseLoaded. Clearing the flag lets a
// later RaiseLoaded raise the event again.
void CFrameworkElement::RaiseUnloaded() {
  CRuntimePtr<CFrameworkElement> self(this);
  std::vector<CRuntimePtr<CFrameworkElement>> children;
  ForEachChild([&](CUIElement* child) {
    if (auto* element = RtCast<CFrameworkElement>(child)) children.emplace_back(element);
  });
  for (auto& child : children) child->RaiseUnloaded();
  if (m_loaded) {
    m_loaded = false;
    CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
    args->SetOriginalSource(this);
    m_unloadedEvent.Raise(this, args.Get());
  }
}

CRuntimePtr<IRuntimeObject> CFrameworkElement::FindName(std::u16string_view name) const {
  for (const CUIElement* at = this; at; at = at->GetParent()) {
    const auto* element = RtCast<const CFrameworkElement>(at);
    // The nearest element that has names decides alone: a name missing there is not sought further
    // up.
    if (!element || element->m_names.empty()) continue;
    auto it = element->m_names.find(std::u16string(name));
    return it == element->m_names.end() ? nullptr : it->second;
  }
  return nullptr;
}

CRuntimePtr<IRuntimeObject> CFrameworkElement::FindResource(std::u16string_view key) const {
  for (const CUIElement* at = this; at; at = at->GetParent()) {
    const auto* element = RtCast<const CFrameworkElement>(at);
    if (!element) continue;
    CRuntimePtr<CResourceDictionary> resources =
        element->GetObjectAs<CResourceDictionary>(ResourcesProperty());
    if (resources) {
      // Unlike in FindName, a miss goes on to the next ancestor, so the nearest dictionary holding
      // the key wins. A key stored with a null value counts as a miss.
      if (CRuntimePtr<IRuntimeObject> found = resources->Lookup(key)) return found;
    }
  }
  return nullptr;
}

}  // namespace TQ::Platform::Xaml
