/*
 * Turns XAML markup into live objects. The bytes are parsed into a tree of nodes, and CBuilder
 * walks that tree depth first: it makes or takes over an object, applies its attributes, builds
 * and attaches its children, and sets its text last. On the way it collects the named objects and
 * the numbered connections, which the two entry points use only once the whole tree is built.
 * Markup that does not fit the known types and properties ends the load with kXamlParseFailed.
 */
#include "platform/xaml/xaml_loader.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rt/box.h"
#include "platform/rt/hstring.h"
#include "platform/xaml/animation.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/resource_dictionary.h"
#include "platform/xaml/visual_state_manager.h"
#include "platform/xaml/xaml_markup.h"
#include "platform/xaml/xaml_types.h"

namespace TQ::Platform::Xaml {

namespace {

// Being noreturn, it lets the code after a failed check use the checked pointer without an else
// branch.
[[noreturn]] void Refuse() { ThrowRuntimeError(kXamlParseFailed); }

// Builds one document and is then discarded: names and connections gather over the whole
// recursion, and a refusal leaves m_open as it stood.
class CBuilder {
 public:
  explicit CBuilder(CFrameworkElement* scopeRoot) : m_scopeRoot(scopeRoot) {}

  // Makes the object of `node` (or fills `existing`, the component, for the root).
  CRuntimePtr<CDependencyObject> Build(const CXamlNode& node, CDependencyObject* existing) {
    // A property element is handled by its owner in the loop below; one that arrives here, as the
    // root or directly inside another property element, is refused.
    if (node.namespaceUri != kPresentationNamespace || node.IsPropertyElement()) Refuse();
    const CXamlTypeEntry* type = FindXamlType(node.localName);
    if (!type) Refuse();
    CRuntimePtr<CDependencyObject> object;
    if (existing) {
      // The component may be of a class derived from the type the markup names, as long as the
      // type accepts it as an instance.
      if (!type->isInstance(existing)) Refuse();
      object = CRuntimePtr<CDependencyObject>(existing);
    } else {
      // A type without a maker can only be the root of a component that already exists.
      if (!type->make) Refuse();
      object = type->make();
    }
    // Document order: an element is numbered before the elements inside it.
    if (node.connectionId) m_connections.emplace_back(node.connectionId, object);
    // The storyboard gets the root itself, not the names: those are still being collected and
    // reach the root only after the build.
    if (auto* storyboard = RtCast<CStoryboard>(object.Get())) storyboard->SetNameScope(m_scopeRoot);
    auto* element = RtCast<CFrameworkElement>(object.Get());
    // Opened before its attributes and children, so that resource lookups from inside it reach its
    // dictionary.
    if (element) m_open.push_back(element);
    // Attributes come before children, so an element's own attributes cannot use resources
    // declared in its Resources child, while its later descendants can.
    ApplyAttributes(node, *type, object.Get());
    for (const auto& child : node.children) {
      if (child->IsPropertyElement()) {
        BuildPropertyElement(*child, object.Get());
      } else {
        CRuntimePtr<CDependencyObject> made = Build(*child, nullptr);
        AddContent(object.Get(), made, *child);
      }
    }
    // Text comes last, so a content control that already got its content from an attribute or a
    // child refuses it.
    if (!node.text.empty()) SetText(object.Get(), node.text);
    if (element) m_open.pop_back();
    return object;
  }

  std::map<std::u16string, CRuntimePtr<IRuntimeObject>>& Names() { return m_names; }
  std::vector<std::pair<int32_t, CRuntimePtr<CDependencyObject>>>& Connections() { return m_connections; }

