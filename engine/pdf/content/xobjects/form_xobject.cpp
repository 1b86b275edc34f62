/*
 * Wraps a form XObject's stream and builds three views of it on demand: the resources, the parsed
 * operators and an editable rich content. Loading runs from the stream to the operators to the
 * rich content (GetContentStream, then CStoRC through the provider). Edits run back in two steps,
 * CommitRichContent into the operators and WriteContent into the stream's data; Flush does both
 * and then flushes the resources. m_committing and m_releasing keep the write-back from
 * re-entering itself while references to the content come and go, and m_richIncomplete holds back
 * a content that has only part of the form. CFormRCProvider is the rich content's link to its
 * form, so it is detached before either is let go.
 */
#include "engine/pdf/content/xobjects/form_xobject.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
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
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/properties/piece_info.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Null passes through; a dictionary that is not a stream throws. The constructor runs this before
// anything is stored, and GetStream's static cast relies on it.
IDictionary* RequireStream(IDictionary* dictionary) {
  if (dictionary && dictionary->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

// `count` numbers of an array; false when the array is shorter or holds anything else.
bool ReadNumbers(IArray* array, double* values, uint32_t count) {
  // A longer array is accepted and its surplus ignored.
  if (!array || array->GetCount() < count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    INumeric* number = array->GetNumericAt(i);
    // The numbers before the bad one are already in `values` by now, so callers may use the buffer
    // only after true.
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

void LogForm(int32_t level, const char* text) {
  // There may be no log at all, and the level is tested before any text is put together.
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << "\n";
}

// Throws instead of returning null, so callers can chain a Create call onto the result.
IObjectFactory* RequireFactory(IDictionary* dictionary) {
  IObjectFactory* factory = dictionary->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  return factory;
}

}  // namespace

CXOForm* CXOForm::FromStream(IStreamObject* stream) { return DocObjectFromDictionary<CXOForm>(stream); }

CXOForm::CXOForm(IDictionary* stream) : CDocObjectT(RequireStream(stream)) {}

CXOForm::~CXOForm() {
  // The content may outlive the form in other hands: it no longer reaches the form.
  if (m_rich) {
    m_rich->SetProvider(nullptr, 72);
    m_rich = nullptr;
  }
}

// The static cast holds because RequireStream let nothing but a stream into the constructor.
IStreamObject* CXOForm::GetStream() const { return static_cast<IStreamObject*>(GetDictionary()); }

// Optional content, associated files and piece data of forms come with layers and associated
// files.
IRefObject* CXOForm::GetOC() { return GetOptionalContentOf(GetDictionary()); }
void CXOForm::SetOC(IRefObject* layer) { SetOptionalContentOf(GetDictionary(), layer); }
CAssociatedFiles* CXOForm::GetAssociatedFiles() {
  // Made at the first request and owned by the form: the pointer handed out is borrowed and ends
  // with the form.
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}
IRawProps* CXOForm::GetPieceInfo(const char16_t* application, bool create) {
  if (!application) ThrowEngineError(ErrorInvalidParam);
  return GetPieceInfoView(GetDictionary(), WideToUtf8(WString(application)), create);
}

int32_t CXOForm::GetStructParent() {
  IDictionary* form = GetDictionary();
  // StructParent is looked for first, through the inherited lookup, and StructParents on the form
  // itself comes second. -1 stands for neither, the same value with which the setters remove their
  // entry.
  if (auto* number = static_cast<INumeric*>(FindInheritedEntry(form, "StructParent", ObjectNumeric)))
    return number->GetInt();
  if (INumeric* number = form->GetNumeric("StructParents")) return number->GetInt();
  return -1;
}

namespace {

// Removes `other`; -1 removes `key`, any other value is stored when it differs.
void SetStructEntry(IDictionary* form, const char* key, const char* other, int32_t value) {
  // The rival key goes even when the value itself does not change, so that a form set through here
  // is left with one of the two at most.
  form->Remove(other);
  if (value == -1) {
    form->Remove(key);
    return;
  }
  INumeric* current = form->GetNumeric(key);
  // Compared as a real number: a stored 3.5 does not pass for 3 and is replaced, while a stored 3
  // keeps its object.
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
  // A copy within the same document is refused here; Duplicate makes those, and CopyTo behind both
  // accepts either.
  if (!target || target == GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  return CopyTo(target, false);
}

// The two corners may come in any order: [200 100 0 0] gives x 0, y 0, width 200, height 100. On
// false `box` is untouched, which is why callers put an empty box in its place.
bool CXOForm::GetBBox(tq_rect& box) {
  double v[4];
  if (!ReadNumbers(GetDictionary()->GetArray("BBox"), v, 4)) return false;
  box = tq_rect(std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1]));
  return true;
}

void CXOForm::SetBBox(const tq_rect& box) {
  // Stored as two corners, not as a size: x 10, y 20, width 100, height 50 becomes [10 20 110 70].
  const double v[4] = {box.x, box.y, box.x + box.width, box.y + box.height};
  IDictionary* form = GetDictionary();
  form->Set("BBox", NumberArray(RequireFactory(form), v, 4));
}

// A missing, short or non-numeric Matrix is no error: the result is then a default tq_matrix, so
// callers need no check.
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

// Maps form space to device space with y pointing down and the placed box starting at (dx, dy).
// With BBox [0 0 200 100], no Matrix, resolution 144 and zoom 1, the scale is 2: the top left
// corner (0, 100) goes to (-100, 50) about the centre, to (-200, -100) scaled and flipped, and to
// (0, 0) after the last shift by (200, 100).
void CXOForm::GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double dx,
                            double dy) {
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  GetMatrix(matrix);
  tq_rect placed = box;
  placed.Transform(matrix);
  const double s = resolution / 72.0 * zoom;
  // The centre is moved to the origin first, so that the scaling and the turn below happen about
  // the middle of the form.
  matrix.Multiply(tq_matrix::MakeTranslate(-(placed.x + placed.width / 2), -(placed.y + placed.height / 2)),
                  true);
  matrix.Multiply(tq_matrix::MakeScale(s, -s), true);
  if (rotation % 360 != 0) matrix.Rotate(rotation, true);
  // The box is measured again from the start because a turn changes its extent: 400 by 200 turned
  // by 90 degrees is 200 by 400, and the shift must be half of that.
  tq_rect device = box;
  device.Transform(matrix);
  matrix.Multiply(tq_matrix::MakeTranslate(device.width / 2 + dx, device.height / 2 + dy), true);
}

// Starts the rendering without finishing it: 1 means the caller still has to step the context, as
// RenderBitmap does, and 0 means that nothing was started, as for a form without operators.
int32_t CXOForm::DrawToContext(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  // GetContentStream hands out m_content, which is built as a CContentStream, so the static cast
  // holds.
  auto* content = static_cast<Content::CContentStream*>(GetContentStream());
  if (content->GetOperators()->Count() == 0) return 0;
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  IDictionary* form = GetDictionary();
  // Asking for the resources with create set gives the renderer a resources object even when the
  // form has no Resources entry.
  Graphics::IRenderer* renderer =
      drawing->CreatePDFRenderer(content, GetResources(true), form->GetDOM(), nullptr, 0, AsRefObject());
  return drawing->StartRendering(renderer, matrix, &box, flags) ? 1 : 0;
}

Graphics::IBitmapDataEx* CXOForm::RenderBitmap(uint32_t background, const tq_matrix* matrix, uint32_t flags) {
  tq_matrix device;
  if (matrix) {
    device = *matrix;
  } else {
    // Without a matrix the form is drawn unrotated at one pixel per unit, its box starting at the
    // bitmap's corner.
    GetPageMatrix(device, 0, 72, 1, 0, 0);
  }
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  box.Transform(device);
  uint32_t width = 0, height = 0;
  BitmapExtent(box, width, height);

  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContextOn(PageRenderFactory(), width, height,
                                                                           96.0, 96.0, false);
  const ColorRecord colour = ColorFromARGB(background);
  const uint8_t alpha = BackgroundAlpha(colour);
  // The background is cleared in a drawing pass of its own, closed before DrawToContext starts
  // rendering on the same context.
  context->BeginDraw();
  context->Clear(colour, true, alpha / 255.0);
  context->EndDraw();
  // A form without operators skips the stepping, and the bitmap then shows the background alone.
  if (DrawToContext(context.Get(), &device, flags)) {
    while (context->RenderStep(false)) {
    }
  }
  return TakeRenderedBitmap(context.Get(), alpha, flags);
}

void CXOForm::UpdateAutoText(int32_t pageIndex, ::TQ::Content::IAutoText* source) {
  // Without a source the document's collections supply the values; a form with no document, or
  // collections that are no auto text source, cannot be updated and throws.
  if (!source) {
    IDOMService* dom = GetDictionary()->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    source = collections ? dynamic_cast<::TQ::Content::IAutoText*>(collections) : nullptr;
    if (!source) ThrowEngineError(ErrorInvalidUse);
  }
  UpdateAutoTextWith(source, nullptr, pageIndex);
}

::TQ::Content::IRichContent* CXOForm::GetRichContent(int32_t mode) {
  // `mode` counts at the first call alone: later calls return the content already built, whatever
  // mode they ask for.
  if (!m_rich) {
    LogForm(5, "Create form RC");
    ::TQ::Content::IRichContentEx* made = CreateRichContentObject(mode);
    // m_rich is set before event 50 goes out, so a listener that asks for the rich content gets
    // this one and does not start a second.
    m_rich = ISmartPtr<::TQ::Content::IRichContentEx>::Adopt(made);
    FireEvent(50);
  }
  // The form keeps the content until it goes itself: callers borrow it, and a reference they take
  // and drop while the content loads must not end it.
  return m_rich.Get();
}
void CXOForm::ConvertTextToOutlines(uint32_t options) {
  // The low 16 bits go on as the conversion's options, while the nested flag is tested on the
  // whole value.
  ISmartPtr<Content::OutlineConversion> conversion = MakeRef<Content::OutlineConversion>(
      nullptr, options & 0xFFFF, (options & Content::kOutlineNested) != 0);
  // The form itself is converted once, even where it draws itself.
  conversion->visited.insert(GetDictionary());
  ConvertTextToOutlinesWith(conversion.Get(), nullptr);
  // Font removal comes after the whole conversion, nested forms included, since a font can go only
  // once no text is left that needs it.
  Content::CFontRemover::Run(*conversion);
}

void CXOForm::ConvertTextToOutlinesWith(IRefObject* parameters, IResources* resources) {
  auto* conversion = dynamic_cast<Content::OutlineConversion*>(parameters);
  if (!conversion) ThrowEngineError(ErrorInvalidParam);
  // Resources passed in take precedence over the form's own; with neither there is nothing to look
  // fonts up in, and the form stays as it is.
  IResources* used = resources ? resources : GetResources(false);
  if (!used) return;
  // The stream is rewritten only when the conversion reports a change.
  if (Content::ConvertContentTextToOutlines(*conversion, GetContentStream(), used)) Flush();
}
::TQ::Content::IRichContent* CXOForm::CreateRichContent() {
  // A content that exists already is returned as it stands, not emptied.
  if (!m_rich) {
    m_rich = ISmartPtr<::TQ::Content::IRichContentEx>::Adopt(CreateRichContentObject(0));
    // Nothing is read from the form: the content starts empty and in sync.
    m_rich->SetLoaded(true);
  }
  return m_rich.Get();
}
// Returns 0 on every path: what was found is told through context->Report and not by the result.
int32_t CXOForm::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  struct Removal {
    const char* key;
    int32_t code;
  };
  // Subtype2 and PS share a code, so a form that has both reports 0x201F twice.
  for (const Removal& r : {Removal{"Metadata", 0x203F}, Removal{"OPI", 0x201E}, Removal{"Subtype2", 0x201F},
                           Removal{"PS", 0x201F}, Removal{"Ref", 0x2020}}) {
    if (form->Get(r.key)) {
      form->Remove(r.key);
      context->Report(r.code);
    }
  }
  // PDF/A-1 forbids transparency groups while later parts allow them; a group of another kind
  // stays.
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
  if (parsed && context->CollectFonts(content.Get(), resources, false)) {
    // The repairs changed the content: it replaces the form's data.
    IDOMService* dom = stream->GetDOM();
    if (!dom) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<IStream> bytes;
    content->Write(bytes);
    // The decode parameters belong to the filter the old data had. Left in place, they would be
    // applied to the new Flate data and spoil it.
    stream->Remove("DecodeParms");
    stream->Set("Filter", RequireFactory(stream)->CreateName("FlateDecode", true, false));
    dom->EncodeStream(stream, bytes, nullptr);
  }
  return 0;
}
// True only when a block was updated. The change then sits in the operators, marked modified,
// until WriteContent or Flush encodes it.
bool CXOForm::UpdateAutoTextWith(::TQ::Content::IAutoText* source, IResources* fallback, int32_t pageIndex) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  IDictionary* form = GetDictionary();
  // A form already being updated (it draws itself) is left to the update that is running.
  if (form->GetFlags() & FlagInUse) return false;
  form->SetFlags(form->GetFlags() | FlagInUse);
  // Clears the mark on every way out, exceptions included; a mark left behind would turn every
  // later update of this form away.
  struct Restore {
    IDictionary* form;
    ~Restore() { form->SetFlags(form->GetFlags() & ~FlagInUse); }
  } restore{form};
  IResources* resources = GetResources(false);
  Content::CAutoTextUpdater updater(source, pageIndex);
  Content::IContentStream* content = GetContentStream();
  // `fallback` serves forms that have no Resources entry of their own.
  if (!updater.UpdateAutoTextBlocks(content, resources ? resources : fallback)) return false;
  content->SetModified();
  return true;
}
// Fills whatever rich content it is given, not just the form's own; m_richIncomplete changes only
// when the target is m_rich, since no other content is committed later.
void CXOForm::CStoRC(::TQ::Content::IRichContent* richContent, int32_t) {
  auto* target = dynamic_cast<::TQ::Content::IRichContentEx*>(richContent);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  LogForm(5, "CXOForm::CStoRC");
  RichPDFStateData context;
  Content::IContentStream* stream = GetContentStream();
  InitRichPDFState(context, stream, GetResources(true));
  try {
    CRichPDFState::Convert(context, target);
  } catch (...) {
    // A conversion that stopped holds part of the form at most: it is never written back.
    if (target == m_rich.Get()) m_richIncomplete = true;
    // The state is released by hand on both paths, here before the exception goes on.
    DestroyRichPDFStateData(context);
    throw;
  }
  // Content the reader could not read whole would lose what it passed over if written back.
  if (target == m_rich.Get())
    m_richIncomplete = (context.status & RichStatusTextSkipped) != 0 || (stream && !stream->IsValid());
  DestroyRichPDFStateData(context);
}

