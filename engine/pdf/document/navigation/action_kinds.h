#pragma once
// Actions: what a document does when it opens, a page shows, a link is clicked or an outline
// item is chosen. Each action is a dictionary whose "S" names its kind; its object is a typed
// view over that dictionary, attached to it, that reads and writes the kind's entries. Nothing
// here performs an action: no file is opened, no program started, no address fetched.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class CDest;
class IDictionary;
class IFieldsListEx;
class IFileRef;
class ILayer;
class IMediaRendition;
class IPageTransition;
class ISoundStream;

// One bit per kind.
enum ActionType : uint32_t {
  ActionGoTo = 0x1,
  ActionGoToR = 0x2,
  ActionGoToE = 0x4,
  ActionThread = 0x8,
  ActionURI = 0x10,
  ActionLaunch = 0x20,
  ActionSound = 0x40,
  ActionMovie = 0x80,
  ActionHide = 0x100,
  ActionNamed = 0x200,
  ActionSubmitForm = 0x400,
  ActionResetForm = 0x800,
  ActionImportData = 0x1000,
  ActionJavaScript = 0x2000,
  ActionSetOCGState = 0x4000,
  ActionRendition = 0x8000,
  ActionTrans = 0x10000,
  ActionGoTo3DView = 0x20000,
  ActionRichMedia = 0x40000,
  ActionGoToDp = 0x80000,
};

// Every action object; its public kind (GetType) is left unimplemented.
class IPDFAction : public IRefObject {
 public:
  virtual uint32_t GetActionType() = 0;

 protected:
  ~IPDFAction() = default;
};

class IActionGoTo : public IPDFAction {
 public:
  // "D" as a name or string, else null.
  virtual ISmartPtr<IStr> GetNamedDest() = 0;
  virtual void SetNamedDest(const char16_t* name) = 0;
  // A view of "D" when it is an array, else null.
  virtual ISmartPtr<CDest> GetDest() = 0;
  // A new default destination stored as "D".
  virtual ISmartPtr<CDest> CreateDest() = 0;

 protected:
  ~IActionGoTo() = default;
};

class IActionGoToRemote : public IActionGoTo {
 public:
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  virtual void SetFile(IFileRef* file) = 0;
  virtual bool GetNewWindow() = 0;
  virtual void SetNewWindow(bool newWindow) = 0;

 protected:
  ~IActionGoToRemote() = default;
};

class IActionGoToEmbedded : public IActionGoToRemote {
 public:
  virtual ISmartPtr<IRefObject> GetTarget(bool create) = 0;

 protected:
  ~IActionGoToEmbedded() = default;
};

class IActionGoToThread : public IPDFAction {
 public:
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  virtual void SetFile(IFileRef* file) = 0;
  virtual ISmartPtr<IRefObject> GetBead() = 0;
  virtual void SetBead(IRefObject* bead) = 0;

 protected:
  ~IActionGoToThread() = default;
};

class IActionGoToURI : public IPDFAction {
 public:
  virtual ISmartPtr<IStr> GetURI() = 0;
  // Stored as a 7-bit string: addresses with a scheme normalised, other text with its
  // non-ASCII characters percent-encoded from UTF-8.
  virtual void SetURI(const char16_t* uri) = 0;
  virtual bool GetIsMap() = 0;
  virtual void SetIsMap(bool isMap) = 0;

 protected:
  ~IActionGoToURI() = default;
};

class IActionGoTo3DView : public IPDFAction {
 public:
  virtual ISmartPtr<IRefObject> GetTargetAnnot() = 0;
  virtual void SetTargetAnnot(IRefObject* annotation) = 0;
  virtual ISmartPtr<IRefObject> GetView() = 0;
  virtual void SetView(IRefObject* view) = 0;
  // 0 default, 1 first, 2 next, 3 previous, 4 last.
  virtual int32_t GetViewSelector() = 0;
  virtual void SetViewSelector(int32_t selector) = 0;

 protected:
  ~IActionGoTo3DView() = default;
};

class IActionGoToDocPart : public IPDFAction {
 public:
  virtual ISmartPtr<IRefObject> GetDocPart() = 0;
  virtual void SetDocPart(IRefObject* part) = 0;

 protected:
  ~IActionGoToDocPart() = default;
};

class IActionNamed : public IPDFAction {
 public:
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;

 protected:
  ~IActionNamed() = default;
};

