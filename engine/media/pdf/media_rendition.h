#pragma once
// Renditions: what to play. A media rendition (S MR) names a media clip with its play and
// screen parameters; a selector rendition (S SR) lists alternatives in order of preference.
// Either may carry media criteria that say when it is viable (MH) or preferred (BE).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/media_play.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class IDictionary;

class IMediaCriteria : public IRefObject {
 public:
  virtual bool GetAudioDescriptions() = 0;
  virtual void SetAudioDescriptions(bool value) = 0;
  virtual bool GetClosedCaptions() = 0;
  virtual void SetClosedCaptions(bool value) = 0;
  virtual bool GetOverdubs() = 0;
  virtual void SetOverdubs(bool value) = 0;
  virtual bool GetSubtitles() = 0;
  virtual void SetSubtitles(bool value) = 0;
  virtual uint32_t GetBitDepth() = 0;
  virtual void SetBitDepth(uint32_t depth) = 0;
  virtual uint32_t GetScreenDepth() = 0;
  virtual void SetScreenDepth(uint32_t depth) = 0;
  // Monitor specifiers 0 to 6, 7 for a stored value above 6; setting 7 raises ErrorInvalidParam.
  virtual uint32_t GetScreenDepthMonitor() = 0;
  virtual void SetScreenDepthMonitor(uint32_t monitor) = 0;
  virtual void GetScreenSize(double& width, double& height) = 0;
  // A width or height of 0 raises ErrorInvalidParam.
  virtual void SetScreenSize(double width, double height) = 0;
  virtual uint32_t GetScreenSizeMonitor() = 0;
  virtual void SetScreenSizeMonitor(uint32_t monitor) = 0;

 protected:
  ~IMediaCriteria() = default;
};

class IMediaRendition : public IRefObject {
 public:
  // 0 media rendition, 1 selector rendition.
  virtual int32_t IsSelector() = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  // Null or empty removes "N".
  virtual void SetName(const char16_t* name) = 0;
  // The criteria of "MH" (false) or "BE" (true); null when missing and not `create`.
  virtual ISmartPtr<IMediaCriteria> GetCriteria(bool bestEffort, bool create) = 0;

 protected:
  ~IMediaRendition() = default;
};

class ISingleRendition : public IMediaRendition {
 public:
  // The clip of "C"; a new one is a section when `section` is set.
  virtual ISmartPtr<IMediaClip> GetClip(bool create, bool section) = 0;
  virtual ISmartPtr<IMediaPlay> GetPlayParameters(bool create) = 0;
  virtual ISmartPtr<IMediaScreen> GetScreenParameters(bool create) = 0;

 protected:
  ~ISingleRendition() = default;
};

class IMultiRendition : public IMediaRendition {
 public:
  // The alternative after `rendition`; null gives the first. A rendition that is no
  // alternative here raises ErrorInvalidParam.
  virtual ISmartPtr<IMediaRendition> NextRendition(IMediaRendition* rendition) = 0;
  // A new media rendition appended to the alternatives.
  virtual ISmartPtr<ISingleRendition> AddRendition() = 0;
  // Null removes every alternative.
  virtual void RemoveRendition(IMediaRendition* rendition) = 0;

 protected:
  ~IMultiRendition() = default;
};

class CMediaCriteria final : public CDocObjectT<IMediaCriteria> {
 public:
  static constexpr int32_t kKind = MediaObjectCriteria;
  // Over the MH or BE dictionary of a rendition; the values live in its "C".
  explicit CMediaCriteria(IDictionary* holder) : CDocObjectT(holder) {}
  int32_t GetKindTag() const override { return kKind; }

  bool GetAudioDescriptions() override { return Flag("A"); }
  void SetAudioDescriptions(bool value) override { SetFlag("A", value); }
  bool GetClosedCaptions() override { return Flag("C"); }
  void SetClosedCaptions(bool value) override { SetFlag("C", value); }
  bool GetOverdubs() override { return Flag("O"); }
  void SetOverdubs(bool value) override { SetFlag("O", value); }
  bool GetSubtitles() override { return Flag("S"); }
  void SetSubtitles(bool value) override { SetFlag("S", value); }
  uint32_t GetBitDepth() override;
  void SetBitDepth(uint32_t depth) override;
  uint32_t GetScreenDepth() override;
  void SetScreenDepth(uint32_t depth) override;
  uint32_t GetScreenDepthMonitor() override;
  void SetScreenDepthMonitor(uint32_t monitor) override;
  void GetScreenSize(double& width, double& height) override;
  void SetScreenSize(double width, double height) override;
  uint32_t GetScreenSizeMonitor() override;
  void SetScreenSizeMonitor(uint32_t monitor) override;

 private:
  IDictionary* Criteria(bool create);
  bool Flag(const char* key);
  void SetFlag(const char* key, bool value);
  uint32_t Inner(const char* key, const char* entry);
  void SetInner(const char* key, const char* entry, uint32_t value);
};

// The dictionary of a rendition object; null for any other object.
IDictionary* RenditionDictionary(IMediaRendition* rendition);

template <class I>
class CRenditionT : public CRefCounter<I> {
 public:
  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  ISmartPtr<IMediaCriteria> GetCriteria(bool bestEffort, bool create) override;

  IDictionary* GetDictionary() const { return m_dictionary; }

 protected:
  explicit CRenditionT(IDictionary* rendition);
  ~CRenditionT() override = default;

 private:
  IDictionary* m_dictionary;
};

class CSingleRendition final : public CRenditionT<ISingleRendition> {
 public:
  explicit CSingleRendition(IDictionary* rendition) : CRenditionT(rendition) {}
  // The rendition object attached to the dictionary, else a new media rendition; null for null.
  static ISmartPtr<IMediaRendition> FromDictionary(IDictionary* rendition);

  int32_t IsSelector() override { return 0; }
  ISmartPtr<IMediaClip> GetClip(bool create, bool section) override;
  ISmartPtr<IMediaPlay> GetPlayParameters(bool create) override;
  ISmartPtr<IMediaScreen> GetScreenParameters(bool create) override;
};

class CMultiRendition final : public CRenditionT<IMultiRendition> {
 public:
  explicit CMultiRendition(IDictionary* rendition) : CRenditionT(rendition) {}

  int32_t IsSelector() override { return 1; }
  ISmartPtr<IMediaRendition> NextRendition(IMediaRendition* rendition) override;
  ISmartPtr<ISingleRendition> AddRendition() override;
  void RemoveRendition(IMediaRendition* rendition) override;
};

// The rendition object of a rendition dictionary: the attached one, else a selector for
// S /SR and a media rendition for anything else; null for null.
ISmartPtr<IMediaRendition> CreateRendition(IDictionary* rendition);

}  // namespace PDF
}  // namespace TQ
