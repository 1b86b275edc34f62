// Loads arbitrary bytes as a FictionBook book, walks its entities and asks for the images its
// binaries hold. Any engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/fb2_provider.h"
#include "engine/xhtml/xhtml_style.h"

using namespace TQ;
using namespace TQ::XHTML;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  try {
    XML::Document xml;
    xml.LoadFromText(data, static_cast<uint32_t>(size));
    if (!xml.GetRoot()) return 0;
    ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
    CFB2Provider provider(xml.GetRoot(), root.Get());
    ISmartPtr<CEntity> body;
    provider.LoadBook(body);
    for (ISmartPtr<CEntity> entity;;) {
      provider.NextEntity(entity);
      if (!entity) break;
      if (entity->GetKind() == KindImage) {
        const WString target = entity->GetAttributeText(u"href");
        (void)provider.Load(target.c_str(), u"image/*");
      }
    }
  } catch (const IException&) {
  }
  return 0;
}
