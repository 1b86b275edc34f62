#pragma once
// The door through which applications enter the library: the statics of TQ.UWP.PDFOrvaneSDK.

#include "platform/rt/rt_object.h"

namespace TQ::UWP {
class Application;
namespace OCR {
class OCRTools;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Impl {

class CPDFOrvaneSDK {
 public:
  // The process-wide application, with one reference for the caller; made on first use.
  static Platform::CRuntimePtr<Application> GetApplication();
  // The OCR tools while the OCR module is in the install folder, else null (a later call looks
  // again); the same tools on every call once they are made.
  static Platform::CRuntimePtr<OCR::OCRTools> GetOCRTools();
  // The script tools while the script host module is in the install folder, else null (a later
  // call looks again).
  static Platform::CRuntimePtr<Platform::IRuntimeObject> GetJSTools();
};

}  // namespace TQ::UWP::Impl
