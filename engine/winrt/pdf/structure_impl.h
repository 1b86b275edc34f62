#pragma once
// The logical structure of a tagged PDF document as runtime classes: the structure tree with its
// mark flag (LogicalStructure), its kids (LogNode, LogNodes, LogMCID, LogReference,
// LogObjReference), attributes, class and role maps, parent-tree entries, the object finder and
// the marked-content information of a rich object (MarkInfo).
//
// No tree is kept on this side: every member goes to the engine structure objects, which read
// and write the dictionaries. Every wrapper is anchored on the engine document (MarkInfo on its
// rich content), so that one made before the content was replaced raises ErrorInvalidUse.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/pdf/i_log_object.h"
#include "tq/uwp/pdf/log_attributes.h"
#include "tq/uwp/pdf/log_classes.h"
#include "tq/uwp/pdf/log_mcid.h"
#include "tq/uwp/pdf/log_node.h"
#include "tq/uwp/pdf/log_nodes.h"
#include "tq/uwp/pdf/log_obj_reference.h"
#include "tq/uwp/pdf/log_reference.h"
#include "tq/uwp/pdf/log_relation.h"
#include "tq/uwp/pdf/log_roles.h"
#include "tq/uwp/pdf/logical_structure.h"
#include "tq/uwp/pdf/mark_info.h"
#include "tq/uwp/pdf/object_finder.h"

namespace TQ::PDF {
class CDoc;
class CLogAttributes;
class CLogicalStructure;
class CLogRelation;
class CObjectFinder;
class ILogObject;
class ILogReference;
class IPageEx;
}  // namespace TQ::PDF

namespace TQ::Content {
class IMarkInfoEx;
}

namespace TQ::UWP::PDF {

// The document's structure view, bound to `doc`.
Platform::CRuntimePtr<LogicalStructure> MakeLogicalStructure(::TQ::PDF::CDoc* doc);
// A new wrapper of the class the object's kind calls for, taking `object` over; null (and an
// unknown kind) gives null.
Platform::CRuntimePtr<ILogObject> WrapLogObject(ISmartPtr<::TQ::PDF::ILogObject> object,
                                                ::TQ::PDF::CDoc* doc);
// The engine object behind a structure object of this library, no reference added; null for null.
// An object that is no structure object of this library raises ErrorInvalidParam, one whose
// document replaced its content since ErrorInvalidUse.
::TQ::PDF::ILogObject* UnwrapLogObject(Platform::IRuntimeObject* object);
::TQ::PDF::ILogObject* UnwrapLogObject(ILogObject* object);
// The marked-content information `info` of a rich object of `content` (the counted rich content
// that owns the object). The wrapper keeps `content` alive and goes stale when it bumps its
// anchor generation (the object was released or the content reloaded).
Platform::CRuntimePtr<MarkInfo> MakeMarkInfo(::TQ::Content::IMarkInfoEx* info, IRefObject* content,
                                             ::TQ::PDF::CDoc* doc);

namespace Impl {

// What every wrapper of this family holds first: the anchor on its document.
class CStructPart {
 public:
  explicit CStructPart(::TQ::PDF::CDoc* doc);
  ~CStructPart();
  CStructPart(const CStructPart&) = delete;
  CStructPart& operator=(const CStructPart&) = delete;
  const CAnchor& GetAnchor() const { return m_anchor; }

 protected:
  ::TQ::PDF::CDoc* Doc() const { return m_doc; }
  // The structure view of the document's current content.
  ::TQ::PDF::CLogicalStructure* Structure() const;
  Platform::CRuntimePtr<ILogObject> Wrap(ISmartPtr<::TQ::PDF::ILogObject> object) const;

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

class CLogicalStructure final : public CStructPart {
 public:
  using CStructPart::CStructPart;

  bool GetMarked();
  void PutMarked(bool value);
  Platform::CRuntimePtr<ILogObject> GetKids();
  Platform::CRuntimePtr<LogRoles> GetRoleMap();
  Platform::CRuntimePtr<LogClasses> GetClassMap();
  Platform::CRuntimePtr<LogRelation> GetRelation(int32_t key);
  // ErrorInvalidUse without a tree, ErrorOutOfRange when every key is taken.
  int32_t NewParentTreeKey();
  void CreateTree(const Platform::HString& rootType, bool remove);
  void SetKidsArray(bool toArray, uint32_t index);
  Platform::CRuntimePtr<ObjectFinder> CreateFinder();
};

// What the kid classes share: the counted engine object and its kind.
class CLogObject : public CStructPart, public IEngineHandle {
 public:
  CLogObject(ISmartPtr<::TQ::PDF::ILogObject> object, ::TQ::PDF::CDoc* doc);
  ~CLogObject();

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::LogObject; }
  void* GetEnginePointer() const noexcept override { return m_object.Get(); }
  const void* GetEngineIdentity() const noexcept override;

