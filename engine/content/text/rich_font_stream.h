#pragma once
// A font given by the bytes of a font file rather than by a name: one TrueType/OpenType program,
// described through IFont, with a key that tells font streams apart.

#include <cstdint>
#include <mutex>

#include "engine/content/text/rich_font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Content {

constexpr int32_t kRichFontStreamType = 16385;

class IFontStream : public IRefObject {
 public:
  // ErrorInvalidParam without a stream, ErrorInvalidFormat for data that is no usable font; a
  // refused load changes nothing.
  virtual void Load(IStream* stream) = 0;
  // No reference is added; none while empty.
  virtual IFontFile* GetFontFile() = 0;
  virtual IStream* GetStream() = 0;
  virtual const AString& GetKey() = 0;
  virtual bool IsGlyphIndexed() = 0;
  // Can be set only while a program is held; clearing always works.
  virtual void SetGlyphIndexed(bool glyphIndexed) = 0;
  virtual bool IsLoaded() = 0;

 protected:
  ~IFontStream() = default;
};

class IRichFontStream : public IFontStream {
 public:
  // ErrorInvalidParam without a program.
  virtual void SetFontFile(IFontFile* font) = 0;
  // As Load; a variable font takes its instance from the style word.
  virtual void LoadWithStyle(IStream* stream, uint32_t style) = 0;
  virtual IFont* GetFontView() = 0;

 protected:
  ~IRichFontStream() = default;
};

class CRichFontStream final : public CRefCounter<IRichFontStream>, public IFont {
 public:
  static ISmartPtr<IRichFontStream> CreateRichFontStream();

  int32_t GetType() const override { return kRichFontStreamType; }
  void Load(IStream* stream) override { LoadWithStyle(stream, 0, false); }
  IFontFile* GetFontFile() override { return m_font.Get(); }
  IStream* GetStream() override { return m_font ? m_font->GetStream() : nullptr; }
  const AString& GetKey() override;
  bool IsGlyphIndexed() override { return m_glyphIndexed; }
  void SetGlyphIndexed(bool glyphIndexed) override;
  bool IsLoaded() override { return m_font != nullptr; }
  void SetFontFile(IFontFile* font) override;
  void LoadWithStyle(IStream* stream, uint32_t style) override { LoadWithStyle(stream, style, true); }
  IFont* GetFontView() override { return this; }

  // IFont: the program's names and style; an empty stream describes Arial at 400, normal.
  ISmartPtr<IStr> GetFamilyName() override;
  int32_t GetStyle() override;
  int32_t GetWeight() override;
  int32_t GetStretch() override;
  ISmartPtr<IStr> GetFaceName() override;

 private:
  CRichFontStream() = default;
  ~CRichFontStream() override = default;
  void LoadWithStyle(IStream* stream, uint32_t style, bool useStyle);

  ISmartPtr<IFontFile> m_font;
  // The program's name and '#' until the first GetKey appends the digest.
  AString m_key;
  // The face index and the variation coordinates the digest covers beside the program's bytes.
  tq_vector<uint8_t> m_instance;
  bool m_keyDone = false;
  std::mutex m_keyLock;
  bool m_glyphIndexed = false;
};

// The font-stream view of a counted object, or null when it is no rich font stream.
IRichFontStream* AsRichFontStream(IRefObject* object);

}  // namespace Content
}  // namespace TQ
