// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting read from any bytes: it gives the shipped
// password or the file's hash, and says what was wrong, never more.
#include "memory_file.h"
#include "platform/runtime/secret.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFile(data, size);
    const vcl::PasswordSetting setting = vcl::PasswordSetting::Load(path);
    static volatile std::size_t sink;
    sink = setting.Problem().size();
    return 0;
}
