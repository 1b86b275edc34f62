#include "engine/content/shapes/base_shape.h"

#include <string_view>

#include "engine/content/model/mark_properties.h"

namespace TQ {
namespace Content {

PDF::IRawProps* GetShapeProperties(IRichGroupEx* group) {
  IMarkInfoEx* info = group ? group->GetMarkInfo() : nullptr;
  const char16_t* tag = info ? info->GetTagRaw() : nullptr;
  if (!tag || std::u16string_view(tag) != u"tqshape") return nullptr;
  return info->GetPropertiesRaw();
}

}  // namespace Content
}  // namespace TQ
