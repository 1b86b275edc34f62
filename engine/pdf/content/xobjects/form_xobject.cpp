#include "engine/pdf/content/xobjects/form_xobject.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/auto_text_updater.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/document/convert_pdfa.h"
#include "engine/pdf/document/doc_collections.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/piece_info.h"
#include "engine/pdf/document/render_bitmap.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

IDictionary* RequireStream(IDictionary* dictionary) {
  if (dictionary && dictionary->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

// `count` numbers of an array; false when the array is shorter or holds anything else.
bool ReadNumbers(IArray* array, double* values, uint32_t count) {
  if (!array || array->GetCount() < count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    INumeric* number = array->GetNumericAt(i);
    if (!number) return false;
    values[i] = number->GetReal();
  }
  return true;
}

IArray* NumberArray(IObjectFactory* factory, const double* values, uint32_t count) {
  IArray* array = factory->CreateArray(false);
  for (uint32_t i = 0; i < count; ++i) array->Add(factory->CreateNumeric(values[i], true, false));
  return array;
}

IObjectFactory* RequireFactory(IDictionary* dictionary) {
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  return factory;
}

}  // namespace

CXOForm* CXOForm::FromStream(IStreamObject* stream) { return DocObjectFromDictionary<CXOForm>(stream); }

CXOForm::CXOForm(IDictionary* stream) : CDocObjectT(RequireStream(stream)) {}

CXOForm::~CXOForm() = default;

IStreamObject* CXOForm::GetStream() const { return static_cast<IStreamObject*>(GetDictionary()); }

// Optional content, associated files and piece data of forms come with layers and associated
// files.
IRefObject* CXOForm::GetOC() { return GetOptionalContentOf(GetDictionary()); }
void CXOForm::SetOC(IRefObject* layer) { SetOptionalContentOf(GetDictionary(), layer); }
CAssociatedFiles* CXOForm::GetAssociatedFiles() {
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}
IRawProps* CXOForm::GetPieceInfo(const char16_t* application, bool create) {
  if (!application) ThrowEngineError(ErrorInvalidParam);
  return GetPieceInfoView(GetDictionary(), WideToUtf8(WString(application)), create);
}

int32_t CXOForm::GetStructParent() {
  IDictionary* form = GetDictionary();
  if (auto* number = static_cast<INumeric*>(FindInheritedEntry(form, "StructParent", ObjectNumeric)))
    return number->GetInt();
  if (INumeric* number = form->GetNumeric("StructParents")) return number->GetInt();
  return -1;
}

namespace {

// Removes `other`; -1 removes `key`, any other value is stored when it differs.
void SetStructEntry(IDictionary* form, const char* key, const char* other, int32_t value) {
  form->Remove(other);
  if (value == -1) {
    form->Remove(key);
    return;
  }
  INumeric* current = form->GetNumeric(key);
  if (current && current->GetReal() == value) return;
  form->Set(key, RequireFactory(form)->CreateNumeric(value, true, false));
}

}  // namespace

void CXOForm::SetStructParent(int32_t value) {
  SetStructEntry(GetDictionary(), "StructParent", "StructParents", value);
}

void CXOForm::SetStructParents(int32_t value) {
  SetStructEntry(GetDictionary(), "StructParents", "StructParent", value);
}

IImageObject* CXOForm::CopyToDocument(IDOMService* target) {
  if (!target || target == GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  return CopyTo(target, false);
}

bool CXOForm::GetBBox(tq_rect& box) {
  double v[4];
  if (!ReadNumbers(GetDictionary()->GetArray("BBox"), v, 4)) return false;
  box = tq_rect(std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1]));
  return true;
}

void CXOForm::SetBBox(const tq_rect& box) {
  const double v[4] = {box.x, box.y, box.x + box.width, box.y + box.height};
  IDictionary* form = GetDictionary();
  form->Set("BBox", NumberArray(RequireFactory(form), v, 4));
}

void CXOForm::GetMatrix(tq_matrix& matrix) {
  double v[6];
  if (ReadNumbers(GetDictionary()->GetArray("Matrix"), v, 6)) {
    matrix = tq_matrix(v);
  } else {
    matrix = tq_matrix();
  }
}

void CXOForm::SetMatrix(const tq_matrix& matrix) {
  double v[6];
  matrix.GetValues(v);
  IDictionary* form = GetDictionary();
  form->Set("Matrix", NumberArray(RequireFactory(form), v, 6));
}

