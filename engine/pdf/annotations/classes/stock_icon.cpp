/*
 * Reads and writes icon names as UTF-8, fetches a stock form and tints it for one annotation,
 * stores a form under "AP", and decodes stock pictures into images. The functions keep no state of
 * their own and reach the document through the annotation's DOM. A form from IconForm can go
 * straight to StoreNormal, but it may be the one the whole document shares, so it must not be
 * edited in place.
 */
#include "engine/pdf/annotations/classes/stock_icon.h"

#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace StockIconOps {

ISmartPtr<IStr> GetNameText(IDictionary* annot, const char* key) {
  IName* name = annot->GetName(key);
  if (!name) return nullptr;
  const std::string bytes(name->GetValue().data(), name->GetValue().size());
  // An empty name gives empty text, so that callers can tell it from an absent one, which gives
  // null.
  if (bytes.empty()) return CRefString::Create(u"");
  return CRefString::CreateFromWide(OS::CSystemTools::Instance()->MultiByteToWide(
      bytes.data(), static_cast<int32_t>(bytes.size()), OS::CodePageUtf8));
}

void SetName(IDictionary* annot, const char* key, const char* name) {
  IName* stored = annot->GetName(key);
  // An equal name stays in place, so the dictionary is not changed without need.
  if (stored && stored->GetValue() == std::string_view(name)) return;
  annot->Set(key, annot->GetObjectFactory()->CreateName(name, true, false));
}

void SetNameText(IDictionary* annot, const char* key, const char16_t* text) {
  if (!text || !*text) {
    annot->Remove(key);
    return;
  }
  const AString utf8 = OS::CSystemTools::Instance()->WideToMultiByte(text, -1, OS::CodePageUtf8);
  // SetName reads up to the first zero byte. The copy supplies that zero, and the temporary lives
  // until the call returns.
  SetName(annot, key, std::string(utf8.data(), utf8.size()).c_str());
}

IStreamObject* IconForm(IDictionary* annot, int32_t id, bool stroke) {
  IDOMService* dom = annot->GetDOM();
  IStreamObject* form = dom ? dom->GetStockAppearance(id) : nullptr;
  if (!form) return nullptr;
  ColorRecord stored{};
  const bool coloured = AnnotOps::ReadColor(annot, stored) && stored.tag != ColorTagNone;
  const double opacity = AnnotOps::GetOpacity(annot);
  // Written as a negation so that an opacity that is not a number counts as opaque. Without a
  // colour, 0.99 returns the shared form and 0.98 asks for a tinted copy.
  if (!coloured && !(opacity < 0.99)) return form;
  ColorRecord rgb{};
  if (coloured) ColorToRGB(rgb, &stored);
  IStreamObject* tinted = RecolorIconAppearance(form, coloured ? &rgb : nullptr, opacity, stroke);
  // Without a tinted copy the icon is shown in its stock colours rather than not at all.
  return tinted ? tinted : form;
}

void StoreNormal(IDictionary* annot, IStreamObject* form) {
  IObjectFactory* factory = annot->GetObjectFactory();
  IDictionary* ap = annot->GetDictionary("AP");
  if (!ap) {
    ap = factory->CreateDictionary(nullptr, false);
    annot->Set("AP", ap);
  }
  // The form is linked by reference, because several annotations may show the same one. Other
  // entries of "AP" stay.
  ap->Set("N", factory->CreateReference(form));
}

ISmartPtr<IRefObject> StockImage(IDictionary* annot, const char16_t* entry) {
  IDOMService* dom = annot->GetDOM();
  // The image is created through the document's properties, so without them the package is not
  // opened at all.
  auto* props = dom ? dynamic_cast<CDocProps*>(dom->GetDocCollections()) : nullptr;
  if (!props) return nullptr;
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> data;
  try {
    app->OpenStorageStream(data, CApp::kDefaultPackage, entry);
    if (!data) return nullptr;
    data->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = app->GetFactory()->LoadImage(data.Get());
    if (!bitmap) return nullptr;
    // Compression as the document's raster options choose, JPEG at quality 50.
    return props->CreateImage(bitmap.Get(), 255, 50);
  } catch (const IException& e) {
    // A picture that is missing or damaged is no picture; a failed allocation is an error.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return nullptr;
  }
}

}  // namespace StockIconOps
}  // namespace PDF
}  // namespace TQ
