#pragma once
// What the kinds shown as a stock form share (sticky notes, file attachments, stamps): the icon
// name read and written as UTF-8, and the document's stock form of an icon, tinted for the
// annotation when its colour or opacity asks for it; and the stock pictures of media.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamObject;

namespace StockIconOps {
// The bytes of `key` (a name) read as UTF-8; null when absent.
ISmartPtr<IStr> GetNameText(IDictionary* annot, const char* key);
// Null or empty text removes `key`; other text is written as a name in UTF-8 unless stored.
void SetNameText(IDictionary* annot, const char* key, const char16_t* text);
// Writes `name` unless it is stored already.
void SetName(IDictionary* annot, const char* key, const char* name);
// The stock form `id` of the annotation's document; with a colour "C" or an opacity below 0.99 a
// tinted copy (the first non-black fill colour, or stroke colour with `stroke`, takes "C"), so
// that the shared form stays as it is. Null when the document has no such form.
IStreamObject* IconForm(IDictionary* annot, int32_t id, bool stroke);
// Makes `form` the normal appearance under "AP" (created when missing).
void StoreNormal(IDictionary* annot, IStreamObject* form);
// An image XObject of the annotation's document decoded from the stock picture `entry` of the
// default resource package ("images/…"); null when the package has no such picture or it cannot
// be decoded.
ISmartPtr<IRefObject> StockImage(IDictionary* annot, const char16_t* entry);
}  // namespace StockIconOps

}  // namespace PDF
}  // namespace TQ
