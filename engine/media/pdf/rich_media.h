#pragma once
// The content of a rich-media annotation: its named assets (a name tree of file
// specifications), its configurations with their instances, and its 3D views. Each object works
// on its dictionary directly and is attached to it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/pdf/objects/trees/name_tree.h"

namespace TQ {
namespace PDF {

// Kinds of configurations and instances ("Subtype"); 0 is none.
enum RichMediaKind : int32_t {
  RichMediaNone = 0,
  RichMedia3D = 1,
  RichMediaSound = 2,
  RichMediaVideo = 3,
  RichMediaFlash = 4,
};

class IRichMediaFile : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // The file specification of "Asset", or null.
  virtual ISmartPtr<CFileRef> GetAsset() = 0;
  // A view of "Params", made empty with `create`; null when absent otherwise.
  virtual ISmartPtr<IRawProps> GetParams(bool create) = 0;

 protected:
  ~IRichMediaFile() = default;
};

class IRichMediaScene : public IRefObject {
 public:
  // The Subtype's kind, else that of the first instance.
  virtual int32_t GetKind() = 0;
  virtual ISmartPtr<IRichMediaFile> GetNextInstance(IRichMediaFile* instance) = 0;
  // An instance of the named asset, which is added when the content has none of that name.
  virtual ISmartPtr<IRichMediaFile> AddInstance(int32_t kind, const char16_t* asset) = 0;
  // Null removes every instance.
  virtual void RemoveInstance(IRichMediaFile* instance) = 0;

 protected:
  ~IRichMediaScene() = default;
};

class IRichMediaContent : public IRefObject {
 public:
  virtual uint32_t GetAssetCount() = 0;
  // Null beyond the count.
  virtual ISmartPtr<IStr> GetAssetName(uint32_t index) = 0;
  // Null for an entry that is no dictionary; a name not in the tree raises ErrorInvalidParam.
  virtual ISmartPtr<CFileRef> GetAsset(const char16_t* name) = 0;
  // A new file specification under a new name; a name present raises ErrorInvalidParam.
  virtual ISmartPtr<CFileRef> AddAsset(const char16_t* name) = 0;
  // Null removes every asset.
  virtual void RemoveAsset(const char16_t* name) = 0;
  virtual ISmartPtr<IRichMediaScene> GetNextConfiguration(IRichMediaScene* configuration) = 0;
  virtual ISmartPtr<IRichMediaScene> AddConfiguration(int32_t kind) = 0;
  virtual void RemoveConfiguration(IRichMediaScene* configuration) = 0;
  virtual ISmartPtr<I3DView> GetNextView(I3DView* view) = 0;
  virtual ISmartPtr<I3DView> AddView() = 0;
  virtual void RemoveView(I3DView* view) = 0;

 protected:
  ~IRichMediaContent() = default;
};

class CRichMediaContent final : public CDocObjectT<IRichMediaContent> {
 public:
  static constexpr int32_t kKind = RichMediaObjectContent;
  explicit CRichMediaContent(IDictionary* content) : CDocObjectT(content) {}
  int32_t GetKindTag() const override { return kKind; }

  uint32_t GetAssetCount() override;
  ISmartPtr<IStr> GetAssetName(uint32_t index) override;
  ISmartPtr<CFileRef> GetAsset(const char16_t* name) override;
  ISmartPtr<CFileRef> AddAsset(const char16_t* name) override;
  void RemoveAsset(const char16_t* name) override;
  ISmartPtr<IRichMediaScene> GetNextConfiguration(IRichMediaScene* configuration) override;
  ISmartPtr<IRichMediaScene> AddConfiguration(int32_t kind) override;
  void RemoveConfiguration(IRichMediaScene* configuration) override;
  ISmartPtr<I3DView> GetNextView(I3DView* view) override;
  ISmartPtr<I3DView> AddView() override;
  void RemoveView(I3DView* view) override;

  // Whether the asset tree has an entry of that name.
  bool HasAsset(const char16_t* name);

 private:
  // The Assets tree, bound again whenever Assets is another dictionary than last time; null
  // without Assets.
  NameTree* Assets();

  NameTree m_assets;
};

class CRichMediaScene final : public CDocObjectT<IRichMediaScene> {
 public:
  static constexpr int32_t kKind = RichMediaObjectScene;
  explicit CRichMediaScene(IDictionary* configuration) : CDocObjectT(configuration) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetKind() override;
  ISmartPtr<IRichMediaFile> GetNextInstance(IRichMediaFile* instance) override;
  ISmartPtr<IRichMediaFile> AddInstance(int32_t kind, const char16_t* asset) override;
  void RemoveInstance(IRichMediaFile* instance) override;

  CRichMediaContent* GetContent() const { return m_content.Get(); }
  // Kept alive while the configuration lives; the first content given stays.
  void SetContent(CRichMediaContent* content);

 private:
  ISmartPtr<CRichMediaContent> m_content;
};

class CRichMediaFile final : public CDocObjectT<IRichMediaFile> {
 public:
  static constexpr int32_t kKind = RichMediaObjectFile;
  explicit CRichMediaFile(IDictionary* instance) : CDocObjectT(instance) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetKind() override;
  ISmartPtr<CFileRef> GetAsset() override;
  ISmartPtr<IRawProps> GetParams(bool create) override;
};

// The kind of a configuration or instance dictionary, by the first character of its Subtype.
int32_t RichMediaKindOf(IDictionary* dictionary);
// The configuration object of a dictionary, found or made, held to `content` when given.
ISmartPtr<CRichMediaScene> GetRichMediaScene(IDictionary* configuration, CRichMediaContent* content);

}  // namespace PDF
}  // namespace TQ
