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
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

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
    CCalculationPause pause(form);
    fdf.ImportForm(form, flags);
    pause.Finish();
    return;
  }
  XFDF::CXmlFormDataDoc xfdf;
  xfdf.LoadXfdf(stream);
  CCalculationPause pause(form);
  xfdf.ImportForm(form, flags);
  pause.Finish();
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

void CFormData::FormDataSubmit(const char16_t* url, int32_t format, uint32_t flags, IRefObject* arg1,
                               IRefObject* arg2) {
  if (!url) ThrowEngineError(ErrorInvalidParam);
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
    FormDataExport(body.Get(), format, flags, arg1, nullptr, arg2);
  }
  const bool post = !(format == FormDataHTML && (flags & FormDataHtmlGet));
  body->Rewind();
  // The answer is not used.
  client->SubmitRequest(body.Get(), post, url, nullptr, nullptr, false);
}

}  // namespace PDF
}  // namespace TQ
