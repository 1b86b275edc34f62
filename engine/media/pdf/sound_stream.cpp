/*
 * Reads and writes a PDF sound through the entries and data of its stream object, and converts it
 * to and from WAV. The accessors keep no copy of the values: a read goes to the stream dictionary
 * and falls back to a default when an entry is absent. Export decodes the data, adapts the samples
 * in memory and hands them to a WAV writer; import runs the other way and ends in the setters.
 * Both directions reverse the bytes of a sample, since PDF sound samples are big-endian and PCM in
 * RIFF files is little-endian.
 */
#include "engine/media/pdf/sound_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/av/wave_audio.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// A null stream fails the cast too, so it raises the same ErrorInvalidParam. The result is the
// caller's own object, with no reference added.
IStream* FullStream(ISequentialStream* stream) {
  auto* full = dynamic_cast<IStream*>(stream);
  if (!full) ThrowEngineError(ErrorInvalidParam);
  return full;
}

// Null stands for an absent entry: GetEncoding turns it into its default, while GetCompression
// passes it on.
ISmartPtr<IStr> NameText(IName* name) {
  if (!name) return nullptr;
  return CRefString::CreateFromWide(Utf8ToWide(name->GetValue()));
}

}  // namespace

// Rejecting null here lets the other methods use m_stream unchecked.
CSoundStream::CSoundStream(IStreamObject* stream) : m_stream(stream) {
  if (!stream) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CSoundStream::Number(const char* key, uint32_t fallback) {
  INumeric* number = m_stream->GetNumeric(key);
  return number ? number->GetUInt() : fallback;
}

void CSoundStream::SetNumber(const char* key, uint32_t value) {
  m_stream->Set(key, m_stream->GetObjectFactory()->CreateInteger(value));
}

// The name is stored as UTF-8, which NameText converts back on reading.
void CSoundStream::SetName(const char* key, const char16_t* text) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  const AString bytes = WideToUtf8(WString(text));
  m_stream->Set(key, m_stream->GetObjectFactory()->CreateName(bytes, true, false));
}

uint32_t CSoundStream::GetRate() { return Number("R", 0); }
void CSoundStream::SetRate(uint32_t rate) { SetNumber("R", rate); }
uint32_t CSoundStream::GetChannels() { return Number("C", 1); }
// The comparison sees the default as well: SetChannels(1) on a stream without C writes nothing, as
// does SetBits(8) without B.
void CSoundStream::SetChannels(uint32_t channels) {
  if (channels != GetChannels()) SetNumber("C", channels);
}
uint32_t CSoundStream::GetBits() { return Number("B", 8); }
void CSoundStream::SetBits(uint32_t bits) {
  if (bits != GetBits()) SetNumber("B", bits);
}

ISmartPtr<IStr> CSoundStream::GetEncoding() {
  if (ISmartPtr<IStr> text = NameText(m_stream->GetName("E"))) return text;
  return CRefString::Create(u"Raw");
}
void CSoundStream::SetEncoding(const char16_t* encoding) { SetName("E", encoding); }
void CSoundStream::SetEncoding(const char* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  m_stream->Set("E", m_stream->GetObjectFactory()->CreateName(name, true, false));
}

ISmartPtr<IStr> CSoundStream::GetCompression() { return NameText(m_stream->GetName("CO")); }
void CSoundStream::SetCompression(const char16_t* compression) { SetName("CO", compression); }

void CSoundStream::GetData(ISequentialStream* target) {
  ISmartPtr<IStream> out(FullStream(target));
  m_stream->GetDOM()->DecodeStream(m_stream, out, true);
}

