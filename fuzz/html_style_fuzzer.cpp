// Parses arbitrary bytes as an HTML page, walks its entities and styles each one through the
// user-agent sheet, a stylesheet taken from the input, the page's own style elements and the
// elements' style attributes; then asks every computed style for its lengths. The input before
// the first NUL byte is the stylesheet. Any engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  const size_t split = nul ? static_cast<const char*>(nul) - bytes : 0;
  const std::string css(bytes, split);
  const size_t pageStart = nul ? split + 1 : 0;
  try {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes + pageStart, static_cast<uint32_t>(size - pageStart));
    stream->Rewind();
    CHtmlDocument document;
    document.Parse(stream.Get());
    CSS::CManager userAgent;
    userAgent.AddStyleText(XHTML::kHtmlUserAgentSheet);
    XHTML::StyleRootSettings settings;
    settings.fontName = u"Arial";
    ISmartPtr<XHTML::IStyle> root = XHTML::CXHTMLStyle::CreateRootStyle(settings, 0);
    XHTML::CGumboProvider provider(document.GetRoot(), root.Get(), &userAgent);
    provider.AddStyleText(css);
    const double reference = 500;
    ISmartPtr<XHTML::CEntity> entity, body;
    WString title;
    provider.CollectStylesheets(entity, nullptr, body, title);
    for (; entity; provider.NextEntity(entity)) {
      if (XHTML::IStyle* style = entity->GetStyle()) {
        (void)style->GetFontSize();
        (void)style->GetLineHeight();
        (void)style->GetContentWidth(&reference, true);
        (void)style->GetLeftExtent(&reference);
        (void)style->GetBaselineShift();
        (void)style->GetPercentHeightBase(&reference);
        (void)style->HasUniformBorder();
      }
    }
  } catch (const IException&) {
  }
  return 0;
}
