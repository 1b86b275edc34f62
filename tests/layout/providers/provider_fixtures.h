#pragma once
// What the provider tests build on: PDF sources whose pages have the sizes a test names, layout
// documents over them, and the geometry of the placeholders a provider made.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/provider.h"
#include "tests/documents/paged_fixtures.h"

namespace TQ::Testing {

struct PageSize {
  double width;
  double height;
  int rotate = 0;
};

inline std::string SizedPdf(const std::vector<PageSize>& sizes) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < sizes.size(); ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(sizes[i].width) + " " +
                       std::to_string(sizes[i].height) + "]";
    if (sizes[i].rotate) page += " /Rotate " + std::to_string(sizes[i].rotate);
    objects.push_back(page + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
  return MakePdf(objects);
}

inline std::vector<PageSize> Repeat(size_t count, PageSize size) {
  return std::vector<PageSize>(count, size);
}

inline const PageSize kA4{595.3, 841.9};
inline const PageSize kA5{419.5, 595.3};

// A layout document over a PDF of those pages.
inline ISmartPtr<Layout::CLayoutDocument> LayoutOver(const std::vector<PageSize>& sizes) {
  auto layout = MakeRef<Layout::CLayoutDocument>();
  ISmartPtr<PDF::CDoc> source = OpenPdf(SizedPdf(sizes));
  layout->SetSource(source.Get());
  return layout;
}

template <class P>
ISmartPtr<P> MakeProvider(Layout::CLayoutDocument* layout, int32_t type) {
  ISmartPtr<Layout::IProvider> made = ISmartPtr<Layout::IProvider>::Adopt(layout->CreateProvider(type));
  return ISmartPtr<P>(dynamic_cast<P*>(made.Get()));
}

// Where a placeholder puts the shown page's top-left corner and how it scales it.
struct Placed {
  int32_t page;
  tq_rect rect;
  tq_matrix matrix;
};

inline std::vector<Placed> PlaceholdersOf(Layout::CLayoutDocument* layout, uint32_t pageIndex) {
  std::vector<Placed> placed;
  Layout::IPageEx* page = layout->GetPage(pageIndex);
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    Layout::IPlaceholderEx* p = page->GetPlaceholder(i);
    placed.push_back({p->GetPageIndex(), p->GetRect(), p->GetMatrix()});
  }
  return placed;
}

// 1-based source pages shown on a layout page, left to right as the placeholders were added.
inline std::string ShownPages(Layout::CLayoutDocument* layout, uint32_t pageIndex) {
  std::string text;
  for (const Placed& p : PlaceholdersOf(layout, pageIndex))
    text += (text.empty() ? "" : "|") + std::to_string(p.page + 1);
  return text;
}

inline tq_point Mapped(const tq_matrix& matrix, double x, double y) {
  tq_point p{x, y};
  matrix.TransformPoint(p);
  return p;
}

}  // namespace TQ::Testing
