/*
 * Keeps the state shared by the pages of one conversion. Converters obtain font entries while
 * drawing, and a flush at the end finishes the builders those entries hold. Separately, a set of
 * open visuals stops brushes from recursing without end.
 */
#include "engine/xps/convert/xps_import_context.h"

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/xps/xps_font.h"

namespace TQ::XPS {

XPSImportContext::XPSImportContext(PDF::IDOMService* dom) : m_dom(dom) {
  if (!dom) ThrowEngineError(ErrorInvalidParam);
}

XPSImportContext::~XPSImportContext() = default;

PDF::IObjectFactory* XPSImportContext::GetFactory() const { return m_dom->GetObjectStorage(); }

XPSFontEntry& XPSImportContext::FontEntry(CXPSFont* font) {
  XPSFontEntry& entry = m_fonts[font];
  // Holding the font keeps its address from being reused, which matters because the map is keyed
  // by pointer.
  if (!entry.source) entry.source = ISmartPtr<CXPSFont>(font);
  return entry;
}

void XPSImportContext::FlushFonts(bool embedOther, bool embedInstalled) {
  for (auto& [font, entry] : m_fonts) {
    bool embed = embedOther;
    // The system lookup is needed only when the two choices differ. With embedOther true and
    // embedInstalled false, an installed font is not embedded.
    if (embedOther != embedInstalled) {
      PDF::CFont* named = entry.fonts[0] ? entry.fonts[0] : entry.fonts[1];
      if (named) {
        WString family;
        uint32_t style = 0;
        if (CApp::Instance()->FindFontByPostScriptName(named->GetNameText().c_str(), family, style, false,
                                                       true))
          embed = embedInstalled;
      }
    }
    for (ISmartPtr<PDF::IFontBuilder>& builder : entry.builders) {
      if (!builder) continue;
      try {
        builder->Finish(embed);
      } catch (const CException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
        // The font keeps its text readable through its encoding; only its program is missing.
        if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
          LogLine(log) << "TQ: XPS font not finished: " << EngineErrorText(e.GetCode()) << "\n";
      }
      // Released even after a logged failure, so a second flush skips it.
      builder.Reset();
    }
  }
}

bool XPSImportContext::EnterVisual(XML::Node* visual) {
  // The size is tested first, so a refused visual is never inserted by that test. Call LeaveVisual
  // only after true: after a refused repeat it would erase the outer drawing's mark.
  if (m_visuals.size() >= kMaxNesting || !m_visuals.insert(visual).second) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
      LogLine(log) << "TQ: Visual brush skipped: it is already being drawn or nested too deep\n";
    return false;
  }
  return true;
}

void XPSImportContext::LeaveVisual(XML::Node* visual) { m_visuals.erase(visual); }

}  // namespace TQ::XPS
