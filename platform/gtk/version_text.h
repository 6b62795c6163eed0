// A semantic version as text: "major.minor.patch", then "-" and the
// pre-release identifiers and "+" and the build metadata when present.
#pragma once

#include "platform/context.h"

#include <string>

namespace platform::gtk {

inline std::string version_text(const AppVersion& version)
{
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    if (!version.pre_release.empty())
        text += "-" + version.pre_release;
    if (!version.build_metadata.empty())
        text += "+" + version.build_metadata;
    return text;
}

} // namespace platform::gtk
