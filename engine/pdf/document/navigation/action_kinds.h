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
class IFileRef;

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
