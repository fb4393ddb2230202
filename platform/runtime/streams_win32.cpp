// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error in binary mode from the start of every
// program, as on POSIX systems: what the tools print and read is exactly
// their bytes, line ends included. Linked into each program as an object of
// its own, so that nothing has to call it.
#include <initializer_list>

#include <fcntl.h>
#include <io.h>

namespace {

const bool binaryStreams = [] {
    for (const int fd : {0, 1, 2})
        ::_setmode(fd, _O_BINARY);
    return true;
}();

} // namespace
