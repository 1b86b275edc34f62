#pragma once
// Marked-content information of a rich object: a tag with an optional property list, the
// model's form of a PDF marked-content sequence (a structure tag with its MCID, or the "OC"
// marking that ties the object to a layer). Property lists come as a view over a PDF
// dictionary or as an inline dictionary of content-stream operands.

#include <cstdint>

#include "engine/content/model/mark_properties.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {
class IDictionary;
struct COperandDict;
struct COperandValue;
namespace Content {
class CContentFactory;
}
}  // namespace PDF
namespace Content {

class IRichContentEx;

class IMarkInfoEx {
 public:
  // A copy of the tag; empty when there is none.
  virtual ISmartPtr<IStr> GetTag() = 0;
  // The list when it is a plain one (not optional content), else null.
  virtual ISmartPtr<IMarkPropertiesEx> GetProperties() = 0;
  // -1 without a plain list.
  virtual int32_t GetMCID() = 0;
  // ErrorInvalidUse without a plain list.
  virtual void SetMCID(int32_t mcid) = 0;
  virtual ISmartPtr<IRefObject> GetOptionalContent() = 0;
  virtual void SetOptionalContent(IRefObject* layer) = 0;
  virtual void ResetProperties(bool clear, bool dictionary) = 0;
  // Not counted, without the plain-list check.
  virtual IMarkPropertiesEx* GetPropertiesRaw() = 0;
  // The copy of this information in the target content, made once per target.
  virtual IMarkInfoEx* CopyTo(IRichContentEx* target) = 0;
  // The interned tag itself.
  virtual const char16_t* GetTagRaw() = 0;

 protected:
  ~IMarkInfoEx() = default;
};

class CMarkInfo final : public IMarkInfoEx, public IDataEx, public CBaseHeapObject {
 public:
  // Takes over the caller's reference to `properties` (which may be null).
  CMarkInfo(const char16_t* tag, IRichContentEx* content, IMarkPropertiesEx* properties);

  ISmartPtr<IStr> GetTag() override;
  ISmartPtr<IMarkPropertiesEx> GetProperties() override;
  int32_t GetMCID() override;
  void SetMCID(int32_t mcid) override;
  ISmartPtr<IRefObject> GetOptionalContent() override;
  void SetOptionalContent(IRefObject* layer) override;
  void ResetProperties(bool clear, bool dictionary) override;
  IMarkPropertiesEx* GetPropertiesRaw() override { return m_properties; }
  IMarkInfoEx* CopyTo(IRichContentEx* target) override;
  const char16_t* GetTagRaw() override { return m_tag; }

  void Clear() override;
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

 private:
  bool IsPlain() const;
  void ReplaceProperties(IMarkPropertiesEx* properties);

  const char16_t* m_tag;
  IRichContentEx* m_content;
  IMarkPropertiesEx* m_properties;
};

// A property list kept as a PDF dictionary (a named entry of the page's resources).
class CMarkPropsDict final : public PDF::CDictRawProps<IMarkPropertiesEx> {
 public:
  explicit CMarkPropsDict(PDF::IDictionary* dictionary);

  ISmartPtr<IStream> GetStreamData(const char16_t* key) override;
  void SetStreamData(const char16_t* key, ISequentialStream* data) override;
  bool IsInline() override { return false; }
  IRefObject* GetOptionalContent() override { return m_layer; }
  PDF::IDictionary* GetDictionary() override { return GetDictionaryObject(); }
  const PDF::COperandDict* GetInlineDictionary() override { return nullptr; }

 private:
  ~CMarkPropsDict() override = default;
  IRefObject* m_layer = nullptr;
};

// A property list written inline in the content stream. It keeps its own copy of the operand
// dictionary in a factory of its own, so that it may outlive the content it came from and be
// shared by contents.
class CMarkPropsInline final : public PDF::CRawPropsBase<IMarkPropertiesEx> {
 public:
  // A copy of `source`; an empty list without one.
  explicit CMarkPropsInline(const PDF::COperandDict* source);

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKeyAt(uint32_t index) override;
  int32_t GetKind(const char16_t* key) override;
  ISmartPtr<IStr> GetText(const char16_t* key) override;
  void SetText(const char16_t* key, const char16_t* text, bool asName) override;
  double GetNumber(const char16_t* key) override;
  void SetNumber(const char16_t* key, double value) override;
  bool GetBoolean(const char16_t* key) override;
  void SetBoolean(const char16_t* key, bool value) override;
  ISmartPtr<PDF::IRawProps> GetChild(const char16_t* key) override;
  void CreateChild(const char16_t* key, bool asDictionary) override;
  ISmartPtr<IStream> GetStreamData(const char16_t* key) override;
  void SetStreamData(const char16_t* key, ISequentialStream* data) override;
  void Remove(const char16_t* key) override;
  bool IsInline() override { return true; }
  IRefObject* GetOptionalContent() override { return nullptr; }
  PDF::IDictionary* GetDictionary() override { return nullptr; }
  const PDF::COperandDict* GetInlineDictionary() override { return m_dict; }

 private:
  // A view of a nested dictionary sharing the parent's factory.
  CMarkPropsInline(const ISmartPtr<IRefObject>& factory, PDF::Content::CContentFactory* view,
                   PDF::COperandDict* dict);
  ~CMarkPropsInline() override = default;
  const PDF::COperandValue* Find(const char16_t* key);
  void Store(const char16_t* key, const PDF::COperandValue& value);

  ISmartPtr<IRefObject> m_factory;
  PDF::Content::CContentFactory* m_view;
  PDF::COperandDict* m_dict;
};

}  // namespace Content
}  // namespace TQ
