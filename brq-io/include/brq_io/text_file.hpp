// Whole text files: read and checked as UTF-8, written through a temporary file renamed over the
// target so that a failed write leaves the old file intact. They fail with IoError::Read and
// IoError::Write.
#pragma once

#include <string>
#include <string_view>

namespace brq_io {

// The whole file. "{path}: {OS reason}", "{path}: not a regular file" (a device, FIFO or socket),
// or "{path}:{line}:{column}: invalid UTF-8" at the first bad byte (columns count characters).
// Throws brq_model::Interrupted when the host asks to stop.
std::string read_text_file(const std::string& path);

// A symlink is resolved first, so the link stays a link; the old file's permissions are kept.
void write_text_file(const std::string& path, std::string_view text);

// The byte offset of the first byte that breaks UTF-8 (overlong forms, surrogates and values
// above U+10FFFF included), or npos. Throws brq_model::Interrupted when the host asks to stop.
std::size_t first_invalid_utf8(std::string_view text);

}  // namespace brq_io