void CXOForm::GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double dx,
                            double dy) {
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  GetMatrix(matrix);
  tq_rect placed = box;
  placed.Transform(matrix);
  const double s = resolution / 72.0 * zoom;
  matrix.Multiply(tq_matrix::MakeTranslate(-(placed.x + placed.width / 2), -(placed.y + placed.height / 2)),
                  true);
  matrix.Multiply(tq_matrix::MakeScale(s, -s), true);
  if (rotation % 360 != 0) matrix.Rotate(rotation, true);
  tq_rect device = box;
  device.Transform(matrix);
  matrix.Multiply(tq_matrix::MakeTranslate(device.width / 2 + dx, device.height / 2 + dy), true);
}

int32_t CXOForm::DrawToContext(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  if (content->GetOperators()->Count() == 0) return 0;
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  IDictionary* form = GetDictionary();
  Graphics::IRenderer* renderer =
      drawing->CreatePDFRenderer(content, GetResources(true), form->GetDOM(), nullptr, 0, AsRefObject());
  return drawing->StartRendering(renderer, matrix, &box, flags) ? 1 : 0;
}

Graphics::IBitmapDataEx* CXOForm::RenderBitmap(uint32_t background, const tq_matrix* matrix, uint32_t flags) {
  tq_matrix device;
  if (matrix) {
    device = *matrix;
  } else {
    GetPageMatrix(device, 0, 72, 1, 0, 0);
  }
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  box.Transform(device);
  uint32_t width = 0, height = 0;
  BitmapExtent(box, width, height);

  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  const ColorRecord colour = ColorFromARGB(background);
  const uint8_t alpha = BackgroundAlpha(colour);
  context->BeginDraw();
  context->Clear(colour, true, alpha / 255.0);
  context->EndDraw();
  if (DrawToContext(context.Get(), &device, flags)) {
    while (context->RenderStep(false)) {
    }
  }
  return TakeRenderedBitmap(context.Get(), alpha, flags);
}

void CXOForm::UpdateAutoText(int32_t pageIndex, ::TQ::Content::IAutoText* source) {
  if (!source) {
    IDOMService* dom = GetDictionary()->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    source = collections ? dynamic_cast<::TQ::Content::IAutoText*>(collections) : nullptr;
    if (!source) ThrowEngineError(ErrorInvalidUse);
  }
  UpdateAutoTextWith(source, nullptr, pageIndex);
}

// Rich content, text to outlines and PDF/A conversion of forms come with the content rewriting.
::TQ::Content::IRichContent* CXOForm::GetRichContent(int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CXOForm::ConvertTextToOutlines(uint32_t options) {
  ISmartPtr<Content::OutlineConversion> conversion = MakeRef<Content::OutlineConversion>(
      nullptr, options & 0xFFFF, (options & Content::kOutlineNested) != 0);
  // The form itself is converted once, even where it draws itself.
  conversion->visited.insert(GetDictionary());
  ConvertTextToOutlinesWith(conversion.Get(), nullptr);
  Content::CFontRemover::Run(*conversion);
}

void CXOForm::ConvertTextToOutlinesWith(IRefObject* parameters, IResources* resources) {
  auto* conversion = dynamic_cast<Content::OutlineConversion*>(parameters);
  if (!conversion) ThrowEngineError(ErrorInvalidParam);
  IResources* used = resources ? resources : GetResources(false);
  if (!used) return;
  if (Content::ConvertContentTextToOutlines(*conversion, GetContentStream(), used)) Flush();
}
::TQ::Content::IRichContent* CXOForm::CreateRichContent() { ThrowEngineError(ErrorNotImplemented); }
int32_t CXOForm::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  struct Removal {
    const char* key;
    int32_t code;
  };
  for (const Removal& r : {Removal{"Metadata", 0x203F}, Removal{"OPI", 0x201E}, Removal{"Subtype2", 0x201F},
                           Removal{"PS", 0x201F}, Removal{"Ref", 0x2020}}) {
    if (form->Get(r.key)) {
      form->Remove(r.key);
      context->Report(r.code);
    }
  }
  if (context->IsPart1()) {
    IDictionary* group = form->GetDictionary("Group");
    IName* kind = group ? group->GetName("S") : nullptr;
    if (kind && kind->GetValue() == "Transparency") {
      form->Remove("Group");
      context->Report(0x2022);
    }
  }
  auto* stream = dynamic_cast<IStreamObject*>(form);
  if (!stream) return 0;
  IDictionary* resources = form->GetDictionary("Resources");
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  bool parsed = false;
  try {
    parsed = content->Parse(stream, resources);
  } catch (const CException&) {
    // A form whose content cannot be read shows no text.
    parsed = false;
  }
  if (parsed) context->CollectFonts(content.Get(), resources);
  return 0;
}
bool CXOForm::UpdateAutoTextWith(::TQ::Content::IAutoText* source, IResources* fallback, int32_t pageIndex) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  // A form already being updated (it draws itself) is left to the update that is running.
  if (form->GetFlags() & FlagInUse) return false;
  form->SetFlags(form->GetFlags() | FlagInUse);
  struct Restore {
    IDictionary* form;
    ~Restore() { form->SetFlags(form->GetFlags() & ~FlagInUse); }
  } restore{form};
  IResources* resources = GetResources(false);
  Content::CAutoTextUpdater updater(source, pageIndex);
  Content::IContentStream* content = GetContentStream();
  if (!updater.UpdateAutoTextBlocks(content, resources ? resources : fallback)) return false;
  content->SetModified();
  return true;
}
void CXOForm::CStoRC(::TQ::Content::IRichContent*, int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CXOForm::RCtoCS(::TQ::Content::IRichContent*, uint32_t) { ThrowEngineError(ErrorNotImplemented); }

// Without rich content there is nothing to commit.
int32_t CXOForm::CommitRichContent(uint32_t) { return 0; }

ICompositeImage* CXOForm::Duplicate(bool deep) {
  IDOMService* own = GetDictionary()->GetDOM();
  if (!own) ThrowEngineError(ErrorInvalidUse);
  return CopyTo(own, deep);
}

IXOFormEx* CXOForm::CopyTo(IDOMService* target, bool deep) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  Flush();
  CTreeCloner* cloner = target->GetTreeCloner();
  IObjectFactory* factory = target->GetObjectStorage();
  if (!cloner || !factory) ThrowEngineError(ErrorInvalidUse);
  IDOMService* source = GetDictionary()->GetDOM();
  cloner->SetSource(source ? source->GetInstanceSerial() : 0);
  cloner->SetFlags(deep ? uint32_t{CTreeCloner::CopyForms} : 0u);
  IStreamObject* stream = GetStream();
  IObject* copy = deep ? cloner->Clone(stream) : stream->Clone(factory, cloner);
  cloner->Finish();
  copy = ResolveObject(copy);
  if (!copy || copy->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);
  return FromStream(static_cast<IStreamObject*>(copy));
}

