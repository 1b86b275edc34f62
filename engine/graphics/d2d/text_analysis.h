#pragma once
// The text the analyzer reads and the sink that keeps what it reports, for the length of one
// analysis call on the caller's stack (reference counting answers 1).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::OS {

class CTextAnalysisSource final : public IDWriteTextAnalysisSource {
 public:
  CTextAnalysisSource(const char16_t* text, uint32_t length, DWRITE_READING_DIRECTION direction)
      : m_text(text), m_length(text ? length : 0), m_direction(direction) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT GetTextAtPosition(uint32_t position, const char16_t** text, uint32_t* length) override;
  HRESULT GetTextBeforePosition(uint32_t position, const char16_t** text, uint32_t* length) override;
  DWRITE_READING_DIRECTION GetParagraphReadingDirection() override { return m_direction; }
  HRESULT GetLocaleName(uint32_t position, uint32_t* length, const char16_t** localeName) override;
  HRESULT GetNumberSubstitution(uint32_t position, uint32_t* length,
                                IDWriteNumberSubstitution** numberSubstitution) override;

 private:
  const char16_t* m_text;
  uint32_t m_length;
  DWRITE_READING_DIRECTION m_direction;
};

class CTextAnalysisSink final : public IDWriteTextAnalysisSink {
 public:
  // Either vector may be null; the analysis fills the positions inside it.
  CTextAnalysisSink(tq_vector<uint8_t>* levels, tq_vector<DWRITE_SCRIPT_ANALYSIS>* scripts)
      : m_levels(levels), m_scripts(scripts) {}

  // Whether the last range reported ended at the end of the vector it went to.
  bool IsComplete() const { return m_complete; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetScriptAnalysis(uint32_t position, uint32_t length,
                            const DWRITE_SCRIPT_ANALYSIS* analysis) override;
  HRESULT SetLineBreakpoints(uint32_t, uint32_t, const DWRITE_LINE_BREAKPOINT*) override { return S_OK; }
  HRESULT SetBidiLevel(uint32_t position, uint32_t length, uint8_t explicitLevel,
                       uint8_t resolvedLevel) override;
  HRESULT SetNumberSubstitution(uint32_t, uint32_t, IDWriteNumberSubstitution*) override { return S_OK; }

 private:
  bool m_complete = false;
  tq_vector<uint8_t>* m_levels;
  tq_vector<DWRITE_SCRIPT_ANALYSIS>* m_scripts;
};

}  // namespace TQ::OS
