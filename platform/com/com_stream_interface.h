#pragma once
// The component-object byte stream through which imaging codecs and other platform components
// read and write: a sequential stream with seeking, sizing, copying, statistics and cloning.

#include <cstdint>

#include "platform/com/com_base.h"

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

enum STREAM_SEEK : uint32_t {
  STREAM_SEEK_SET = 0,
  STREAM_SEEK_CUR = 1,
  STREAM_SEEK_END = 2,
};
enum STGTY : uint32_t {
  STGTY_STORAGE = 1,
  STGTY_STREAM = 2,
  STGTY_LOCKBYTES = 3,
  STGTY_PROPERTY = 4,
};
constexpr uint32_t STGM_READ = 0;
constexpr uint32_t STGM_WRITE = 1;
constexpr uint32_t STGM_READWRITE = 2;
constexpr uint32_t STATFLAG_DEFAULT = 0;
constexpr uint32_t STATFLAG_NONAME = 1;

// The statistics of a stream; the times are not kept here.
struct STATSTG {
  char16_t* pwcsName;
  uint32_t type;
  uint64_t cbSize;
  uint32_t grfMode;
  uint32_t grfLocksSupported;
  uint32_t grfStateBits;
};

struct ISequentialStream : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x601);
  virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  virtual HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  using Base = ISequentialStream;
  static constexpr IID kIID = StandInGuid(0x602);
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT Commit(uint32_t flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT Stat(STATSTG* statistics, uint32_t flags) = 0;
  virtual HRESULT Clone(IStream** stream) = 0;

 protected:
  ~IStream() = default;
};