void CSoundStream::SetData(ISequentialStream* source) {
  IStream* in = FullStream(source);
  IObjectFactory* factory = m_stream->GetObjectFactory();
  m_stream->Clear();
  in->Rewind();
  const uint64_t size = in->GetSize();
  // 11 bytes or more are encoded with FlateDecode; up to 10 are stored as they are, with Length
  // written here.
  if (size > 10) {
    m_stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
    ISmartPtr<IStream> data = CSmartStream::CreateOver(in);
    m_stream->GetDOM()->EncodeStream(m_stream, data, nullptr);
    return;
  }
  // The copy makes the stored data independent of the caller's stream. Copying leaves the position
  // at the end, hence the Rewind before it is handed over.
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  in->CopyTo(bytes.Get(), size);
  bytes->Rewind();
  m_stream->SetData(ISmartPtr<IStream>(bytes.Get()));
  m_stream->Set("Length", factory->CreateInteger(static_cast<uint32_t>(size)));
}

// An existing sound is reused. Each call makes a new wrapper, but wrappers of one stream see each
// other's changes because the values live in its dictionary.
ISmartPtr<CSoundStream> GetOrCreateSound(IDictionary* owner) {
  if (!owner) ThrowEngineError(ErrorInvalidUse);
  IStreamObject* stream = owner->GetStream("Sound");
  if (!stream) {
    IObjectFactory* factory = owner->GetObjectFactory();
    stream = factory->CreateStream(nullptr, ISmartPtr<IStream>(CMemoryStream::Create().Get()), false);
    // PDF requires streams to be indirect objects, so the owner gets a reference and not the
    // stream itself.
    owner->Set("Sound", factory->CreateReference(stream));
  }
  return ISmartPtr<CSoundStream>::Adopt(new CSoundStream(stream));
}

namespace {

// Reverses the bytes of every sample of `width` bytes in place.
void SwapSamples(uint8_t* bytes, uint64_t count, uint32_t width) {
  // Single-byte samples have no byte order. With a width of 2, the bytes 12 34 become 34 12.
  if (width < 2) return;
  for (uint64_t at = 0; at + width <= count; at += width) std::reverse(bytes + at, bytes + at + width);
}

// The bytes of `stream` in memory, cut to whole frames of `frame` bytes.
ISmartPtr<CMemoryStream> WholeFrames(IStream* stream, uint32_t frame, uint8_t*& bytes, uint64_t& count) {
  // `frame` must not be zero, which both callers check first. `bytes` points into the returned
  // stream, so it is valid only while that stream lives and keeps its size; a null `stream` gives
  // an empty result.
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (stream) {
    stream->Rewind();
    stream->CopyTo(memory.Get(), stream->GetSize());
  }
  // With 4-byte frames, 10 bytes are cut to 8.
  memory->SetSize(memory->GetSize() / frame * frame);
  count = memory->GetSize();
  uint64_t available = 0;
  bytes = count ? memory->GetBuffer(available, 0) : nullptr;
  // The callers index `bytes` up to `count`, so a buffer that offers less must stop here. Empty
  // data passes, as both values are 0.
  if (available < count) ThrowEngineError(ErrorOutOfMemory);
  memory->Rewind();
  return memory;
}

}  // namespace

