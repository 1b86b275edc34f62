#pragma once
// Document-level scripts: the "JavaScript" name tree under the catalog's "Names", each name
// mapping to a JavaScript action dictionary. Scripts are stored and listed here, never run.

#include <cstdint>

#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class IDocScripts {
 public:
  virtual uint32_t GetCount() = 0;
  // ErrorOutOfRange at or above the count.
  virtual ISmartPtr<IStr> GetName(uint32_t index) = 0;
  // The JavaScript action dictionary stored under the name; null when the value is not a
  // dictionary. A name that is not in the tree raises ErrorInvalidParam.
  virtual IDictionary* GetScript(const char16_t* name) = 0;
  // A new action dictionary ("S" JavaScript, indirect) under a name not yet in the tree; the
  // caller sets its script. An existing name raises ErrorInvalidParam.
  virtual IDictionary* AddScript(const char16_t* name) = 0;
  // A missing name does nothing.
  virtual void RemoveScript(const char16_t* name) = 0;

 protected:
  ~IDocScripts() = default;
};

class CDocScripts final : public CDocObjectT<IRefObject>, public IDocScripts {
 public:
  static constexpr int32_t kKind = DocObjectScripts;
  int32_t GetKindTag() const override { return kKind; }

  // The scripts of the catalog: over its tree root, or over a new root that the catalog gets
  // at save once it holds names.
  static CDocScripts* Create(IDictionary* catalog);
  explicit CDocScripts(IDictionary* root);

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetName(uint32_t index) override;
  IDictionary* GetScript(const char16_t* name) override;
  IDictionary* AddScript(const char16_t* name) override;
  void RemoveScript(const char16_t* name) override;

  bool IsEmpty() { return GetCount() == 0; }

 private:
  ~CDocScripts() override = default;
};

}  // namespace PDF
}  // namespace TQ