// Writes the given content into the form at once, down to the stream's data, without the tests for
// pending edits and completeness that CommitRichContent makes.
void CXOForm::RCtoCS(::TQ::Content::IRichContent* richContent, uint32_t options) {
  auto* source = dynamic_cast<::TQ::Content::IRichContentEx*>(richContent);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  LogForm(4, "CXOForm::RCtoCS");
  WriteRichContent(source, options);
  // WriteRichContent has just put a new stream in m_content; WriteContent passes over a stream
  // that is not marked modified.
  m_content->SetModified();
  WriteContent();
}

// Brings pending edits into the operators and resources; the stream's data follows with
// WriteContent. Returns 1 when the content was written and 0 when there was nothing to write or it
// had to be held back.
int32_t CXOForm::CommitRichContent(uint32_t arguments) {
  // Only edits not yet written count; a content never built has none.
  if (!m_rich || m_committing || !m_rich->IsModified() || m_rich->IsLoaded()) return 0;
  // What the content could not hold (text, so far) would be lost: the form keeps its content.
  if (m_richIncomplete) {
    LogForm(4, "Form RC not written back: it lacks part of the form");
    return 0;
  }
  LogForm(4, "Form RC to CS");
  // Writing takes and drops references to the content, and the last drop comes back through
  // NoticeRichContentRelease. The mark makes that call, and any nested commit, return at once.
  m_committing = true;
  try {
    WriteRichContent(m_rich.Get(), arguments);
  } catch (const CException& e) {
    m_committing = false;
    // Only this code is absorbed; any other failure reaches the caller with the mark cleared, so a
    // later commit can try again.
    if (e.GetCode() != ErrorNotImplemented) throw;
    // Objects the writer cannot write yet (text): the form keeps its content.
    m_richIncomplete = true;
    LogForm(4, "Form RC not written back: it holds objects the writer lacks");
    return 0;
  } catch (...) {
    m_committing = false;
    throw;
  }
  m_committing = false;
  m_content->SetModified();
  SetModified(true);
  // Content and form agree again, so the next commit returns 0 until there are new edits.
  m_rich->SetLoaded(true);
  // The event goes out after all state is settled: a listener that calls back into the form finds
  // nothing left to commit.
  FireEvent(51);
  return 1;
}

