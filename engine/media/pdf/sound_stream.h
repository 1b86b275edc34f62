#pragma once
// The view of a PDF sound object: a stream whose dictionary gives the sampling rate, channels,
// bits per sample, encoding and compression of the raw samples its data holds (big-endian).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class ISequentialStream;
namespace PDF {

class IDictionary;
class IStreamObject;

class ISoundStream : public IRefObject {
 public:
  // "R": samples per second; 0 when absent.
  virtual uint32_t GetRate() = 0;
  virtual void SetRate(uint32_t rate) = 0;
  // "C": 1 when absent.
  virtual uint32_t GetChannels() = 0;
  virtual void SetChannels(uint32_t channels) = 0;
  // "B": bits per sample per channel, 8 when absent.
  virtual uint32_t GetBits() = 0;
  virtual void SetBits(uint32_t bits) = 0;
  // "E": "Raw" (unsigned), "Signed", "muLaw" or "ALaw"; "Raw" when absent.
  virtual ISmartPtr<IStr> GetEncoding() = 0;
  // Null or empty raises ErrorInvalidParam.
  virtual void SetEncoding(const char16_t* encoding) = 0;
  // "CO", or null.
  virtual ISmartPtr<IStr> GetCompression() = 0;
  virtual void SetCompression(const char16_t* compression) = 0;
  // Writes the decoded samples into `target`, a full IStream (else ErrorInvalidParam).
  virtual void GetData(ISequentialStream* target) = 0;
  // Replaces the samples by the bytes of `source` (a full IStream, else ErrorInvalidParam).
  // Every dictionary entry goes, R, C, B and E included: the caller sets them again.
  virtual void SetData(ISequentialStream* source) = 0;

 protected:
  ~ISoundStream() = default;
};

class CSoundStream final : public CRefCounter<ISoundStream> {
 public:
  // Null raises ErrorInvalidUse. The stream belongs to its document and is not counted.
  explicit CSoundStream(IStreamObject* stream);

  uint32_t GetRate() override;
  void SetRate(uint32_t rate) override;
  uint32_t GetChannels() override;
  void SetChannels(uint32_t channels) override;
  uint32_t GetBits() override;
  void SetBits(uint32_t bits) override;
  ISmartPtr<IStr> GetEncoding() override;
  void SetEncoding(const char16_t* encoding) override;
  // The bytes as the name, as they are.
  void SetEncoding(const char* name);
  ISmartPtr<IStr> GetCompression() override;
  void SetCompression(const char16_t* compression) override;
  void GetData(ISequentialStream* target) override;
  void SetData(ISequentialStream* source) override;

  IStreamObject* GetStream() const { return m_stream; }

 private:
  ~CSoundStream() override = default;

  uint32_t Number(const char* key, uint32_t fallback);
  void SetNumber(const char* key, uint32_t value);
  void SetName(const char* key, const char16_t* text);

  IStreamObject* m_stream;
};

// The sound of `owner` (an annotation or action) under "Sound": a new wrapper, over a new empty
// stream stored by reference when there is none.
ISmartPtr<CSoundStream> GetOrCreateSound(IDictionary* owner);

// The samples of `sound` as a RIFF/WAVE file in `target` (a full IStream, else
// ErrorInvalidParam). Unsigned ("Raw") samples of more than 8 bits and signed ones of 8 bits
// are brought to the signedness WAV gives their width; a partial last sample frame is left out.
// Sampling values that WAV cannot hold raise ErrorInvalidFormat.
void ExportSoundAsWave(ISoundStream* sound, ISequentialStream* target);
// Replaces the samples and the sampling values of `sound` by those of a RIFF/WAVE stream:
// ErrorInvalidParam for no full IStream, ErrorInvalidUse for no readable WAV. ADPCM and float
// samples are converted to integer PCM first.
void ImportWaveIntoSound(CSoundStream* sound, ISequentialStream* source);

}  // namespace PDF
}  // namespace TQ
