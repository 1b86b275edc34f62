#pragma once
// The interactive form of a document: the object over the catalog's "AcroForm" dictionary.
// It keeps the list of terminal fields found below "Fields" and takes widgets out of the field
// tree when their page goes.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class IDictionary;

class CFormFields final : public CDocObjectT<IRefObject> {
 public:
  static constexpr int32_t kKind = 4100;
  // Field trees deeper than this are not followed further.
  static constexpr uint32_t kMaxDepth = 256;

  explicit CFormFields(IDictionary* acroForm);
  static CFormFields* FromDictionary(IDictionary* acroForm) {
    return DocObjectFromDictionary<CFormFields>(acroForm);
  }
  // The form of the document of `catalog`, or null when it has no "AcroForm".
  static CFormFields* FromCatalog(IDictionary* catalog);

  int32_t GetType() const override { return kKind; }

  uint32_t GetFieldCount() const { return static_cast<uint32_t>(m_fields.size()); }
  // The terminal fields in tree order; every one once, however often the tree names it.
  const tq_vector<IDictionary*>& GetFieldDictionaries() const { return m_fields; }
  // Reads the field list again (always when `force`, else only when none was read).
  void Load(bool force);
  void Reload() { Load(true); }
  bool GetNeedAppearances();
  void SetNeedAppearances(bool value);
  // True when no field is left and the form has neither "DR" nor "XFA".
  bool IsEmpty();
  // Takes the widget out of the field tree: out of its parent's "Kids" (or "Fields"), and
  // fields left without kids and without a value go with it.
  void RemoveWidgetDictionary(IDictionary* widget);

 private:
  ~CFormFields() override = default;

  tq_vector<IDictionary*> m_fields;
  bool m_loaded = false;
};

}  // namespace PDF
}  // namespace TQ
