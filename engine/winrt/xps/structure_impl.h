#pragma once
// The public face of an XPS document's structure part with its outline, and of the package's
// core properties. Each wrapper holds the document (or package) that owns what it stands for,
// and asks it for the part on every call.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/outline_item.h"

namespace TQ::XPS {
class CDocStructure;
class CDocument;
class COutlineItem;
class CPackage;
class ICoreProperties;
}  // namespace TQ::XPS

namespace TQ::UWP::XPS {

class Document;

Platform::CRuntimePtr<DocStructure> MakeDocStructure(ISmartPtr<::TQ::XPS::CDocument> document);
Platform::CRuntimePtr<CoreProperties> MakeCoreProperties(ISmartPtr<::TQ::XPS::CPackage> package);

namespace Impl {

class CDocStructure final {
 public:
  explicit CDocStructure(ISmartPtr<::TQ::XPS::CDocument> document);
  ~CDocStructure();

  // Makes the outline when there is none (with that language when given) and gives its root;
  // with an outline, a null language gives its root and any other raises ErrorInvalidParam.
  Platform::CRuntimePtr<OutlineItem> CreateOutline(const Platform::HString& language);
  Platform::HString GetLanguage() const;
  Platform::CRuntimePtr<OutlineItem> GetOutline() const;

 private:
  ::TQ::XPS::CDocStructure* Structure() const;
  ISmartPtr<::TQ::XPS::CDocument> m_document;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class COutlineItem final {
 public:
  COutlineItem(ISmartPtr<::TQ::XPS::COutlineItem> item, ISmartPtr<::TQ::XPS::CDocument> document);
  ~COutlineItem();

  ::TQ::XPS::COutlineItem* GetEngineItem() const noexcept { return m_item.Get(); }

  Platform::HString GetDescription() const;
  void PutDescription(const Platform::HString& value);
  int32_t GetTargetPage() const;
  Platform::HString GetTargetName() const;
  Platform::CRuntimePtr<Document> GetTargetDocument() const;
  Platform::HString GetUri() const;
  void SetTargetText(const Platform::HString& target);
  bool GetIsInternal() const;
  // To the named link target of `document`, which must have a page.
  void SetTarget(const Platform::HString& name, Document* document);
  Platform::CRuntimePtr<OutlineItem> GetParent() const;
  Platform::CRuntimePtr<OutlineItem> GetFirstChild() const;
  Platform::CRuntimePtr<OutlineItem> GetNextChild(OutlineItem* child);
  // A new child after `after` (null: as the first child).
  Platform::CRuntimePtr<OutlineItem> InsertChild(const Platform::HString& description, OutlineItem* after);
  void RemoveChild(OutlineItem* child);
  // This item (with its children) under `parent`, after `after` (null: as its first child).
  void MoveTo(OutlineItem* parent, OutlineItem* after);
  bool IsEqual(OutlineItem* other);

 private:
  Platform::CRuntimePtr<OutlineItem> Wrap(::TQ::XPS::COutlineItem* item) const;
  ISmartPtr<::TQ::XPS::COutlineItem> m_item;
  ISmartPtr<::TQ::XPS::CDocument> m_document;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

// The text-valued core properties, by name; each user passes the macro it expands them with.
#define TQ_XPS_CORE_TEXTS(X) \
  X(Category)                \
  X(ContentStatus)           \
  X(ContentType)             \
  X(Creator)                 \
  X(Description)             \
  X(Identifier)              \
  X(Keywords)                \
  X(Language)                \
  X(LastModifiedBy)          \
  X(Revision)                \
  X(Subject)                 \
  X(Title)                   \
  X(Version)

// Every member raises ErrorInvalidUse once the package no longer has the part (after an Open of
// a package without one). Missing texts read null, missing dates the zero date.
class CCoreProperties final {
 public:
  explicit CCoreProperties(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CCoreProperties();

#define TQ_XPS_CORE_TEXT(Name)         \
  Platform::HString Get##Name() const; \
  void Put##Name(const Platform::HString& value);
  TQ_XPS_CORE_TEXTS(TQ_XPS_CORE_TEXT)
#undef TQ_XPS_CORE_TEXT
  Platform::DateTime GetCreated() const;
  void PutCreated(const Platform::DateTime& value);
  Platform::DateTime GetModified() const;
  void PutModified(const Platform::DateTime& value);
  Platform::DateTime GetLastPrinted() const;
  void PutLastPrinted(const Platform::DateTime& value);

 private:
  ::TQ::XPS::ICoreProperties* Props() const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

Platform::CRuntimePtr<DocStructure> SampleDocStructure();
Platform::CRuntimePtr<OutlineItem> SampleOutlineItem();
Platform::CRuntimePtr<CoreProperties> SampleCoreProperties();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
