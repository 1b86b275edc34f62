#pragma once
// A run of page text with one quadrilateral per UTF-16 code unit: what text selection, search
// and hit tests read, whatever kind of document produced it.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Graphics {
class IRegion;
}
namespace Content {

class ITextRegion : public IRefObject {
 public:
  virtual uint32_t GetLength() = 0;
  // ErrorOutOfRange for an index not below the length.
  virtual char16_t GetChar(uint32_t index) = 0;
  virtual void GetCharQuad(uint32_t index, tq_quad& quad) = 0;
  // The code units start .. end - 1; ErrorOutOfRange unless start < end <= length.
  virtual ISmartPtr<IStr> GetText(uint32_t start, uint32_t end) = 0;
  // Copies of the quadrilaterals start .. end - 1 (empty when start equals end);
  // ErrorOutOfRange when end < start or end > length.
  virtual ISmartPtr<Graphics::IRegion> GetSubRegion(uint32_t start, uint32_t end) = 0;
  // The region itself, no reference added.
  virtual Graphics::IRegion* GetRegion() = 0;

 protected:
  ~ITextRegion() = default;
};

class ITextRegionEx : public ITextRegion {
 public:
  // The word around `position`: the start is written back into it and the end (the first
  // delimiter after the word, or the length) returned; -1 when the position is past the text.
  virtual int32_t GetWordBounds(uint32_t& position) = 0;
  // Replaces `count` code units at `start` by `text`, whose quadrilaterals come first in
  // `region`; any further quadrilaterals of `region` overwrite those after the new block.
  virtual void Replace(uint32_t start, uint32_t count, std::u16string_view text,
                       Graphics::IRegion* region) = 0;

 protected:
  ~ITextRegionEx() = default;
};

class CTextRegion final : public CRefCounter<ITextRegionEx> {
 public:
  // Takes a reference to `region`, which must hold at least one quadrilateral per code unit of
  // `text` (ErrorInvalidParam otherwise, and for a null region).
  CTextRegion(Graphics::IRegion* region, std::u16string_view text);

  uint32_t GetLength() override { return static_cast<uint32_t>(m_text.size()); }
  char16_t GetChar(uint32_t index) override;
  void GetCharQuad(uint32_t index, tq_quad& quad) override;
  ISmartPtr<IStr> GetText(uint32_t start, uint32_t end) override;
  ISmartPtr<Graphics::IRegion> GetSubRegion(uint32_t start, uint32_t end) override;
  Graphics::IRegion* GetRegion() override { return m_region.Get(); }
  int32_t GetWordBounds(uint32_t& position) override;
  void Replace(uint32_t start, uint32_t count, std::u16string_view text, Graphics::IRegion* region) override;

  const WString& GetTextValue() const { return m_text; }

 private:
  ~CTextRegion() override = default;

  ISmartPtr<Graphics::IRegion> m_region;
  WString m_text;
};

}  // namespace Content
}  // namespace TQ