// Builds a new dictionary and operator stream beside the old ones and swaps them in at the end, so
// an exception from the writer leaves the form's Resources, m_resources and m_content as they
// were.
void CXOForm::WriteRichContent(::TQ::Content::IRichContentEx* richContent, uint32_t options) {
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = RequireFactory(form);
  IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
  ISmartPtr<CContentResources> resources(CContentResources::FromDictionary(dictionary, form));
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  ISmartPtr<Content::CPDFGraphics> graphics = MakeRef<Content::CPDFGraphics>(resources.Get(), content.Get());
  RC2PDFContext context;
  InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
  // The new dictionary starts out empty, so the writer is given the old resources separately; they
  // are still the form's at this point.
  context.sourceResources = form->GetDictionary("Resources");
  RC2PDFWriteObject(context, richContent, tq_matrix(), options, true);
  // A text object still open after the last item is closed before the operators are taken over.
  graphics->EndText();
  DestroyRC2PDFContext(context);
  // Only a complete write replaces what the form had.
  form->Set("Resources", dictionary);
  // The cached view changes together with the dictionary entry: GetResources returns m_resources
  // without looking at the entry again.
  m_resources = resources;
  m_content = content;
}

void CXOForm::FireEvent(int32_t code) {
  IDOMService* dom = GetDictionary()->GetDOM();
  if (IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr) sink->FireEvent(code, -1);
}

