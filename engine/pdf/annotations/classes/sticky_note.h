#pragma once
// Sticky notes (Text annotations) and file attachments: an icon chosen by "Name", shown as the
// document's stock form of that icon, tinted with the annotation's colour and opacity. The
// attachment also holds its file specification; its file is never opened or written here.

#include <cstdint>

#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class IFileRef;

class IStickyNote : public IMarkupAnnot {
 public:
  // The code (1 to 15) of "Name": 3 ("Note") without one, 0 for a name outside the table.
  virtual int32_t GetIcon() = 0;
  // Codes outside 1 to 15 raise ErrorInvalidParam.
  virtual void SetIcon(int32_t code) = 0;
  virtual ISmartPtr<IStr> GetIconName() = 0;
  // Null or empty removes "Name"; any other name is stored as given.
  virtual void SetIconName(const char16_t* name) = 0;
  // "N" becomes the icon's form and "Rect" takes its size, keeping the corner that is upper-left
  // on the page as shown; an unknown icon raises ErrorInvalidUse.
  virtual void ResetAppearance() = 0;

 protected:
  ~IStickyNote() = default;
};

class IAttachment : public IMarkupAnnot {
 public:
  // The code (1 to 4) of "Name": 2 ("PushPin") without one, 0 for a name outside the table.
  virtual int32_t GetIcon() = 0;
  virtual void SetIcon(int32_t code) = 0;
  virtual ISmartPtr<IStr> GetIconName() = 0;
  virtual void SetIconName(const char16_t* name) = 0;
  // The file specification of "FS", with a reference; null without one.
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  // A file specification of another document, or none, raises ErrorInvalidParam.
  virtual void SetFile(IFileRef* file) = 0;
  virtual void ResetAppearance() = 0;

 protected:
  ~IAttachment() = default;
};

// The icon codes of the names; null gives the default icon of the kind.
int32_t StickyNoteIconCode(const char* name);
int32_t AttachmentIconCode(const char* name);

class CStickyNote final : public CAnnot<IStickyNote> {
 public:
  explicit CStickyNote(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindText) {}

  int32_t GetIcon() override;
  void SetIcon(int32_t code) override;
  ISmartPtr<IStr> GetIconName() override;
  void SetIconName(const char16_t* name) override;
  void ResetAppearance() override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;
};

class CAttachment final : public CAnnot<IAttachment> {
 public:
  explicit CAttachment(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindFileAttachment) {}

  int32_t GetIcon() override;
  void SetIcon(int32_t code) override;
  ISmartPtr<IStr> GetIconName() override;
  void SetIconName(const char16_t* name) override;
  ISmartPtr<IFileRef> GetFile() override;
  void SetFile(IFileRef* file) override;
  void ResetAppearance() override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
};

}  // namespace PDF
}  // namespace TQ
