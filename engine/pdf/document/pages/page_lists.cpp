// The page's lists and queries over its content: the images and fonts its resources reach, the
// pictures its content places, the single image of a scanned page, the painted box, the
// auto-text refresh and the thumbnail.
#include "engine/pdf/document/pages/page_lists.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rich_content.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/graphics/content_analyzer.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/auto_text_updater.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Every image XObject the walk reports, once; the list is handed out with the caller's
// reference.
IRefObject* WalkImages(std::span<IDictionary* const> pages, bool includeAnnots) {
  ISmartPtr<CImages> images = CImages::ForPages(pages, includeAnnots);
  // The smart pointer gives up its reference on return; this extra one keeps the list alive for
  // the caller, who has to release it.
  images->AddRef();
  return static_cast<IImages*>(images.Get());
}

// Operators that paint by themselves: with any of them the page is more than one image.
bool Paints(uint32_t type) {
  // Do is left out because GetSingleImage handles it by itself. An inline image (BI) counts as
  // paint, so a page drawn that way has no single image. State, path building and clipping
  // operators fall to the default and do not matter.
  switch (type) {
    case Content::OpId_b:
    case Content::OpId_B:
    case Content::OpId_b_a:
    case Content::OpId_B_a:
    case Content::OpId_BI:
    case Content::OpId_f:
    case Content::OpId_F:
    case Content::OpId_f_a:
    case Content::OpId_s:
    case Content::OpId_S:
    case Content::OpId_sh:
    case Content::OpId_Tj:
    case Content::OpId_TJ:
    case Content::OpId_q_1:
    case Content::OpId_q_2:
      return true;
    default:
      return false;
  }
}

}  // namespace

IRefObject* CPage::GetImages(IRefObject*, bool includeAnnots) {
  CommitRichContent();
  IDictionary* page = GetDictionary();
  // The one-page case of the walk that CPages::GetImages makes over the whole tree: the span
  // covers just the local variable.
  return WalkImages(std::span<IDictionary* const>(&page, 1), includeAnnots);
}

IRefObject* CPage::GetFonts(bool includeAnnots) {
  CommitRichContent();
  ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
  {
    // The block ends the walker's life before the filled list gets the caller's reference.
    CResourceWalker walker(fonts.Get(), 63);
    walker.WalkPage(GetDictionary(), includeAnnots);
  }
  fonts->AddRef();
  return static_cast<IFonts*>(fonts.Get());
}

IRefObject* CPage::GetPictures(const PictureOptions& options) {
  ISmartPtr<CContentPictures> pictures =
      CollectPictures(GetContentStream(), GetResources(false, false), options.includeForms);
  pictures->AddRef();
  return static_cast<IPictures*>(pictures.Get());
}

// Returns the image when the content's only mark is one Do of an image: "q 600 0 0 800 0 0 cm /Im0
// Do Q" gives Im0, while one Tj or a second Do anywhere gives null. Every operator has to be
// looked at, since a later one can still rule the page out. The result carries a reference for the
// caller.
IImageObject* CPage::GetSingleImage() {
  Content::IContentStream* content = GetContentStream();
  tq_array<Content::IOperator*>* operators = content ? content->GetOperators() : nullptr;
  if (!operators) return nullptr;
  IResources* resources = nullptr;
  IImageObject* found = nullptr;
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    Content::IOperator* op = (*operators)[i];
    const uint32_t type = op->GetType();
    if (Paints(type)) return nullptr;
    if (type != Content::OpId_Do) continue;
    // A second Do is a second picture, whatever it draws.
    if (found) return nullptr;
    const COperandText& name = static_cast<Content::Operator_Do*>(op)->name;
    if (!name.bytes) return nullptr;
    // Fetched at the first Do, so a page that starts with text is turned down without its
    // resources being asked for.
    if (!resources) resources = GetResources(false, false);
    IRefObject* object = nullptr;
    try {
      object = resources ? resources->FindXObject(std::string_view(name.bytes, name.length)) : nullptr;
    } catch (const CException&) {
      // A damaged XObject is no image of the page.
      return nullptr;
    }
    // A name that resolves to nothing ends here too, as the cast of a null pointer is null.
    auto* image = dynamic_cast<IImageObject*>(object);
    if (!image || !image->IsImage()) return nullptr;
    found = image;
  }
  // Until now the pointer was only borrowed from the resources. Content without any Do arrives
  // here with null.
  if (found) found->AddRef();
  return found;
}

