#ifndef PLATFORM_OPEN_FILE_H
#define PLATFORM_OPEN_FILE_H

#include <memory>

#include "d88/d88_file.h"
#include "d88/file_source.h"

namespace talvenrode {

/// Opens `path` for binary reading at any offset, the file read by seeking and not held
/// whole. On Windows `path` is UTF-8, so that any name opens whatever the user's code
/// page; elsewhere it is passed on as it is. Only what can be read at any offset opens: a
/// regular file or a block device. Null, with the reason in `error` as an errno value
/// (EISDIR for a directory, ESPIPE for a FIFO, socket or character device), where it
/// does not; a FIFO is refused without waiting for a writer.
std::unique_ptr<d88::RandomAccessFile> open_random_access(const char* path, int& error);

/// Opens `path` as `d88`'s D88 file and indexes its images, as D88File::open does; a null
/// path closes the file, and is true.
bool open_d88_file(d88::D88File& d88, const char* path);

}  // namespace talvenrode

#endif  // PLATFORM_OPEN_FILE_H
