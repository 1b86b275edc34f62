#pragma once
// The document-level properties of a PDF document: file identifiers, version and developer
// extensions, revisions, the open action, the information dictionary, metadata, piece
// information, signatures by permission, legal data, the base URI and the XFA state. Texts
// cross this interface as wide strings; text results are new counted strings or null.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class CDocSecurity;
class IFormData;
class CDest;
class IPDFAction;
class CActions;
class IViewerOptions;
class CLogicalStructure;
class CAssociatedFiles;
class CDocReqs;
class CDocScripts;
class ISignatures;
class CSignature;
class IRawProps;
class CDocParts;
class ISaveOptions;
class IDocObject;

class IDocProperties {
 public:
  // The first and second element of the trailer's ID array as upper-case hexadecimal.
  virtual ISmartPtr<IStr> GetPermanentID() = 0;
  virtual void SetPermanentID(const char16_t* hex) = 0;
  virtual ISmartPtr<IStr> GetChangingID() = 0;
  virtual void SetChangingID(const char16_t* hex) = 0;
  virtual CDocSecurity* GetDocSecurity() = 0;
  // The catalog's Version when it is a name, else the header version.
  virtual ISmartPtr<IStr> GetVersion() = 0;
  // "1.0" to "1.7" or "2.0"; sets the catalog's Version and the header version.
  virtual void SetVersion(const char16_t* version) = 0;
  virtual bool IsLinearized() = 0;
  virtual ISmartPtr<IStr> GetExtensionBaseVersion(const char16_t* prefix) = 0;
  virtual uint32_t GetExtensionLevel(const char16_t* prefix) = 0;
  // A null base version removes the extension.
  virtual void SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) = 0;
  virtual int32_t GetRevisionCount() = 0;
  virtual int32_t GetCurrentRevision() = 0;
  // New references or null.
  virtual CDest* GetOpenActionDest() = 0;
  virtual IPDFAction* GetOpenAction() = 0;
  virtual IPDFAction* SetOpenAction(int32_t kind) = 0;
  virtual CActions* CreateActions(uint32_t trigger) = 0;
  virtual uint32_t GetInfoCount() = 0;
  virtual ISmartPtr<IStr> GetInfoKey(uint32_t index) = 0;
  virtual ISmartPtr<IStr> GetInfoText(const char16_t* key) = 0;
  // A null value removes the entry; "Producer" belongs to the engine.
  virtual void SetInfoText(const char16_t* key, const char16_t* value) = 0;
  virtual DateRecord GetCreationDate() = 0;
  virtual DateRecord GetModDate() = 0;
  virtual ISmartPtr<IStr> GetMetadata() = 0;
  virtual void SetMetadata(const char16_t* text) = 0;
  virtual IRawProps* GetPieceInfo(const char16_t* application, bool create) = 0;
  virtual IViewerOptions* GetViewerOptions() = 0;
  virtual CLogicalStructure* GetLogicalStructure() = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  virtual CDocReqs* GetRequirements() = 0;
  virtual CDocScripts* GetScripts() = 0;
  virtual ISmartPtr<IStr> GetBaseURI() = 0;
  virtual void SetBaseURI(const char16_t* uri) = 0;
  // 0 no XFA form, 1 a static or dynamic form, 2 a dynamic form shown through its placeholder page.
  virtual int32_t GetXFAState() = 0;
  virtual ISignatures* GetSignatures() = 0;
  virtual CSignature* GetPermsSignature(const char16_t* name) = 0;
  virtual void SetPermsEntry(const char16_t* name, IDocObject* object) = 0;
  virtual CSignature* CreatePermsSignature(const char16_t* name) = 0;
  virtual IRawProps* GetLegal(bool create) = 0;
  virtual CDocParts* GetDocParts(bool create) = 0;
  // The form's data object (owned by the form); null without a form.
  virtual IFormData* GetFormData() = 0;
  // Set while only the first page of a linearized file is loaded.
  virtual bool GetLoadState() = 0;
  virtual ISaveOptions* GetSaveOptions() = 0;

 protected:
  ~IDocProperties() = default;
};

}  // namespace PDF
}  // namespace TQ
