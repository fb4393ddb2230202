// SPDX-License-Identifier: GPL-3.0-or-later
// The rights check of the exit password file on Windows.
#pragma once

#include <string>

namespace vcl {

// Why a file of this security descriptor (owner and DACL) is not to be
// trusted as the exit password setting (Windows-1251); empty when it belongs
// to the Administrators or to SYSTEM and nobody else may change it.
std::string DescriptorDistrust(const void* descriptor);

} // namespace vcl
