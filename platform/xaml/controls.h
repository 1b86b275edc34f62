#pragma once
// The element classes of pages: panels and borders that hold elements, controls with their
// looks and focus, content and user controls, buttons, range controls and scroll bars, text,
// editable text boxes, images and progress rings.

#include <string>
#include <vector>

#include "platform/xaml/ui_element.h"

namespace TQ::Platform::Xaml {

class CPanel : public CFrameworkElement {
 public:
  static const CDependencyProperty* BackgroundProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Panel"; }
  std::string_view GetXamlTypeName() const override { return "Panel"; }
  void AddChild(CUIElement* child);
  void RemoveChild(CUIElement* child);
  const std::vector<CRuntimePtr<CUIElement>>& GetChildren() const { return m_children; }
  void ForEachChild(const std::function<void(CUIElement*)>& visit) const override;

 protected:
  ~CPanel() override;
  void OnClose() override;

 private:
  std::vector<CRuntimePtr<CUIElement>> m_children;
};

class CGrid final : public CPanel {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Grid"; }
  std::string_view GetXamlTypeName() const override { return "Grid"; }
};

// Children sit at their own sizes (0 where none is set).
class CCanvas final : public CPanel {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Canvas"; }
  std::string_view GetXamlTypeName() const override { return "Canvas"; }

 protected:
  void ArrangeChildren(Size size) override;
};

class CStackPanel final : public CPanel {
 public:
  static const CDependencyProperty* OrientationProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.StackPanel"; }
  std::string_view GetXamlTypeName() const override { return "StackPanel"; }

 protected:
  void ArrangeChildren(Size size) override;
};

class CBorder final : public CFrameworkElement {
 public:
  static const CDependencyProperty* BackgroundProperty();
  static const CDependencyProperty* BorderBrushProperty();
  static const CDependencyProperty* BorderThicknessProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Border"; }
  std::string_view GetXamlTypeName() const override { return "Border"; }
  CUIElement* GetChild() const { return m_child.Get(); }
  void SetChild(CUIElement* child);
  void ForEachChild(const std::function<void(CUIElement*)>& visit) const override;

 protected:
  ~CBorder() override;
  void OnClose() override;

 private:
  CRuntimePtr<CUIElement> m_child;
};

class CControl : public CFrameworkElement {
 public:
  static const CDependencyProperty* BackgroundProperty();
  static const CDependencyProperty* ForegroundProperty();
  static const CDependencyProperty* IsEnabledProperty();
  static const CDependencyProperty* IsTabStopProperty();
  static const CDependencyProperty* FontSizeProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Control"; }
  std::string_view GetXamlTypeName() const override { return "Control"; }
  bool GetIsEnabled() const { return GetBoolean(IsEnabledProperty()); }
  void SetIsEnabled(bool value) { SetValue(IsEnabledProperty(), value); }
  bool CanTakeFocus() const override;
};

class CContentControl : public CControl {
 public:
  static const CDependencyProperty* ContentProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.ContentControl";
  }
  std::string_view GetXamlTypeName() const override { return "ContentControl"; }
  CRuntimePtr<IRuntimeObject> GetContent() const { return GetObject(ContentProperty()); }
  void SetContent(IRuntimeObject* content) { SetObject(ContentProperty(), content); }
  void ForEachChild(const std::function<void(CUIElement*)>& visit) const override;

 protected:
  ~CContentControl() override;
  void OnClose() override;
};

// The base of controls made of a page of their own: the page's root element is its content.
class CUserControl : public CControl {
 public:
  static const CDependencyProperty* ContentProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.UserControl"; }
  std::string_view GetXamlTypeName() const override { return "UserControl"; }
  CRuntimePtr<CUIElement> GetContent() const { return GetObjectAs<CUIElement>(ContentProperty()); }
  void SetContent(CUIElement* content) { SetObject(ContentProperty(), content); }
  void ForEachChild(const std::function<void(CUIElement*)>& visit) const override;

 protected:
  CUserControl() = default;
  ~CUserControl() override;
  void OnClose() override;
};

class CButton final : public CContentControl {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Button"; }
  std::string_view GetXamlTypeName() const override { return "Button"; }
  RoutedEvent& Click() { return m_click; }
  // A click as a tap or the keyboard would give it; nothing while the button is disabled.
  void RaiseClick();

 protected:
  void OnClose() override {
    m_click.Clear();
    CContentControl::OnClose();
  }

 private:
  RoutedEvent m_click;
};

// A value between a minimum and a maximum; setting it outside moves it to the nearer end.
class CRangeBase : public CControl {
 public:
  static const CDependencyProperty* MinimumProperty();
  static const CDependencyProperty* MaximumProperty();
  static const CDependencyProperty* ValueProperty();
  static const CDependencyProperty* SmallChangeProperty();
  static const CDependencyProperty* LargeChangeProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.Primitives.RangeBase";
  }
  std::string_view GetXamlTypeName() const override { return "RangeBase"; }
  double GetValue() const { return GetDouble(ValueProperty()); }
  void SetValue(double value);
  using CDependencyObject::GetValue;
  using CDependencyObject::SetValue;
  double GetMinimum() const { return GetDouble(MinimumProperty()); }
  double GetMaximum() const { return GetDouble(MaximumProperty()); }
  ValueChangedEvent& ValueChanged() { return m_valueChanged; }

 protected:
  void OnClose() override {
    m_valueChanged.Clear();
    CControl::OnClose();
  }

 private:
  friend struct CRangeBaseCallbacks;
  ValueChangedEvent m_valueChanged;
};