// With a null source the document's own collections supply the values, and ErrorInvalidUse is
// raised if they cannot.
void CPage::UpdateAutoText(::TQ::Content::IAutoText* source) {
  IDictionary* page = GetDictionary();
  if (!source) {
    IDOMService* dom = page->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    source = collections ? dynamic_cast<::TQ::Content::IAutoText*>(collections) : nullptr;
    if (!source) ThrowEngineError(ErrorInvalidUse);
  }
  CPages* tree = FindPageTree(page, false);
  // Stays −1 for a page outside any page tree, and the updater still runs with that index.
  const int32_t index = tree ? tree->IndexOfDictionary(page) : -1;
  Content::IContentStream* content = GetContentStream();
  if (!content) return;
  Content::CAutoTextUpdater updater(source, index);
  // When the updater reports no change, neither the content's modified mark nor the rich content
  // is touched.
  if (!updater.UpdateAutoTextBlocks(content, GetResources(false, false))) return;
  content->SetModified();
  // The rich content was made from the text as it was: it is made again when next asked for.
  if (m_rich && !m_committing && !m_releasing) {
    // m_rich is emptied before the provider is detached, so the page no longer refers to the old
    // object during that call. Another holder keeps it alive, but without a provider.
    ISmartPtr<::TQ::Content::IRichContentEx> stale = std::move(m_rich);
    stale->SetProvider(nullptr, 72);
  }
}

// False means nothing painted was found; `box` then keeps the caller's value, because the result
// goes through a local first.
bool CPage::GetContentBBox(tq_rect& box, uint32_t analyserFlags) {
  Content::IContentStream* content = GetContentStream();
  tq_rect visible;
  GetPageBox(visible);
  auto analyser = MakeRef<CAnalizeState>(GetResources(false, false), analyserFlags);
  if (content) analyser->Analyze(content, visible);
  tq_rect painted;
  if (!analyser->GetBBox(painted)) return false;
  box = painted;
  return true;
}

void CPage::CreateThumbnail(uint32_t maxWidth, uint32_t maxHeight) {
  IDictionary* page = GetDictionary();
  // A maximum below 10 in either direction is a request to delete the thumbnail, not an error.
  if (maxWidth < 10 || maxHeight < 10) {
    if (page->Get("Thumb")) page->Remove("Thumb");
    return;
  }
  const double width = GetWidth();
  const double height = GetHeight();
  // A page without extent has no picture to scale.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
    ThrowEngineError(ErrorInvalidParam);
  const int32_t rotation = GetRotate();
  const bool sideways = rotation == 90 || rotation == 270;
  // Extents as seen after turning. With a user unit of 1, a 600 by 800 page at Rotate 90 is 800
  // across and 600 down; for a maximum of 100 by 100 the scale is min(0.125, 0.167) = 0.125, which
  // gives 100 by 75.
  const double across = sideways ? height : width;
  const double down = sideways ? width : height;
  // The page matrix applies the user unit itself: the thumbnail fits the maximum size whatever
  // the unit.
  const double scale = std::min(maxWidth / across, maxHeight / down) / GetUserUnit();
  tq_matrix matrix;
  GetPageMatrix(matrix, 0, 72, scale, 0, 0);
  // Adopt takes over the reference the renderer returns, without adding another.
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(RenderToBitmapWhite(&matrix, 0, 0x0FFFFFFF));
  if (!bitmap || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) ThrowEngineError(ErrorInvalidParam);
  if (bitmap->GetFormat() != Graphics::BitmapRGB) {
    ISmartPtr<Graphics::IBitmapDataEx> converted = bitmap->ConvertTo(Graphics::BitmapRGB);
    if (!converted) ThrowEngineError(ErrorInvalidFormat);
    bitmap = converted;
  }
  IDOMService* dom = page->GetDOM();
  auto* props = dom ? dynamic_cast<CDocProps*>(dom->GetDocCollections()) : nullptr;
  IObjectFactory* factory = page->GetObjectFactory();
  if (!props || !factory) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRefObject> image = props->CreateImage(bitmap.Get(), 4, 75);
  auto* object = dynamic_cast<IDocObject*>(image.Get());
  auto* stream = object ? dynamic_cast<IStreamObject*>(object->GetDictionary()) : nullptr;
  if (!stream) ThrowEngineError(ErrorInvalidUse);
  // Set last, so an exception in any earlier step leaves the previous thumbnail in place.
  page->Set("Thumb", factory->CreateReference(stream));
}

IRefObject* CPages::GetImages(IRefObject*, bool includeAnnots) {
  // One walk covers all the pages, so an image that several of them share is listed a single time,
  // which joining per-page lists would not ensure.
  return WalkImages(std::span<IDictionary* const>(m_pages.data(), m_pages.size()), includeAnnots);
}

}  // namespace PDF
}  // namespace TQ