  int32_t GetKind();
  ::TQ::PDF::ILogObject* GetObject() const noexcept { return m_object.Get(); }

 protected:
  Platform::CRuntimePtr<Page> WrapPage(::TQ::PDF::IPageEx* page) const;

 private:
  ISmartPtr<::TQ::PDF::ILogObject> m_object;
};

class CLogNode final : public CLogObject {
 public:
  using CLogObject::CLogObject;

  Platform::HString GetType();
  Platform::CRuntimePtr<LogNode> GetParent();
  Platform::CRuntimePtr<ILogObject> GetKids();
  int32_t GetMCID();
  void PutMCID(int32_t value);
  Platform::CRuntimePtr<Page> GetPage();
  void PutPage(Page* value);
  Platform::HString GetTitle();
  void PutTitle(const Platform::HString& value);
  Platform::HString GetAlt();
  void PutAlt(const Platform::HString& value);
  Platform::HString GetLang();
  void PutLang(const Platform::HString& value);
  Platform::CRuntimePtr<LogAttributes> GetAttributes();
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles();
  Platform::CRuntimePtr<ILogObject> CreateKids(const Platform::HString& type, bool asArray);
  Platform::CRuntimePtr<ILogObject> CreateReferenceKid(bool objectReference);
  void RemoveKids();
  Platform::CRuntimePtr<ILogObject> SelectKid(int32_t index);
  int32_t GetClassCount();
  Platform::HString GetClass(int32_t index);
  void AddClass(const Platform::HString& name);
  void RemoveClass(int32_t index);
};

class CLogNodes final : public CLogObject {
 public:
  using CLogObject::CLogObject;

  int32_t GetCount();
  Platform::CRuntimePtr<LogNode> GetOwner();
  Platform::CRuntimePtr<ILogObject> GetAt(int32_t index);
  Platform::CRuntimePtr<ILogObject> Add(const Platform::HString& type);
  Platform::CRuntimePtr<ILogObject> Insert(int32_t index, const Platform::HString& type);
  Platform::CRuntimePtr<ILogObject> InsertReference(int32_t index, bool objectReference);
  void Move(int32_t from, int32_t to);
  void RemoveAt(int32_t index);
};

class CLogMCID final : public CLogObject {
 public:
  using CLogObject::CLogObject;

  int32_t GetMCID();
};

// Marked-content and object references: the targets behind "StmOwn" or "Obj".
class CLogTargets : public CLogObject {
 public:
  using CLogObject::CLogObject;

  Platform::CRuntimePtr<Page> GetPage();
  void PutPage(Page* value);
  Platform::CRuntimePtr<IAnnot> GetAnnotation();
  void PutAnnotation(IAnnot* value);
  Platform::CRuntimePtr<IImageObject> GetImage();
  void PutImage(IImageObject* value);

 protected:
  ::TQ::PDF::ILogReference* Reference() const;
};

class CLogReference final : public CLogTargets {
 public:
  using CLogTargets::CLogTargets;

  int32_t GetMCID();
  void PutMCID(int32_t value);
};

class CLogObjReference final : public CLogTargets {
 public:
  using CLogTargets::CLogTargets;
};

class CLogAttributes final : public CStructPart {
 public:
  CLogAttributes(ISmartPtr<::TQ::PDF::CLogAttributes> attributes, ::TQ::PDF::CDoc* doc);
  ~CLogAttributes();

  int32_t GetObjectCount();
  int32_t GetInteger(int32_t index, const Platform::HString& name);
  int32_t KeyCount(int32_t index);
  Platform::HString GetKey(int32_t index, int32_t position);
  void RemoveKey(int32_t index, const Platform::HString& name);
  Platform::HString GetText(int32_t index, const Platform::HString& name);
  void SetText(int32_t index, const Platform::HString& name, const Platform::HString& value, bool asName);
  double GetNumber(int32_t index, const Platform::HString& name);
  void SetNumber(int32_t index, const Platform::HString& name, double value);
  bool GetBoolean(int32_t index, const Platform::HString& name);
  void SetBoolean(int32_t index, const Platform::HString& name, bool value);
  Platform::CRuntimePtr<RawProps> GetArray(int32_t index, const Platform::HString& name, bool create);

