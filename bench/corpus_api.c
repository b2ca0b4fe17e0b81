/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* The corpus through the C library, for the benchmark (bench/corpus.py): the
 * images named on standard input, NUL-separated as find -print0 gives them,
 * each taken by its path on one thread or several.
 *
 *     corpus_api list|lookup|floor THREADS [RVA]
 *
 * list: each file's name, then its sections as Ostrel lists them; lookup:
 * the file offset of RVA (hexadecimal, as the tools read it) and its
 * section, or the tools' message; floor: what any reader of a file's headers
 * costs at the least, the file opened, its first 4 KiB read and the file
 * closed, with the count of bytes read at the end. Each thread takes the next
 * name (in order, from a shared counter), keeps its own om_image and its
 * lines, and writes them out in blocks. Linked with the static library,
 * built as the project builds it. */
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <ostrelmarrick.h>

enum Mode { List, Lookup, Floor };
enum { FLOOR_READ = 4096 };

static enum Mode mode;
static uint32_t rva;
static char** names;
static size_t name_count;
static size_t next_name; /* taken by __atomic_fetch_add */
static pthread_mutex_t output_lock = PTHREAD_MUTEX_INITIALIZER;

struct worker {
    pthread_t thread;
    char block[65536];
    size_t used;
    unsigned long long bytes; /* read by the floor */
};

static void flush_block(struct worker* worker) {
    pthread_mutex_lock(&output_lock);
    fwrite(worker->block, 1, worker->used, stdout);
    pthread_mutex_unlock(&output_lock);
    worker->used = 0;
}

/* Appends a line of at most 512 bytes; a name longer than that is cut. */
static void put_line(struct worker* worker, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
static void put_line(struct worker* worker, const char* format, ...) {
    if (sizeof worker->block - worker->used < 512) flush_block(worker);
    va_list arguments;
    va_start(arguments, format);
    int wrote = vsnprintf(worker->block + worker->used, 512, format, arguments);
    va_end(arguments);
    if (wrote > 0) worker->used += (size_t)wrote < 512 ? (size_t)wrote : 511;
}

struct listing {
    struct worker* worker;
    const char* name;
};

static int list_section(void* context, const om_section* section, uint16_t index) {
    struct listing* listing = context;
    const om_range* range = &section->file_range;
    if (index == 0) put_line(listing->worker, "%s:\n", listing->name);
    if (range->length == 0)
        put_line(listing->worker, "%X %.8s\n", range->start, (const char*)section->name);
    else
        put_line(listing->worker, "%X-%X Size:%X %.8s\n", range->start, range->end,
                 range->length, (const char*)section->name);
    return 0;
}

static void* work(void* context) {
    struct worker* worker = context;
    om_image* image = malloc(sizeof *image);
    char* buffer = mode == Floor ? malloc(FLOOR_READ) : NULL;
    if (image == NULL || (mode == Floor && buffer == NULL)) abort();
    for (;;) {
        size_t taken = __atomic_fetch_add(&next_name, 1, __ATOMIC_RELAXED);
        if (taken >= name_count) break;
        const char* name = names[taken];
        if (mode == Floor) {
            int descriptor = open(name, O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) continue;
            ssize_t got = read(descriptor, buffer, FLOOR_READ);
            if (got > 0) worker->bytes += (unsigned long long)got;
            close(descriptor);
            continue;
        }
        /* A file's lines stay together where they fit in what is left. */
        if (sizeof worker->block - worker->used < 16384) flush_block(worker);
        om_image_path(image, name);
        om_status status;
        if (mode == List) {
            struct listing listing = {worker, name};
            status = om_sections(image, list_section, &listing);
        } else {
            om_match match;
            status = om_rva_to_offset(image, rva, &match);
            if (status == om_success)
                put_line(worker, "%s: %X in %.8s\n", name, match.address,
                         (const char*)match.name);
        }
        if (status != om_success) {
            char message[512];
            om_message(image, message, sizeof message);
            put_line(worker, "%s: %s\n", name, message);
        }
    }
    if (worker->used != 0) flush_block(worker);
    free(buffer);
    free(image);
    return NULL;
}

/* Standard input whole, split at its NULs. */
static void read_names(void) {
    size_t size = 0, room = 1 << 20;
    char* text = malloc(room + 1);
    for (ssize_t got; text != NULL && (got = read(0, text + size, room - size)) > 0;) {
        size += (size_t)got;
        if (size == room) text = realloc(text, (room *= 2) + 1);
    }
    if (text == NULL) abort();
    text[size] = '\0';
    for (size_t i = 0; i < size; i += strlen(text + i) + 1) ++name_count;
    names = malloc((name_count + 1) * sizeof *names);
    if (names == NULL) abort();
    name_count = 0;
    for (size_t i = 0; i < size; i += strlen(text + i) + 1)
        if (text[i] != '\0') names[name_count++] = text + i;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "list") != 0 && strcmp(argv[1], "lookup") != 0 &&
                     strcmp(argv[1], "floor") != 0)) {
        fprintf(stderr, "usage: corpus_api list|lookup|floor THREADS [RVA] < names\n");
        return 2;
    }
    mode = argv[1][0] == 'l' ? (argv[1][1] == 'i' ? List : Lookup) : Floor;
    int threads = atoi(argv[2]);
    if (threads < 1) return 2;
    rva = om_address(argc > 3 ? argv[3] : "0");
    read_names();
    struct worker* workers = calloc((size_t)threads, sizeof *workers);
    if (workers == NULL) abort();
    for (int t = 0; t < threads; ++t)
        if (pthread_create(&workers[t].thread, NULL, work, &workers[t]) != 0) return 1;
    unsigned long long bytes = 0;
    for (int t = 0; t < threads; ++t) {
        pthread_join(workers[t].thread, NULL);
        bytes += workers[t].bytes;
    }
    if (mode == Floor) printf("%zu files, %llu bytes read\n", name_count, bytes);
    return fflush(stdout) == 0 ? 0 : 1;
}
