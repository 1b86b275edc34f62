#pragma once
// The document-level properties of a PDF document as runtime classes: the catalog, trailer and
// information entries (DocProperties), the document scripts, the viewer options, the options of
// the next save, and the raw view of one dictionary or array (RawProps).
//
// Every wrapper here stands over the content the engine document holds now: it keeps the
// document counted through its anchor and asks the document for the part at each call, so a
// wrapper made before the content was replaced raises ErrorInvalidUse instead of reaching the
// objects that went with the old content.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_parts.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_reqs.h"
#include "tq/uwp/pdf/doc_scripts.h"
#include "tq/uwp/pdf/doc_security.h"
#include "tq/uwp/pdf/form_data.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/save_options.h"
#include "tq/uwp/pdf/signature.h"
#include "tq/uwp/pdf/signatures.h"
#include "tq/uwp/pdf/viewer_options.h"

namespace TQ::PDF {
class CDoc;
class CDocProps;
class CCommonDocProps;
class IRawProps;
}  // namespace TQ::PDF

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::PDF {

class ActionJScript;
class IPDFAction;
class PDFActions;

// Makers for the classes that hand these out. Each wrapper keeps `doc` alive and goes stale when
// the document bumps its anchor generation.
Platform::CRuntimePtr<DocProperties> MakeDocProperties(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<DocScripts> MakeDocScripts(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<ViewerOptions> MakeViewerOptions(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<SaveOptions> MakeSaveOptions(::TQ::PDF::CDoc* doc);
// A raw view over an engine view of an object that `owner` (the engine document, or another
// counted object whose anchor generation covers the viewed object) keeps; null gives null.
Platform::CRuntimePtr<RawProps> MakeRawProps(ISmartPtr<::TQ::PDF::IRawProps> view, IRefObject* owner);

namespace Impl {

// What the wrappers over a part of the engine document share: the anchor on the document.
class CDocPart {
 public:
  explicit CDocPart(::TQ::PDF::CDoc* doc);
  const CAnchor& GetAnchor() const { return m_anchor; }

 protected:
  ::TQ::PDF::CDoc* Doc() const { return m_doc; }
  // The catalog object of the document's current content.
  ::TQ::PDF::CDocProps* Props() const;
  ::TQ::PDF::CCommonDocProps* Options() const;

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

class CDocProperties : public CDocPart {
 public:
  using CDocPart::CDocPart;

  // The identifiers read as one code unit per byte and written from hexadecimal text (an odd
  // count, a non-hex digit or null raises ErrorInvalidParam).
  Platform::HString GetFileID();
  void PutFileID(const Platform::HString& value);
  Platform::HString GetChangingID();
  void PutChangingID(const Platform::HString& value);
  Platform::HString GetVersion();
  void PutVersion(const Platform::HString& value);
  bool GetIsLinearized();
  Platform::HString GetExtensionBaseVersion(const Platform::HString& prefix);
  int32_t GetExtensionLevel(const Platform::HString& prefix);
  void SetExtension(const Platform::HString& prefix, const Platform::HString& baseVersion, int32_t level);
  int32_t GetRevisionCount();
  int32_t GetCurrentRevision();
  // The "OpenAction" when it is a dictionary, else null.
  Platform::CRuntimePtr<IPDFAction> GetOpenAction();
  // Kind 0 removes "OpenAction" and gives null.
  Platform::CRuntimePtr<IPDFAction> SetOpenAction(int32_t kind);
  // The document's triggers only; others raise ErrorInvalidParam.
  Platform::CRuntimePtr<PDFActions> GetActions(int32_t trigger);
  int32_t GetInfoCount();
  Platform::HString GetInfoKey(int32_t index);
  Platform::HString GetInfo(const Platform::HString& key);
  void SetInfo(const Platform::HString& key, const Platform::HString& value);
  // ErrorInvalidFormat for an absent or unreadable date.
  Platform::DateTime GetCreationDate();
  Platform::DateTime GetModDate();
  Platform::HString GetMetadata();
  void PutMetadata(const Platform::HString& value);
  Platform::CRuntimePtr<RawProps> GetPieceInfo(const Platform::HString& application, bool create);
  Platform::HString GetTitle() { return InfoOf(u"Title"); }
  void PutTitle(const Platform::HString& value) { SetInfoOf(u"Title", value); }
  Platform::HString GetSubject() { return InfoOf(u"Subject"); }
  void PutSubject(const Platform::HString& value) { SetInfoOf(u"Subject", value); }
  Platform::HString GetAuthor() { return InfoOf(u"Author"); }
  void PutAuthor(const Platform::HString& value) { SetInfoOf(u"Author", value); }
  Platform::HString GetCreator() { return InfoOf(u"Creator"); }
  void PutCreator(const Platform::HString& value) { SetInfoOf(u"Creator", value); }
  Platform::HString GetProducer() { return InfoOf(u"Producer"); }
  // The producer is the engine's: always ErrorInvalidUse.
  void PutProducer(const Platform::HString& value) { SetInfoOf(u"Producer", value); }
  int32_t GetXFAKind();
  Platform::CRuntimePtr<RawProps> GetLegal(bool create);
  // The form's signature fields and form data, and the signatures of "Perms" (null name:
  // ErrorInvalidParam; null when there is no such entry).
  Platform::CRuntimePtr<Signatures> GetSignatures();
  Platform::CRuntimePtr<FormData> GetFormData();
  Platform::CRuntimePtr<Signature> GetPermSignature(const Platform::HString& name);
  Platform::CRuntimePtr<ViewerOptions> GetViewerOptions();
  Platform::CRuntimePtr<DocSecurity> GetSecurity();
  Platform::CRuntimePtr<DocScripts> GetScripts();
  // The catalog's "AF" list, bound to the document's content as the properties are.
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles();
  Platform::HString GetBaseURI();
  void PutBaseURI(const Platform::HString& value);
  bool GetRevisionSelectionBlocked();
  Platform::CRuntimePtr<SaveOptions> GetSaveOptions();
  // The destination array of "OpenAction"; null when the open action is none or a dictionary.
  Platform::CRuntimePtr<Dest> GetOpenDest();
  Platform::CRuntimePtr<DocParts> GetDocParts(bool create);
  Platform::CRuntimePtr<DocReqs> GetRequirements();
  Platform::CRuntimePtr<LogicalStructure> GetLogicalStructure();

 private:
  Platform::HString InfoOf(const char16_t* key);
  void SetInfoOf(const char16_t* key, const Platform::HString& value);
  Platform::DateTime DateOf(bool creation);
};

class CDocScripts : public CDocPart {
 public:
  using CDocPart::CDocPart;

  int32_t GetCount();
  // ErrorOutOfRange at or beyond the count (a negative index included).
  Platform::HString GetName(int32_t index);
  // Null, or a name not in the tree, raises ErrorInvalidParam; an entry that is no dictionary
  // gives null, one that is an action of another kind ErrorInvalidFormat.
  Platform::CRuntimePtr<ActionJScript> GetScript(const Platform::HString& name);
  // Null, or a name already there, raises ErrorInvalidParam.
  Platform::CRuntimePtr<ActionJScript> AddScript(const Platform::HString& name);
  // Null, or a name that is not there, changes nothing.
  void RemoveScript(const Platform::HString& name);
};

class CViewerOptions : public CDocPart {
 public:
  using CDocPart::CDocPart;

  // 0 for a missing layout and for a name that is none of the six.
  int32_t GetPageLayout();
  void PutPageLayout(int32_t value);
  uint32_t GetViewerFlags();
  void PutViewerFlags(uint32_t value);
};

class CSaveOptions : public CDocPart {
 public:
  using CDocPart::CDocPart;

  bool GetUpdateFileID();
  void PutUpdateFileID(bool value);
  bool GetUpdateModDate();
  void PutUpdateModDate(bool value);
  bool GetUpdateMetadata();
  void PutUpdateMetadata(bool value);
  bool GetEncryptMetadata();
  void PutEncryptMetadata(bool value);
  bool GetClearRevisionBlock();
  void PutClearRevisionBlock(bool value);
  int32_t GetDeclaredPDFALevel();
  void PutDeclaredPDFALevel(int32_t value);
  bool GetLinearize();
  void PutLinearize(bool value);
};

class CRawProps {
 public:
  CRawProps(ISmartPtr<::TQ::PDF::IRawProps> view, IRefObject* owner);
  ~CRawProps();
  const CAnchor& GetAnchor() const { return m_anchor; }

  // A null key raises ErrorInvalidParam in every member that takes one.
  uint32_t GetCount();
  Platform::HString GetKeyAt(uint32_t index);
  int32_t GetKind(const Platform::HString& key);
  Platform::HString GetString(const Platform::HString& key);
  // A null value stores the empty text (or the empty name).
  void SetString(const Platform::HString& key, const Platform::HString& value, bool asName);
  double GetNumber(const Platform::HString& key);
  void SetNumber(const Platform::HString& key, double value);
  bool GetBool(const Platform::HString& key);
  void SetBool(const Platform::HString& key, bool value);
  Platform::CRuntimePtr<RawProps> GetProps(const Platform::HString& key);
  void AddProps(const Platform::HString& key, bool dictionary);
  Platform::CRuntimePtr<SequentialStream> GetStream(const Platform::HString& key);
  // A null or busy stream raises ErrorInvalidParam before anything is stored.
  void SetStream(const Platform::HString& key, SequentialStream* data);
  void Remove(const Platform::HString& key);

 private:
  ISmartPtr<::TQ::PDF::IRawProps> m_view;
  CAnchor m_anchor;
};

// For the boundary sweep: wrappers over a new empty document.
Platform::CRuntimePtr<DocProperties> SampleDocProperties();
Platform::CRuntimePtr<DocScripts> SampleDocScripts();
Platform::CRuntimePtr<ViewerOptions> SampleViewerOptions();
Platform::CRuntimePtr<SaveOptions> SampleSaveOptions();
Platform::CRuntimePtr<RawProps> SampleRawProps();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
