/*
 * Ties a font file's stream to one face index and gets the index back from a plain stream pointer.
 */
#include "engine/foundation/app/font_face_stream.h"

#include "engine/foundation/errors.h"

namespace TQ {

CFontFaceStream::CFontFaceStream(IStream* file, uint32_t faceIndex) : m_file(file), m_faceIndex(faceIndex) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
}

uint32_t FontFaceIndexOf(IStream* stream) {
  // A null stream casts to null as well, so it also gives 0.
  auto* face = dynamic_cast<IFontFaceStream*>(stream);
  return face ? face->GetFaceIndex() : 0;
}

}  // namespace TQ
