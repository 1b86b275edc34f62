#pragma once
// 3D and rich-media annotations, with the activation options of 3D artwork and the presentation
// settings of rich media. The scenes, views, contents and configurations they hand out are the
// objects of the multimedia support (engine/media/pdf).

#include <cstdint>

#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class I3DActOptions : public IRefObject {
 public:
  // 1 "PO", 2 "PV", 3 "XA" (also when absent).
  virtual int32_t GetActivationMode() = 0;
  virtual void SetActivationMode(int32_t mode) = 0;
  // 11 "PC", 12 "PI", 13 "XD" (also when absent).
  virtual int32_t GetDeactivationMode() = 0;
  virtual void SetDeactivationMode(int32_t mode) = 0;
  // AIS: 1 "I", 2 "L" (also when absent).
  virtual int32_t GetActivationState() = 0;
  virtual void SetActivationState(int32_t state) = 0;
  // DIS: 1 "I", 2 "L", 3 "U" (also when absent).
  virtual int32_t GetDeactivationState() = 0;
  virtual void SetDeactivationState(int32_t state) = 0;
  // 0 "Windowed", 1 "Embedded" (also when absent).
  virtual int32_t GetStyle() = 0;
  virtual void SetStyle(int32_t style) = 0;
  // The Window dictionary, borrowed; null when absent.
  virtual IDictionary* GetWindow() = 0;
  virtual bool GetTransparent() = 0;
  virtual void SetTransparent(bool on) = 0;
  virtual bool GetToolbar() = 0;
  virtual void SetToolbar(bool on) = 0;
  virtual bool GetNavigationPane() = 0;
  virtual void SetNavigationPane(bool on) = 0;

 protected:
  ~I3DActOptions() = default;
};

class IRichMediaPresent : public IRefObject {
 public:
  // True for "Windowed"; Embedded when absent.
  virtual bool GetStyle() = 0;
  // Windowed makes an empty Window dictionary when there is none.
  virtual void SetStyle(bool windowed) = 0;
  virtual IDictionary* GetWindow() = 0;
  virtual bool GetTransparent() = 0;
  virtual void SetTransparent(bool on) = 0;
  virtual bool GetNavigationPane() = 0;
  virtual void SetNavigationPane(bool on) = 0;
  virtual bool GetPassContextClick() = 0;
  virtual void SetPassContextClick(bool on) = 0;

 protected:
  ~IRichMediaPresent() = default;
};

class I3DArtwork : public IMarkupAnnot {
 public:
  virtual ISmartPtr<IRefObject> GetView() = 0;
  // Null raises ErrorInvalidParam.
  virtual void SetView(IRefObject* view) = 0;
  // 3DI; true when absent.
  virtual bool GetInteractive() = 0;
  virtual void SetInteractive(bool on) = 0;
  virtual ISmartPtr<IRefObject> GetScene(bool create) = 0;
  virtual ISmartPtr<IRefObject> GetSharedScene(bool create) = 0;
  // The options of 3DA, made empty with `create`; null when absent otherwise.
  virtual ISmartPtr<I3DActOptions> GetActivationOptions(bool create) = 0;
  // 3DB, else the annotation's size centred on the origin; false when neither exists.
  virtual bool GetViewBox(tq_rect& box) = 0;
  // A zero width or height raises ErrorInvalidParam.
  virtual void SetViewBox(const tq_rect& box) = 0;

 protected:
  ~I3DArtwork() = default;
};

class IRichMedia : public IMarkupAnnot {
 public:
  // Activation Condition: 1 "PO", 2 "PV", 3 "XA" (also when absent).
  virtual int32_t GetActivationCondition() = 0;
  virtual void SetActivationCondition(int32_t code) = 0;
  // Deactivation Condition: 11 "PC", 12 "PI", 13 "XD" (also when absent).
  virtual int32_t GetDeactivationCondition() = 0;
  virtual void SetDeactivationCondition(int32_t code) = 0;
  // 1 "None" (also when absent), 2 "Linear", 3 "Oscillating"; 0 raises ErrorInvalidParam.
  virtual int32_t GetAnimationStyle() = 0;
  virtual void SetAnimationStyle(int32_t code) = 0;
  // -1 when absent.
  virtual int32_t GetPlayCount() = 0;
  virtual void SetPlayCount(int32_t count) = 0;
  // 1 when absent.
  virtual double GetSpeed() = 0;
  virtual void SetSpeed(double speed) = 0;
  virtual ISmartPtr<IRefObject> GetView() = 0;
  virtual void SetView(IRefObject* view) = 0;
  virtual ISmartPtr<IRefObject> GetConfiguration() = 0;
  virtual void SetConfiguration(IRefObject* configuration) = 0;
  virtual ISmartPtr<IRefObject> GetContent(bool create) = 0;
  virtual ISmartPtr<IRichMediaPresent> GetPresentation(bool create) = 0;
  // The poster comes from the configuration's kind and a picture: ErrorNotImplemented until the
  // multimedia and image support land.
  virtual void UpdateAppearance() = 0;