class IActionLaunch : public IPDFAction {
 public:
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  virtual void SetFile(IFileRef* file) = 0;
  virtual bool GetNewWindow() = 0;
  virtual void SetNewWindow(bool newWindow) = 0;
  virtual ISmartPtr<IStr> GetWinFile() = 0;
  virtual void SetWinFile(const char16_t* file) = 0;
  virtual ISmartPtr<IStr> GetWinDir() = 0;
  virtual void SetWinDir(const char16_t* dir) = 0;
  virtual ISmartPtr<IStr> GetWinParams() = 0;
  virtual void SetWinParams(const char16_t* params) = 0;
  virtual bool GetWinPrint() = 0;
  virtual void SetWinPrint(bool print) = 0;

 protected:
  ~IActionLaunch() = default;
};

// Plays a sound.
class IActionPlaySound : public IPDFAction {
 public:
  // A new sound stream object over "Sound", created empty (by reference) when missing.
  virtual ISmartPtr<ISoundStream> GetSound() = 0;
  // -1 to 1 (1 when absent); a setter clamps to that range.
  virtual double GetVolume() = 0;
  virtual void SetVolume(double volume) = 0;
  virtual bool GetSynchronous() = 0;
  virtual void SetSynchronous(bool synchronous) = 0;
  virtual bool GetRepeat() = 0;
  virtual void SetRepeat(bool repeat) = 0;
  virtual bool GetMix() = 0;
  virtual void SetMix(bool mix) = 0;

 protected:
  ~IActionPlaySound() = default;
};

// Movie operations ("Operation").
enum MovieOperation : int32_t { MoviePlay = 0, MovieStop = 1, MoviePause = 2, MovieResume = 3 };

class IActionPlayMovie : public IPDFAction {
 public:
  // The movie annotation of "Annotation", else null.
  virtual ISmartPtr<IRefObject> GetAnnotation() = 0;
  virtual void SetAnnotation(IRefObject* annotation) = 0;
  virtual ISmartPtr<IStr> GetTitle() = 0;
  // Null or empty removes "T".
  virtual void SetTitle(const char16_t* title) = 0;
  virtual int32_t GetOperation() = 0;
  virtual void SetOperation(int32_t operation) = 0;

 protected:
  ~IActionPlayMovie() = default;
};

// Hides or shows annotations and fields: "T" holds one annotation dictionary, one field name or
// an array of both.
class IActionHide : public IPDFAction {
 public:
  virtual bool GetHide() = 0;
  virtual void SetHide(bool hide) = 0;
  virtual uint32_t GetTargetCount() = 0;
  // Past the count: ErrorInvalidParam. Null for a target of the other sort.
  virtual ISmartPtr<IStr> GetTargetName(uint32_t index) = 0;
  virtual ISmartPtr<IRefObject> GetTargetAnnot(uint32_t index) = 0;
  virtual void AddTargetName(const char16_t* name) = 0;
  // An annotation already among the targets is not added twice.
  virtual void AddTargetAnnot(IRefObject* annotation) = 0;
  virtual void RemoveTarget(uint32_t index) = 0;

 protected:
  ~IActionHide() = default;
};

// Submit formats.
enum SubmitFormat : int32_t { SubmitFDF = 1, SubmitPDF = 2, SubmitXFDF = 3, SubmitHTML = 4 };

// Submit options: each stands for one bit of "Flags".
enum SubmitOption : uint32_t {
  SubmitExclude = 0x1,               // Flags 0x1
  SubmitIncludeNoValueFields = 0x2,  // 0x2
  SubmitGetMethod = 0x4,             // 0x8
  SubmitCoordinates = 0x8,           // 0x10
  SubmitIncludeAppendSaves = 0x10,   // 0x40
  SubmitIncludeAnnotations = 0x20,   // 0x80
  SubmitExclNonUserAnnots = 0x40,    // 0x400
  SubmitExclFKey = 0x80,             // 0x800
  SubmitEmbedForm = 0x100,           // 0x1000
};

class IActionSubmitForm : public IPDFAction {
 public:
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  virtual void SetFile(IFileRef* file) = 0;
  virtual int32_t GetFormat() = 0;
  // 1 to 4, else ErrorInvalidParam; the option bits stay.
  virtual void SetFormat(int32_t format) = 0;
  virtual uint32_t GetOptions() = 0;
  // The format bits stay.
  virtual void SetOptions(uint32_t options) = 0;
  // A new view of "Fields".
  virtual ISmartPtr<IFieldsListEx> GetFields() = 0;

