#pragma once
// One level of the path from a document to an embedded document: up to the parent, or down
// into an embedded file named in the embedded-files tree or attached to an annotation on a
// page. A target dictionary may hold the next level under "T".

#include <cstdint>

#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CEmbRelationship;

class IEmbRelationship : public IRefObject {
 public:
  // "R" is "C"; a target without "R" raises ErrorInvalidFormat.
  virtual bool IsChild() = 0;
  virtual void SetChild(bool child) = 0;
  virtual ISmartPtr<IStr> GetFileName() = 0;
  // Null or empty raises ErrorInvalidParam.
  virtual void SetFileName(const char16_t* name) = 0;
  // -1 when "P" is not a number.
  virtual int32_t GetPageIndex() = 0;
  virtual ISmartPtr<IStr> GetPageName() = 0;
  // The name when given and not empty, else the index; neither raises ErrorInvalidParam.
  virtual void SetPage(const char16_t* name, int32_t index) = 0;
  virtual int32_t GetAnnotIndex() = 0;
  virtual ISmartPtr<IStr> GetAnnotName() = 0;
  virtual void SetAnnot(const char16_t* name, int32_t index) = 0;
  // The next level; with `create` a missing one is made (direct).
  virtual ISmartPtr<CEmbRelationship> GetTarget(bool create) = 0;

 protected:
  ~IEmbRelationship() = default;
};

class CEmbRelationship final : public CDocObjectT<IEmbRelationship> {
 public:
  static constexpr int32_t kKind = DocObjectEmbRelationship;
  explicit CEmbRelationship(IDictionary* target);
  int32_t GetKindTag() const override { return kKind; }

  bool IsChild() override;
  void SetChild(bool child) override;
  ISmartPtr<IStr> GetFileName() override;
  void SetFileName(const char16_t* name) override;
  int32_t GetPageIndex() override { return GetIndex("P"); }
  ISmartPtr<IStr> GetPageName() override { return GetText("P"); }
  void SetPage(const char16_t* name, int32_t index) override { SetNameOrIndex("P", name, index); }
  int32_t GetAnnotIndex() override { return GetIndex("A"); }
  ISmartPtr<IStr> GetAnnotName() override { return GetText("A"); }
  void SetAnnot(const char16_t* name, int32_t index) override { SetNameOrIndex("A", name, index); }
  ISmartPtr<CEmbRelationship> GetTarget(bool create) override;

 private:
  ~CEmbRelationship() override = default;

  int32_t GetIndex(const char* key);
  ISmartPtr<IStr> GetText(const char* key);
  void SetNameOrIndex(const char* key, const char16_t* name, int32_t index);
};

}  // namespace PDF
}  // namespace TQ
