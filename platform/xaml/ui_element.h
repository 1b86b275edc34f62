#pragma once
// Elements of the visual tree: what every element shows and hears (visibility, opacity, clip,
// transform, key, pointer and tap events, focus), and what framework elements add (size, name,
// data context, resources, style, Loaded and SizeChanged, a headless layout pass).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/xaml/dependency_object.h"
#include "platform/xaml/routed_events.h"

namespace TQ::Platform::Xaml {

class CResourceDictionary;
class CStyle;

enum class Visibility : int32_t { Visible = 0, Collapsed = 1 };
enum class FocusState : int32_t { Unfocused = 0, Pointer = 1, Keyboard = 2, Programmatic = 3 };

class CUIElement : public CDependencyObject {
 public:
  static const CDependencyProperty* VisibilityProperty();
  static const CDependencyProperty* OpacityProperty();
  static const CDependencyProperty* IsHitTestVisibleProperty();
  static const CDependencyProperty* ClipProperty();
  static const CDependencyProperty* RenderTransformProperty();

  Visibility GetVisibility() const { return static_cast<Visibility>(GetInt32(VisibilityProperty())); }
  void SetVisibility(Visibility value) { SetValue(VisibilityProperty(), static_cast<int32_t>(value)); }
  double GetOpacity() const { return GetDouble(OpacityProperty()); }
  void SetOpacity(double value) { SetValue(OpacityProperty(), value); }

  // The element that holds this one in the tree (not counted), or null.
  CUIElement* GetParent() const { return m_parent; }
  // The elements this one holds directly, in order.
  virtual void ForEachChild(const std::function<void(CUIElement*)>& visit) const {}

  // Raising, as input would: each routed event goes to this element's handlers and then up the
  // ancestors until a handler marks it handled.
  void RaiseKeyDown(CKeyRoutedEventArgs* args);
  void RaiseKeyUp(CKeyRoutedEventArgs* args);
  void RaisePointerPressed(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerPressed); }
  void RaisePointerMoved(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerMoved); }
  void RaisePointerReleased(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerReleased); }
  void RaisePointerEntered(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerEntered); }
  void RaisePointerExited(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerExited); }
  void RaisePointerCanceled(CPointerRoutedEventArgs* args) { Bubble(args, &CUIElement::m_pointerCanceled); }
  void RaisePointerCaptureLost(CPointerRoutedEventArgs* args) {
    Bubble(args, &CUIElement::m_pointerCaptureLost);
  }
  void RaisePointerWheelChanged(CPointerRoutedEventArgs* args) {
    Bubble(args, &CUIElement::m_pointerWheelChanged);
  }
  // A tap arrives from the platform's input: a handler's failure goes to the application as
  // unhandled and ends the tap's route.
  void RaiseTapped(CTappedRoutedEventArgs* args);

  KeyEvent& KeyDown() { return m_keyDown; }
  KeyEvent& KeyUp() { return m_keyUp; }
  PointerEvent& PointerPressed() { return m_pointerPressed; }
  PointerEvent& PointerMoved() { return m_pointerMoved; }
  PointerEvent& PointerReleased() { return m_pointerReleased; }
  PointerEvent& PointerEntered() { return m_pointerEntered; }
  PointerEvent& PointerExited() { return m_pointerExited; }
  PointerEvent& PointerCanceled() { return m_pointerCanceled; }
  PointerEvent& PointerCaptureLost() { return m_pointerCaptureLost; }
  PointerEvent& PointerWheelChanged() { return m_pointerWheelChanged; }
  TappedEvent& Tapped() { return m_tapped; }
  RoutedEvent& GotFocus() { return m_gotFocus; }
  RoutedEvent& LostFocus() { return m_lostFocus; }

  // Takes the focus (the focused element of the thread changes, LostFocus and GotFocus are
  // raised); false when the element cannot hold it (collapsed, or not a tab stop).
  bool Focus(FocusState state);
  FocusState GetFocusState() const { return m_focusState; }
  virtual bool CanTakeFocus() const;

 protected:
  CUIElement() = default;
  ~CUIElement() override;
  void OnClose() override;
  // Containers call these as they take and give up a child.
  void Adopt(CUIElement* child);
  void Disown(CUIElement* child);

 private:
  friend class CFocusManager;
  template <class Args>
  void Bubble(Args* args, CEventSource<IRuntimeObject*, Args*> CUIElement::*event);

  CUIElement* m_parent = nullptr;
  FocusState m_focusState = FocusState::Unfocused;
  KeyEvent m_keyDown, m_keyUp;
  PointerEvent m_pointerPressed, m_pointerMoved, m_pointerReleased, m_pointerEntered, m_pointerExited,
      m_pointerCanceled, m_pointerCaptureLost, m_pointerWheelChanged;
  TappedEvent m_tapped;
  RoutedEvent m_gotFocus, m_lostFocus;
};

