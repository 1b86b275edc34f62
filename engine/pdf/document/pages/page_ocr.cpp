// The recognised-text layer of a page: the page's images go through the OCR engine and the
// text comes back as invisible text in a form XObject that the page draws last.

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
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
// object without its ET) does not move the form; a Q that finds nothing to restore is dropped,
// as every reader ignores it.
void DrawFormLast(Content::CContentStream* content, IResources* resources, CXOForm* form) {
  Content::CContentImporter rewritten(content);
  tq_array<Content::IOperator*>* operators = content->GetOperators();
  const bool wrap = operators->Count() > 0;
  uint64_t depth = 0;
  bool inText = false;
  if (wrap) {
    rewritten.AddOp_q();
    for (uint32_t i = 0; i < operators->Count(); ++i) {
      Content::IOperator* op = (*operators)[i];
      const int32_t id = op->GetType();
      if (id == Content::OpId_q) {
        ++depth;
      } else if (id == Content::OpId_Q) {
        if (depth == 0) continue;
        --depth;
      } else if (id == Content::OpId_BT) {
        inText = true;
      } else if (id == Content::OpId_ET) {
        inText = false;
      }
      rewritten.AddOperator(op);
    }
    // A text object the content leaves open ends before the form is drawn.
    if (inText) rewritten.AddOp_ET();
    for (; depth > 0; --depth) rewritten.AddOp_Q();
    rewritten.AddOp_Q();
  }
  {
    ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(resources, &rewritten);
    graphics->DrawXObject(form->AsRefObject(), nullptr, nullptr, false);
  }
  content->Clear();
  rewritten.Insert(*content, false, true);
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