 private:
  void ApplyAttributes(const CXamlNode& node, const CXamlTypeEntry& type, CDependencyObject* object) {
    for (const CXamlAttribute& attribute : node.attributes) {
      // Key is read by the Resources branch of BuildPropertyElement, and Class and Uid have no
      // effect here. Any other name in the language namespace is refused rather than ignored.
      if (attribute.namespaceUri == kLanguageNamespace) {
        if (attribute.localName == "Name") {
          Name(object, attribute.value);
        } else if (attribute.localName != "Key" && attribute.localName != "Class" &&
                   attribute.localName != "Uid") {
          Refuse();
        }
        continue;
      }
      if (!attribute.namespaceUri.empty()) continue;  // xml:space, xml:lang
      const std::string& name = attribute.localName;
      if (name == "Name") {
        Name(object, attribute.value);
        continue;
      }
      // Handlers are attached by the code behind, through the connection numbers.
      if (IsXamlEventName(name)) continue;
      // Tried before the property lookup, since a style's TargetType and a setter's Property and
      // Value are kept as plain text on the object.
      if (SetField(object, name, attribute.value)) continue;
      const CDependencyProperty* property = nullptr;
      // A dotted name is an attached property: Grid.Row is looked up as owner Grid and property
      // Row, whatever the type of the element that carries it.
      if (const size_t dot = name.find('.'); dot != std::string::npos) {
        property = FindXamlAttachedProperty(std::string_view(name).substr(0, dot),
                                            std::string_view(name).substr(dot + 1));
      } else {
        // The lookup starts from the type named in the markup, not from the class of an existing
        // component.
        property = FindXamlProperty(type.name, name);
      }
      if (!property) Refuse();
      object->SetValue(property, Value(property, attribute.value));
    }
  }

  // Fields of markup objects that are no dependency properties.
  static bool SetField(CDependencyObject* object, const std::string& name, const std::string& value) {
    if (auto* style = RtCast<CStyle>(object); style && name == "TargetType") {
      style->targetType = value;
      return true;
    }
    if (auto* setter = RtCast<CSetter>(object)) {
      if (name == "Property") {
        setter->property = value;
        return true;
      }
      if (name == "Value") {
        setter->value = value;
        return true;
      }
    }
    return false;
  }

  // Gives the value for a property: a resource object for a StaticResource reference, otherwise
  // the text converted to the property's type. A leading brace means a markup extension, and any
  // other than StaticResource is refused.
  PropertyValue Value(const CDependencyProperty* property, const std::string& text) {
    PropertyValue value;
    constexpr std::string_view kStatic = "{StaticResource ";
    if (!text.empty() && text.front() == '{') {
      if (text.rfind(kStatic, 0) != 0 || text.back() != '}') Refuse();
      // The prefix is 16 characters long, so {StaticResource Accent} with its 23 characters gives
      // a key of 23 - 16 - 1 = 6, Accent. The length cannot wrap: the prefix ends in a space, so
      // text that also ends in a brace has at least 17 characters.
      std::string key = text.substr(kStatic.size(), text.size() - kStatic.size() - 1);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      CRuntimePtr<IRuntimeObject> resource = FindResource(HString::FromUtf8(key).View());
      // Resources are objects, so they fit only object properties; a number or string property has
      // to spell out its value.
      if (!resource || property->Type() != PropertyType::Object) Refuse();
      return resource;
    }
    if (!ConvertXamlText(property, text, value)) Refuse();
    return value;
  }

  // Searches from the innermost open element outwards, so a nearer dictionary hides the same key
  // further out. Only what has been built so far is found, hence a resource must stand in the
  // document before its use.
  CRuntimePtr<IRuntimeObject> FindResource(std::u16string_view key) const {
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
      CRuntimePtr<CResourceDictionary> resources =
          (*it)->GetObjectAs<CResourceDictionary>(CFrameworkElement::ResourcesProperty());
      if (resources) {
        if (CRuntimePtr<IRuntimeObject> found = resources->Lookup(key)) return found;
      }
    }
    return nullptr;
  }

  void Name(CDependencyObject* object, const std::string& utf8) {
    if (utf8.empty()) Refuse();
    std::u16string name(HString::FromUtf8(utf8).View());
    // One scope covers the whole document, so a second object of the same name is refused, and so
    // is an element that gives both x:Name and Name.
    if (!m_names.emplace(name, CRuntimePtr<IRuntimeObject>(object)).second) Refuse();
    // Objects of other types are found through the name map alone.
    if (auto* element = RtCast<CFrameworkElement>(object)) {
      element->SetValue(CFrameworkElement::NameProperty(), name);
    } else if (auto* state = RtCast<CVisualState>(object)) {
      state->name = name;
    } else if (auto* group = RtCast<CVisualStateGroup>(object)) {
      group->name = name;
    }
  }

