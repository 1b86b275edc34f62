// Opens arbitrary bytes as a layout package: the index, the source, the layout and the provider
// loaded, every page drawn at 18 dpi through the layout viewable, and the whole package saved
// again. Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/provider.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  auto layout = MakeRef<Layout::CLayoutDocument>();
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  bool opened = false;
  Fuzz::Step([&] {
    package->Open(input.Get());
    opened = true;
  });
  if (!opened) return 0;
  Fuzz::Step([&] {
    ISmartPtr<IBaseDocument> source = package->LoadSource();
    if (source) layout->SetSource(source.Get());
  });
  Fuzz::Step([&] { package->LoadLayout(); });
  ISmartPtr<Layout::IProvider> provider;
  Fuzz::Step([&] { provider = ISmartPtr<Layout::IProvider>::Adopt(package->LoadProvider()); });
  for (uint32_t i = 0; i < layout->GetPageCount() && i < 16; ++i) {
    Fuzz::Step([&] {
      Layout::IPageEx* page = layout->GetPage(i);
      tq_matrix matrix;
      page->GetPageMatrix(matrix, 0, 18, 1, 0, 0);
      page->RenderToBitmap(PDF::OpaqueWhite(), &matrix, 0, 0);
    });
  }
  Fuzz::Step([&] {
    auto again = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
    if (layout->GetSource()) again->SaveSource();
    if (layout->GetPageCount()) again->SaveLayout();
    if (provider) again->SaveProvider(provider.Get());
    ISmartPtr<IStream> out(CMemoryStream::Create());
    again->Save(out.Get());
  });
  return 0;
}
