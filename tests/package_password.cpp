// SPDX-License-Identifier: GPL-3.0-or-later
// Says whether a password, typed as UTF-8, opens an exit password file: the
// package tests use it to see what the installation wrote.
//   viktoriks-test-password FILE PASSWORD     exit 0 it matches, 1 it does not,
//                                             2 the file cannot be used
#include "platform/runtime/secret.h"
#include "platform/runtime/text.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: viktoriks-test-password FILE PASSWORD\n");
        return 2;
    }
    // A missing file would silently mean the shipped password.
    if (::access(argv[1], F_OK) != 0) {
        std::fprintf(stderr, "%s: no such file\n", argv[1]);
        return 2;
    }
    const vcl::PasswordSetting setting = vcl::PasswordSetting::Load(argv[1]);
    if (!setting.Problem().empty()) {
        std::fprintf(stderr, "%s\n", vcl::FromAnsi(setting.Problem()).toUtf8().constData());
        return 2;
    }
    return setting.Matches(vcl::Ansi(argv[2])) ? 0 : 1;
}
