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
class IStreamObject;
class CDocProps;

namespace Content {
class IContentStream;
class CContentStream;
}

// The message the caller's callback receives.
class IMessagePDFA {
 public:
  virtual int32_t GetCode() = 0;
  // The number of the object the finding is about: the nearest object of the file that holds
  // it, 0 for the document as a whole or for an object the conversion made.
  virtual uint32_t GetObjectNumber() = 0;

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

// Findings about the level's limits and about values other readers compare with the metadata.
enum PDFAMessageCode : int32_t {
  PDFAInfoDateRewritten = 0x2045,   // an Info date rewritten in the standard form, or dropped unread
  PDFAPageResourcesAdded = 0x2046,  // a page that had no resources given an empty dictionary
  PDFAPrivateDataRemoved = 0x2047,  // private data (PieceInfo) beyond the level's limits removed
  PDFAInlineImageSpaceNamed = 0x2048,  // an inline image's device CMYK named as the calibrated space
  PDFABeyondLimits = 0x4046,        // a value beyond the level's limits
  PDFAFilterNotAllowed = 0x4047,    // a stream filter the level does not allow
  PDFAProfileComponents = 0x4048,   // an ICC profile whose colour space has another number of components than N
  PDFATextWithoutFont = 0x4049,     // page text shown while no font of the resources is selected
  PDFAOperandsMismatched = 0x404A,  // an operator with another number of operands than it takes
  PDFAFormDrawsItself = 0x404B,     // a form XObject that draws itself, directly or through others
  PDFAInlineImageCMYK = 0x404C,     // an inline image in device CMYK without a CMYK output intent
  PDFAGlyphMissing = 0x404D,        // an embedded Type 1 program without a glyph the content shows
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
  // (ErrorNonConform). The finding is about the innermost object in scope (CSubject).
  void Report(int32_t code);
  int32_t GetLevel() const { return m_level; }
  // The code of the message being delivered, and afterwards of the last one.
  int32_t GetCode() override { return m_code; }
  uint32_t GetObjectNumber() override { return m_object; }

  // While it lives, findings are about `object` when it is an object of the file (it has a
  // number); otherwise about the object in scope before.
  class CSubject {
   public:
    CSubject(CConvert2PDFAContext* context, IObject* object);
    ~CSubject();
    CSubject(const CSubject&) = delete;
    CSubject& operator=(const CSubject&) = delete;

   private:
    CConvert2PDFAContext* m_context;
    uint32_t m_previous;
  };

  // The fonts and codes the content shows, for the font checks, and the findings about the
  // content itself. `page` tells a page's content, whose text must select a font of its own (a
  // form's may show the font of the content that draws it). True when the content was changed
  // and is to be written back.
  bool CollectFonts(Content::IContentStream* content, IDictionary* resources, bool page);
  // Gives the resources a default CMYK colour space.
  void FixColorSpaces(IDictionary* resources);
  // Names the calibrated CMYK space, as a colour space of `resources`, wherever an inline image
  // of the content draws in device CMYK; true when it changed the content.
  bool NameInlineCMYK(Content::CContentStream& content, IDictionary* resources);

  // Resource walker callbacks: graphics states, colour spaces, XObjects and fonts are checked
  // and repaired as they are met.
  bool OnExtGState(IDictionary* extGState) override;
  bool OnColorSpace(IObject* colorSpace) override;
  bool OnPattern(IDictionary* pattern) override;
  bool OnShading(IDictionary* shading) override;
  bool OnXObject(IStreamObject* xobject) override;
  bool OnFont(IDictionary* font) override;
  bool OnResources(IDictionary* resources) override;

  // The end of a run: colorant consistency, the fonts' repairs and the walk over every object.
  void Finish(IDictionary* catalog);
  // Checks the element types and languages below a structure element (a levels); `hasLang`
  // tells that the document gives a language.
  void CheckStructureElements(IDictionary* element, IDictionary* roleMap, bool hasLang);

  bool Visit(IObject* object) override;

