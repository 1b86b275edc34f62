#pragma once
// The tours' way to a PDF's public objects until the PDF runtime classes come: a PDF file opened
// by the engine and handed to the tours as the public document and search an app will get from
// those classes. Only this entry sees the engine; the tours see the public objects it gives.

#include <memory>
#include <string>

#include "platform/rt/rt_object.h"

namespace TQ::UWP {
class IBaseDocument;
class SearchProvider;
}  // namespace TQ::UWP

namespace AppTour::Internal {

class CPdfFile {
 public:
  // Null when the file does not open as a PDF.
  static std::unique_ptr<CPdfFile> Open(const std::string& path);
  virtual ~CPdfFile() = default;

  // A new public document over the PDF on every call.
  virtual TQ::Platform::CRuntimePtr<TQ::UWP::IBaseDocument> GetDocument() = 0;
  // A new public search over the PDF's text.
  virtual TQ::Platform::CRuntimePtr<TQ::UWP::SearchProvider> GetSearchProvider() = 0;
  // Writes the PDF as it is now to a new file (the document raises its save events); false when
  // it could not.
  virtual bool Save(const std::string& path) = 0;
};

}  // namespace AppTour::Internal
