/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* Many threads over many images through the C API, each thread with its own
 * om_image: every answer must be the one a single thread gets.
 *
 *     threads_test FOLDER [THREADS [ROUNDS]]
 *
 * The images are made here, in memory, and written into FOLDER (made if
 * missing) for the path form: sound ones of 0 to 300 sections (tables longer
 * than the first read-ahead fill among them), names of 8 bytes without a NUL,
 * empty and wrapping ranges, and broken ones (too small, no MZ header, the PE
 * header or the section table cut off), and a name that cannot be opened.
 * An answer is everything the API gives for an image: each section handed to
 * om_sections, both translations of addresses in, at the edges of and outside
 * its sections, each status and each message. The single-threaded answers of
 * the path form come first, and the memory and read-function forms must give
 * them too; then THREADS threads (16 by default) take every image in every
 * form, ROUNDS times (3), each starting at another image, and compare each
 * answer with the single-threaded one. Built again under ThreadSanitizer
 * (library.threads-tsan), where any access that two threads share without
 * order fails the run. */
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <ostrelmarrick.h>

enum { IMAGES = 48, LOOKUPS = 24, FORMS = 3 };
static const char* const form_names[FORMS] = {"path", "memory", "read"};

struct image {
    unsigned char* bytes;
    size_t size;
    char path[4096];
    uint32_t addresses[LOOKUPS];
};

static struct image images[IMAGES];
/* What one thread gets for each image, in the path form. */
static char* reference[IMAGES];

/* ---- The images ---- */

static uint32_t next_random(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8 ^ *state << 13;
}

static void put16(unsigned char* at, uint32_t value) {
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

static void put32(unsigned char* at, uint32_t value) {
    put16(at, value & 0xFFFFu);
    put16(at + 2, value >> 16);
}

/* Image number n: its kind by n % 8, its numbers from n alone. */
static void make_image(int n, struct image* image) {
    static const char* const names[] = {".text", ".data", ".rdata", ".bss", "LONGNAME", "",
                                        ".reloc", "\x7f\xc3\xa9x"};
    uint32_t state = 0x9E3779B9u * (uint32_t)(n + 1);
    int kind = n % 8;
    uint32_t count = kind == 5 ? 0 : kind == 6 ? 120 + next_random(&state) % 180
                                               : 1 + next_random(&state) % 40;
    uint32_t lfanew = 0x40 + 8 * (next_random(&state) % 32);
    uint32_t optional = kind == 7 ? 0 : 0xE0 + 0x10 * (next_random(&state) % 2);
    uint32_t table = lfanew + 24 + optional;
    size_t size = table + 40 * (size_t)count + next_random(&state) % 512;
    unsigned char* bytes = calloc(size, 1);
    if (bytes == NULL) abort();
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(bytes + 60, lfanew);
    memcpy(bytes + lfanew, "PE\0\0", 4);
    put16(bytes + lfanew + 4, 0x14C);
    put16(bytes + lfanew + 6, count);
    put16(bytes + lfanew + 20, optional);
    int lookup = 0;
    uint32_t virtual_address = 0x1000, raw_pointer = 0x400;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char* header = bytes + table + 40 * i;
        const char* name = names[next_random(&state) % 8];
        memcpy(header, name, strlen(name));
        uint32_t virtual_size = next_random(&state) % 0x3000;
        uint32_t raw_size = next_random(&state) % 4 == 0 ? 0 : (next_random(&state) % 8) * 0x200;
        uint32_t shape = next_random(&state) % 16;
        if (shape == 0) virtual_address = 0xFFFFF000u; /* a range that wraps */
        if (shape == 1) raw_pointer = raw_pointer - 0x200; /* overlaps the one before */
        put32(header + 8, virtual_size);
        put32(header + 12, virtual_address);
        put32(header + 16, raw_size);
        put32(header + 20, raw_pointer);
        if (lookup + 4 <= LOOKUPS && i % 3 == 0) {
            image->addresses[lookup++] = virtual_address + virtual_size / 2;
            image->addresses[lookup++] = virtual_address + virtual_size;
            image->addresses[lookup++] = raw_pointer + raw_size - 1;
            image->addresses[lookup++] = raw_pointer - 1;
        }
        virtual_address += (virtual_size + 0xFFFu) & ~0xFFFu;
        raw_pointer += raw_size;
    }
    while (lookup < LOOKUPS) image->addresses[lookup++] = next_random(&state) % 0x20000;
    image->addresses[0] = 0xFFFFFFFFu;
    image->addresses[1] = 0;
    /* The broken ones. */
    if (kind == 1) size = 20 + (size_t)n % 40;                            /* too small */
    if (kind == 2) bytes[1] = 'Y';                                 /* no MZ header */
    if (kind == 3) size = table + 40 * (size_t)(count / 2) + 17;   /* the table cut off */
    if (kind == 4 && n % 16 == 4) size = lfanew + 10;              /* the PE header cut off */
    if (kind == 4 && n % 16 == 12) bytes[lfanew] = 'Q';            /* no PE header */
    if (n == 40) put32(bytes + 60, 0x80000000u);                   /* e_lfanew past 2 GiB */
    image->bytes = bytes;
    image->size = size;
}