::TQ::Content::IRichContentEx* CXOForm::CreateRichContentObject(int32_t mode) {
  // The object is returned with its first reference, which the caller has to adopt. Its provider
  // is a member of this form, so the destructor must detach it if the content lives on.
  auto* content = new ::TQ::Content::CRichContent(static_cast<uint32_t>(mode), GetDictionary()->GetDOM());
  content->SetProvider(&m_provider, 72);
  return content;
}

void CXOForm::ReleaseForClose() {
  // Only the placed contents are let go: m_rich itself stays, and no edits are committed here.
  if (m_rich) m_rich->ReleasePlacedContents();
}

// Runs when the last outside reference is dropped, a place with no caller to handle a failure: an
// engine exception is logged and ends here, and the content stays with its edits.
void CXOForm::NoticeRichContentRelease() {
  if (!m_rich || m_committing || m_releasing) return;
  m_releasing = true;
  try {
    CommitRichContent(0);
  } catch (const CException&) {
    LogForm(4, "Form RC kept: it could not be written back");
  }
  m_releasing = false;
}

void CXOForm::DestroyRichContent() {
  // While the content is written back, references to it come and go: they end nothing.
  if (!m_rich || m_committing || m_releasing) return;
  m_releasing = true;
  // Edits reach the form before the content goes; a content that cannot be written is kept, so
  // that its edits are not lost.
  try {
    CommitRichContent(0);
  } catch (const CException&) {
    m_releasing = false;
    LogForm(4, "Form RC kept: it could not be written back");
    return;
  }
  m_releasing = false;
  LogForm(5, "Destroy form RC");
  // Moved out first, so m_rich is already null while the content is let go, and the next
  // GetRichContent builds a new one. The provider is detached because others may still hold this
  // content.
  ISmartPtr<::TQ::Content::IRichContentEx> content = std::move(m_rich);
  content->SetProvider(nullptr, 72);
}

