#pragma once
// Media play parameters (how a clip plays: volume, controls, fit, duration, auto play, repeat)
// and media screen parameters (where it shows: window type, background, monitor and the
// floating window), each split into a must-honour (MH) and a best-effort (BE) dictionary.

#include <cstdint>
#include <optional>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

// Window types ("W").
enum MediaWindowType : int32_t {
  MediaWindowFloating = 0,
  MediaWindowFullScreen = 1,
  MediaWindowHidden = 2,
  MediaWindowAnnotation = 3,
};

// Floating window flags: title bar, user close, resize keeping the aspect ratio, free resize.
enum MediaWindowFlags : uint32_t {
  MediaWindowTitleBar = 0x1,
  MediaWindowUserClose = 0x2,
  MediaWindowResizeAspect = 0x10,
  MediaWindowResizeFree = 0x20,
};

class IMediaWindow : public IRefObject {
 public:
  virtual void GetSize(double& width, double& height) = 0;
  // Both above 0, else ErrorInvalidParam.
  virtual void SetSize(double width, double height) = 0;
  virtual uint32_t GetRelativeTo() = 0;
  virtual void SetRelativeTo(uint32_t relativeTo) = 0;
  virtual uint32_t GetPosition() = 0;
  virtual void SetPosition(uint32_t position) = 0;
  virtual uint32_t GetOffscreen() = 0;
  virtual void SetOffscreen(uint32_t offscreen) = 0;
  virtual uint32_t GetWindowFlags() = 0;
  virtual void SetWindowFlags(uint32_t flags) = 0;
  // The title bar texts ("TT"); the same object each time.
  virtual ISmartPtr<IMultiLangText> GetTitle() = 0;

 protected:
  ~IMediaWindow() = default;
};

class IMediaScreenSettings : public IRefObject {
 public:
  virtual int32_t GetWindowType() = 0;
  virtual void SetWindowType(int32_t type) = 0;
  // Float RGBA, alpha from "O"; null for a hidden window. Valid until the next write.
  virtual const ColorRecord* GetBackground() = 0;
  // ErrorInvalidParam for a hidden window.
  virtual void SetBackground(const ColorRecord& color) = 0;
  // 0 to 6, 7 for a stored value above 6.
  virtual uint32_t GetMonitor() = 0;
  virtual void SetMonitor(uint32_t monitor) = 0;
  // Floating windows only: another type gives null with `create` and ErrorInvalidUse without.
  virtual ISmartPtr<IMediaWindow> GetFloatingWindow(bool create) = 0;

 protected:
  ~IMediaScreenSettings() = default;
};

class IMediaPlaySettings : public IRefObject {
 public:
  virtual uint32_t GetVolume() = 0;
  virtual void SetVolume(uint32_t volume) = 0;
  virtual bool GetShowControls() = 0;
  virtual void SetShowControls(bool show) = 0;
  // 1 to 4 as stored, 5 for anything else.
  virtual uint32_t GetFitMode() = 0;
  virtual void SetFitMode(uint32_t mode) = 0;
  virtual bool GetDurationForever() = 0;
  virtual void SetDurationForever(bool forever) = 0;
  // Seconds; 0 for the intrinsic duration.
  virtual double GetDuration() = 0;
  virtual void SetDuration(double seconds) = 0;
  virtual bool GetAutoPlay() = 0;
  virtual void SetAutoPlay(bool autoPlay) = 0;
  virtual uint32_t GetRepeatCount() = 0;
  virtual void SetRepeatCount(uint32_t count) = 0;

 protected:
  ~IMediaPlaySettings() = default;
};

class IMediaPlay : public IRefObject {
 public:
  // The settings of "MH" (false) or "BE" (true); null when missing and not `create`.
  virtual ISmartPtr<IMediaPlaySettings> GetSettings(bool bestEffort, bool create) = 0;

 protected:
  ~IMediaPlay() = default;
};

class IMediaScreen : public IRefObject {
 public:
  virtual ISmartPtr<IMediaScreenSettings> GetSettings(bool bestEffort, bool create) = 0;

 protected:
  ~IMediaScreen() = default;
};

class CMediaWindow final : public CDocObjectT<IMediaWindow> {
 public:
  static constexpr int32_t kKind = MediaObjectWindow;
  explicit CMediaWindow(IDictionary* window) : CDocObjectT(window) {}
  int32_t GetKindTag() const override { return kKind; }

  void GetSize(double& width, double& height) override;
  void SetSize(double width, double height) override;
  uint32_t GetRelativeTo() override;
  void SetRelativeTo(uint32_t relativeTo) override;
  uint32_t GetPosition() override;
  void SetPosition(uint32_t position) override;
  uint32_t GetOffscreen() override;
  void SetOffscreen(uint32_t offscreen) override;
  uint32_t GetWindowFlags() override;
  void SetWindowFlags(uint32_t flags) override;
  ISmartPtr<IMultiLangText> GetTitle() override;

 private:
  ISmartPtr<IMultiLangText> m_title;
};

class CMediaScreenSettings final : public CDocObjectT<IMediaScreenSettings> {
 public:
  static constexpr int32_t kKind = MediaObjectScreenSettings;
  explicit CMediaScreenSettings(IDictionary* settings) : CDocObjectT(settings) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetWindowType() override;
  void SetWindowType(int32_t type) override;
  const ColorRecord* GetBackground() override;
  void SetBackground(const ColorRecord& color) override;
  uint32_t GetMonitor() override;
  void SetMonitor(uint32_t monitor) override;
  ISmartPtr<IMediaWindow> GetFloatingWindow(bool create) override;

 private:
  std::optional<ColorRecord> m_background;
};

class CMediaPlaySettings final : public CDocObjectT<IMediaPlaySettings> {
 public:
  static constexpr int32_t kKind = MediaObjectPlaySettings;
  explicit CMediaPlaySettings(IDictionary* settings) : CDocObjectT(settings) {}
  int32_t GetKindTag() const override { return kKind; }

  uint32_t GetVolume() override;
  void SetVolume(uint32_t volume) override;
  bool GetShowControls() override;
  void SetShowControls(bool show) override;
  uint32_t GetFitMode() override;
  void SetFitMode(uint32_t mode) override;
  bool GetDurationForever() override;
  void SetDurationForever(bool forever) override;
  double GetDuration() override;
  void SetDuration(double seconds) override;
  bool GetAutoPlay() override;
  void SetAutoPlay(bool autoPlay) override;
  uint32_t GetRepeatCount() override;
  void SetRepeatCount(uint32_t count) override;
};

class CMediaPlay final : public CDocObjectT<IMediaPlay> {
 public:
  static constexpr int32_t kKind = MediaObjectPlay;
  explicit CMediaPlay(IDictionary* play) : CDocObjectT(play) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IMediaPlaySettings> GetSettings(bool bestEffort, bool create) override;
};

class CMediaScreen final : public CDocObjectT<IMediaScreen> {
 public:
  static constexpr int32_t kKind = MediaObjectScreen;
  explicit CMediaScreen(IDictionary* screen) : CDocObjectT(screen) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IMediaScreenSettings> GetSettings(bool bestEffort, bool create) override;
};

}  // namespace PDF
}  // namespace TQ
