#pragma once
// A non-terminal node of the field tree below the form: a group of fields and groups, named
// by its partial name. One object per node dictionary, found again through it; it holds
// nothing but its dictionary.

#include <cstdint>

#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/forms/form_node.h"

namespace TQ {
namespace PDF {

class IArray;

class CFormGroupNode final : public CDocObjectT<IFormGroupNodeEx> {
 public:
  // The kind the object is found again by; its public GetType is not implemented.
  static constexpr int32_t kKind = 0x1140;

  explicit CFormGroupNode(IDictionary* node) : CDocObjectT(node) {}
  static CFormGroupNode* FromDictionary(IDictionary* node) {
    return DocObjectFromDictionary<CFormGroupNode>(node);
  }
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetPartialName() override;
  ISmartPtr<IStr> GetFullName() override;
  ISmartPtr<IFormNode> GetParent() override;
  int32_t IsTerminal() override { return 0; }
  uint32_t GetKidCount() override;
  ISmartPtr<IFormNode> GetKid(uint32_t index) override;
  int32_t FindKid(const char16_t* name) override;
  void MoveKidUp(uint32_t index) override;
  void GroupKid(uint32_t index, const char16_t* name) override;
  void MoveKidTo(uint32_t index, IFormNode* target) override;
  void RemoveKid(uint32_t index) override;

 private:
  ~CFormGroupNode() override = default;
};

// The kid operations the form (over "Fields") and the group nodes (over "Kids") share.
// `form` is the form's dictionary; `node` is it or a group's dictionary.
namespace NodeOps {
uint32_t GetKidCount(IDictionary* node, IDictionary* form);
ISmartPtr<IFormNode> GetKid(IDictionary* node, IDictionary* form, uint32_t index);
int32_t FindKid(IDictionary* node, IDictionary* form, const char16_t* name);
void MoveKidUp(IDictionary* node, IDictionary* form, uint32_t index);
void GroupKid(IDictionary* node, IDictionary* form, uint32_t index, const char16_t* name);
void MoveKidTo(IDictionary* node, IDictionary* form, uint32_t index, IFormNode* target);
void RemoveKid(IDictionary* node, IDictionary* form, uint32_t index);
}  // namespace NodeOps

}  // namespace PDF
}  // namespace TQ
