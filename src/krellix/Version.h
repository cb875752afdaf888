#pragma once

namespace krellix {

// The application's version, as the viewer announces it and replay files record it.
constexpr const char* KRELLIX_VERSION = "2.0.3";

} // namespace krellix