void CXOForm::SetPageBox(double width, double height, double dx, double dy) {
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  SetBBox(tq_rect(box.x + dx, box.y - ((height - box.height) + dy), width, height));
}

IResources* CXOForm::GetResources(bool create) {
  if (m_resources) return m_resources.Get();
  IDictionary* form = GetDictionary();
  IDictionary* resources = form->GetDictionary("Resources");
  if (!resources) {
    if (!create) return nullptr;
    resources = RequireFactory(form)->CreateDictionary(nullptr, false);
  }
  m_resources = ISmartPtr<CContentResources>(CContentResources::FromDictionary(resources, form));
  return m_resources.Get();
}

Content::IContentStream* CXOForm::GetContentStream() {
  if (!m_content) {
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
    IStreamObject* stream = GetStream();
    if (stream->GetData()) content->Parse(stream, stream->GetDictionary("Resources"));
    m_content = content;
  }
  return m_content.Get();
}

bool CXOForm::IsModified() {
  if (m_content && m_content->IsModified()) return true;
  return m_resources && m_resources->IsModified();
}

void CXOForm::WriteContent() {
  if (!m_content || !m_content->IsModified()) return;
  IStreamObject* stream = GetStream();
  IDOMService* dom = stream->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IStream> bytes;
  m_content->Write(bytes);
  if (!stream->Get("Filter"))
    stream->Set("Filter", RequireFactory(stream)->CreateName("FlateDecode", true, false));
  dom->EncodeStream(stream, bytes, nullptr);
  SetModified(true);
}

void CXOForm::Flush() {
  CommitRichContent(0);
  WriteContent();
  if (m_resources) m_resources->Flush();
}

void CXOForm::Compact(uint32_t flags) {
  CommitRichContent(0);
  if (!(flags & 0x02)) return;
  if (flags & 0x01) {
    WriteContent();
    m_content = nullptr;
  }
  if (m_resources) m_resources->Compact(flags);
}

CXOForm* CreateFormXObject(IDOMService* document, const tq_rect& box) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = document->GetObjectStorage();
  IStreamObject* stream = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  const double v[4] = {box.x, box.y, box.x + box.width, box.y + box.height};
  stream->Set("BBox", NumberArray(factory, v, 4));
  IName* type = stream->GetName("Type");
  if (!type || type->GetValue() != "XObject")
    stream->Set("Type", factory->CreateName("XObject", true, false));
  IName* subtype = stream->GetName("Subtype");
  if (!subtype || subtype->GetValue() != "Form")
    stream->Set("Subtype", factory->CreateName("Form", true, false));
  return CXOForm::FromStream(stream);
}

}  // namespace PDF
}  // namespace TQ
