// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Long names on Windows. A path of MAX_PATH (260) units or more opens only in
// its \\?\ form, which every Windows of the NT line accepts and which lifts
// that limit; a network path \\server\share\... takes the form
// \\?\UNC\server\share\.... Unit is the platform's 16-bit character type
// (wchar_t on Windows).
#ifndef PLATFORM_LONG_PATH_H
#define PLATFORM_LONG_PATH_H

#include <stdint.h>

// From this many units on, a full path is opened in the \\?\ form.
const uint32_t long_path_from = 260;
// The units that full must have free in front of it for the prefix: \\?\UNC
// takes the place of the first \ of \\server.
const uint32_t long_path_room = 6;

// The path to open for the full path full of length units (as
// GetFullPathNameW makes it, NUL-terminated), written in front of it: a long
// one with its prefix, or full itself when it names a device (\\.\) or has
// its prefix (\\?\) already. Returns nullptr for a path shorter than
// long_path_from, which opens as given.
template <typename Unit>
Unit* long_path(Unit* full, uint32_t length) {
    if (length < long_path_from) return nullptr;
    if (full[0] == '\\' && full[1] == '\\') {
        if ((full[2] == '?' || full[2] == '.') && full[3] == '\\') return full;
        static const char unc[] = "\\\\?\\UNC";
        full -= long_path_room;
        for (int i = 0; i < 7; ++i) full[i] = static_cast<Unit>(unc[i]);
        return full;
    }
    full -= 4;
    full[0] = '\\', full[1] = '\\', full[2] = '?', full[3] = '\\';
    return full;
}

#endif