void ExportSoundAsWave(ISoundStream* sound, ISequentialStream* target) {
  if (!sound) ThrowEngineError(ErrorInvalidParam);
  auto* out = dynamic_cast<IStream*>(target);
  if (!out) ThrowEngineError(ErrorInvalidParam);
  const uint32_t bits = sound->GetBits();
  const uint32_t channels = sound->GetChannels();
  const uint32_t rate = sound->GetRate();
  // The WAV fields are 16 bits wide (channels, block align) and samples whole bytes.
  if (bits == 0 || bits > 32 || bits % 8 != 0 || channels == 0 || rate == 0 || channels * (bits / 8) > 0xFFFF)
    ThrowEngineError(ErrorInvalidFormat);
  const uint32_t width = bits / 8;
  ISmartPtr<CMemoryStream> decoded = CMemoryStream::Create();
  sound->GetData(decoded.Get());
  uint8_t* bytes = nullptr;
  uint64_t count = 0;
  ISmartPtr<CMemoryStream> data = WholeFrames(decoded.Get(), width * channels, bytes, count);

  ISmartPtr<IStr> encoding = sound->GetEncoding();
  // Only the first letter decides, and case matters. A missing or empty encoding counts as Raw;
  // any other letter gives tag 0 and skips the sign step.
  const char16_t first = encoding && encoding->GetText()[0] ? encoding->GetText()[0] : u'R';
  const uint16_t tag = first == u'A'                    ? Media::WaveFormatALaw
                       : first == u'm'                  ? Media::WaveFormatMuLaw
                       : first == u'R' || first == u'S' ? Media::WaveFormatPCM
                                                        : 0;
  if (tag == Media::WaveFormatPCM) {
    // WAV keeps 8-bit samples unsigned and wider ones signed: flipping the top bit of the most
    // significant byte (the first, big-endian) moves between the two.
    const bool isSigned = first == u'S';
    // True for signed 8-bit and for unsigned wider samples. The unsigned 16-bit midpoint 80 00
    // becomes 00 00, signed zero, while Raw 8-bit data stays as it is.
    if (isSigned == (width == 1))
      for (uint64_t at = 0; at < count; at += width) bytes[at] ^= 0x80;
  }
  // Must follow the sign step, which expects the most significant byte first. The swap works in
  // the buffer of `data`, so the writer below gets the changed samples.
  SwapSamples(bytes, count, width);

  Media::WaveAudio wave;
  wave.SetFormatTag(tag);
  wave.SetChannels(static_cast<uint16_t>(channels));
  wave.SetSampleRate(rate);
  wave.SetBitsPerSample(static_cast<uint16_t>(bits));
  wave.SetDataStream(data.Get());
  if (!wave.WriteRiff(out)) ThrowEngineError(ErrorOutOfRange);
}

void ImportWaveIntoSound(CSoundStream* sound, ISequentialStream* source) {
  if (!sound) ThrowEngineError(ErrorInvalidParam);
  auto* in = dynamic_cast<IStream*>(source);
  if (!in) ThrowEngineError(ErrorInvalidParam);
  Media::WaveAudio wave;
  if (!wave.ReadRiff(in)) ThrowEngineError(ErrorInvalidUse);
  // Comes before the width and tag are read, so that those below describe the converted samples.
  if (wave.GetFormatTag() == Media::WaveFormatADPCM || wave.GetFormatTag() == Media::WaveFormatFloat)
    wave.ConvertToPCM();
  const uint32_t channels = wave.GetChannels();
  // Samples of fewer bits than their bytes (12 bits in two) stand in whole bytes, high bits first.
  const uint32_t width = (wave.GetBitsPerSample() + 7u) / 8u;
  // Also keeps the frame size passed to WholeFrames from being zero.
  if (channels == 0 || width == 0) ThrowEngineError(ErrorInvalidUse);
  uint8_t* bytes = nullptr;
  uint64_t count = 0;
  ISmartPtr<CMemoryStream> data = WholeFrames(wave.GetData(), width * channels, bytes, count);
  // No sign bit is flipped on import: the encoding name chosen below records whether samples are
  // signed.
  SwapSamples(bytes, count, width);
  const char* encoding = "Raw";
  switch (wave.GetFormatTag()) {
    case Media::WaveFormatPCM:
      // 8-bit WAV samples are unsigned, wider ones signed.
      encoding = width == 1 ? "Raw" : "Signed";
      break;
    case Media::WaveFormatALaw:
      encoding = "ALaw";
      break;
    case Media::WaveFormatMuLaw:
      encoding = "muLaw";
      break;
    default:
      break;
  }
  // SetData clears the stream first, so the parameters are written after it.
  sound->SetData(data.Get());
  // The stored width counts whole bytes: 12-bit samples give (12 + 7) / 8 = 2 bytes and are
  // recorded as 16 bits.
  sound->SetBits(width * 8);
  sound->SetChannels(channels);
  sound->SetRate(wave.GetSampleRate());
  sound->SetEncoding(encoding);
}

}  // namespace PDF
}  // namespace TQ
