#pragma once
// The objects of a logical structure below its root: structure elements (CLogNode), the "K"
// array of an element or of the root (CLogNodes), marked-content references (CLogReference),
// object references (CLogObjReference), bare marked-content identifiers (CLogMCID) and
// attribute sets (CLogAttributes). The dictionaries are the only state: every object is a view
// that reads and writes them at once.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;
class CAssociatedFiles;
class CPage;
// Callers that read GetAnnot include annot_object.h.
class IAnnot;

// Object kinds (ILogObject::GetLogType).
enum LogObjectKind : int32_t {
  LogElement = 1,
  LogChildren = 2,
  LogMarkedContentRef = 3,
  LogObjectRef = 4,
  LogMarkedContentId = 5,
};

// The kinds under which structure objects are attached to their dictionaries.
constexpr int32_t kLogNodeKind = 0x1140;
constexpr int32_t kLogReferenceKind = 0x1141;
constexpr int32_t kLogObjReferenceKind = 0x1142;

class ILogObject : public IRefObject {
 public:
  virtual int32_t GetLogType() = 0;

 protected:
  ~ILogObject() = default;
};

class CLogAttributes;
class CLogNodes;

// The element's structure type is CLogNode::GetType: as a virtual operation it would hide the
// counted object's kind operation of the same name.
class ILogNode : public ILogObject {
 public:
  virtual ISmartPtr<ILogNode> GetParent() = 0;
  virtual ISmartPtr<ILogObject> GetKids() = 0;
  virtual int32_t GetMCID() = 0;
  virtual void SetMCID(int32_t mcid) = 0;
  virtual ISmartPtr<CPage> GetPage() = 0;
  virtual void SetPage(IRefObject* page) = 0;
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* title) = 0;
  virtual ISmartPtr<IStr> GetAlt() = 0;
  virtual void SetAlt(const char16_t* alt) = 0;
  virtual ISmartPtr<IStr> GetLang() = 0;
  virtual void SetLang(const char16_t* lang) = 0;
  virtual ISmartPtr<CLogAttributes> GetAttributes() = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  virtual ISmartPtr<ILogObject> CreateKids(bool asList, const char16_t* type) = 0;
  virtual ISmartPtr<ILogObject> CreateReference(bool objectReference) = 0;
  virtual void RemoveKids() = 0;
  virtual ISmartPtr<ILogObject> KeepKid(uint32_t index) = 0;
  virtual uint32_t GetClassCount() = 0;
  virtual ISmartPtr<IStr> GetClass(uint32_t index) = 0;
  virtual void AddClass(const char16_t* name) = 0;
  virtual void RemoveClass(uint32_t index) = 0;

 protected:
  ~ILogNode() = default;
};

// The targets of a marked-content reference ("Pg", "StmOwn") and of an object reference ("Pg",
// "Obj").
class ILogReference : public ILogObject {
 public:
  virtual ISmartPtr<CPage> GetPage() = 0;
  virtual void SetPage(IRefObject* page) = 0;
  virtual ISmartPtr<IAnnot> GetAnnot() = 0;
  virtual void SetAnnot(IRefObject* annot) = 0;
  virtual ISmartPtr<IRefObject> GetXObject() = 0;
  virtual void SetXObject(IRefObject* xobject) = 0;

 protected:
  ~ILogReference() = default;
};

class CLogNode final : public CDocObjectT<ILogNode> {
 public:
  static constexpr int32_t kKind = kLogNodeKind;

  // Attaches the element object to `element` (null: ErrorInvalidUse).
  explicit CLogNode(IDictionary* element);
  ~CLogNode() override;

  int32_t GetKindTag() const override { return kKind; }
  int32_t GetLogType() override { return LogElement; }

  // "S" as text, or null. The counted object's kind operation keeps its name beside it.
  using CDocObjectT<ILogNode>::GetType;
  ISmartPtr<IStr> GetType();
  ISmartPtr<ILogNode> GetParent() override;
  ISmartPtr<ILogObject> GetKids() override;
  int32_t GetMCID() override;
  void SetMCID(int32_t mcid) override;
  ISmartPtr<CPage> GetPage() override;
  void SetPage(IRefObject* page) override;
  ISmartPtr<IStr> GetTitle() override { return GetText("T"); }
  void SetTitle(const char16_t* title) override { SetText("T", title); }
  ISmartPtr<IStr> GetAlt() override { return GetText("Alt"); }
  void SetAlt(const char16_t* alt) override { SetText("Alt", alt); }
  ISmartPtr<IStr> GetLang() override { return GetText("Lang"); }
  void SetLang(const char16_t* lang) override { SetText("Lang", lang); }
  ISmartPtr<CLogAttributes> GetAttributes() override;
  // Associated files come with the file specifications; until then ErrorNotImplemented.
  CAssociatedFiles* GetAssociatedFiles() override;
  ISmartPtr<ILogObject> CreateKids(bool asList, const char16_t* type) override;
  ISmartPtr<ILogObject> CreateReference(bool objectReference) override;
  void RemoveKids() override;
  ISmartPtr<ILogObject> KeepKid(uint32_t index) override;
  uint32_t GetClassCount() override;
  ISmartPtr<IStr> GetClass(uint32_t index) override;
  void AddClass(const char16_t* name) override;
  void RemoveClass(uint32_t index) override;

