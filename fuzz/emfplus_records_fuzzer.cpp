// Walks arbitrary bytes as EMF+ record blocks: the first byte sets how many blocks the rest is
// cut into (continued objects are joined across them), and every object record makes its
// objects. Any engine error is an acceptable answer; a crash, hang, sanitizer report or
// unbounded allocation is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/vector/emfplus/emfplus_reader.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_pen.h"
#include "engine/vector/emfplus/gdiplus_region.h"

namespace {

// The objects are made as the importer makes them, and their outlines asked for.
class CObjectMaker final : public TQ::GDIPlus::IEMFPlusCallback {
 public:
  TQ::ISmartPtr<TQ::PDF::CGDIPlusRegion> CreateCombineRegion(uint32_t id, uint32_t mode,
                                                             TQ::PDF::CGDIPlusRegion* left,
                                                             TQ::PDF::CGDIPlusRegion* right) override {
    auto region = IEMFPlusCallback::CreateCombineRegion(id, mode, left, right);
    TQ::PDF::CPathDataT outline;
    region->GetPath(outline, TQ::tq_rect(0, 0, 1000, 1000), nullptr);
    return region;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const uint32_t blocks = 1 + data[0] % 4;
  CObjectMaker maker;
  TQ::GDIPlus::CEMFPlusReader reader(&maker);
  const uint8_t* at = data + 1;
  size_t left = size - 1;
  try {
    for (uint32_t i = 0; i < blocks && left; ++i) {
      const size_t piece = i + 1 == blocks ? left : left / (blocks - i);
      reader.ProcessRecords(at, static_cast<uint32_t>(piece));
      at += piece;
      left -= piece;
    }
  } catch (const TQ::IException&) {
  }
  return 0;
}
