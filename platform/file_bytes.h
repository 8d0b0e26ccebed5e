#ifndef PLATFORM_FILE_BYTES_H
#define PLATFORM_FILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/file_identity.h"

namespace talvenrode {

/// Reads the file at `path` whole into `bytes`, to the size it records or its end where
/// that comes first, and to its end where it records none (a file under /proc records 0),
/// and its size into `size`; a file of more than `limit`
/// bytes is not kept (`bytes` is left empty), as its size alone says all that is wanted
/// of it (at least `limit` + 1 for one that does not record it). Only a regular file or
/// a block device is read. Returns 0, or the
/// errno-style reason it could not: ENOENT when there is no such file, EISDIR for a
/// directory, ESPIPE for anything else that cannot be read at any offset.
int read_file_bytes(const std::filesystem::path& path, std::size_t limit,
                    std::vector<std::uint8_t>& bytes, std::uint64_t& size);

/// As above, but where the file opened is `other` (when known), nothing of it is read:
/// `is_other` is set and 0 returned. Told from the open file, so that no look more is
/// taken of each file read.
int read_file_bytes(const std::filesystem::path& path, std::size_t limit,
                    std::vector<std::uint8_t>& bytes, std::uint64_t& size,
                    const FileIdentity& other, bool& is_other);

}  // namespace talvenrode

#endif  // PLATFORM_FILE_BYTES_H