namespace {

// Whether `target` is reached from `from` through its entries (streams, dictionaries and arrays,
// each looked into once); a walk too large to finish answers yes.
bool ResourceCheckDict(IDictionary* from, IDictionary* target) {
  constexpr uint32_t kBudget = 200000;
  // The start counts as seen, so a loop back to it is not walked again.
  tq_set<IObject*> seen{from};
  tq_vector<IObject*> work{from};
  uint32_t steps = 0;
  while (!work.empty()) {
    if (++steps > kBudget) return true;
    IObject* object = work.back();
    work.pop_back();
    auto visit = [&](IObject* value) {
      // References are resolved before comparing, so that an object is recognised by identity
      // however it is reached.
      IObject* resolved = ResolveObject(value);
      if (!resolved) return false;
      if (resolved == target) return true;
      const int32_t type = resolved->GetType();
      // Only containers are queued, each one once. This ends the walk on cyclic structures and
      // keeps the casts below valid, as whatever is not an array has dictionary entries.
      if ((type == ObjectStream || type == ObjectDictionary || type == ObjectArray) && seen.insert(resolved).second)
        work.push_back(resolved);
      return false;
    };
    if (object->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(object);
      for (uint32_t i = 0; i < array->GetCount(); ++i)
        if (visit(array->GetAt(i))) return true;
      continue;
    }
    auto* dictionary = static_cast<IDictionary*>(object);
    for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
      const DictEntry* entry = dictionary->GetEntryAt(i);
      // The way up the page tree leads everywhere and draws nothing.
      if (!entry || entry->first == "Parent" || entry->first == "P") continue;
      if (visit(entry->second)) return true;
    }
  }
  return false;
}

}  // namespace

