#pragma once
// The PDF/A conversion of a document: one context per run, which the document objects report
// their findings to. A finding is a 16-bit message code: 0x4000 marks an error, 0x2000 a warning,
// 0x1000 an information message; the low 12 bits number it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/model/glyph_usage.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class CDocProps;

namespace Content {
class IContentStream;
}

// The message the caller's callback receives.
class IMessagePDFA {
 public:
  virtual int32_t GetCode() = 0;

 protected:
  ~IMessagePDFA() = default;
};

// The caller's callback: false stops the conversion.
class IStatusPDFA {
 public:
  virtual bool OnMessage(IMessagePDFA* message) = 0;

 protected:
  ~IStatusPDFA() = default;
};

enum PDFAMessageKind : int32_t {
  PDFAInformation = 0x1000,
  PDFAWarning = 0x2000,
  PDFAError = 0x4000,
};

class CConvert2PDFAContext : public CResourceWalker,
                             public IResourceCallback,
                             public IMessagePDFA,
                             public IObjectWalker {
 public:
  // `status` is borrowed and may be null.
  CConvert2PDFAContext(int32_t level, int32_t reserved, IStatusPDFA* status);
  ~CConvert2PDFAContext() override;

  // The whole run over the document of `catalog`.
  static void ConvertDocument(CDocProps* catalog, int32_t level, int32_t reserved, IStatusPDFA* status);

  // Delivers one message: logged (errors at level 2, warnings at level 4), handed to the
  // callback, which may stop the run (ErrorBreakProcessing); an error then ends the run
  // (ErrorNonConform).
  void Report(int32_t code);
  int32_t GetLevel() const { return m_level; }
  // The code of the message being delivered, and afterwards of the last one.
  int32_t GetCode() override { return m_code; }

  // The fonts and codes the content shows, for the font checks.
  void CollectFonts(Content::IContentStream* content, IDictionary* resources);
  // Gives the resources a default CMYK colour space.
  void FixColorSpaces(IDictionary* resources);

  bool Visit(IObject* object) override;

 private:
  int32_t m_level;
  int32_t m_reserved;
  IStatusPDFA* m_status;
  int32_t m_code = 0;
  IArray* m_cmykColorSpace = nullptr;
  GlyphUsageSet m_fontUsage;
  tq_set<AString> m_structureTypes;
  tq_map<AString, tq_vector<IArray*>> m_colorants;
};

}  // namespace PDF
}  // namespace TQ