 protected:
  ~IActionSubmitForm() = default;
};

class IActionResetForm : public IPDFAction {
 public:
  virtual ISmartPtr<IFieldsListEx> GetFields() = 0;
  // Bit 0x1 of "Flags", which is written back when the document is saved.
  virtual bool GetExclude() = 0;
  virtual void SetExclude(bool exclude) = 0;

 protected:
  ~IActionResetForm() = default;
};

class IActionImportForm : public IPDFAction {
 public:
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  virtual void SetFile(IFileRef* file) = 0;

 protected:
  ~IActionImportForm() = default;
};

// A script; nothing here runs it.
class IActionJScript : public IPDFAction {
 public:
  // "JS" as a string, or a stream decoded within the decode limit; anything else, or a stream
  // that decodes to more than a script may hold, raises ErrorInvalidFormat.
  virtual ISmartPtr<IStr> GetScript() = 0;
  // Always written as UTF-16; null raises ErrorInvalidUse.
  virtual void SetScript(const char16_t* script) = 0;

 protected:
  ~IActionJScript() = default;
};

// Layer states of "State".
enum LayerState : int32_t { LayerStateNone = -1, LayerStateOff = 0, LayerStateOn = 1, LayerStateToggle = 2 };

// Switches layers: "State" holds state names, each followed by the groups it applies to.
class IActionLayerState : public IPDFAction {
 public:
  virtual bool GetPreserveRB() = 0;
  virtual void SetPreserveRB(bool preserve) = 0;
  // The groups of "State" (names not counted).
  virtual uint32_t GetLayerCount() = 0;
  // The layer of the group at `index` among the groups, or null; past the count ErrorInvalidParam.
  virtual ISmartPtr<ILayer> GetLayer(uint32_t index) = 0;
  // The state of the name before the layer's group (LayerStateNone without one); a layer that
  // is not in "State" raises ErrorInvalidParam.
  virtual int32_t GetLayerState(IRefObject* layer) = 0;
  // Puts the layer under `state` (0 to 2); a layer already in "State" stays as it is.
  virtual void AddLayer(IRefObject* layer, int32_t state) = 0;
  // Removes the element at `position` of "State" (names count); past the end ErrorOutOfRange.
  virtual void RemoveAt(uint32_t position) = 0;

 protected:
  ~IActionLayerState() = default;
};

// Rendition operations: 0 to 3 are "OP" 4, 1, 2, 3; 32 stands for no "OP" (or "OP" 0) and 33
// for a value none of these names.
enum RenditionOperation : int32_t { RenditionNoOperation = 32, RenditionOtherOperation = 33 };

class IActionRendition : public IPDFAction {
 public:
  virtual int32_t GetOperation() = 0;
  virtual void SetOperation(int32_t operation) = 0;
  // "JS" as a string, or a stream decoded as UTF-8; null otherwise.
  virtual ISmartPtr<IStr> GetScript() = 0;
  virtual void SetScript(const char16_t* script) = 0;
  // The rendition of "R"; when missing and `create` is set, a new selector (`selector`) or
  // media rendition stored by reference; else null.
  virtual ISmartPtr<IMediaRendition> GetRendition(bool create, bool selector) = 0;

 protected:
  ~IActionRendition() = default;
};

class IActionTransition : public IPDFAction {
 public:
  // A new view of the action's "Trans".
  virtual ISmartPtr<IPageTransition> GetTransition() = 0;

 protected:
  ~IActionTransition() = default;
};

// Rich-media commands: the entries stay as they were read.
class IActionRichMedia : public IPDFAction {
 protected:
  ~IActionRichMedia() = default;
};

// The "S" name written for a kind, or null for a code that is no kind.
const char* ActionTypeName(uint32_t type);
// The kind read from an action's "S": 0 when missing or not recognised.
uint32_t GetActionType(IDictionary* action);
// The object of an action dictionary, without a reference for the caller: the one attached,
// else a new one of `type` (0: read from "S", and ErrorInvalidFormat when that gives none).
// Null for a null dictionary or a code that is no kind.
IPDFAction* CreateActionObject(IDictionary* action, uint32_t type);
// The dictionary of an action object, or null.
IDictionary* ActionDictionary(IPDFAction* action);

}  // namespace PDF
}  // namespace TQ