 private:
  ISmartPtr<::TQ::PDF::CLogAttributes> m_attributes;
};

// The maps are asked of the structure at every call: a new tree comes with new maps.
class CLogClasses final : public CStructPart {
 public:
  using CStructPart::CStructPart;

  int32_t GetCount();
  Platform::HString GetName(int32_t index);
  Platform::CRuntimePtr<LogAttributes> GetClass(const Platform::HString& name);
  Platform::CRuntimePtr<LogAttributes> CreateClass(const Platform::HString& name);
  void RemoveName(const Platform::HString& name);
};

class CLogRoles final : public CStructPart {
 public:
  using CStructPart::CStructPart;

  int32_t GetCount();
  Platform::HString GetName(int32_t index);
  Platform::HString GetRole(const Platform::HString& type);
  void SetRole(const Platform::HString& type, const Platform::HString& standardType);
  void RemoveName(const Platform::HString& type);
};

class CLogRelation final : public CStructPart {
 public:
  CLogRelation(ISmartPtr<::TQ::PDF::CLogRelation> relation, ::TQ::PDF::CDoc* doc);
  ~CLogRelation();

  int32_t GetCount();
  int32_t GetFilledCount();
  Platform::CRuntimePtr<LogNode> GetAt(int32_t index);
  int32_t Add(LogNode* node);
  void SetAt(int32_t index, LogNode* node);
  Platform::CRuntimePtr<LogNode> FindByMCID(int32_t mcid);

 private:
  ISmartPtr<::TQ::PDF::CLogRelation> m_relation;
};

class CObjectFinder final : public CStructPart {
 public:
  CObjectFinder(ISmartPtr<::TQ::PDF::CObjectFinder> finder, ::TQ::PDF::CDoc* doc);
  ~CObjectFinder();

  void SetStructureType(const Platform::HString& type);
  void SetMCID(int32_t mcid);
  Platform::CRuntimePtr<ILogObject> FindNext();

 private:
  ISmartPtr<::TQ::PDF::CObjectFinder> m_finder;
};

class CMarkInfo final {
 public:
  CMarkInfo(::TQ::Content::IMarkInfoEx* info, IRefObject* content, ::TQ::PDF::CDoc* doc);
  ~CMarkInfo();
  CMarkInfo(const CMarkInfo&) = delete;
  CMarkInfo& operator=(const CMarkInfo&) = delete;
  const CAnchor& GetAnchor() const { return m_anchor; }

  Platform::HString GetTag();
  Platform::CRuntimePtr<RawProps> GetProperties();
  int32_t GetMCID();
  void PutMCID(int32_t value);
  Platform::CRuntimePtr<ILayer> GetLayer();
  void PutLayer(ILayer* value);
  void ResetProperties(bool remove, bool second);

 private:
  CAnchor m_anchor;
  // Keeps the document of the layers alive as long as the content.
  CAnchor m_docAnchor;
  ::TQ::Content::IMarkInfoEx* m_info;
  ::TQ::PDF::CDoc* m_doc;
};

// Objects over a small tagged document of their own, for the boundary sweep.
Platform::CRuntimePtr<LogicalStructure> SampleLogicalStructure();
Platform::CRuntimePtr<LogNode> SampleLogNode();
Platform::CRuntimePtr<LogNodes> SampleLogNodes();
Platform::CRuntimePtr<LogMCID> SampleLogMCID();
Platform::CRuntimePtr<LogReference> SampleLogReference();
Platform::CRuntimePtr<LogObjReference> SampleLogObjReference();
Platform::CRuntimePtr<LogAttributes> SampleLogAttributes();
Platform::CRuntimePtr<LogClasses> SampleLogClasses();
Platform::CRuntimePtr<LogRoles> SampleLogRoles();
Platform::CRuntimePtr<LogRelation> SampleLogRelation();
Platform::CRuntimePtr<ObjectFinder> SampleObjectFinder();
Platform::CRuntimePtr<MarkInfo> SampleMarkInfo();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
