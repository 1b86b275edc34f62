#include "platform/rt/boundary_guard.h"

#include <exception>

namespace TQ::Platform {

HResult CurrentExceptionResult() noexcept {
  try {
    throw;
  } catch (const CRuntimeException& e) {
    return e.GetResult();
  } catch (const IException& e) {
    return EngineCodeToResult(e.GetCode());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kFail;
  }
}

}  // namespace TQ::Platform
