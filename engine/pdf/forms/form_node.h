#pragma once
// The nodes of a form's field tree as objects: every node answers IFormNode; the form itself
// and every non-terminal node (CFormGroupNode) answer the group interfaces over their "Kids"
// (the form: "Fields"). Terminal nodes are the field objects.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IDictionary;

class IFormNode : public IRefObject {
 public:
  // "T" as text; null without one (and for the form).
  virtual ISmartPtr<IStr> GetPartialName() = 0;
  // The partial names from the top-level node down to this one, joined by "."; null when this
  // node or one of its ancestors has no (or an empty) partial name.
  virtual ISmartPtr<IStr> GetFullName() = 0;
  // The node of "Parent"; the form for a top-level node; null for the form itself and when the
  // document has no form.
  virtual ISmartPtr<IFormNode> GetParent() = 0;
  // 1 for fields, 0 for groups and the form.
  virtual int32_t IsTerminal() = 0;

 protected:
  ~IFormNode() = default;
};

class IFormGroupNode : public IFormNode {
 public:
  virtual uint32_t GetKidCount() = 0;
  // Null for a null entry; an index not below the count raises ErrorOutOfRange.
  virtual ISmartPtr<IFormNode> GetKid(uint32_t index) = 0;
  // The first kid whose partial name equals `name`; -1 when none.
  virtual int32_t FindKid(const char16_t* name) = 0;

 protected:
  ~IFormGroupNode() = default;
};

class IFormGroupNodeEx : public IFormGroupNode {
 public:
  // Moves the kid next to this node, into the array that holds this node.
  virtual void MoveKidUp(uint32_t index) = 0;
  // Moves the kid into the child group named `name`, made when there is none.
  virtual void GroupKid(uint32_t index, const char16_t* name) = 0;
  // Moves the kid under `target`.
  virtual void MoveKidTo(uint32_t index, IFormNode* target) = 0;
  // Removes the kid with everything below it and its widgets from their pages.
  virtual void RemoveKid(uint32_t index) = 0;

 protected:
  ~IFormGroupNodeEx() = default;
};

// The dictionary that carries the node's own entries ("T", "Kids", "Parent"): the field
// dictionary of a field object, the node dictionary of a group, the "AcroForm" dictionary of
// the form. Null for null and for objects that are no node of this engine.
IDictionary* GetFormNodeDictionary(IFormNode* node);

}  // namespace PDF
}  // namespace TQ