enum class ScrollingIndicatorMode : int32_t { None = 0, TouchIndicator = 1, MouseIndicator = 2 };
enum class Orientation : int32_t { Vertical = 0, Horizontal = 1 };

class CScrollBar final : public CRangeBase {
 public:
  static const CDependencyProperty* OrientationProperty();
  static const CDependencyProperty* ViewportSizeProperty();
  static const CDependencyProperty* IndicatorModeProperty();
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.Primitives.ScrollBar";
  }
  std::string_view GetXamlTypeName() const override { return "ScrollBar"; }
  ScrollingIndicatorMode GetIndicatorMode() const {
    return static_cast<ScrollingIndicatorMode>(GetInt32(IndicatorModeProperty()));
  }
};

class CTextBlock final : public CFrameworkElement {
 public:
  static const CDependencyProperty* TextProperty();
  static const CDependencyProperty* FontSizeProperty();
  static const CDependencyProperty* ForegroundProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.TextBlock"; }
  std::string_view GetXamlTypeName() const override { return "TextBlock"; }
  std::u16string GetText() const { return GetString(TextProperty()); }
  void SetText(std::u16string text) { SetValue(TextProperty(), std::move(text)); }
};

// Editable text: a caret with a selection, typing, the editing keys and the context menu. Every
// change of Text raises TextChanged.
class CTextBox final : public CControl {
 public:
  static const CDependencyProperty* TextProperty();
  static const CDependencyProperty* AcceptsReturnProperty();
  static const CDependencyProperty* IsReadOnlyProperty();
  static const CDependencyProperty* MaxLengthProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.TextBox"; }
  std::string_view GetXamlTypeName() const override { return "TextBox"; }

  std::u16string GetText() const { return GetString(TextProperty()); }
  // The caret goes to the end of a text set from code.
  void SetText(std::u16string text);
  int32_t GetSelectionStart() const { return m_selectionStart; }
  int32_t GetSelectionLength() const { return m_selectionLength; }
  // Clamped to the text; kInvalidArgument for negative values.
  void Select(int32_t start, int32_t length);
  std::u16string GetSelectedText() const;
  // Replaces the selection (as typing does) and puts the caret after what was put in; a read-only
  // box changes nothing; MaxLength cuts what does not fit.
  void ReplaceSelection(std::u16string_view text);
  // The editing keys: Back, Delete, Left, Right, Home, End, and Enter when it accepts returns.
  // True when the key was taken; KeyDown handlers that mark the key handled stop it.
  bool PressKey(VirtualKey key);
  // The context menu at a point of the box (DIPs); handlers may mark it handled.
  void OpenContextMenu(double x, double y);

  TextChangedEvent& TextChanged() { return m_textChanged; }
  ContextMenuEvent& ContextMenuOpening() { return m_contextMenuOpening; }

 protected:
  void OnClose() override {
    m_textChanged.Clear();
    m_contextMenuOpening.Clear();
    CControl::OnClose();
  }

 private:
  friend struct CTextBoxCallbacks;
  void Edit(std::u16string text, int32_t caret);

  int32_t m_selectionStart = 0;
  int32_t m_selectionLength = 0;
  bool m_editing = false;
  TextChangedEvent m_textChanged;
  ContextMenuEvent m_contextMenuOpening;
};

enum class Stretch : int32_t { None = 0, Fill = 1, Uniform = 2, UniformToFill = 3 };

class CImage final : public CFrameworkElement {
 public:
  static const CDependencyProperty* SourceProperty();
  static const CDependencyProperty* StretchProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.Image"; }
  std::string_view GetXamlTypeName() const override { return "Image"; }
  CRuntimePtr<IRuntimeObject> GetSource() const { return GetObject(SourceProperty()); }
  void SetSource(IRuntimeObject* source) { SetObject(SourceProperty(), source); }
  Stretch GetStretch() const { return static_cast<Stretch>(GetInt32(StretchProperty())); }
  void SetStretch(Stretch stretch) { SetValue(StretchProperty(), static_cast<int32_t>(stretch)); }
};

class CProgressRing final : public CControl {
 public:
  static const CDependencyProperty* IsActiveProperty();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.ProgressRing"; }
  std::string_view GetXamlTypeName() const override { return "ProgressRing"; }
  bool GetIsActive() const { return GetBoolean(IsActiveProperty()); }
  void SetIsActive(bool value) { SetValue(IsActiveProperty(), value); }
};

}  // namespace TQ::Platform::Xaml
