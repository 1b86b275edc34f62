#include "engine/foundation/app/app_factory.h"

namespace TQ {

CAppFactory::CAppFactory() = default;
CAppFactory::~CAppFactory() = default;

}  // namespace TQ
