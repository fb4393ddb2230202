// SPDX-License-Identifier: GPL-3.0-or-later
// The licence, as every program of Viktoriks names it after its version
// (UTF-8, for the terminal).
#pragma once

namespace vcl {

inline constexpr char kLicenceText[] =
    "Лицензия GPL-3.0-or-later: GNU GPL версии 3 или любой более поздней\n"
    "<https://www.gnu.org/licenses/gpl-3.0.html>. Это свободная программа: её можно\n"
    "изменять и распространять. Никаких гарантий не предоставляется.\n";

} // namespace vcl
