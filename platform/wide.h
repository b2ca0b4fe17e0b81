// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Names between the UTF-16 of Windows and the bytes of the logic. The logic
// works on bytes, so each UTF-16 argument is handed to it in UTF-8. A Windows
// name may hold a lone surrogate, which UTF-8 proper cannot carry: it is
// encoded like any other code unit (the form called WTF-8), so that the name
// converts back to the very same UTF-16. Unit is the platform's 16-bit
// character type (wchar_t on Windows).
#ifndef PLATFORM_WIDE_H
#define PLATFORM_WIDE_H

#include <stdint.h>

// Appends the NUL-terminated from and its NUL; returns the end. It takes at
// most 3 bytes for each unit.
template <typename Unit>
char* put_utf8(char* into, const Unit* from) {
    while (*from != 0) {
        uint32_t unit = static_cast<uint16_t>(*from++);
        if (unit >= 0xD800 && unit < 0xDC00 && *from >= 0xDC00 && *from < 0xE000)
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint16_t>(*from++) - 0xDC00u);
        if (unit < 0x80) {
            *into++ = static_cast<char>(unit);
            continue;
        }
        int tail = unit < 0x800 ? 1 : unit < 0x10000 ? 2 : 3;
        static const uint8_t leads[4] = {0, 0xC0, 0xE0, 0xF0};
        *into++ = static_cast<char>(leads[tail] | unit >> (6 * tail));
        while (tail-- > 0) *into++ = static_cast<char>(0x80 | ((unit >> (6 * tail)) & 0x3F));
    }
    *into++ = '\0';
    return into;
}

// Back from the form above: length bytes into at most capacity units and
// their NUL; returns the number of units, or -1 if they do not fit. A byte
// that starts no whole sequence (none that put_utf8 makes) stands for itself.
template <typename Unit>
int32_t get_wide(Unit* into, uint32_t capacity, const char* from, uint32_t length) {
    const uint8_t* byte = reinterpret_cast<const uint8_t*>(from);
    const uint8_t* end = byte + length;
    uint32_t used = 0;
    while (byte < end) {
        uint32_t unit = *byte++;
        int tail = unit >= 0xF8 ? 0 : unit >= 0xF0 ? 3 : unit >= 0xE0 ? 2 : unit >= 0xC0 ? 1 : 0;
        if (tail > end - byte) tail = 0;
        for (int i = 0; i < tail; ++i)
            if ((byte[i] & 0xC0) != 0x80) tail = 0;
        if (tail > 0) unit &= 0x3Fu >> tail;
        for (; tail > 0; --tail) unit = unit << 6 | (*byte++ & 0x3Fu);
        if (unit > 0x10FFFF) unit = 0xFFFD;  // beyond Unicode: the replacement character
        if (used + (unit >= 0x10000 ? 2 : 1) + 1 > capacity) return -1;  // with the NUL
        if (unit >= 0x10000) {
            into[used++] = static_cast<Unit>(0xD800 + ((unit - 0x10000) >> 10));
            unit = 0xDC00 + (unit & 0x3FF);
        }
        into[used++] = static_cast<Unit>(unit);
    }
    into[used] = 0;
    return static_cast<int32_t>(used);
}

#endif