/* ---- An answer ---- */

struct text {
    char* bytes;
    size_t length, room;
};

static void append(struct text* text, const char* format, ...) {
    va_list arguments;
    for (;;) {
        va_start(arguments, format);
        int wrote = vsnprintf(text->bytes + text->length, text->room - text->length, format,
                              arguments);
        va_end(arguments);
        if (wrote < 0) abort();
        if ((size_t)wrote < text->room - text->length) {
            text->length += (size_t)wrote;
            return;
        }
        text->room = 2 * text->room + (size_t)wrote + 64;
        text->bytes = realloc(text->bytes, text->room);
        if (text->bytes == NULL) abort();
    }
}

static void append_name(struct text* text, const unsigned char name[8]) {
    for (int i = 0; i < 8; ++i) append(text, "%02X", name[i]);
}

static void append_message(struct text* text, const om_image* image) {
    char message[256];
    size_t length = om_message(image, message, sizeof message);
    append(text, " [%zu] %s\n", length, message);
}

static int list_section(void* context, const om_section* section, uint16_t index) {
    struct text* text = context;
    append(text, "%u ", (unsigned)index);
    append_name(text, section->name);
    append(text, " %X %X %X %X %X-%X:%X %X-%X:%X\n", section->virtual_size,
           section->virtual_address, section->size_of_raw_data, section->pointer_to_raw_data,
           section->file_range.start, section->file_range.end, section->file_range.length,
           section->memory_range.start, section->memory_range.end,
           section->memory_range.length);
    return 0;
}

static int list_nothing(void* context, const om_section* section, uint16_t index) {
    (void)context;
    (void)section;
    (void)index;
    return 0;
}

/* The read function's stream over an image's bytes, in pieces of a size of
 * its own. */
struct stream {
    const struct image* image;
    size_t position;
    size_t piece;
};

static long read_stream(void* context, void* buffer, size_t size) {
    struct stream* stream = context;
    size_t left = stream->image->size - stream->position;
    size_t taken = size < stream->piece ? size : stream->piece;
    if (taken > left) taken = left;
    memcpy(buffer, stream->image->bytes + stream->position, taken);
    stream->position += taken;
    return (long)taken;
}

/* Sets image up for one walk of images[n] in the form; the one whose file
 * is missing by its path in every form. */
static void set_up(om_image* image, int n, int form, struct stream* stream) {
    const struct image* source = &images[n];
    if (form == 0 || n == IMAGES - 1) {
        om_image_path(image, source->path);
    } else if (form == 1) {
        om_image_memory(image, source->bytes, source->size);
    } else {
        stream->image = source;
        stream->position = 0;
        om_image_read(image, read_stream, stream);
    }
}

/* Everything the API gives for images[n] in the form; a stream is read anew
 * for each walk. */
static void answer(struct text* text, om_image* image, int n, int form, size_t piece) {
    struct stream stream = {NULL, 0, piece};
    text->length = 0;
    append(text, "");
    set_up(image, n, form, &stream);
    om_status status = om_sections(image, list_section, text);
    append(text, "sections %d", (int)status);
    append_message(text, image);
    for (int i = 0; i < LOOKUPS; ++i) {
        uint32_t address = images[n].addresses[i];
        for (int ostrel = 0; ostrel < 2; ++ostrel) {
            om_match match;
            memset(&match, 0, sizeof match);
            set_up(image, n, form, &stream);
            status = ostrel ? om_rva_to_offset(image, address, &match)
                            : om_offset_to_rva(image, address, &match);
            append(text, "%s %X: %d %X %u ", ostrel ? "rva" : "offset", address, (int)status,
                   match.address, (unsigned)match.index);
            append_name(text, match.name);
            append_message(text, image);
        }
    }
}

/* ---- The threads ---- */

struct worker {
    pthread_t thread;
    int number;
    int rounds;
    long answers;
    long wrong;
};