enum class HorizontalAlignment : int32_t { Left = 0, Center = 1, Right = 2, Stretch = 3 };
enum class VerticalAlignment : int32_t { Top = 0, Center = 1, Bottom = 2, Stretch = 3 };

class CFrameworkElement : public CUIElement {
 public:
  static const CDependencyProperty* WidthProperty();
  static const CDependencyProperty* HeightProperty();
  static const CDependencyProperty* NameProperty();
  static const CDependencyProperty* DataContextProperty();
  static const CDependencyProperty* ResourcesProperty();
  static const CDependencyProperty* StyleProperty();
  static const CDependencyProperty* TagProperty();
  static const CDependencyProperty* HorizontalAlignmentProperty();
  static const CDependencyProperty* VerticalAlignmentProperty();

  std::u16string GetName() const { return GetString(NameProperty()); }
  double GetWidth() const { return GetDouble(WidthProperty()); }
  void SetWidth(double value) { SetValue(WidthProperty(), value); }
  double GetHeight() const { return GetDouble(HeightProperty()); }
  void SetHeight(double value) { SetValue(HeightProperty(), value); }
  CRuntimePtr<IRuntimeObject> GetDataContext() const { return GetObject(DataContextProperty()); }
  void SetDataContext(IRuntimeObject* value) { SetObject(DataContextProperty(), value); }
  // The element's own resources (made on first use).
  CRuntimePtr<CResourceDictionary> GetResources();

  // The size of the last layout pass (DIPs).
  double GetActualWidth() const { return m_actual.Width; }
  double GetActualHeight() const { return m_actual.Height; }

  // The headless layout pass: the element takes `available` (DIPs), or its own Width and Height
  // where they are set; its children are laid out in what it takes. SizeChanged is raised for
  // every element whose size changed, parents first.
  void Arrange(Size available);
  // Raises Loaded for this element and those below it that have not had it yet (an element in
  // the tree of a window); Unloaded likewise as the tree leaves it.
  void RaiseLoaded();
  void RaiseUnloaded();
  bool IsLoaded() const { return m_loaded; }

  // The object named `name` in the name scope this element belongs to (the page it was loaded
  // from), or null.
  CRuntimePtr<IRuntimeObject> FindName(std::u16string_view name) const;
  // The page loader records the names of the page on its root.
  void SetNameScope(std::map<std::u16string, CRuntimePtr<IRuntimeObject>> names) {
    m_names = std::move(names);
  }
  // Looks `key` up in this element's resources and then in its ancestors'; null when absent.
  CRuntimePtr<IRuntimeObject> FindResource(std::u16string_view key) const;

  RoutedEvent& Loaded() { return m_loadedEvent; }
  RoutedEvent& Unloaded() { return m_unloadedEvent; }
  SizeChangedEvent& SizeChanged() { return m_sizeChanged; }

 protected:
  CFrameworkElement() = default;
  void OnClose() override;
  // How a container lays its children out in the size it took; by default each child is laid
  // out in the whole of it.
  virtual void ArrangeChildren(Size size);

 private:
  Size m_actual{};
  bool m_loaded = false;
  std::map<std::u16string, CRuntimePtr<IRuntimeObject>> m_names;
  RoutedEvent m_loadedEvent, m_unloadedEvent;
  SizeChangedEvent m_sizeChanged;
};

// The focused element of the calling thread.
class CFocusManager {
 public:
  static CRuntimePtr<CUIElement> GetFocusedElement();
  // Forgets the focus (the element keeps its state); tests and windows call it.
  static void Reset();
};

}  // namespace TQ::Platform::Xaml