 private:
  ISmartPtr<IStr> GetText(const char* key);
  void SetText(const char* key, const char16_t* text);
};

class CLogNodes final : public CRefCounter<ILogObject> {
 public:
  // A list over `array`, the "K" of `owner` (an element or the root).
  CLogNodes(IArray* array, IDictionary* owner);

  int32_t GetType() const override { return LogChildren; }
  int32_t GetLogType() override { return LogChildren; }

  uint32_t GetCount();
  ISmartPtr<ILogNode> GetOwner();
  ISmartPtr<ILogObject> GetAt(uint32_t index);
  ISmartPtr<ILogNode> AppendElement(const char16_t* type);
  ISmartPtr<ILogNode> InsertElement(uint32_t index, const char16_t* type);
  ISmartPtr<ILogObject> InsertReference(uint32_t index, bool objectReference);
  void Move(uint32_t from, uint32_t to);
  void RemoveAt(uint32_t index);

  IArray* GetArray() const { return m_array; }

 private:
  ~CLogNodes() override = default;

  IArray* m_array;
  IDictionary* m_owner;
};

class CLogReference final : public CDocObjectT<ILogReference> {
 public:
  static constexpr int32_t kKind = kLogReferenceKind;

  explicit CLogReference(IDictionary* reference);

  int32_t GetKindTag() const override { return kKind; }
  int32_t GetLogType() override { return LogMarkedContentRef; }

  ISmartPtr<CPage> GetPage() override;
  void SetPage(IRefObject* page) override;
  ISmartPtr<IAnnot> GetAnnot() override;
  void SetAnnot(IRefObject* annot) override;
  ISmartPtr<IRefObject> GetXObject() override;
  void SetXObject(IRefObject* xobject) override;
  int32_t GetMCID();
  void SetMCID(int32_t mcid);
};

class CLogObjReference final : public CDocObjectT<ILogReference> {
 public:
  static constexpr int32_t kKind = kLogObjReferenceKind;

  explicit CLogObjReference(IDictionary* reference);

  int32_t GetKindTag() const override { return kKind; }
  int32_t GetLogType() override { return LogObjectRef; }

  ISmartPtr<CPage> GetPage() override;
  void SetPage(IRefObject* page) override;
  ISmartPtr<IAnnot> GetAnnot() override;
  void SetAnnot(IRefObject* annot) override;
  ISmartPtr<IRefObject> GetXObject() override;
  void SetXObject(IRefObject* xobject) override;
};

class CLogMCID final : public CRefCounter<ILogObject> {
 public:
  explicit CLogMCID(int32_t mcid) : m_mcid(mcid) {}

  int32_t GetType() const override { return LogMarkedContentId; }
  int32_t GetLogType() override { return LogMarkedContentId; }
  int32_t GetMCID() const { return m_mcid; }

 private:
  ~CLogMCID() override = default;

  int32_t m_mcid;
};

// Attribute objects under one key of an owner: an element's "A", or a class of the class map.
// "object" is the index of an attribute dictionary (a single dictionary is object 0).
class CLogAttributes final : public CRefCounter<IRefObject> {
 public:
  CLogAttributes(IDictionary* owner, const AString& key);

  int32_t GetType() const override { return 0; }

  uint32_t GetObjectCount();
  int32_t GetValueKind(uint32_t object, const char16_t* name);
  uint32_t GetCount(uint32_t object);
  ISmartPtr<IStr> GetName(uint32_t object, uint32_t index);
  void Remove(uint32_t object, const char16_t* name);
  ISmartPtr<IStr> GetString(uint32_t object, const char16_t* name);
  void SetString(uint32_t object, const char16_t* name, const char16_t* value, bool asName);
  double GetNumber(uint32_t object, const char16_t* name);
  void SetNumber(uint32_t object, const char16_t* name, double value);
  bool GetBoolean(uint32_t object, const char16_t* name);
  void SetBoolean(uint32_t object, const char16_t* name, bool value);
  ISmartPtr<IRawProps> GetArray(uint32_t object, const char16_t* name, bool create);

 private:
  ~CLogAttributes() override = default;

  // The attribute dictionary `object` for reading (ErrorOutOfRange when there is none) and
  // for writing (made when `object` is the next free index).
  IDictionary* Read(uint32_t object);
  IDictionary* Write(uint32_t object);

  IDictionary* m_owner;
  AString m_key;
  IObject* m_value;
};

// The structure object for a dictionary met in a "K" (or a parent tree): by the first letter of
// its "Type", "M" a marked-content reference, "O" an object reference, "S" or none an element;
// null for any other type. The object attached to the dictionary, else a new one.
ISmartPtr<ILogObject> LogObjectOf(IDictionary* dictionary);
// The element object of a dictionary, or null when it holds another structure object.
ISmartPtr<CLogNode> LogNodeOf(IDictionary* dictionary);
// The dictionary behind a document object, or null.
IDictionary* DictionaryOfObject(IRefObject* object);

}  // namespace PDF
}  // namespace TQ