static void* work(void* context) {
    struct worker* worker = context;
    om_image* image = malloc(sizeof *image);
    struct text text = {NULL, 0, 0};
    if (image == NULL) abort();
    for (int round = 0; round < worker->rounds; ++round)
        for (int k = 0; k < IMAGES * FORMS; ++k) {
            int n = (k / FORMS + worker->number * 7 + round) % IMAGES;
            int form = (k + worker->number) % FORMS;
            answer(&text, image, n, form, 1 + (size_t)((worker->number + k) % 97));
            ++worker->answers;
            if (strcmp(text.bytes, reference[n]) != 0) {
                if (worker->wrong++ == 0)
                    fprintf(stderr,
                            "thread %d, image %d (%s), %s form: a different answer\n"
                            "--- one thread ---\n%s--- this thread ---\n%s",
                            worker->number, n, images[n].path, form_names[form], reference[n],
                            text.bytes);
            }
        }
    free(text.bytes);
    free(image);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: threads_test FOLDER [THREADS [ROUNDS]]\n");
        return 2;
    }
    int threads = argc > 2 ? atoi(argv[2]) : 16;
    int rounds = argc > 3 ? atoi(argv[3]) : 3;
    if (threads < 1 || rounds < 1) return 2;
    if (mkdir(argv[1], 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (int n = 0; n < IMAGES; ++n) {
        make_image(n, &images[n]);
        /* The last one's path names no file. */
        snprintf(images[n].path, sizeof images[n].path, "%s/%s%02d.exe", argv[1],
                 n == IMAGES - 1 ? "missing" : "image", n);
        if (n == IMAGES - 1) continue;
        FILE* file = fopen(images[n].path, "wb");
        if (file == NULL || fwrite(images[n].bytes, 1, images[n].size, file) != images[n].size ||
            fclose(file) != 0) {
            fprintf(stderr, "cannot write %s\n", images[n].path);
            return 1;
        }
    }

    /* One thread: the path form's answers, and the other forms' the same. */
    om_image* image = malloc(sizeof *image);
    struct text text = {NULL, 0, 0};
    int wrong = 0;
    int statuses[om_status_end + 1] = {0};
    for (int n = 0; n < IMAGES; ++n) {
        answer(&text, image, n, 0, 1);
        reference[n] = strdup(text.bytes);
        om_match match;
        om_image_path(image, images[n].path);
        int status = (int)om_sections(image, list_nothing, NULL);
        ++statuses[status < om_status_end ? status : om_status_end];
        status = (int)om_rva_to_offset(image, images[n].addresses[0], &match);
        ++statuses[status < om_status_end ? status : om_status_end];
        for (int form = 1; form < FORMS; ++form) {
            answer(&text, image, n, form, 1 + (size_t)n % 61);
            if (strcmp(text.bytes, reference[n]) != 0 && wrong++ == 0)
                fprintf(stderr, "image %d, %s form: not the path form's answer\n"
                        "--- path ---\n%s--- %s ---\n%s", n, form_names[form], reference[n],
                        form_names[form], text.bytes);
        }
    }
    free(text.bytes);
    free(image);
    /* The images reach each outcome that the threads must agree on. */
    static const om_status expected[] = {om_success,        om_not_found,     om_cannot_open,
                                         om_too_small,      om_no_mz_header,  om_pe_seek_failed,
                                         om_pe_header_cut,  om_no_pe_header,  om_section_cut};
    for (size_t i = 0; i < sizeof expected / sizeof *expected; ++i)
        if (statuses[expected[i]] == 0) {
            fprintf(stderr, "no image gives status %d\n", (int)expected[i]);
            ++wrong;
        }
    if (wrong != 0) return 1;

    struct worker* workers = calloc((size_t)threads, sizeof *workers);
    if (workers == NULL) abort();
    for (int t = 0; t < threads; ++t) {
        workers[t].number = t;
        workers[t].rounds = rounds;
        if (pthread_create(&workers[t].thread, NULL, work, &workers[t]) != 0) {
            fprintf(stderr, "cannot start thread %d\n", t);
            return 1;
        }
    }
    long answers = 0, different = 0;
    for (int t = 0; t < threads; ++t) {
        pthread_join(workers[t].thread, NULL);
        answers += workers[t].answers;
        different += workers[t].wrong;
    }
    if (different != 0 || answers != (long)threads * rounds * IMAGES * FORMS) {
        fprintf(stderr, "%ld of %ld answers differ from one thread's\n", different, answers);
        return 1;
    }
    printf("%d threads, %d images in %d forms, %d rounds: %ld answers (%d lookups each), all "
           "the single-threaded ones\n", threads, IMAGES, FORMS, rounds, answers, 2 * LOOKUPS);
    for (int n = 0; n < IMAGES; ++n) {
        free(reference[n]);
        free(images[n].bytes);
    }
    free(workers);
    return 0;
}