bool CXOForm::CanPlace(IRefObject* object) {
  auto* document = dynamic_cast<IDocObject*>(object);
  IDictionary* target = document ? document->GetDictionary() : nullptr;
  IDictionary* form = GetDictionary();
  // These tests need no walk: null, an object without a dictionary, the form itself and an object
  // of another document are turned down right away.
  if (!target || target == form || target->GetDOM() != form->GetDOM()) return false;
  return !ResourceCheckDict(form, target);
}

// The provider is part of the form and has no lifetime of its own: a reference to it keeps the
// form alive.
int32_t CFormRCProvider::AddRef() { return m_form->AddRef(); }
int32_t CFormRCProvider::Release() { return m_form->Release(); }

bool CFormRCProvider::GetPageBox(tq_rect& box) { return m_form->GetBBox(box); }

// The view matrix at one unit per point with y pointing down; GetPlacementMatrix gives the form's
// own Matrix entry instead.
void CFormRCProvider::GetMatrix(tq_matrix& matrix) { m_form->GetPageMatrix(matrix, 0, 72, 1, 0, 0); }

void CFormRCProvider::GetPlacementMatrix(tq_matrix& matrix) { m_form->GetMatrix(matrix); }

int32_t CFormRCProvider::ReleaseNotice() {
  // The last outside reference went: edits reach the form, and the form keeps the content (see
  // GetRichContent).
  m_form->NoticeRichContentRelease();
  return 0;
}

void CFormRCProvider::Load(::TQ::Content::IRichContentEx* content) {
  LogForm(5, "Form CS to RC");
  if (!m_form->GetContentStream()) return;
  m_form->CStoRC(content, static_cast<int32_t>(content->GetFormatFlags()));
}

bool CFormRCProvider::Accepts(IRichContentProvider* other) {
  return other && m_form->CanPlace(other->GetBackingObject());
}

ISmartPtr<IRefObject> CFormRCProvider::AddPageFrom(IRefObject* object, uint32_t formatFlags) {
  auto* source = dynamic_cast<IXOFormEx*>(object);
  IDOMService* dom = m_form->GetDictionary()->GetDOM();
  if (!source || !dom) ThrowEngineError(ErrorInvalidParam);
  // Copied even when the source is already in this document, so the added page has a form stream
  // of its own.
  ISmartPtr<IXOFormEx> copy(source->CopyTo(dom, false));
  if (!copy) return nullptr;
  return ISmartPtr<IRefObject>(copy->GetRichContent(static_cast<int32_t>(formatFlags)));
}

ISmartPtr<IRefObject> CFormRCProvider::AddPage(double width, double height, uint32_t) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return nullptr;
  CXOForm* form = CreateFormXObject(m_form->GetDictionary()->GetDOM(), tq_rect(0, 0, width, height));
  return ISmartPtr<IRefObject>(form->AsRefObject());
}

IRefObject* CFormRCProvider::GetDocument() {
  IDOMService* dom = m_form->GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  // The document is known here as the receiver of the DOM's events; a receiver of another type
  // gives null.
  return sink ? dynamic_cast<IDocumentEx*>(sink) : nullptr;
}

::TQ::Content::IAutoText* CFormRCProvider::GetAutoTextInfo() {
  IDOMService* dom = m_form->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? dynamic_cast<::TQ::Content::IAutoText*>(collections) : nullptr;
}

IRefObject* CFormRCProvider::GetBackingObject() { return m_form->AsRefObject(); }

bool CFormRCProvider::SetPageBox(double width, double height, double dx, double dy) {
  m_form->SetPageBox(width, height, dx, dy);
  return true;
}

::TQ::Content::IRichContentEx* CFormRCProvider::GetClipboard() {
  IDOMService* dom = m_form->GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? dynamic_cast<::TQ::Content::IRichContentEx*>(collections->GetScratchRichContent()) : nullptr;
}

