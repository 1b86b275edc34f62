#pragma once
// The writer of rich content as PDF content: every object of a rich-content tree becomes
// operators of the drawing interface (paths, images, forms, marked content), brushes become
// colours and patterns, and what came from PDF (images, patterns, shadings, forms) is written
// again by reference. Written content starts with the point "tqcontent"; with the option 8 the
// "tqrc" blocks carry group matrices and object opacities for the reader.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"

namespace TQ {
namespace Content {
class IRichContentEx;
class IRichContent;
class IRichObject;
class IRichCollectionEx;
class IBrush;
class IPath;
class IPen;
}  // namespace Content
namespace PDF {

class IDOMService;
class IDictionary;
class IXOFormEx;

// The marked-content point that opens written content, and the tag of transform-data blocks.
inline constexpr std::string_view kRCContentMark = "tqcontent";
inline constexpr std::string_view kRCTransformTag = "tqrc";

// The writing flag that leaves out the marked-content blocks of auto texts.
inline constexpr uint32_t kFlagSkipAutoTextMarks = 0x4000;

// Writes the content's root collection under `matrix`.
void RC2PDFWriteObject(RC2PDFContext& context, ::TQ::Content::IRichContentEx* content,
                       const tq_matrix& matrix, uint32_t flags, bool markContent);

// Writes one group of a rich content, as its content places it, under `matrix` through the
// context's drawing interface; false when the object is no group or is being written already.
bool ImportRichObject(RC2PDFContext& context, ::TQ::Content::IRichObject* group, const tq_matrix& matrix);

// A new form XObject in `document` drawn from `content` (a reference added for the caller);
// `flags` are the writing flags of RC2PDFWriteObject.
ISmartPtr<IXOFormEx> RichObjectToFormXObject(IDOMService* document, ::TQ::Content::IRichContent* content,
                                             uint32_t flags = 0);

// Unless `force`, nothing when "Type" already is `name`.
void SetDictionaryType(IDictionary* dictionary, std::string_view name, bool force);
// The dictionary under `key`, made (indirect when asked, with "Type" `typeName` when given) when
// missing.
IDictionary* GetOrCreateSubDictionary(IDictionary* dictionary, std::string_view key, bool indirect,
                                      std::string_view typeName);

// Steps of the writer that the object prologue calls.
void RC2PDFWriteMarkedContentBegin(RC2PDFContext& context, ::TQ::Content::IRichObject* object);
// True when a path was written (the caller ends it); `filledOnly` leaves out hollow figures.
bool RC2PDFWritePath(RC2PDFContext& context, ::TQ::Content::IPath* path, bool filledOnly = false);
// True when the mask step saved the state.
bool RC2PDFWriteMask(RC2PDFContext& context, ::TQ::Content::IRichObject* object, bool saved);
void RC2PDFWriteBrush(RC2PDFContext& context, ::TQ::Content::IBrush* brush, bool stroke);
void RC2PDFWritePen(RC2PDFContext& context, ::TQ::Content::IPen* pen);
// The image XObject of an image brush (its shared bitmap or its bitmap), or null.
ISmartPtr<IRefObject> RC2PDFImageForBrush(RC2PDFContext& context, ::TQ::Content::IBrush* brush);
// The raster's adjustment of its space (pixel grid to the image's unit square, and the flip),
// or the flip of a text; false when the object needs none.
bool RC2PDFObjectAdjustment(RC2PDFContext& context, ::TQ::Content::IRichObject* object,
                            tq_matrix& adjustment);

}  // namespace PDF
}  // namespace TQ
