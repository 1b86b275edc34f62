#pragma once
// A composite places a whole other rich content (a form, a pattern cell, another page) inside
// its content, with its own matrix.

#include <cstdint>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IObject;
}
namespace Content {

class IRichContentEx;

class IRichCompositeEx : public IRichObject {
 public:
  // The placed content with a reference added; a placed PDF form becomes its rich content here.
  virtual ISmartPtr<IRichContentEx> GetPlacedContent() = 0;
  // ErrorInvalidParam outside a content or for a content that places this one's content,
  // ErrorInvalidUse without providers or with providers that do not go together.
  virtual void SetContent(IRichContentEx* content) = 0;
  // The placed content's PDF form, counted, or null.
  virtual ISmartPtr<IRefObject> GetSourceForm() = 0;
  virtual void GetContentMatrix(tq_matrix& matrix) = 0;
  virtual void ExtendTrunk(IRefObject* trunk) = 0;
  virtual void SetPlacedDeferred(bool deferred) = 0;
  virtual int32_t GetPlacementValue() = 0;
  virtual void SetPlacementValue(int32_t value) = 0;
  virtual void SetPlacementPath(IPath* path) = 0;
  virtual IPath* GetPlacementPath() = 0;
  // The placed object when it is a rich content already; no reference added.
  virtual IRichContentEx* PeekContent() = 0;
  // A composite that serves as a soft mask: the PDF soft-mask dictionary it was read from (not
  // counted: its document outlives the content), or null.
  virtual PDF::IObject* GetSoftMaskDictionary() = 0;
  virtual void SetSoftMaskDictionary(PDF::IObject* dictionary) = 0;

 protected:
  ~IRichCompositeEx() = default;
};

class CRichComposite final : public CRichObject<IRichCompositeEx>, public IDataEx {
 public:
  explicit CRichComposite(IRichCollectionEx* collection) : CRichObject(collection) {}

  int32_t GetType() override { return RichObjectComposite; }
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override;
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  ISmartPtr<IRichContentEx> GetPlacedContent() override;
  void SetContent(IRichContentEx* content) override;
  ISmartPtr<IRefObject> GetSourceForm() override;
  void GetContentMatrix(tq_matrix& matrix) override;
  void ExtendTrunk(IRefObject* trunk) override;
  void SetPlacedDeferred(bool deferred) override;
  int32_t GetPlacementValue() override { return m_value; }
  void SetPlacementValue(int32_t value) override;
  void SetPlacementPath(IPath* path) override;
  IPath* GetPlacementPath() override { return m_path; }
  IRichContentEx* PeekContent() override;
  PDF::IObject* GetSoftMaskDictionary() override { return m_softMask; }
  void SetSoftMaskDictionary(PDF::IObject* dictionary) override { m_softMask = dictionary; }

  // IDataEx: the placed object.
  void Clear() override { m_placed = nullptr; }
  IRefObject* GetData() override { return m_placed.Get(); }
  // ErrorInvalidParam for a content that places this one's content.
  void SetData(IRefObject* data) override;

  // The state an undo record of the placement keeps.
  struct Placement {
    ISmartPtr<IRefObject> placed;
    int32_t value = 0;
    IPath* path = nullptr;
  };
  Placement GetPlacement() const { return {m_placed, m_value, m_path}; }

 private:
  ISmartPtr<IRefObject> m_placed;
  int32_t m_value = 0;
  IPath* m_path = nullptr;
  PDF::IObject* m_softMask = nullptr;
};

// True when `from` is `target` or places it through composites at any depth.
bool ContentPlaces(IRichContentEx* from, IRichContentEx* target);

}  // namespace Content
}  // namespace TQ
