#pragma once
// The multimedia annotation kinds: sounds, movies, screens and rich media, with the rich-media
// content (assets, configurations, instances, views) and presentation settings.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/media_3d_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::PDF {
class IRichMediaContent;
class IRichMediaScene;
class IRichMediaFile;
class IRichMediaPresent;
}  // namespace TQ::PDF

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::PDF {

class ActionRendition;
class AnnotDesign;
class FileRef;
class IImageObject;
class IMediaRendition;
class RawProps;
class RichMediaContent;
class RichMediaFile;
class RichMediaPresent;
class RichMediaScene;
class SoundStream;

namespace Impl {

class CSoundObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  // Made empty when the annotation has none.
  Platform::CRuntimePtr<SoundStream> GetStream();
  int32_t GetIcon();
  // 0 raises ErrorInvalidParam.
  void PutIcon(int32_t value);
  Platform::HString GetIconName();
  void PutIconName(const Platform::HString& value);
  // No icon for the name: ErrorInvalidUse.
  void UpdateAppearance();
  // Null or unusable streams raise ErrorInvalidParam; data that is no WAV file ErrorInvalidUse.
  void ExportWave(SequentialStream* stream);
  void ImportWave(SequentialStream* stream);
};

class CMovieObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  Platform::HString GetTitle();
  void PutTitle(const Platform::HString& value);
  int32_t GetAspectWidth();
  void PutAspectWidth(int32_t value);
  int32_t GetAspectHeight();
  void PutAspectHeight(int32_t value);
  int32_t GetRotation();
  void PutRotation(int32_t value);
  Platform::CRuntimePtr<FileRef> GetFile();
  // Null or a file of another document raises ErrorInvalidParam.
  void PutFile(FileRef* value);
  Platform::CRuntimePtr<IImageObject> GetPoster();
  // Null writes false.
  void PutPoster(IImageObject* value);
  bool GetPosterFromFile();
  void PutPosterFromFile(bool value);
  int32_t GetPlayMode();
  void PutPlayMode(int32_t value);
};

class CScreenObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  Platform::HString GetTitle();
  void PutTitle(const Platform::HString& value);
  Platform::CRuntimePtr<AnnotDesign> GetDesign();
  Platform::CRuntimePtr<IMediaRendition> GetRendition();
  Platform::CRuntimePtr<ActionRendition> GetRenditionAction(bool create);
  void UpdateAppearance(int32_t reserved);

 private:
  MediaOwner Owner() const;
};

class CRichMediaObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  int32_t GetActivation();
  void PutActivation(int32_t value);
  int32_t GetDeactivation();
  void PutDeactivation(int32_t value);
  int32_t GetAnimation();
  // 0 raises ErrorInvalidParam.
  void PutAnimation(int32_t value);
  int32_t GetPlayCount();
  void PutPlayCount(int32_t value);
  double GetSpeed();
  void PutSpeed(double value);
  Platform::CRuntimePtr<C3DView> GetView();
  // Null raises ErrorInvalidParam.
  void PutView(C3DView* value);
  Platform::CRuntimePtr<RichMediaScene> GetConfiguration();
  // Null raises ErrorInvalidParam.
  void PutConfiguration(RichMediaScene* value);
  Platform::CRuntimePtr<RichMediaContent> GetContent(bool create);
  Platform::CRuntimePtr<RichMediaPresent> GetPresentation(bool create);
  // "AP" becomes a new empty appearance dictionary.
  void ResetAppearance();

 private:
  MediaOwner Owner() const;
};

class CRichMediaContentObject : public CMediaPart {
 public:
  CRichMediaContentObject(ISmartPtr<::TQ::PDF::IRichMediaContent> content, const MediaOwner& owner);
  ~CRichMediaContentObject();

  int32_t GetAssetCount();
  // Null at or past the count (negative indexes among them).
  Platform::HString GetAssetName(int32_t index);
  // A null or unknown name raises ErrorInvalidParam.
  Platform::CRuntimePtr<FileRef> GetAsset(const Platform::HString& name);
  // A null name or one present raises ErrorInvalidParam.
  Platform::CRuntimePtr<FileRef> AddAsset(const Platform::HString& name);
  // Null removes every asset.
  void RemoveAsset(const Platform::HString& name);
  Platform::CRuntimePtr<RichMediaScene> GetNextConfiguration(RichMediaScene* after);
  // 0 raises ErrorInvalidParam.
  Platform::CRuntimePtr<RichMediaScene> AddConfiguration(int32_t kind);
  void RemoveConfiguration(RichMediaScene* scene);
  Platform::CRuntimePtr<C3DView> GetNextView(C3DView* after);
  Platform::CRuntimePtr<C3DView> AddView();
  void RemoveView(C3DView* view);

 private:
  ISmartPtr<::TQ::PDF::IRichMediaContent> m_content;
};

class CRichMediaSceneObject : public CMediaPart {
 public:
  CRichMediaSceneObject(ISmartPtr<::TQ::PDF::IRichMediaScene> scene, const MediaOwner& owner);
  ~CRichMediaSceneObject();

  ::TQ::PDF::IRichMediaScene* GetEngineScene() const noexcept { return m_scene.Get(); }

  int32_t GetType();
  Platform::CRuntimePtr<RichMediaFile> GetNextInstance(RichMediaFile* after);
  // Kind 0 or a null name raises ErrorInvalidParam.
  Platform::CRuntimePtr<RichMediaFile> AddInstance(int32_t kind, const Platform::HString& assetName);
  void RemoveInstance(RichMediaFile* instance);

 private:
  ISmartPtr<::TQ::PDF::IRichMediaScene> m_scene;
};

class CRichMediaFileObject : public CMediaPart {
 public:
  CRichMediaFileObject(ISmartPtr<::TQ::PDF::IRichMediaFile> file, const MediaOwner& owner);
  ~CRichMediaFileObject();

  ::TQ::PDF::IRichMediaFile* GetEngineFile() const noexcept { return m_file.Get(); }

  int32_t GetType();
  Platform::CRuntimePtr<FileRef> GetAsset();
  Platform::CRuntimePtr<RawProps> GetParams(bool create);

 private:
  ISmartPtr<::TQ::PDF::IRichMediaFile> m_file;
};

class CRichMediaPresentObject : public CMediaPart {
 public:
  CRichMediaPresentObject(ISmartPtr<::TQ::PDF::IRichMediaPresent> present, const MediaOwner& owner);
  ~CRichMediaPresentObject();

  bool GetIsWindowed();
  void PutIsWindowed(bool value);
  Platform::CRuntimePtr<RawProps> GetWindow();
  bool GetIsTransparent();
  void PutIsTransparent(bool value);
  bool GetShowNavigationPane();
  void PutShowNavigationPane(bool value);
  bool GetPassContextClick();
  void PutPassContextClick(bool value);

 private:
  ISmartPtr<::TQ::PDF::IRichMediaPresent> m_present;
};

// Objects over the parts of a rich-media annotation of a new document of their own, for the
// boundary sweep.
Platform::CRuntimePtr<RichMediaContent> SampleRichMediaContent();
Platform::CRuntimePtr<RichMediaScene> SampleRichMediaScene();
Platform::CRuntimePtr<RichMediaFile> SampleRichMediaFile();
Platform::CRuntimePtr<RichMediaPresent> SampleRichMediaPresent();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
