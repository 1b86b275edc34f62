/*
 * Turns the fixture folder into values that tests can compare. Two text readers supply the
 * expected side, as lists of files with their traits and lists of object numbers. The actual side
 * reads a PDF whole into memory and loads it into a CDom, from which objects are resolved by
 * number and then named by kind or decoded to text. The file readers do not report a missing file:
 * they return empty results, so a test that loops over a list should first check that it is not
 * empty.
 */
#pragma once
// The generated PDF files of the file-level tests (tests/data/make_fixtures.sh) and what qpdf
// reported about them: manifest.txt lists every file with its group and traits; NAME.expect
// holds "object N G KIND", "flate N G" (decoded data in NAME.streams/N_G.bin) and "page N G".

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace PDF {
namespace Test {

// The fixture folder: TQ_PDF_FIXTURES from the environment, else the build's own.
inline std::string FixtureDir() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("TQ_PDF_FIXTURES"); dir && *dir) return dir;
  return TQ_FIXTURE_DIR;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct FixtureFile {
  std::string name;
  std::string group;
  std::map<std::string, std::string> traits;

  // An absent trait and one with an empty value both give an empty string.
  std::string Trait(const std::string& key) const {
    auto it = traits.find(key);
    return it == traits.end() ? std::string() : it->second;
  }
};

inline std::vector<FixtureFile> LoadManifest() {
  std::vector<FixtureFile> files;
  std::ifstream in(FixtureDir() + "/manifest.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    FixtureFile file;
    // Skips blank lines and lines without a group.
    if (!(words >> file.name >> file.group)) continue;
    std::string trait;
    while (words >> trait) {
      // Splits at the first '=', so "a=b=c" gives the key a with the value "b=c". Words without
      // '=' are ignored, and a repeated key keeps its last value.
      const size_t eq = trait.find('=');
      if (eq != std::string::npos) file.traits[trait.substr(0, eq)] = trait.substr(eq + 1);
    }
    files.push_back(file);
  }
  return files;
}

// Reads the manifest again on each call and keeps its order. An unknown group gives an empty list.
inline std::vector<FixtureFile> FilesOf(const std::string& group) {
  std::vector<FixtureFile> files;
  for (const FixtureFile& file : LoadManifest()) {
    if (file.group == group) files.push_back(file);
  }
  return files;
}

inline const FixtureFile* FindFixture(const std::string& name) {
  // Read once and never changed afterwards, so the returned pointers stay valid until the program
  // ends. A later change of the fixture folder is not noticed here.
  static const std::vector<FixtureFile> all = LoadManifest();
  for (const FixtureFile& file : all) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

struct ObjectKey {
  uint32_t number;
  uint32_t generation;
};

struct Expectation {
  std::vector<std::pair<ObjectKey, std::string>> objects;
  std::vector<ObjectKey> flate;
  std::vector<ObjectKey> pages;
};

inline Expectation LoadExpectation(const std::string& name) {
  Expectation expect;
  std::ifstream in(FixtureDir() + "/" + name + ".expect");
  std::string what;
  ObjectKey key{};
  // Each record starts with a word and two numbers; only "object" has a fourth field, read inside
  // the loop. Reading stops at the first record that does not fit this form, and what came before
  // is kept.
  while (in >> what >> key.number >> key.generation) {
    if (what == "object") {
      std::string kind;
      in >> kind;
      expect.objects.push_back({key, kind});
    } else if (what == "flate") {
      expect.flate.push_back(key);
    } else if (what == "page") {
      expect.pages.push_back(key);
    }
  }
  return expect;
}

// The rewind is needed because loading starts where the writing stopped. An engine error from Load
// passes through to the caller, and no CDom is returned then.
inline std::unique_ptr<CDom> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  auto dom = std::make_unique<CDom>();
  ISmartPtr<IStream> source(stream);
  dom->Load(source);
  return dom;
}

inline std::unique_ptr<CDom> OpenFixture(const std::string& name) {
  return OpenBytes(ReadBytes(FixtureDir() + "/" + name));
}

// The object as a reference made in memory resolves it.
inline IObject* ResolveNumber(CDom& dom, ObjectKey key) {
  return dom.GetStorage().CreateReferenceByNumber(key.number, key.generation)->Resolve();
}

inline const char* KindName(IObject* object) {
  // A null pointer gives "missing", which keeps it apart from an existing PDF null object, "null".
  if (!object) return "missing";
  switch (object->GetType()) {
    case ObjectNull:
      return "null";
    case ObjectBoolean:
      return "boolean";
    case ObjectNumeric:
      return "number";
    case ObjectName:
      return "name";
    case ObjectString:
      return "string";
    case ObjectDictionary:
      return "dictionary";
    case ObjectStream:
      return "stream";
    case ObjectArray:
      return "array";
    default:
      return "other";
  }
}

inline std::string StreamText(IStream* stream) {
  std::string text;
  if (!stream) return text;
  // Starts from the beginning wherever the stream stood, and leaves it at its end.
  stream->Rewind();
  char buffer[65536];
  while (uint32_t count = stream->Read(buffer, sizeof buffer)) text.append(buffer, count);
  return text;
}

inline std::string DecodedData(IObject* object) {
  ISmartPtr<IStream> data;
  // The cast is not checked, so the object must be a stream, for which KindName gives "stream". If
  // no data is set, the result is an empty string.
  static_cast<IStreamObject*>(object)->GetDecodedData(data, false);
  return StreamText(data.Get());
}

inline CPages* PageTree(CDom& dom) { return dom.GetDocProps()->GetPageTree(); }

using ::TQ::Testing::ErrorOf;

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
