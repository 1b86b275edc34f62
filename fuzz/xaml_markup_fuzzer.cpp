// Reads arbitrary bytes as page markup, numbers its connections and makes its objects. A refusal
// is an acceptable answer; a crash, hang, sanitizer report, leak or numbering that skips or
// repeats a number is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/runtime_object.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/xaml_loader.h"
#include "platform/xaml/xaml_markup.h"

using namespace TQ::Platform::Xaml;

namespace {

// A page's root is the component it is loaded into.
class CComponent final : public CUserControl {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.Fuzz.Component"; }
};

void Check(const CXamlNode& node, int32_t& last) {
  if (node.connectionId) {
    if (node.connectionId != last + 1 || node.IsPropertyElement()) std::abort();
    last = node.connectionId;
  }
  for (const auto& child : node.children) Check(*child, last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::unique_ptr<CXamlNode> root;
  if (TQ::Platform::Failed(ParseXamlMarkup(data, size, root))) return 0;
  int32_t last = 0;
  Check(*root, last);
  if (NumberXamlConnections(*root) != last) std::abort();
  try {
    if (root->localName == "UserControl") {
      TQ::Platform::CRuntimePtr<CComponent> component = TQ::Platform::NewRtObject<CComponent>();
      try {
        LoadXamlComponent(component.Get(), data, size, nullptr);
      } catch (const TQ::Platform::CRuntimeException&) {
      }
      component->Close();
    } else {
      TQ::Platform::CRuntimePtr<TQ::Platform::IRuntimeObject> made = LoadXaml(data, size);
    }
  } catch (const TQ::Platform::CRuntimeException&) {
  }
  return 0;
}
