// SPDX-License-Identifier: GPL-3.0-or-later
// One check of the exit password runs on the window's thread, so it must stay
// short: about half a second at most with the largest parameters the program
// accepts. Prints the time of one check (best of a few) for the shipped
// parameters, the edges of the accepted ones and refused ones beyond them,
// each also as a ratio to the shipped parameters' check in the same run.

#include "platform/runtime/secret.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

namespace {

// Hashes of "x".
struct Case {
    const char* name;
    const char* hash;
};
const Case kCases[] = {
    {"shipped m=64 MiB t=2", "$argon2id$v=19$m=65536,t=2,p=1$zVoRDnVnTVDOZ8WiaadGRQ$"
                             "Olfcf8tpOJMafbbtQd/WrV+ffAYvaEV9VhtEEXw/nUA"},
    {"accepted m=64 MiB t=10", "$argon2id$v=19$m=65536,t=10,p=1$VtYH/Fftz9/3oVNx+08cjg$"
                               "75MV8BK6Fr4ovQHJ7Qmte1cKDbVZrnIde3wDI8+3044"},
    {"accepted m=256 MiB t=2", "$argon2id$v=19$m=262144,t=2,p=1$cVp7UGGoBhN0bLu6PrDnZw$"
                               "X4mgZ6J41rpNnzi/6RvBl1csP7wuVcnl1U22hlGIr4s"},
    {"refused m=256 MiB t=10", "$argon2id$v=19$m=262144,t=10,p=1$ATizdm4AiyKJdbYWSG1YaQ$"
                               "fuYZS4f9c8dlgiSOQWCfg8aZxkevde7vtuYwfHYCiK8"},
};

// Best of five checks of a wrong password against the hash, in milliseconds,
// straight through libsodium, as PasswordSetting::Matches does it.
double BestCheckMs(const char* hash) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int result = crypto_pwhash_str_verify(hash, "wrong", 5);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (result == 0) std::abort();
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main() {
    if (sodium_init() < 0) return 1;
    double floor = 0;
    for (const Case& c : kCases) {
        const bool taken = vcl::HashStringFault(c.hash).empty();
        const double ms = BestCheckMs(c.hash);
        if (floor == 0) floor = ms;
        std::printf("%-24s %s  one check %7.1f ms  ratio to shipped %5.2f\n", c.name,
                    taken ? "taken  " : "refused", ms, ms / floor);
    }
}