ICompositeImage* CXOForm::Duplicate(bool deep) {
  IDOMService* own = GetDictionary()->GetDOM();
  if (!own) ThrowEngineError(ErrorInvalidUse);
  return CopyTo(own, deep);
}

IXOFormEx* CXOForm::CopyTo(IDOMService* target, bool deep) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // The clone is made from the stream's dictionary and data, so edits still held in the rich
  // content or the operators would be missing from it.
  Flush();
  CTreeCloner* cloner = target->GetTreeCloner();
  IObjectFactory* factory = target->GetObjectStorage();
  if (!cloner || !factory) ThrowEngineError(ErrorInvalidUse);
  IDOMService* source = GetDictionary()->GetDOM();
  // Tells the cloner which document the objects come from; 0 stands for a form without a document.
  cloner->SetSource(source ? source->GetInstanceSerial() : 0);
  cloner->SetFlags(deep ? uint32_t{CTreeCloner::CopyForms} : 0u);
  IStreamObject* stream = GetStream();
  IObject* copy = deep ? cloner->Clone(stream) : stream->Clone(factory, cloner);
  cloner->Finish();
  // Resolved after the cloner has finished, and checked because a form can be built on nothing but
  // a stream.
  copy = ResolveObject(copy);
  if (!copy || copy->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);
  return FromStream(static_cast<IStreamObject*>(copy));
}

void CXOForm::SetPageBox(double width, double height, double dx, double dy) {
  tq_rect box;
  if (!GetBBox(box)) box = tq_rect(0, 0, 0, 0);
  // Offsets count from the top left corner, with dy pointing down. For a box at y 0 of height 100,
  // a new height of 150 and dy 10 give y = 0 - (50 + 10) = -60, so the top edge moves from 100 to
  // 90.
  SetBBox(tq_rect(box.x + dx, box.y - ((height - box.height) + dy), width, height));
}

IResources* CXOForm::GetResources(bool create) {
  if (m_resources) return m_resources.Get();
  IDictionary* form = GetDictionary();
  IDictionary* resources = form->GetDictionary("Resources");
  if (!resources) {
    // Nothing is cached on this way out, so a later call with `create` set can still make the
    // resources.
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
    // A form without data gets an empty operator list. The result of parsing is not looked at
    // here: a stream read only in part is kept, and CStoRC asks IsValid about it.
    if (stream->GetData()) content->Parse(stream, stream->GetDictionary("Resources"));
    // Stored after parsing, so an exception leaves m_content unset and the next call parses again.
    m_content = content;
  }
  return m_content.Get();
}

bool CXOForm::IsModified() {
  if (m_content && m_content->IsModified()) return true;
  // The same test as in CommitRichContent: a content in sync with the form has nothing to add.
  if (m_rich && m_rich->IsModified() && !m_rich->IsLoaded()) return true;
  return m_resources && m_resources->IsModified();
}

void CXOForm::WriteContent() {
  // Operators that were not parsed or not changed leave the stream's data exactly as it is.
  if (!m_content || !m_content->IsModified()) return;
  IStreamObject* stream = GetStream();
  IDOMService* dom = stream->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IStream> bytes;
  m_content->Write(bytes);
  // A filter the form already names is kept; Flate is set only where there is none.
  if (!stream->Get("Filter"))
    stream->Set("Filter", RequireFactory(stream)->CreateName("FlateDecode", true, false));
  dom->EncodeStream(stream, bytes, nullptr);
  SetModified(true);
}

void CXOForm::Flush() {
  // The commit has to come first because it replaces both m_content and m_resources: done later,
  // the old operators would be written and the new ones left behind.
  CommitRichContent(0);
  WriteContent();
  if (m_resources) m_resources->Flush();
}

void CXOForm::Compact(uint32_t flags) {
  CommitRichContent(0);
  // Edits are committed whatever the flags. 0x01 alone does no more than that, 0x02 also compacts
  // the resources, and 0x03 writes and drops the operators as well.
  if (!(flags & 0x02)) return;
  if (flags & 0x01) {
    WriteContent();
    // Dropped only after they were written; GetContentStream parses the stream again when they are
    // next needed.
    m_content = nullptr;
  }
  if (m_resources) m_resources->Compact(flags);
}

CXOForm* CreateFormXObject(IDOMService* document, const tq_rect& box) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = document->GetObjectStorage();
  // The new form starts without data and without a Resources entry.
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
