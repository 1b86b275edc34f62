#include "engine/pdf/forms/form_data.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/http_client.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/form_data_doc.h"
#include "engine/pdf/forms/formdata/form_data_html.h"
#include "engine/pdf/forms/formdata/xml_form_data_doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/undo/undo_pdf_dom.h"

namespace TQ {
namespace PDF {

namespace {

const char16_t* TextArgument(IRefObject* argument) {
  auto* text = dynamic_cast<IStr*>(argument);
  return text ? text->GetText() : nullptr;
}

// Automatic calculation waits while the data come in and runs once at the end.
class CCalculationPause {
 public:
  explicit CCalculationPause(CFormFields* form) : m_form(form), m_on(form->GetAutoCalculate()) {
    form->SetAutoCalculate(false);
  }
  ~CCalculationPause() { m_form->SetAutoCalculate(m_on); }
  void Finish() {
    m_form->SetAutoCalculate(m_on);
    if (m_on) m_form->Calculate();
  }

 private:
  CFormFields* m_form;
  bool m_on;
};

// Keeps the old value of every change made while the data are applied, so that a failure part
// of the way puts the document back as it was. A recorder already installed (the viewer's undo
// stack) still hears of every change.
class CImportRollback final : public CRefCounter<IUndoPDFTransaction> {
 public:
  explicit CImportRollback(IDOMService* dom)
      : m_dom(dom), m_outer(dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr), m_record(MakeRef<CUndoPDFDom>()) {
    if (m_dom) m_dom->SetUndoManager(this);
  }

  // Done: the changes stay.
  void Commit() { Detach(); }
  // The changes recorded so far are undone, last first.
  void Revert() {
    Detach();
    m_record->Undo();
  }

  void RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                        const ISmartPtr<IStream>& newData) override {
    m_record->AddStreamAtom(stream, oldData, newData);
    if (m_outer) m_outer->RecordStreamData(stream, oldData, newData);
  }
  void RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) override {
    m_record->AddArrayAtom(array, index, oldItem, newItem);
    if (m_outer) m_outer->RecordArrayItem(array, index, oldItem, newItem);
  }
  void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                       IObject* newValue) override {
    m_record->AddDictAtom(dictionary, key, oldValue, newValue);
    if (m_outer) m_outer->RecordDictEntry(dictionary, key, oldValue, newValue);
  }
  ISmartPtr<IUndoPDFOperation> BeginOperation() override {
    return m_outer ? m_outer->BeginOperation() : nullptr;
  }
  void AddOperation(Viewer::IUndoOperation* operation) override {
    if (m_outer) m_outer->AddOperation(operation);
  }
  void DropRecords() override {
    if (m_outer) m_outer->DropRecords();
  }

 private:
  ~CImportRollback() override = default;
  void Detach() {
    if (!m_dom) return;
    m_dom->SetUndoManager(m_outer.Get());
    m_dom = nullptr;
  }

  IDOMService* m_dom;
  ISmartPtr<IUndoPDFTransaction> m_outer;
  ISmartPtr<CUndoPDFDom> m_record;
};

// Applies the data read and checked whole: all of them, or, on an error, none.
template <class Apply>
void ApplyAtomically(CFormFields* form, Apply&& apply) {
  ISmartPtr<CImportRollback> rollback = MakeRef<CImportRollback>(form->GetDictionary()->GetDOM());
  try {
    CCalculationPause pause(form);
    apply();
    pause.Finish();
  } catch (...) {
    rollback->Revert();
    throw;
  }
  rollback->Commit();
}

}  // namespace

CFormData::~CFormData() = default;

void CFormData::FormDataImport(IStream* stream, uint32_t flags) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  CFormFields* form = CFormFields::FromDictionary(m_form);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // The format is chosen once; its file is read and checked whole before the document changes,
  // and its own error is the one reported.
  if (DetectFormDataKind(stream) == FormDataKind::FDF) {
    CFormDataDoc fdf;
    fdf.Load(stream);
    ApplyAtomically(form, [&] { fdf.ImportForm(form, flags); });
    return;
  }
  XFDF::CXmlFormDataDoc xfdf;
  xfdf.LoadXfdf(stream);
  ApplyAtomically(form, [&] { xfdf.ImportForm(form, flags); });
}

