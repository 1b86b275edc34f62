#pragma once
// The public actions: one class per action kind over its engine action, the action chain of one
// owner and trigger (PDFActions), the target path of an embedded go-to (EmbRelationship), the
// event code handed to event handlers (PDFEvent), and the conversions between engine actions and
// public objects that every owner of actions hands its actions out with.
//
// Every action class stands for its engine action through the engine handle (family Action), so
// unwrapping never trusts a kind read through the public interface. Actions, chains and targets
// are anchored on the engine document that holds their dictionaries: once it replaces its content
// every member raises ErrorInvalidUse. Nothing here performs an action: an address or a program
// named by an action is only read and written.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::PDF {
class CDoc;
class CEmbRelationship;
class IPDFAction;
class IPDFActions;
class IPDFEvent;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

class ArticlePage;
class C3DArtwork;
class C3DView;
class Dest;
class DocPart;
class EmbRelationship;
class FieldsList;
class FileRef;
class IAnnot;
class ILayer;
class IMediaRendition;
class IPDFAction;
class IPDFEvent;
class PageTransition;
class PDFActions;
class SoundStream;

// The action kinds as they cross the boundary: the engine's kind bits.
enum ActionType : int32_t {
  ActionTypeGoTo = 0x1,
  ActionTypeGoToRemote = 0x2,
  ActionTypeGoToEmbedded = 0x4,
  ActionTypeGoToThread = 0x8,
  ActionTypeGoToURI = 0x10,
  ActionTypeLaunch = 0x20,
  ActionTypePlaySound = 0x40,
  ActionTypePlayMovie = 0x80,
  ActionTypeHide = 0x100,
  ActionTypeNamed = 0x200,
  ActionTypeSubmitForm = 0x400,
  ActionTypeResetForm = 0x800,
  ActionTypeImportForm = 0x1000,
  ActionTypeJScript = 0x2000,
  ActionTypeLayerState = 0x4000,
  ActionTypeRendition = 0x8000,
  ActionTypeTransition = 0x10000,
  ActionTypeGoTo3DView = 0x20000,
  ActionTypeRichMediaExecute = 0x40000,
  ActionTypeGoToDocPart = 0x80000,
};

// The hand-out of an action: null gives null; otherwise a new object of the class its kind calls
// for (plain Action for rich-media actions), taking over `action`. `doc` is the engine document
// whose objects hold the action's dictionary; the object keeps it and goes stale when it replaces
// its content.
Platform::CRuntimePtr<IPDFAction> WrapAction(ISmartPtr<::TQ::PDF::IPDFAction> action, ::TQ::PDF::CDoc* doc);
// The engine action behind a public action, no reference added; null for null. An object that is
// no action of this library (an application's own IPDFAction among them) raises
// ErrorInvalidParam, one whose document replaced its content since ErrorInvalidUse.
::TQ::PDF::IPDFAction* UnwrapAction(IPDFAction* action);
::TQ::PDF::IPDFAction* UnwrapAction(Platform::IRuntimeObject* object);
// The hand-out of an owner's action chain for one trigger (the owner's engine list, taken over);
// null gives null.
Platform::CRuntimePtr<PDFActions> MakeActions(ISmartPtr<::TQ::PDF::IPDFActions> actions,
                                              ::TQ::PDF::CDoc* doc);
// The event handed to an event handler: a new PDFEvent holding the event's code (engine events
// live only while they are raised, so nothing of them is kept); null gives null.
Platform::CRuntimePtr<IPDFEvent> WrapPDFEvent(::TQ::PDF::IPDFEvent* event);

namespace Impl {

// What every action class holds: the document (through the anchor) and one counted reference
// to the engine action. The kind classes below add the members of their kind.
class CActionObject : public IEngineHandle {
 public:
  CActionObject(ISmartPtr<::TQ::PDF::IPDFAction> action, ::TQ::PDF::CDoc* doc);
  ~CActionObject();
  CActionObject(const CActionObject&) = delete;
  CActionObject& operator=(const CActionObject&) = delete;

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Action; }
  void* GetEnginePointer() const noexcept override;
  const void* GetEngineIdentity() const noexcept override;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IPDFAction* GetAction() const noexcept { return m_action.Get(); }
  ::TQ::PDF::CDoc* GetDoc() const noexcept { return m_doc; }

  int32_t GetType() const;

 protected:
  // The engine action as the interface of its kind; the wrapper was made for that kind.
  template <class I>
  I* As() const;

 private:
  // Declared first so that the action goes before its document.
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IPDFAction> m_action;
};

class CActionGoTo : public CActionObject {
 public:
  using CActionObject::CActionObject;
  // A null name raises ErrorInvalidParam, a name the document does not define as well.
  Platform::HString GetNamedDest() const;
  void PutNamedDest(const Platform::HString& value);
  // The explicit destination of "D"; null when "D" names one.
  Platform::CRuntimePtr<Dest> GetDest() const;
  // A new default destination replaces "D".
  Platform::CRuntimePtr<Dest> CreateDest();
};

