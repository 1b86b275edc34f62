#pragma once

namespace TQ {

// The product and version text of the engine, as the log header and the sample host show it.
inline constexpr char kProductVersionA[] = "PDF Orvane (UWP), Version 13.4.1";
inline constexpr char16_t kProductVersion[] = u"PDF Orvane (UWP), Version 13.4.1";

}  // namespace TQ
