#pragma once
// Sound, movie and screen annotations. Sounds show a speaker or microphone icon; movies carry a
// Movie dictionary with its file, aspect, rotation and poster and a play mode; screens are the
// region a rendition plays in, drawn with a border and an icon. Samples move between a sound and
// RIFF/WAVE files through the WAV codec.

#include <cstdint>

#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class IFileRef;
class CAnnotDesign;

class ISound : public IMarkupAnnot {
 public:
  // A new sound stream object over "Sound", created empty (by reference) when missing.
  virtual ISmartPtr<ISoundStream> GetSound() = 0;
  // "Name": 1 "Speaker" (also when absent), 2 "Mic", 0 any other.
  virtual int32_t GetIconKind() = 0;
  // 0 raises ErrorInvalidParam; 2 writes "Mic", others "Speaker".
  virtual void SetIconKind(int32_t kind) = 0;
  virtual ISmartPtr<IStr> GetIconName() = 0;
  virtual void SetIconName(const char16_t* name) = 0;
  // "N" becomes the icon and "Rect" its size; no icon raises ErrorInvalidUse.
  virtual void SetIconAppearance() = 0;
  // RIFF/WAVE out of and into the sound. Import: no stream ErrorInvalidParam, no readable WAV
  // ErrorInvalidUse; ADPCM and float samples are stored as integer PCM.
  virtual void ExportWave(IStream* stream) = 0;
  virtual void ImportWave(IStream* stream) = 0;

 protected:
  ~ISound() = default;
};

class IMovie : public IAnnot {
 public:
  virtual ISmartPtr<IStr> GetTitle() = 0;
  // Null or empty removes "T".
  virtual void SetTitle(const char16_t* text) = 0;
  virtual int32_t GetAspectWidth() = 0;
  virtual void SetAspectWidth(int32_t width) = 0;
  virtual int32_t GetAspectHeight() = 0;
  virtual void SetAspectHeight(int32_t height) = 0;
  virtual int32_t GetRotate() = 0;
  virtual void SetRotate(int32_t rotate) = 0;
  virtual ISmartPtr<IFileRef> GetFile() = 0;
  // A file specification of another document, or none, raises ErrorInvalidParam.
  virtual void SetFile(IFileRef* file) = 0;
  // A stream poster as the form; a boolean one through `flag` (the result is then null).
  virtual ISmartPtr<IXOForm> GetPoster(bool& flag) = 0;
  // With a form "Poster" refers to it, without one it is `flag`.
  virtual void SetPoster(IXOForm* poster, bool flag) = 0;
  // "A" "Mode": 1 Once (also when absent), 2 Open, 3 Repeat, 4 Palindrome.
  virtual int32_t GetPlayMode() = 0;
  virtual void SetPlayMode(int32_t mode) = 0;

 protected:
  ~IMovie() = default;
};

class IScreen : public IAnnot {
 public:
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual ISmartPtr<CAnnotDesign> CreateDesign() = 0;
  // The rendition of the screen's Rendition action ("A"), or null.
  virtual ISmartPtr<IMediaRendition> GetRendition() = 0;
  // "A" when it is a Rendition action; else, with `create`, a new one naming this screen ("AN")
  // stored as "A"; else null.
  virtual ISmartPtr<IRefObject> GetRenditionAction(bool create) = 0;
  // "AP" becomes the regenerated appearance dictionary.
  virtual void UpdateAppearance() = 0;

 protected:
  ~IScreen() = default;
};

class CSound final : public CAnnot<ISound> {
 public:
  explicit CSound(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindSound) {}

  ISmartPtr<ISoundStream> GetSound() override;
  int32_t GetIconKind() override;
  void SetIconKind(int32_t kind) override;
  ISmartPtr<IStr> GetIconName() override;
  void SetIconName(const char16_t* name) override;
  void SetIconAppearance() override;
  void ExportWave(IStream* stream) override;
  void ImportWave(IStream* stream) override;
  IDictionary* GetAppearanceDict(bool regenerate) override;
};

class CMovie final : public CAnnot<IMovie> {
 public:
  // Makes sure the dictionary has a "Movie" dictionary.
  explicit CMovie(IDictionary* dictionary);

  ISmartPtr<IStr> GetTitle() override { return CAnnot::GetTitle(); }
  void SetTitle(const char16_t* text) override;
  int32_t GetAspectWidth() override;
  void SetAspectWidth(int32_t width) override;
  int32_t GetAspectHeight() override;
  void SetAspectHeight(int32_t height) override;
  int32_t GetRotate() override;
  void SetRotate(int32_t rotate) override;
  ISmartPtr<IFileRef> GetFile() override;
  void SetFile(IFileRef* file) override;
  ISmartPtr<IXOForm> GetPoster(bool& flag) override;
  void SetPoster(IXOForm* poster, bool flag) override;
  int32_t GetPlayMode() override;
  void SetPlayMode(int32_t mode) override;
  // A movie's appearance is its poster.
  void SetAppearance(IXOForm* form, bool) override { SetPoster(form, true); }

 private:
  IDictionary* Movie();
};

class CScreen final : public CAnnot<IScreen> {
 public:
  explicit CScreen(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindScreen) {}

  ISmartPtr<IStr> GetTitle() override { return CAnnot::GetTitle(); }
  void SetTitle(const char16_t* text) override;
  ISmartPtr<CAnnotDesign> CreateDesign() override;
  ISmartPtr<IMediaRendition> GetRendition() override;
  ISmartPtr<IRefObject> GetRenditionAction(bool create) override;
  void UpdateAppearance() override;

 protected:
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;
};

}  // namespace PDF
}  // namespace TQ