class CActionGoToRemote : public CActionGoTo {
 public:
  using CActionGoTo::CActionGoTo;
  Platform::CRuntimePtr<FileRef> GetFile() const;
  // Null raises ErrorInvalidParam, a file of another document ErrorInvalidUse.
  void PutFile(FileRef* value);
  bool GetNewWindow() const;
  void PutNewWindow(bool value);
};

class CActionGoToEmbedded : public CActionGoToRemote {
 public:
  using CActionGoToRemote::CActionGoToRemote;
  Platform::CRuntimePtr<EmbRelationship> GetTarget(bool create);
};

class CActionGoToThread : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<FileRef> GetFile() const;
  void PutFile(FileRef* value);
  // The bead "B" names (by reference or as an index into the thread); null when none is found.
  Platform::CRuntimePtr<ArticlePage> GetBead() const;
  // Names the bead and its thread; null raises ErrorInvalidParam, a bead of another document
  // ErrorInvalidUse.
  void PutBead(ArticlePage* value);
};

class CActionGoToDocPart : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<DocPart> GetDocPart() const;
  // Null raises ErrorInvalidParam.
  void PutDocPart(DocPart* value);
};

class CActionGoTo3DView : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<C3DArtwork> GetTarget() const;
  // Null or an annotation of another document raises ErrorInvalidParam.
  void PutTarget(C3DArtwork* value);
  Platform::CRuntimePtr<C3DView> GetView() const;
  // Null raises ErrorInvalidParam.
  void PutView(C3DView* value);
  int32_t GetViewSelector() const;
  void PutViewSelector(int32_t value);
};

class CActionGoToURI : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::HString GetURI() const;
  // Null raises ErrorInvalidParam.
  void PutURI(const Platform::HString& value);
  bool GetIsMap() const;
  void PutIsMap(bool value);
};

class CActionLaunch : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::HString GetWinFile() const;
  void PutWinFile(const Platform::HString& value);
  Platform::HString GetWinDirectory() const;
  void PutWinDirectory(const Platform::HString& value);
  Platform::HString GetWinParameters() const;
  void PutWinParameters(const Platform::HString& value);
  bool GetWinPrint() const;
  void PutWinPrint(bool value);
  Platform::CRuntimePtr<FileRef> GetFile() const;
  void PutFile(FileRef* value);
  bool GetNewWindow() const;
  void PutNewWindow(bool value);
};

class CActionNamed : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::HString GetName() const;
  void PutName(const Platform::HString& value);
};

class CActionHide : public CActionObject {
 public:
  using CActionObject::CActionObject;
  bool GetHide() const;
  void PutHide(bool value);
  int32_t GetTargetCount() const;
  // A negative index counts as a huge one: ErrorInvalidParam.
  Platform::HString GetTargetName(int32_t index);
  Platform::CRuntimePtr<IAnnot> GetTargetAnnot(int32_t index);
  void AddTargetName(const Platform::HString& fieldName);
  void AddTargetAnnot(IAnnot* annot);
  void RemoveTarget(int32_t index);
};

class CActionImportForm : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<FileRef> GetFile() const;
  void PutFile(FileRef* value);
};

class CActionResetForm : public CActionObject {
 public:
  using CActionObject::CActionObject;
  // The fields named by "Fields", as a list that writes back to it.
  Platform::CRuntimePtr<FieldsList> GetFields() const;
  bool GetExclude() const;
  void PutExclude(bool value);
};

class CActionSubmitForm : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<FileRef> GetFile() const;
  void PutFile(FileRef* value);
  int32_t GetFormat() const;
  // 1 to 4, else ErrorInvalidParam with "Flags" unchanged.
  void PutFormat(int32_t value);
  int32_t GetOptions() const;
  void PutOptions(int32_t value);
  Platform::CRuntimePtr<FieldsList> GetFields() const;
};

class CActionJScript : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::HString GetScript() const;
  // Null raises ErrorInvalidUse.
  void PutScript(const Platform::HString& value);
};

class CActionPlayMovie : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<IAnnot> GetAnnot() const;
  void PutAnnot(IAnnot* value);
  Platform::HString GetTitle() const;
  void PutTitle(const Platform::HString& value);
  int32_t GetOperation() const;
  void PutOperation(int32_t value);
};

class CActionPlaySound : public CActionObject {
 public:
  using CActionObject::CActionObject;
  // Made empty when the action has none.
  Platform::CRuntimePtr<SoundStream> GetSound() const;
  double GetVolume() const;
  void PutVolume(double value);
  bool GetSynchronous() const;
  void PutSynchronous(bool value);
  bool GetRepeat() const;
  void PutRepeat(bool value);
  bool GetMix() const;
  void PutMix(bool value);
};

