#pragma once
// The fields an array "Fields" names: of a submit-form or reset-form action, or the selection
// of fields the form data exports. A missing array means all fields.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IFormNode;
class IFormField;

class IFieldsList : public IRefObject {
 public:
  virtual uint32_t FieldsListGetCount() = 0;
  // The node of an entry (a dictionary, or a full name); null for a name that names no node.
  virtual ISmartPtr<IFormNode> FieldsListGetAt(uint32_t index) = 0;
  virtual void FieldsListAdd(IFormNode* node) = 0;
  virtual void FieldsListRemoveAt(uint32_t index) = 0;

 protected:
  ~IFieldsList() = default;
};

class IFieldsListEx : public IFieldsList {
 public:
  virtual bool FieldsListIsAllFields() = 0;
  // Without `all` an empty array is stored: no field at all.
  virtual void FieldsListReset(bool all) = 0;
  virtual bool FieldsListContains(IFormField* field) = 0;

 protected:
  ~IFieldsListEx() = default;
};

class CFieldsList final : public CRefCounter<IFieldsListEx> {
 public:
  explicit CFieldsList(IDictionary* holder);

  int32_t GetType() const override { return 1; }
  uint32_t FieldsListGetCount() override;
  ISmartPtr<IFormNode> FieldsListGetAt(uint32_t index) override;
  void FieldsListAdd(IFormNode* node) override;
  void FieldsListRemoveAt(uint32_t index) override;
  bool FieldsListIsAllFields() override;
  void FieldsListReset(bool all) override;
  bool FieldsListContains(IFormField* field) override;

  // The test behind FieldsListContains, on a field dictionary: an entry names the field when
  // it is the field's dictionary or an ancestor's, or when it is the field's full name or the
  // full name of a node above it (the name followed by ".").
  bool ContainsDictionary(IDictionary* field);

 private:
  ~CFieldsList() override = default;

  IDictionary* m_holder;
};

}  // namespace PDF
}  // namespace TQ
