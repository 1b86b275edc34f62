#pragma once
// Flattening of optional content (layers) into plain content: blocks of hidden layers are
// removed with what they draw, and blocks of visible layers may lose their marking.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/processors/remove_ref_state.h"
#include "engine/pdf/objects/model/dict_enumerator.h"

namespace TQ {
namespace PDF {

class IObject;
class IResources;
class IStreamObject;

namespace Content {

class CContentStream;
class CTextStateStack;
class IOperator;

class CContentLayerFlatter final : public IDictEnumerator {
 public:
  // `targetLayer` (a group dictionary, or null for every layer) limits the work to one layer.
  // With `unmarkVisible` blocks of visible layers lose BDC and EMC and keep their content;
  // with `dropHidden` blocks of hidden layers are removed with their content.
  CContentLayerFlatter(IObject* targetLayer, bool unmarkVisible, bool dropHidden);
  CContentLayerFlatter(const CContentLayerFlatter&) = delete;
  CContentLayerFlatter& operator=(const CContentLayerFlatter&) = delete;

  // Flattens `content` and the forms its resources hold (each once per flatter, no deeper than
  // the content nesting limit). Unless `sharedResources`, the shadings, XObjects and
  // properties no longer drawn leave the resources. True when content changed.
  bool Run(CContentStream* content, IResources* resources, bool sharedResources);

  // The XObject category: flattens each form not handled yet.
  bool OnEntry(std::string_view key, IObject* value) override;

 private:
  // 0 keep, 1 hidden (drop), 2 unmark.
  int32_t LayerStateOf(IObject* group);
  void FlattenForm(IStreamObject* stream);
  bool Walk(CContentStream* content, IResources* resources, ResourceUsage& usage);

  IObject* m_target;
  bool m_unmarkVisible;
  bool m_dropHidden;
  tq_set<const IObject*> m_visitedForms;
  uint32_t m_depth = 0;
  // The resources of the XObject category being enumerated.
  IResources* m_enumerated = nullptr;
  bool m_formChanged = false;
  bool m_hasOptionalXObject = false;
};

// Removes every Do of the image `image` (its stream dictionary) from `content` and, unless the
// resources are shared, its entry from the XObject category. True when a Do was removed.
bool RemoveImageFromContent(IResources* resources, CContentStream* content, IObject* image,
                            bool sharedResources = false);

// What ResourcesUsableForAppearance checks and answers.
struct AppearanceResources {
  bool usable = true;
  IResources* resources = nullptr;
};

// Whether every resource `content` names exists in the resources of `state` (an appearance
// built with other resources must be made again). No resources, or an empty Resources
// dictionary, counts as usable.
bool ResourcesUsableForAppearance(AppearanceResources& state, CContentStream* content);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