  // Compares two objects by value down to `depth` levels (references resolved).
  static bool ObjectsEqual(IObject* a, IObject* b, int32_t depth);

  bool IsPart1() const { return m_level == 0x1A || m_level == 0x1B; }
  bool IsPart3() const { return m_level >= 0x3A && m_level <= 0x3C; }
  bool IsLevelA() const { return (m_level & 0xF) == 0xA; }

 private:
  // The catalog's own rules, before the document objects run theirs.
  void ConvertCatalog(CDocProps* props, IDictionary* trailer, IDictionary* catalog);
  void ConvertOutputIntent(IDictionary* catalog);
  void ConvertFormFields(IDictionary* catalog);
  void CheckGraphicsStateEntries(IDictionary* dictionary);
  void ReencodeFlate(IStreamObject* stream);
  // The shared calibrated CMYK space (an ICCBased array made once per run), or null without
  // its profile; `owner` is an object of the document.
  IArray* CMYKColorSpace(IDictionary* owner);
  // Device CMYK as the alternate of a Separation or DeviceN space (also below Indexed and
  // Pattern) becomes the calibrated CMYK space.
  void FixAlternateSpaces(IArray* space, uint32_t depth);
  // The form on a cycle of forms drawing one another that `form` leads to, or null. Each form
  // is searched once per run.
  IStreamObject* FindFormCycle(IStreamObject* form, uint32_t depth);
  // Gives the resources the shared sRGB "DefaultRGB" space.
  void FixRGBColorSpaces(IDictionary* resources);
  bool CheckBlendMode(IObject* mode) const;
  // Info dates in a form other readers parse alike, so that the metadata repeats them exactly.
  void NormalizeInfoDates(IDictionary* trailer);
  // The level's limits on one object's own values (not those of the objects it refers to).
  void CheckLimits(IObject* object);
  // Private data (PieceInfo) that breaks the level's limits is dropped; true when it was.
  bool DropPrivateDataBeyondLimits(IDictionary* dictionary);
  // Stream filters the level does not allow are an error.
  void CheckFilters(IObject* filter);
  // Colour spaces wherever they stand (resources, images, patterns): DeviceN colorants and ICC
  // profiles.
  void CheckColorSpaceArray(IArray* space);
  // A profile that takes another number of components than its N says is an error: no reader
  // agrees on how to draw with it.
  void CheckProfileComponents(IStreamObject* profile);
  // Gives an embedded TrueType program the length of its data when it declares none, and a
  // CIDFontType2 the identity map it means when it names none.
  void CompleteProgramEntries(IDictionary* font);

  // Objects the object walk has marked; their marks go when the run ends.
  tq_vector<IObject*> m_walked;
  bool m_cmykProfileMissing = false;
  // The document keeps a CMYK output intent: device RGB needs a default space.
  bool m_cmykIntent = false;
  IArray* m_rgbColorSpace = nullptr;
  bool m_rgbProfileMissing = false;

  int32_t m_level;
  IStatusPDFA* m_status;
  int32_t m_code = 0;
  uint32_t m_object = 0;
  IArray* m_cmykColorSpace = nullptr;
  // The catalog of the document being converted, once the run reached it.
  IDictionary* m_catalog = nullptr;
  GlyphUsageSet m_fontUsage;
  tq_set<AString> m_structureTypes;
  tq_map<AString, tq_vector<IArray*>> m_colorants;
  // Forms of the cycle search: 1 while their XObjects are searched, 2 once done.
  tq_map<IStreamObject*, uint8_t> m_formSearch;
};

// Whether the annotation's kind may stay at the level; replies never do.
bool IsAnnotKindAllowedForPDFA(IDictionary* annotation, int32_t level);
// Whether a signature field of the document holds a signature (its value has a ByteRange).
// Neither the conversion nor the optimizer may change such a document: it would break the
// signature.
bool HasSignedField(IDictionary* catalog);

}  // namespace PDF
}  // namespace TQ
