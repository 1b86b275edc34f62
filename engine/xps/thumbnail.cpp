/*
 * Finds, makes and removes the package's thumbnail through the relationship at the package root.
 * Reading resolves the relationship's target to a part name and asks the package's resources for
 * that image. Writing renders the first page to a bitmap, stores it as an image part and then
 * points the relationship at it.
 */
#include "engine/xps/thumbnail.h"

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

namespace {

constexpr char16_t kThumbnailType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

// The part name the root thumbnail relationship targets; empty without one or when the target
// names no part of the package.
AString ThumbnailPartName(CPackage* package) {
  // The empty name asks for the relationships of the package itself; false keeps a mere lookup
  // from creating them.
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart("", false);
  if (!rels || !rels->GetDocument() || !rels->GetDocument()->GetRoot()) return AString();
  const WString target = rels->GetTargetByType(kThumbnailType);
  AString name;
  if (target.empty() || !TryResolvePartName("/", OPC::OpcNarrow(target.c_str()).c_str(), name)) return AString();
  // Gives the name a leading slash if it came back without one, so the callers see one form.
  if (name.empty() || name[0] != '/') name.insert(0, "/");
  return name;
}

}  // namespace

ISmartPtr<CImage> GetThumbnail(CPackage* package) {
  if (!package) ThrowEngineError(ErrorInvalidParam);
  const AString name = ThumbnailPartName(package);
  if (name.empty()) return nullptr;
  CImage* image = package->GetResources()->GetImage(name.c_str());
  // A part that is no known image type counts as no thumbnail.
  if (!image || image->GetImageType() == ImageTypeNone) return nullptr;
  return ISmartPtr<CImage>(image);
}

void SetThumbnail(CPackage* package, uint32_t width, uint32_t height) {
  if (!package) ThrowEngineError(ErrorInvalidParam);
  CDocuments* documents = package->OpenDocumentSequence();
  // Comes before the removal branch, so removing a thumbnail also needs a document.
  if (documents->GetCount() == 0) ThrowEngineError(ErrorInvalidUse);
  if (width == 0 || height == 0) {
    // The name is read first because it can no longer be found once the relationship is gone.
    const AString name = ThumbnailPartName(package);
    ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart("", false);
    if (rels && rels->GetDocument() && rels->GetDocument()->GetRoot()) rels->RemoveByType(kThumbnailType);
    if (!name.empty()) {
      package->GetResources()->ForgetImage(name.c_str());
      OPC::Package* opc = package->GetOPCPackage();
      // The relationship may name a part that does not exist; then there is nothing to delete.
      if (opc->HasPart(name.c_str())) opc->DeletePart(name.c_str());
    }
    return;
  }
  ISmartPtr<CDocument> first = documents->GetAt(0);
  if (first->GetPageCount() == 0) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CPage> page = first->GetPage(0);
  const double pageWidth = page->GetWidth();
  const double pageHeight = page->GetHeight();
  // Written as negated comparisons so that a NaN size is rejected too, before it is divided by.
  if (!(pageWidth > 0) || !(pageHeight > 0)) ThrowEngineError(ErrorInvalidFormat);
  const double byHeight = height / pageHeight;
  const double byWidth = width / pageWidth;
  // The smaller ratio makes both sides fit. A page of 816 x 1056 in a box of 256 x 256 gives 0.314
  // by width and 0.242 by height; 0.242 is used and the result is about 198 x 256.
  const double scale = byHeight <= byWidth ? byHeight : byWidth;
  tq_matrix matrix;
  matrix.a = scale;
  matrix.d = scale;
  // The rendered bitmap comes with its own reference, which Adopt takes over without adding
  // another.
  auto bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmap(PDF::OpaqueWhite(), matrix, 0));
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  // The image is stored first, since the relationship needs the name it is given.
  ISmartPtr<CImage> image = package->GetResources()->AddBitmap(bitmap.Get(), ImageTypePNG, nullptr);
  package->GetRelsPart("", true)->WriteRelationship(kThumbnailType, OPC::OpcWide(image->GetName()).c_str());
}

}  // namespace TQ::XPS
