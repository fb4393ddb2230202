// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed array indexed Lo..Hi, as the run-time library declares them
// ("array [1..99] of Test"). An index outside the bounds is a program fault and
// raises std::out_of_range instead of touching memory.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vcl {

template <class T, long Lo, long Hi> class Array {
    static_assert(Hi >= Lo);

public:
    static constexpr long Low = Lo;
    static constexpr long High = Hi;

    T& operator[](long i) { return items_[index(i)]; }
    const T& operator[](long i) const { return items_[index(i)]; }
    void Fill(const T& value) { items_.fill(value); }

private:
    static std::size_t index(long i) {
        if (i < Lo || i > Hi)
            throw std::out_of_range("index " + std::to_string(i) + " outside " +
                                    std::to_string(Lo) + ".." + std::to_string(Hi));
        return static_cast<std::size_t>(i - Lo);
    }
    std::array<T, static_cast<std::size_t>(Hi - Lo + 1)> items_{};
};

} // namespace vcl
