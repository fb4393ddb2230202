// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's floor: a plain Windows-1251 to UTF-8 converter of a file to
// stdout, by a 256-entry table filled once at start from the C library's
// iconv, then read and written in blocks of 1 MiB.
//
//   bench_table FILE
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    char bytes[4];
    unsigned char length;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_table: %s: %s\n", what, std::strerror(errno));
    std::_Exit(2);
}

void writeAll(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(1, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail("write");
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_table FILE\n");
        return 2;
    }
    Entry table[256];
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
    if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv_open");
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* inp = &in;
        std::size_t inLeft = 1;
        char* outp = table[b].bytes;
        std::size_t outLeft = sizeof table[b].bytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1))
            outp = table[b].bytes; // a byte the code page leaves empty: dropped
        table[b].length = static_cast<unsigned char>(outp - table[b].bytes);
    }
    iconv_close(cd);
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(argv[1]);
    constexpr std::size_t Block = std::size_t{1} << 20;
    std::vector<unsigned char> in(Block);
    std::vector<char> out(4 * Block);
    for (;;) {
        const ssize_t n = ::read(fd, in.data(), in.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read");
        if (n == 0) break;
        char* o = out.data();
        for (ssize_t i = 0; i < n; ++i) {
            const Entry& e = table[in[static_cast<std::size_t>(i)]];
            std::memcpy(o, e.bytes, 4);
            o += e.length;
        }
        writeAll(out.data(), static_cast<std::size_t>(o - out.data()));
    }
    ::close(fd);
    return 0;
}
