// A JSON writer that streams: values go out as they are made, so a large
// report is never held whole.
#pragma once

#include <QString>
#include <cstdio>
#include <string>

namespace kit {

// A JSON string literal (with the quotes) in UTF-8.
std::string JsonString(const QString& text);

} // namespace kit
