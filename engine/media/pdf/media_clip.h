#pragma once
// Media clips: what a media rendition plays. Media clip data (S MCD) names the media by a file
// specification or an XObject stream with its content type; a media clip section (S MCS) is a
// part of a parent clip. Each wrapper is attached to its clip dictionary and found through it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class IFileRef;

// Kinds the multimedia wrappers are found again by on their dictionaries.
enum MediaObjectKind : int32_t {
  MediaObjectData = 0x1130,
  MediaObjectSection = 0x1131,
  MediaObjectPlay = 0x1132,
  MediaObjectPlaySettings = 0x1133,
  MediaObjectScreen = 0x1134,
  MediaObjectScreenSettings = 0x1135,
  MediaObjectWindow = 0x1136,
  MediaObjectCriteria = 0x1137,
};

// Temporary-file policies of media clip data ("TF").
enum TempFilePolicy : int32_t { TempNever = 0, TempExtract = 1, TempAccess = 2, TempAlways = 3 };

class IMediaClip : public IRefObject {
 public:
  // 0 media clip data, 1 section.
  virtual int32_t IsSection() = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  // Null raises ErrorInvalidParam.
  virtual void SetName(const char16_t* name) = 0;
  // The alternate texts ("Alt"); the same object each time.
  virtual ISmartPtr<IMultiLangText> GetAlternateText() = 0;

 protected:
  ~IMediaClip() = default;
};

class IMediaData : public IMediaClip {
 public:
  virtual int32_t GetTempFilePolicy() = 0;
  virtual void SetTempFilePolicy(int32_t policy) = 0;
  // "D" as a file specification, or null.
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  // A document object of the same document, else ErrorInvalidParam.
  virtual void SetFile(IRefObject* file) = 0;
  virtual ISmartPtr<IStr> GetContentType() = 0;
  virtual void SetContentType(const char16_t* type) = 0;
  // "D" as a form XObject object: a form stream's own, for an image a new form of the document
  // that draws it at its size; null for any other "D".
  virtual ISmartPtr<IRefObject> GetXObject() = 0;
  // "D" refers to the object's stream; "CT" goes. Null raises ErrorInvalidParam.
  virtual void SetXObject(IRefObject* xobject) = 0;
  // "BU" of "MH" (false) or "BE" (true), or null.
  virtual ISmartPtr<IStr> GetBaseURL(bool bestEffort) = 0;
  // Null removes it.
  virtual void SetBaseURL(bool bestEffort, const char16_t* url) = 0;

 protected:
  ~IMediaData() = default;
};

class IMediaSection : public IMediaClip {
 public:
  // The clip under "D"; when missing and `create` is set, a new section (`section`) or clip data.
  virtual ISmartPtr<IMediaClip> GetParentClip(bool create, bool section) = 0;
  // Kept for the section's begin and end offsets, which nothing reads yet: null.
  virtual ISmartPtr<IRefObject> GetSpan() = 0;

 protected:
  ~IMediaSection() = default;
};

template <class I>
class CMediaClip : public CDocObjectT<I> {
 public:
  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  ISmartPtr<IMultiLangText> GetAlternateText() override;

 protected:
  explicit CMediaClip(IDictionary* clip) : CDocObjectT<I>(clip) {}

 private:
  ISmartPtr<IMultiLangText> m_alternate;
};

class CMediaData final : public CMediaClip<IMediaData> {
 public:
  static constexpr int32_t kKind = MediaObjectData;
  explicit CMediaData(IDictionary* clip) : CMediaClip(clip) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t IsSection() override { return 0; }
  int32_t GetTempFilePolicy() override;
  void SetTempFilePolicy(int32_t policy) override;
  ISmartPtr<IFileRef> GetFile() override;
  void SetFile(IRefObject* file) override;
  ISmartPtr<IStr> GetContentType() override;
  void SetContentType(const char16_t* type) override;
  ISmartPtr<IRefObject> GetXObject() override;
  void SetXObject(IRefObject* xobject) override;
  ISmartPtr<IStr> GetBaseURL(bool bestEffort) override;
  void SetBaseURL(bool bestEffort, const char16_t* url) override;
};

class CMediaSection final : public CMediaClip<IMediaSection> {
 public:
  static constexpr int32_t kKind = MediaObjectSection;
  explicit CMediaSection(IDictionary* clip) : CMediaClip(clip) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t IsSection() override { return 1; }
  ISmartPtr<IMediaClip> GetParentClip(bool create, bool section) override;
  ISmartPtr<IRefObject> GetSpan() override { return nullptr; }
};

// The clip object of a clip dictionary: the attached one, else a section for S /MCS and clip
// data for anything else; null for null.
ISmartPtr<IMediaClip> CreateMediaClip(IDictionary* clip);

}  // namespace PDF
}  // namespace TQ
