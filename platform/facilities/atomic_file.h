// Writing a whole file so that readers and crashes only ever see the old or
// the new content, never a part.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes `content` to a new temporary file in the folder of `file` (created
// with `mode` less the umask), flushes it to disk and renames it over `file`.
// On any failure the temporary file is removed and `file` is untouched.
Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view content, mode_t mode = 0666);

// Removes temporary files that an earlier write_file_atomically() of `file`
// left behind when its process was killed mid-write: only names of its own
// form ("<name>.tmp-<pid>-<n>") in the folder of `file`, only regular files,
// and only when the writing process is gone (or the file is so old that the
// process id has since been reused), so a save in progress elsewhere keeps
// its file. Errors are ignored: a leftover that stays does no harm.
void remove_leftover_temporaries(const std::filesystem::path& file);

// Reads the whole file, refusing files larger than `limit` bytes.
Result<std::string> read_small_file(const std::filesystem::path& file, size_t limit);

std::string errno_text(int error);

} // namespace platform
