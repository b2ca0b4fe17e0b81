// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Every exit status of the tools, each named once beside its message. The
// man page and the README state them, and the tests read them, from this list
// (tests/harness/statuses.py reads it, tests/docs/check_docs.py compares the
// documents with it); keep each entry on a line of its own, in this form.
//
// TRANSLATOR_STATUSES(OUTCOME, FAULT, FILLED, START) holds one entry a status:
//   OUTCOME(name, number)             an end without a message of its own;
//   FAULT(name, number, message)      a fault and its whole message;
//   FILLED(name, number, before, after)  a fault whose message the run fills
//                                     in between the two fixed texts (the
//                                     address, the file name, the section);
//   START(name, number, message)      the DOS programs' start-up, before the
//                                     logic runs (platform/dos_start.S, which
//                                     includes this list).
// Each gives the constant name##_status, and a fault name##_message (and
// name##_message_end): references to the texts themselves, so that the
// compiler keeps them as it keeps any literal.
#ifndef TRANSLATOR_STATUSES_H
#define TRANSLATOR_STATUSES_H

#define TRANSLATOR_STATUSES(OUTCOME, FAULT, FILLED, START)                                     \
    OUTCOME(success, 0)                                                                         \
    FILLED(not_found, 1, "Specified fileaddress ", " not found in section table.")              \
    FAULT(no_file_name, 2, "No filename specified.")                                            \
    FILLED(cannot_open, 3, "Can't open the file ", ".")                                         \
    FAULT(too_small, 4, "The file is too small.")                                               \
    FAULT(no_mz_header, 5, "No MZ header found, this is not a executable.")                     \
    FAULT(pe_seek_failed, 6, "Error during seek to PE header.")                                 \
    FAULT(pe_header_cut, 7, "The file is cutoff before the first part of the PE header.")       \
    FAULT(no_pe_header, 8, "No PE header found, this is not a PE executable.")                  \
    FAULT(section_seek_failed, 9, "Error during seek to section table.")                        \
    FILLED(section_cut, 10, "The file is cutoff in section ", ".")                              \
    OUTCOME(output_failed, 11)                                                                  \
    START(no_memory, 255, "Not enough memory.")

#endif

// The constants, for the C++ code; the DOS start-up, in assembly, takes its
// entry from the list itself, and so does the library's C header
// (library/ostrelmarrick.h, which installs this file), that asks for the list
// alone (TRANSLATOR_STATUS_LIST_ONLY).
#if defined(__cplusplus) && !defined(TRANSLATOR_STATUS_LIST_ONLY) && \
    !defined(TRANSLATOR_STATUS_CONSTANTS)
#define TRANSLATOR_STATUS_CONSTANTS
#define TRANSLATOR_STATUS_NUMBER(name, number, ...) name##_status = number,
enum ExitStatus {
    TRANSLATOR_STATUSES(TRANSLATOR_STATUS_NUMBER, TRANSLATOR_STATUS_NUMBER,
                        TRANSLATOR_STATUS_NUMBER, TRANSLATOR_STATUS_NUMBER)
};
#undef TRANSLATOR_STATUS_NUMBER

#define TRANSLATOR_STATUS_NONE(name, number)
#define TRANSLATOR_STATUS_TEXT(name, number, message) \
    static constexpr const char(&name##_message)[sizeof message] = message;
#define TRANSLATOR_STATUS_TEXTS(name, number, before, after)          \
    static constexpr const char(&name##_message)[sizeof before] = before; \
    static constexpr const char(&name##_message_end)[sizeof after] = after;
TRANSLATOR_STATUSES(TRANSLATOR_STATUS_NONE, TRANSLATOR_STATUS_TEXT, TRANSLATOR_STATUS_TEXTS,
                    TRANSLATOR_STATUS_TEXT)
#undef TRANSLATOR_STATUS_TEXT
#undef TRANSLATOR_STATUS_TEXTS

// The message of a fault, or the text before the fill of a filled one; "" for
// an outcome and for a number of no entry.
#define TRANSLATOR_STATUS_CASE(name, number, ...) \
    case number:                                   \
        return name##_message;
inline const char* fault_message(int status) {
    switch (status) {
        TRANSLATOR_STATUSES(TRANSLATOR_STATUS_NONE, TRANSLATOR_STATUS_CASE, TRANSLATOR_STATUS_CASE,
                            TRANSLATOR_STATUS_CASE)
    }
    return "";
}
#undef TRANSLATOR_STATUS_CASE
#undef TRANSLATOR_STATUS_NONE
#endif