  void BuildPropertyElement(const CXamlNode& node, CDependencyObject* owner) {
    if (!node.attributes.empty() || !node.text.empty()) Refuse();
    const size_t dot = node.localName.find('.');
    const std::string_view ownerName = std::string_view(node.localName).substr(0, dot);
    const std::string_view propertyName = std::string_view(node.localName).substr(dot + 1);
    // Handled ahead of the owner check below, because the property is attached: the owner is any
    // framework element and not a VisualStateManager.
    if (ownerName == "VisualStateManager" && propertyName == "VisualStateGroups") {
      auto* element = RtCast<CFrameworkElement>(owner);
      if (!element) Refuse();
      CRuntimePtr<CVisualStateGroupList> groups = CVisualStateManager::GetVisualStateGroups(element);
      for (const auto& child : node.children) {
        CRuntimePtr<CDependencyObject> made = Build(*child, nullptr);
        auto* group = RtCast<CVisualStateGroup>(made.Get());
        if (!group) Refuse();
        groups->groups.emplace_back(group);
      }
      return;
    }
    const CXamlTypeEntry* ownerType = FindXamlType(ownerName);
    // The part before the dot must name a type that the owner is an instance of.
    if (!ownerType || !ownerType->isInstance(owner)) Refuse();
    if (propertyName == "Resources") {
      auto* element = RtCast<CFrameworkElement>(owner);
      if (!element) Refuse();
      CRuntimePtr<CResourceDictionary> resources = element->GetResources();
      for (const auto& child : node.children) {
        const std::string* key = child->FindAttribute(kLanguageNamespace, "Key");
        // A resource without x:Key goes under its name; one with neither is refused.
        if (!key) key = child->GetName();
        if (!key || key->empty()) Refuse();
        CRuntimePtr<CDependencyObject> made = Build(*child, nullptr);
        std::u16string resourceKey(HString::FromUtf8(*key).View());
        if (resources->HasKey(resourceKey)) Refuse();
        // Inserted before the next child is built, so a later resource can refer to an earlier one
        // but not the other way round.
        resources->Insert(std::move(resourceKey), made.Get());
      }
      return;
    }
    // These names only mark a list written out in full. What may go in is decided by AddContent
    // from the owner's type, just as for children written directly inside it.
    if (propertyName == "Children" || propertyName == "KeyFrames" || propertyName == "States" ||
        propertyName == "Setters") {
      for (const auto& child : node.children) {
        CRuntimePtr<CDependencyObject> made = Build(*child, nullptr);
        AddContent(owner, made, *child);
      }
      return;
    }
    const CDependencyProperty* property = FindXamlProperty(ownerType->name, propertyName);
    // Any other property element sets one object property and must hold exactly one child; an
    // empty element or two children are refused.
    if (!property || property->Type() != PropertyType::Object || node.children.size() != 1) Refuse();
    CRuntimePtr<CDependencyObject> made = Build(*node.children[0], nullptr);
    owner->SetObject(property, made.Get());
  }

  // Attaches a child by the parent's type. Panels, storyboards, animations, state groups,
  // transform groups and styles take any number of children, while a border, user control, content
  // control or visual state has a single slot and refuses a second child instead of replacing the
  // first.
  static void AddContent(CDependencyObject* parent, const CRuntimePtr<CDependencyObject>& child,
                         const CXamlNode&) {
    if (auto* panel = RtCast<CPanel>(parent)) {
      auto* element = RtCast<CUIElement>(child.Get());
      if (!element) Refuse();
      panel->AddChild(element);
    } else if (auto* border = RtCast<CBorder>(parent)) {
      auto* element = RtCast<CUIElement>(child.Get());
      if (!element || border->GetChild()) Refuse();
      border->SetChild(element);
    } else if (auto* user = RtCast<CUserControl>(parent)) {
      auto* element = RtCast<CUIElement>(child.Get());
      if (!element || user->GetContent()) Refuse();
      user->SetContent(element);
    } else if (auto* content = RtCast<CContentControl>(parent)) {
      if (content->GetContent()) Refuse();
      content->SetContent(child.Get());
    } else if (auto* storyboard = RtCast<CStoryboard>(parent)) {
      auto* animation = RtCast<CKeyFrameAnimation>(child.Get());
      if (!animation) Refuse();
      storyboard->AddChild(CRuntimePtr<CKeyFrameAnimation>(animation));
    } else if (auto* animation = RtCast<CKeyFrameAnimation>(parent)) {
      auto* frame = RtCast<CKeyFrame>(child.Get());
      if (!frame) Refuse();
      animation->AddKeyFrame(CRuntimePtr<CKeyFrame>(frame));
    } else if (auto* group = RtCast<CVisualStateGroup>(parent)) {
      auto* state = RtCast<CVisualState>(child.Get());
      if (!state) Refuse();
      group->states.emplace_back(state);
    } else if (auto* state = RtCast<CVisualState>(parent)) {
      auto* storyboard = RtCast<CStoryboard>(child.Get());
      if (!storyboard || state->storyboard) Refuse();
      state->storyboard = CRuntimePtr<CStoryboard>(storyboard);
    } else if (auto* transforms = RtCast<CTransformGroup>(parent)) {
      auto* transform = RtCast<CTransform>(child.Get());
      if (!transform) Refuse();
      transforms->Add(CRuntimePtr<CTransform>(transform));
    } else if (auto* style = RtCast<CStyle>(parent)) {
      auto* setter = RtCast<CSetter>(child.Get());
      if (!setter) Refuse();
      style->AddSetter(CRuntimePtr<CSetter>(setter));
    } else {
      Refuse();
    }
  }

