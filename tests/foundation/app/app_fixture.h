#pragma once
// What the application tests share: the folders of this process (a local folder whose log
// configuration sends every line to a file, and the resource folder the settings find through
// $TQ_RESOURCE_FOLDER), and the resource packages written there by the engine's storage.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;

namespace AppTest {

// The folders are made when the test program loads, before any engine object exists; each
// process, death-test children included, has its own.
const std::string& ResourceFolder();
const std::string& LocalFolder();

// The log file of this process as text (its UTF-16 units above 0x7F become '?').
std::string LogText();
// How many lines of the log contain `needle`.
int CountLogLines(const std::string& needle);

// Bytes of the entries written into the default package.
struct PackageEntries {
  std::string rgb4;  // "icm/rgb4.icm": sRGB, version 4
  std::string rgb;   // "icm/rgb.icm": sRGB, version 2, grown past a megabyte by a text tag
  std::string cmyk;  // "icm/cmyk.icm": the CMYK profile of the system's ghostscript data
  std::string text;  // "text/sample.txt"
};

// Writes the packages once per process and returns what the default package holds:
// "pdf-orvane.pds" (the entries above and two MathML DTD files), an empty "pdf-orvane-cjk.pds",
// "wrong-password.pds" (a storage under another password) and "not-a-pdf.pds" (text).
const PackageEntries& WritePackages();

// Writes a storage with one entry per (path, bytes) pair into the resource folder.
void WritePackage(const std::string& name, const std::vector<std::pair<std::u16string, std::string>>& entries,
                  const char16_t* password);

std::string ReadAll(IStream* stream);
WString W(const std::string& ascii);

}  // namespace AppTest
}  // namespace TQ
