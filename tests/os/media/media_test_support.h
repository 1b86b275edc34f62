#pragma once
// Media fixtures for the media tests: clips made with ffmpeg at test time, probed with ffprobe,
// and loaded into engine streams.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "tests/common/run_program.h"

namespace TQ::Testing {

// Runs ffmpeg quietly with `args`; true when it succeeded.
inline bool MakeClip(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all).status == 0;
}

// One ffprobe field per line for `entries` (e.g. "stream=codec_type" or "format=duration").
inline std::vector<std::string> Probe(const std::string& path, const std::string& entries) {
  const ProgramResult result = RunProgram(
      {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", path},
      false);
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

inline int CountOf(const std::vector<std::string>& lines, const std::string& value) {
  int count = 0;
  for (const std::string& line : lines) count += line == value ? 1 : 0;
  return count;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return ISmartPtr<IStream>(stream.Get());
}

inline std::string BytesOf(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return bytes;
}

}  // namespace TQ::Testing
