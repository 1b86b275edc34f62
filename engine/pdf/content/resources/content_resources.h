#pragma once
// The resource set of one Resources dictionary, attached to that dictionary as its document
// object (one per dictionary) and found again through it.

#include <cstdint>
#include <string_view>

#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CContentResources final : public CDocObjectT<IRefObject>, public IResources {
 public:
  static constexpr int32_t kKind = 0x1002;

  // The set attached to `resources`, made and attached on first request; null for null. No
  // reference is added. `owner` (may be null) is kept by a new set only.
  static CContentResources* FromDictionary(IDictionary* resources, IDictionary* owner);

  // Attaches itself to `resources`; callers go through FromDictionary.
  CContentResources(IDictionary* resources, IDictionary* owner);

  int32_t GetType() const override { return kKind; }

  // IResources
  IObject* GetResource(int32_t kind, std::string_view name) override;
  IRefObject* FindXObject(std::string_view name) override;
  ISmartPtr<ICSTransformer> GetColorSpace(IObject* colorSpace) override;
  ISmartPtr<ICSTransformer> GetDefaultColorSpace(int32_t family) override;
  ISmartPtr<ICSTransformer> GetColorSpaceByName(std::string_view name) override;
  void DecodeInlineImage(const InlineImageInfo& image, uint8_t* buffer, uint32_t size, int32_t format,
                         uint32_t maskColor) override;
  CFont* GetFont(std::string_view name) override;
  AString AddResource(int32_t kind, IObject* object, int32_t& counter) override;
  IObjectFactory* GetObjectFactory() override;
  IDOMService* GetDOM() override;
  bool UsesBlendModes(IDictionary* resources) override;
  IDictionary* GetDictionary() const override { return CDocObjectT::GetDictionary(); }
  void RemoveResource(int32_t kind, std::string_view name) override;
  AString GetResourceName(int32_t kind, IObject* object) override;
  IDictionary* GetCategory(int32_t kind) override;
  // The kind's category dictionary when the resources have one; never creates it.
  IDictionary* FindCategory(int32_t kind) const;
  IDictionary* MakePrivate() override;
  void MarkPrivate() override { m_private = true; }

  // IDocObject: the document objects of the XObjects (and for Compact also of the patterns and
  // fonts) are asked and told in turn.
  bool IsModified() override;
  void Flush() override;
  void Compact(uint32_t flags) override;

  bool IsPrivate() const { return m_private; }
  IDictionary* GetOwner() const { return m_owner; }

  // The category key and name prefix of a kind; ErrorInvalidParam for a value that is no kind.
  static std::string_view CategoryKey(int32_t kind);
  static std::string_view NamePrefix(int32_t kind);

 private:
  ~CContentResources() override = default;

  class CResourceEnumerator;

  IDictionary* m_owner;
  bool m_private = false;
  // -1 until the own dictionary was asked, then 0 or 1.
  int32_t m_blendModes = -1;
};

}  // namespace PDF
}  // namespace TQ
