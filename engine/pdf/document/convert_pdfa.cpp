#include "engine/pdf/document/convert_pdfa.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"

namespace TQ {
namespace PDF {

namespace {
// Resource kinds the conversion walks: all six.
constexpr uint32_t kAllResourceKinds = 63;
}  // namespace

CConvert2PDFAContext::CConvert2PDFAContext(int32_t level, int32_t reserved, IStatusPDFA* status)
    : CResourceWalker(this, kAllResourceKinds), m_level(level), m_reserved(reserved), m_status(status) {
  InitResourceNameSet(m_fontUsage, this);
}

CConvert2PDFAContext::~CConvert2PDFAContext() = default;

void CConvert2PDFAContext::Report(int32_t code) {
  m_code = code;
  const bool error = (code & PDFAError) != 0;
  const bool warning = !error && (code & PDFAWarning) != 0;
  if (error || warning) {
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(error ? 2 : 4)) {
      LogLine line(log);
      line << "TQ: " << (error ? "PDF/A error: " : "PDF/A warning: ");
      log->WriteUInt(static_cast<uint32_t>(code & 0xFFF));
      line << "\n";
    }
  }
  if (m_status && !m_status->OnMessage(this)) ThrowEngineError(ErrorBreakProcessing);
  if (error) ThrowEngineError(ErrorNonConform);
}

// The conversion itself, its content scan and its colour-space and object fixes come with the
// PDF/A work; the context already takes reports.
void CConvert2PDFAContext::ConvertDocument(CDocProps*, int32_t, int32_t, IStatusPDFA*) {
  ThrowEngineError(ErrorNotImplemented);
}

void CConvert2PDFAContext::CollectFonts(Content::IContentStream*, IDictionary*) {
  ThrowEngineError(ErrorNotImplemented);
}

void CConvert2PDFAContext::FixColorSpaces(IDictionary*) { ThrowEngineError(ErrorNotImplemented); }

bool CConvert2PDFAContext::Visit(IObject*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace PDF
}  // namespace TQ