class CActionRendition : public CActionObject {
 public:
  using CActionObject::CActionObject;
  int32_t GetOperation() const;
  // 33 raises ErrorInvalidParam.
  void PutOperation(int32_t value);
  Platform::HString GetScript() const;
  void PutScript(const Platform::HString& value);
  // "R"; when missing and `create` is set, a new selector (`multi`) or media rendition.
  Platform::CRuntimePtr<IMediaRendition> GetRendition(bool create, bool multi);
};

class CActionTransition : public CActionObject {
 public:
  using CActionObject::CActionObject;
  Platform::CRuntimePtr<PageTransition> GetTransition() const;
};

class CActionLayerState : public CActionObject {
 public:
  using CActionObject::CActionObject;
  bool GetPreserveRB() const;
  void PutPreserveRB(bool value);
  int32_t GetLayerCount() const;
  // Past the count (a negative index among them) ErrorInvalidParam; null for a group the
  // document's layers do not know.
  Platform::CRuntimePtr<ILayer> GetLayer(int32_t index);
  // The state the layer is put in; a layer outside "State" (null among them) raises
  // ErrorInvalidParam.
  int32_t GetLayerState(ILayer* layer);
  // Puts the layer under `state` (0 off, 1 on, 2 toggle); a layer already listed stays as it is.
  void AddLayer(ILayer* layer, int32_t state);
  // A negative index counts as a huge one: ErrorOutOfRange.
  void RemoveAt(int32_t index);
};

// One owner's chain of actions for one trigger.
class CPDFActions {
 public:
  CPDFActions(ISmartPtr<::TQ::PDF::IPDFActions> actions, ::TQ::PDF::CDoc* doc);
  ~CPDFActions();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  // A negative index counts as a huge one: ErrorOutOfRange.
  Platform::CRuntimePtr<IPDFAction> GetAction(int32_t index);
  // A kind the trigger takes not, or a `before` outside the chain, raises ErrorInvalidParam.
  Platform::CRuntimePtr<IPDFAction> AddAction(int32_t type, IPDFAction* before);
  // Null, or an action outside the chain, raises ErrorInvalidParam.
  void RemoveAction(IPDFAction* action);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IPDFActions> m_actions;
};

// One level of the target path of an embedded go-to.
class CEmbRelationship {
 public:
  CEmbRelationship(ISmartPtr<::TQ::PDF::CEmbRelationship> target, ::TQ::PDF::CDoc* doc);
  ~CEmbRelationship();

  const CAnchor& GetAnchor() const { return m_anchor; }

  // A target without "R" raises ErrorInvalidFormat.
  bool GetIsChild() const;
  void PutIsChild(bool value);
  Platform::HString GetFileName() const;
  void PutFileName(const Platform::HString& value);
  int32_t GetPageIndex() const;
  Platform::HString GetPageName() const;
  // An empty name and index -1 raise ErrorInvalidParam.
  void SetPage(const Platform::HString& name, int32_t index);
  int32_t GetAnnotIndex() const;
  Platform::HString GetAnnotName() const;
  void SetAnnot(const Platform::HString& name, int32_t index);
  Platform::CRuntimePtr<EmbRelationship> GetTarget(bool create);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CEmbRelationship> m_target;
};

// The code of an event, kept by value.
class CPDFEvent {
 public:
  explicit CPDFEvent(int32_t code) : m_code(code) {}
  int32_t GetEventType() const { return m_code; }

 private:
  int32_t m_code;
};

// Objects over an action of a new document of their own, for the boundary sweep.
#define TQ_ACTION_KIND_CLASSES(X) \
  X(Action)                       \
  X(ActionGoTo)                   \
  X(ActionGoToRemote)             \
  X(ActionGoToEmbedded)           \
  X(ActionGoToThread)             \
  X(ActionGoToDocPart)            \
  X(ActionGoTo3DView)             \
  X(ActionGoToURI)                \
  X(ActionLaunch)                 \
  X(ActionNamed)                  \
  X(ActionHide)                   \
  X(ActionImportForm)             \
  X(ActionResetForm)              \
  X(ActionSubmitForm)             \
  X(ActionJScript)                \
  X(ActionPlayMovie)              \
  X(ActionPlaySound)              \
  X(ActionRendition)              \
  X(ActionTransition)             \
  X(ActionLayerState)
#define TQ_ACTION_SAMPLE(Class) Platform::CRuntimePtr<Platform::IRuntimeObject> Sample##Class();
TQ_ACTION_KIND_CLASSES(TQ_ACTION_SAMPLE)
#undef TQ_ACTION_SAMPLE
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePDFActions();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEmbRelationship();
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePDFEvent();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
