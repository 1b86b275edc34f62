/*
 * Pairs a parsed stylesheet with its source stream: Parse builds the pair only when parsing
 * succeeds, Load hands back the stream and GetStylesheet the sheet.
 */
#include "engine/xhtml/css/load_provider_css.h"

#include "engine/foundation/streams/stream.h"

namespace TQ::XHTML {

CLoadProviderCss* CLoadProviderCss::Parse(IStream* stream) {
  if (!stream) return nullptr;
  stream->Rewind();
  ISmartPtr<CSS::CStylesheet> sheet =
      ISmartPtr<CSS::CStylesheet>::Adopt(CSS::CStylesheet::FromStream(stream));
  if (!sheet) return nullptr;
  return new CLoadProviderCss(stream, sheet.Get());
}

CLoadProviderCss::CLoadProviderCss(IStream* stream, CSS::CStylesheet* sheet)
    : m_stream(stream), m_sheet(sheet) {}

CLoadProviderCss::~CLoadProviderCss() {
  m_sheet.Reset();
  m_stream.Reset();
}

ISmartPtr<IStream> CLoadProviderCss::Load(const char16_t*, const char16_t*) {
  // An earlier reader may have left the shared stream at its end.
  if (m_stream) m_stream->Rewind();
  return m_stream;
}

CSS::CStylesheet* CLoadProviderCss::GetStylesheet() {
  if (!m_sheet) return nullptr;
  // The returned pointer carries its own reference, which the caller must release.
  m_sheet->AddRef();
  return m_sheet.Get();
}

}  // namespace TQ::XHTML
