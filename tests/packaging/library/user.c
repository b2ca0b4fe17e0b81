/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* A program built against the installed libostrelmarrick-dev, as a user's
 * would be: with an image alone it prints what Ostrel lists after its
 * banner; with an RVA as well, what Ostrel answers ("<offset> in <name>", or
 * the message), and it ends with the status Ostrel would. */
#include <ostrelmarrick.h>
#include <stdio.h>
#include <string.h>

static int print_section(void* context, const om_section* section, uint16_t index) {
    const om_range* range = &section->file_range;
    (void)context;
    (void)index;
    if (range->length != 0) {
        printf("%X-%X Size:%X %.8s\n", (unsigned)range->start, (unsigned)range->end,
               (unsigned)range->length, (const char*)section->name);
    } else {
        printf("%X %.8s\n", (unsigned)range->start, (const char*)section->name);
    }
    return 0;
}

int main(int argc, char** argv) {
    static om_image image;
    om_status status;
    if (argc < 2 || argc > 3 || strcmp(om_version(), OSTRELMARRICK_VERSION) != 0) {
        return 100;
    }
    om_image_path(&image, argv[1]);
    if (argc == 2) {
        status = om_sections(&image, print_section, NULL);
    } else {
        om_match match;
        status = om_rva_to_offset(&image, om_address(argv[2]), &match);
        if (status == om_success) {
            printf("%X in %.8s\n", (unsigned)match.address, (const char*)match.name);
        }
    }
    if (status != om_success) {
        char message[512];
        om_message(&image, message, sizeof message);
        printf("%s\n", message);
    }
    return (int)status;
}
