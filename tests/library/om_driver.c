/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* A tool made of the library's C API, for the tests: prints what Ostrel or
 * Marrick prints after its banner, from the library's values alone, and exits
 * with the library's status. The image reaches the library in the form named:
 *
 *     om_driver ostrel|marrick path|memory|read [IMAGE [ADDRESS]]
 *
 * path: its name; memory: the whole file mapped into memory; read: a
 * read function over the open file, in pieces of 1000 bytes over the first
 * 64 KiB, as a pipe may give them. Lines are made here from the numbers and names the
 * library gives, in the form the man page states, not by the tools' code. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostrelmarrick.h>

/* The name's bytes up to the first NUL, at most 8, as stored. */
static void put_name(const unsigned char name[8]) {
    size_t length = 0;
    while (length < 8 && name[length] != 0) ++length;
    fwrite(name, 1, length, stdout);
}

static void put_range(const om_range* range) {
    if (range->length == 0)
        printf("%X ", range->start);
    else
        printf("%X-%X Size:%X ", range->start, range->end, range->length);
}

/* The section of a match, looked up again by its index: it must be the one
 * whose range holds the address, and bear the match's name. */
struct recheck {
    uint16_t index;
    int ostrel;
    uint32_t address;
    const om_match* match;
    int held;
};

static int recheck_section(void* context, const om_section* section, uint16_t index) {
    struct recheck* recheck = context;
    if (index != recheck->index) return 0;
    const om_range* source = recheck->ostrel ? &section->memory_range : &section->file_range;
    const om_range* target = recheck->ostrel ? &section->file_range : &section->memory_range;
    recheck->held = recheck->address - source->start < source->length &&
                    recheck->address - source->start + target->start == recheck->match->address &&
                    memcmp(section->name, recheck->match->name, 8) == 0;
    return 1;
}

struct listing {
    int ostrel;
    uint16_t next; /* the index the next section must have */
    int out_of_order;
};

static int list_section(void* context, const om_section* section, uint16_t index) {
    struct listing* listing = context;
    const om_range* listed = listing->ostrel ? &section->file_range : &section->memory_range;
    if (index != listing->next++) listing->out_of_order = 1;
    /* Each range is its fields' own. */
    if (section->file_range.start != section->pointer_to_raw_data ||
        section->file_range.length != section->size_of_raw_data ||
        section->file_range.end != section->pointer_to_raw_data + section->size_of_raw_data - 1u ||
        section->memory_range.start != section->virtual_address ||
        section->memory_range.length != section->virtual_size ||
        section->memory_range.end != section->virtual_address + section->virtual_size - 1u)
        listing->out_of_order = 1;
    put_range(listed);
    put_name(section->name);
    putchar('\n');
    return 0;
}

static long read_piece(void* context, void* buffer, size_t size) {
    /* Short pieces over the headers; further on, what is asked, so that a
     * sparse image of gigabytes streams in seconds. */
    static off_t delivered;
    size_t piece = delivered < 65536 ? 1000 : size;
    int descriptor = *(int*)context;
    ssize_t got = read(descriptor, buffer, size < piece ? size : piece);
    if (got > 0) delivered += got;
    return (long)got;
}

/* The whole file mapped into memory, for the memory form (a sparse image of
 * 4 GiB costs no more than its headers); NULL where it cannot be (the caller
 * then falls back to the path form, whose status is the same: the file cannot
 * be opened). An empty file is one byte of memory that holds nothing. */
static const void* whole_file(const char* name, size_t* size) {
    static const unsigned char nothing[1];
    int descriptor = open(name, O_RDONLY);
    if (descriptor < 0) return NULL;
    struct stat status;
    const void* data = NULL;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        *size = (size_t)status.st_size;
        data = *size == 0 ? nothing
                          : mmap(NULL, *size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (data == MAP_FAILED) data = NULL;
    }
    close(descriptor);
    return data;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "ostrel") != 0 && strcmp(argv[1], "marrick") != 0)) {
        fprintf(stderr, "usage: om_driver ostrel|marrick path|memory|read [IMAGE [ADDRESS]]\n");
        return 64;
    }
    int ostrel = strcmp(argv[1], "ostrel") == 0;
    const char* form = argv[2];
    const char* name = argc > 3 ? argv[3] : NULL;
    static om_image image;
    int descriptor = -1;
    /* An image that cannot be opened is the path form's outcome in every form. */
    if (strcmp(form, "memory") == 0 && name != NULL) {
        size_t size = 0;
        const void* data = whole_file(name, &size);
        if (data != NULL)
            om_image_memory(&image, data, size);
        else
            om_image_path(&image, name);
    } else if (strcmp(form, "read") == 0 && name != NULL &&
               (descriptor = open(name, O_RDONLY)) >= 0) {
        struct stat status;
        if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode))
            om_image_read(&image, read_piece, &descriptor);
        else
            om_image_path(&image, name);
    } else {
        om_image_path(&image, name);
    }

    om_status status;
    if (argc > 4) {
        om_match match;
        uint32_t address = om_address(argv[4]);
        status = ostrel ? om_rva_to_offset(&image, address, &match)
                        : om_offset_to_rva(&image, address, &match);
        if (status == om_success && strcmp(form, "read") != 0) {
            struct recheck recheck = {match.index, ostrel, address, &match, 0};
            if (om_sections(&image, recheck_section, &recheck) != om_success || !recheck.held) {
                fprintf(stderr, "om_driver: section %u does not hold the match\n", match.index);
                return 70;
            }
        }
        if (status == om_success) {
            printf("%X in ", match.address);
            put_name(match.name);
            putchar('\n');
        }
    } else {
        struct listing listing = {ostrel, 0, 0};
        status = om_sections(&image, list_section, &listing);
        if (listing.out_of_order) {
            fprintf(stderr, "om_driver: a section's index or range is not its own\n");
            return 70;
        }
    }
    if (status != om_success) {
        char message[64];
        size_t length = om_message(&image, message, sizeof message);
        char* whole = malloc(length + 1);
        if (whole == NULL || om_message(&image, whole, length + 1) != length ||
            strlen(whole) != length || strncmp(whole, message, sizeof message - 1) != 0) {
            fprintf(stderr, "om_driver: the message is not the same in a short buffer\n");
            return 70;
        }
        puts(whole);
        free(whole);
    }
    if (fflush(stdout) != 0) return 71;
    if (descriptor >= 0) close(descriptor);
    return status;
}