  static void SetText(CDependencyObject* object, const std::string& text) {
    if (auto* block = RtCast<CTextBlock>(object)) {
      block->SetValue(CTextBlock::TextProperty(), std::u16string(HString::FromUtf8(text).View()));
    } else if (auto* box = RtCast<CTextBox>(object)) {
      box->SetText(std::u16string(HString::FromUtf8(text).View()));
    } else if (auto* content = RtCast<CContentControl>(object); content && !content->GetContent()) {
      // Text becomes a boxed string, since content is held as an object.
      content->SetContent(Box(HString::FromUtf8(text)).Get());
    } else {
      Refuse();
    }
  }

  // Null when the root is not a framework element; the caller keeps the root alive during the
  // build.
  CFrameworkElement* m_scopeRoot;
  // Plain pointers are enough, because the Build call that pushed an element holds a reference to
  // it until it pops it.
  std::vector<CFrameworkElement*> m_open;  // the elements being built, outermost first
  std::map<std::u16string, CRuntimePtr<IRuntimeObject>> m_names;
  // In document order, with references that keep the objects alive until the connector has seen
  // them.
  std::vector<std::pair<int32_t, CRuntimePtr<CDependencyObject>>> m_connections;
};

std::unique_ptr<CXamlNode> Parse(const uint8_t* bytes, size_t count) {
  std::unique_ptr<CXamlNode> root;
  if (Failed(ParseXamlMarkup(bytes, count, root))) Refuse();
  return root;
}

}  // namespace

// Fills an existing component from markup and then introduces the numbered objects to its code
// behind. Without a connector the tree is still built and named, but nothing is connected.
void LoadXamlComponent(CUIElement* component, const uint8_t* bytes, size_t count,
                       IComponentConnector* connector) {
  if (!component) ThrowRuntimeError(kInvalidPointer);
  component->CheckNotClosed();
  std::unique_ptr<CXamlNode> root = Parse(bytes, count);
  auto* scope = RtCast<CFrameworkElement>(component);
  CBuilder builder(scope);
  builder.Build(*root, component);
  // Handed over before the connections, so FindName on the component already works inside Connect.
  if (scope) scope->SetNameScope(std::move(builder.Names()));
  if (!connector) return;
  for (auto& [id, object] : builder.Connections()) connector->Connect(id, object.Get());
}

// Makes a free-standing object from markup. There is no connector, so event attributes are passed
// over and no handlers get attached.
CRuntimePtr<IRuntimeObject> LoadXaml(const uint8_t* bytes, size_t count) {
  std::unique_ptr<CXamlNode> root = Parse(bytes, count);
  const CXamlTypeEntry* type = FindXamlType(root->localName);
  if (!type || !type->make) Refuse();
  // Made here rather than in Build, because the builder needs the scope root from the start; Build
  // then fills it like an existing component and checks the namespace, which this lookup does not.
  CRuntimePtr<CDependencyObject> object = type->make();
  auto* scope = RtCast<CFrameworkElement>(object.Get());
  CBuilder builder(scope);
  builder.Build(*root, object.Get());
  if (scope) scope->SetNameScope(std::move(builder.Names()));
  return CRuntimePtr<IRuntimeObject>(object.Get());
}

}  // namespace TQ::Platform::Xaml
