#pragma once
// Objects made from page markup: the tree of elements with their properties, resources, visual
// states and storyboards, the names of the page, and the connections told to the code behind it.

#include <cstddef>
#include <cstdint>

#include "platform/rt/rt_object.h"

namespace TQ::Platform::Xaml {

class CUIElement;
struct CXamlLimits;

// The code behind a page: told of each numbered element as the page is loaded.
class IComponentConnector {
 public:
  // `target` is the element made for connection `connectionId` (1 is the page's root, the
  // component itself). A failure leaves the loading with it.
  virtual void Connect(int32_t connectionId, IRuntimeObject* target) = 0;

 protected:
  ~IComponentConnector() = default;
};

// Loads markup into `component`, whose class must be the page root's class or derive from it: the
// root's properties and content go to the component. The connector (may be null) hears of every
// numbered element in order once the whole tree is made. Raises kXamlParseFailed for markup that
// cannot be read, names a class, property or resource markup does not know, or gives a value
// that does not fit its property.
void LoadXamlComponent(CUIElement* component, const uint8_t* bytes, size_t count,
                       IComponentConnector* connector);

// Makes the objects of markup whose root is any class markup can make; raises as above.
CRuntimePtr<IRuntimeObject> LoadXaml(const uint8_t* bytes, size_t count);

}  // namespace TQ::Platform::Xaml