 protected:
  ~IRichMedia() = default;
};

class C3DActOptions final : public CDocObjectT<I3DActOptions> {
 public:
  static constexpr int32_t kKind = 0x1140;
  explicit C3DActOptions(IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }
  int32_t GetType() const override { return kKind; }

  int32_t GetActivationMode() override;
  void SetActivationMode(int32_t mode) override;
  int32_t GetDeactivationMode() override;
  void SetDeactivationMode(int32_t mode) override;
  int32_t GetActivationState() override;
  void SetActivationState(int32_t state) override;
  int32_t GetDeactivationState() override;
  void SetDeactivationState(int32_t state) override;
  int32_t GetStyle() override;
  void SetStyle(int32_t style) override;
  IDictionary* GetWindow() override;
  bool GetTransparent() override;
  void SetTransparent(bool on) override;
  bool GetToolbar() override;
  void SetToolbar(bool on) override;
  bool GetNavigationPane() override;
  void SetNavigationPane(bool on) override;
};

class CRichMediaPresent final : public CDocObjectT<IRichMediaPresent> {
 public:
  static constexpr int32_t kKind = 0x1141;
  explicit CRichMediaPresent(IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }
  int32_t GetType() const override { return kKind; }

  bool GetStyle() override;
  void SetStyle(bool windowed) override;
  IDictionary* GetWindow() override;
  bool GetTransparent() override;
  void SetTransparent(bool on) override;
  bool GetNavigationPane() override;
  void SetNavigationPane(bool on) override;
  bool GetPassContextClick() override;
  void SetPassContextClick(bool on) override;
};

class C3DArtwork final : public CAnnot<I3DArtwork> {
 public:
  explicit C3DArtwork(IDictionary* dictionary) : CAnnot(dictionary, AnnotKind3D) {}

  // 3DV: a view, an index or internal name of the scene's views, D(efault), F(irst) or L(ast);
  // the scene's default view when absent.
  ISmartPtr<IRefObject> GetView() override;
  void SetView(IRefObject* view) override;
  bool GetInteractive() override;
  void SetInteractive(bool on) override;
  // The scene of a 3DD stream; with `create` a new 3D stream when 3DD is absent.
  ISmartPtr<IRefObject> GetScene(bool create) override;
  // The holder of a shared scene in 3DD; with `create` a new 3DRef dictionary when absent.
  ISmartPtr<IRefObject> GetSharedScene(bool create) override;
  ISmartPtr<I3DActOptions> GetActivationOptions(bool create) override;
  bool GetViewBox(tq_rect& box) override;
  void SetViewBox(const tq_rect& box) override;
};

class CRichMedia final : public CAnnot<IRichMedia> {
 public:
  explicit CRichMedia(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindRichMedia) {}

  int32_t GetActivationCondition() override;
  void SetActivationCondition(int32_t code) override;
  int32_t GetDeactivationCondition() override;
  void SetDeactivationCondition(int32_t code) override;
  int32_t GetAnimationStyle() override;
  void SetAnimationStyle(int32_t code) override;
  int32_t GetPlayCount() override;
  void SetPlayCount(int32_t count) override;
  double GetSpeed() override;
  void SetSpeed(double speed) override;
  // The Activation View, else the content's first view.
  ISmartPtr<IRefObject> GetView() override;
  void SetView(IRefObject* view) override;
  // The Activation Configuration, else the content's first configuration.
  ISmartPtr<IRefObject> GetConfiguration() override;
  void SetConfiguration(IRefObject* configuration) override;
  ISmartPtr<IRefObject> GetContent(bool create) override;
  ISmartPtr<IRichMediaPresent> GetPresentation(bool create) override;
  // ErrorInvalidUse without a rectangle or a poster.
  void UpdateAppearance() override;

 protected:
  // The stock poster of the configuration's kind, stretched to the rectangle.
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;

 private:
  // RichMediaSettings / `key` (Activation or Deactivation), made with `create`.
  IDictionary* Settings(const char* key, bool create);
};

}  // namespace PDF
}  // namespace TQ
