// What can be told about an Access file before the library reads it: the
// checks that turn the commonest damage (a file cut short, a file that is
// no Access database at all) into a clear error without the library, and
// the time a read of the file may take before it counts as hung.
#pragma once

#include <chrono>

#include <rtfreport/sources/source_text.h>

namespace rtfreport {

// The header's signature ("Standard Jet DB" or "Standard ACE DB") and a
// length that is a whole number of pages (2048 bytes in Jet 3 files, 4096
// in later ones); EDataSourceError "SOURCE: REASON" otherwise.
void CheckAccessFile(const TSourceText& source);

// The time one table's read may take before it counts as hung: by default a
// minute, and a second more for every 4 MB of the file; a program may set
// another bound (zero goes back to the default). Safe to call from any
// thread.
std::chrono::milliseconds AccessReadLimit(const TSourceText& source);
// The memory the reading process may take: 2 GiB, and 16 bytes more for
// every byte of the file.
uint64_t AccessMemoryLimit(const TSourceText& source);
void SetAccessReadLimit(std::chrono::milliseconds limit);

}  // namespace rtfreport
