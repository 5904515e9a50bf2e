#pragma once
// Reading a stretch of an open file by position, with the standard library and the system alone.
#include <cstddef>

namespace qorlith {

#ifdef __unix__
// Reads `length` bytes from `offset` on, up to the end of the file; gives how many were read, and
// sets `error` to errno on a failure.
std::size_t readRange(int fd, char* to, std::size_t offset, std::size_t length, int* error);
#endif

} // namespace qorlith
