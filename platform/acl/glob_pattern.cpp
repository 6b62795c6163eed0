#include "platform/acl.h"

#include <fnmatch.h>

namespace platform {

bool GlobPattern::matches(std::string_view label) const
{
    // Labels are short texts without "/", so the whole label is matched as
    // one name; case counts.
    if (text.find_first_of("*?[\\") == std::string::npos)
        return label == text;
    return fnmatch(text.c_str(), std::string(label).c_str(), 0) == 0;
}

} // namespace platform