ISmartPtr<IFieldsListEx> CFormData::FormDataGetFieldsList(bool create) {
  if (m_fields.empty()) ThrowEngineError(ErrorInvalidUse);
  if (!m_list && create) {
    IDictionary* holder = m_fields.front()->GetObjectFactory()->CreateDictionary(nullptr, false);
    m_list = ISmartPtr<IFieldsListEx>::Adopt(new CFieldsList(holder));
  }
  return m_list;
}

void CFormData::FormDataSetFieldsList(IFieldsListEx* list) {
  if (m_fields.empty()) ThrowEngineError(ErrorInvalidUse);
  m_list.Assign(list);
}

void CFormData::FormDataExport(IStream* stream, int32_t format, uint32_t flags, IRefObject* arg1,
                               IRefObject* arg2, IRefObject* arg3) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  CFormFields* form = CFormFields::FromDictionary(m_form);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  const char16_t* fileName = TextArgument(arg1);
  const char16_t* author = TextArgument(arg2);
  const char16_t* submitField = TextArgument(arg3);
  if (format == FormDataFDF) {
    CFormDataDoc fdf;
    fdf.ExportForm(form, m_list.Get(), flags, fileName, author, submitField);
    fdf.Save(stream);
  } else if (format == FormDataXFDF) {
    XFDF::CXmlFormDataDoc xfdf;
    xfdf.ExportForm(form, m_list.Get(), flags, fileName, author, submitField);
    xfdf.SaveXfdf(stream);
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
}

namespace {

// The media type a server is told the submitted data have; none for a format that sends nothing.
const char* SubmitContentType(int32_t format) {
  switch (format) {
    case FormDataFDF:
      return "application/vnd.fdf";
    case FormDataPDF:
      return "application/pdf";
    case FormDataXFDF:
      return "application/vnd.adobe.xfdf";
    case FormDataHTML:
      return "application/x-www-form-urlencoded";
    default:
      return nullptr;
  }
}

}  // namespace

void CFormData::FormDataSubmit(const char16_t* url, int32_t format, uint32_t flags, IRefObject* arg1,
                               IRefObject* arg2) {
  if (!url) ThrowEngineError(ErrorInvalidParam);
  m_submitStatus = 0;
  // Only http and https are served; any other scheme is refused before anything is sent.
  OS::HttpClient::CompleteUrl(url, false);
  OS::IHttpClient* client = OS::CSystemTools::Instance()->GetHttpClient();
  if (!client) ThrowEngineError(ErrorLibrary);
  ISmartPtr<CMemoryStream> body = CMemoryStream::Create();
  CFormFields* form = CFormFields::FromDictionary(m_form);
  if (format == FormDataPDF) {
    auto* dom = dynamic_cast<CDom*>(m_form->GetDOM());
    if (!dom) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<IStream> output(body.Get());
    dom->Save(output, true);
  } else if (format == FormDataHTML) {
    if (m_fields.empty() || !form) ThrowEngineError(ErrorInvalidUse);
    CFormDataHtml html(body.Get());
    html.ExportForm(form, m_list.Get(), flags, TextArgument(arg2));
  } else if (format == FormDataFDF || format == FormDataXFDF) {
    // The two further arguments are the file name and the author, as for an export.
    FormDataExport(body.Get(), format, flags, arg1, arg2, nullptr);
  }
  const bool post = !(format == FormDataHTML && (flags & FormDataHtmlGet));
  body->Rewind();
  // The server's answer is not used, but whether it took the data is: a submission that was
  // refused, timed out or answered outside 2xx is an error the caller sees.
  m_submitStatus = client->SubmitForm(body.Get(), post, url, SubmitContentType(format));
  if (m_submitStatus < 200 || m_submitStatus > 299) ThrowEngineError(ErrorInternetConnect);
}

}  // namespace PDF
}  // namespace TQ
