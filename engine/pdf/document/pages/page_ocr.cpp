// The recognised-text layer of a page: the page's images go through the OCR engine and the
// text comes back as invisible text in a form XObject that the page draws last.

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/ocr_text_import.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "platform/ocr/ocr_engine.h"

namespace TQ {
namespace PDF {

namespace {

// Appends `form`, drawn in the page's own space, after the page's content. The content is put
// inside q … Q first, so that what it leaves in the graphics state (a cm without its Q, a text
// object without its ET) does not move the form.
void DrawFormLast(Content::CContentStream* content, IResources* resources, CXOForm* form) {
  if (content->GetOperators()->Count() > 0) Content::WrapContentOperators(*content, nullptr);
  Content::CContentImporter drawn(content);
  {
    ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(resources, &drawn);
    graphics->DrawXObject(form->AsRefObject(), nullptr, nullptr, false);
  }
  drawn.Insert(*content, false, true);
  content->SetModified();
}

}  // namespace

bool CPage::AddOcrText(Platform::IOcrEngine* engine) {
  if (!engine || engine->GetKind() != Platform::IOcrEngine::kKindOcr) ThrowEngineError(ErrorInvalidParam);
  IDictionary* page = GetDictionary();
  IDOMService* dom = page->GetDOM();
  IObjectFactory* factory = page->GetObjectFactory();
  if (!dom || !factory) ThrowEngineError(ErrorInvalidUse);
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  IResources* resources = GetResources(false, false);
  if (!content || !resources) return false;

  // The text is written into a content stream and resources of its own first: a page whose
  // images give no text gets no form.
  IDictionary* formResources = factory->CreateDictionary(nullptr, false);
  ISmartPtr<CContentResources> textResources(CContentResources::FromDictionary(formResources, nullptr));
  ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(textResources.Get(), nullptr);
  Content::ContentImportState state;
  Content::InitContentImportState(state, graphics.Get());
  if (!Content::ImportOcrTextOfImages(state, engine, content, resources)) return false;

  tq_rect box;
  GetPageBox(box);
  CXOForm* form = CreateFormXObject(dom, box);
  ISmartPtr<IRefObject> held(form->AsRefObject());
  form->GetDictionary()->Set("Resources", formResources);
  ISmartPtr<IStream> text = graphics->WriteTo();
  auto* formContent = static_cast<Content::CContentStream*>(form->GetContentStream());
  formContent->ParseData(text.Get(), formResources);
  formContent->SetModified();
  form->Flush();

  DrawFormLast(content, GetResources(true, true), form);
  return true;
}

}  // namespace PDF
}  // namespace TQ
