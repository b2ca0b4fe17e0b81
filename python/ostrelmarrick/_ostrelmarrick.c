/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* The Python module over the library (ostrelmarrick.h): each call sets up an
 * om_image of its own on the heap, lets go of the interpreter's lock while
 * the library walks the image, and makes Python objects of what it found
 * once it holds the lock again. A binary file object is read through the
 * library's read function, which takes the lock for each read it makes.
 *
 * The named tuples and the exception are Python classes (_types.py), held in
 * the module's state, the only state the module keeps. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

#include <ostrelmarrick.h>

/* ---- The module's state: the classes it makes objects of ---- */

typedef struct {
    PyObject* error;
    PyObject* section;
    PyObject* match;
    PyObject* range;
} module_state;

static module_state* state_of(PyObject* module) { return (module_state*)PyModule_GetState(module); }

/* ---- The image, in whichever form it came ---- */

typedef enum { FROM_PATH, FROM_MEMORY, FROM_STREAM } form;

/* A binary file object, read through the library's read function. */
typedef struct {
    PyObject* readinto; /* the file's readinto, or NULL: then its read */
    PyObject* read;
    PyThreadState* saved; /* this thread's state while the lock is let go */
    int failed;           /* an exception is set: every further read ends the stream */
} stream;

typedef struct {
    form kind;
    PyObject* path; /* bytes, the path as the file system takes it */
    Py_buffer view; /* the image's bytes */
    stream file;
    om_image* image;
} source;

static const char image_kinds[] =
    "a path (str or os.PathLike), a bytes-like object or a binary file object";

/* The attribute name of object, or NULL where it has none: 0, or -1 with an
 * exception set. */
static int optional_attribute(PyObject* object, const char* name, PyObject** found) {
    *found = PyObject_GetAttrString(object, name);
    if (*found != NULL) return 0;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
}

/* Sets up source for image: 0, or -1 with an exception set. */
static int open_source(PyObject* image, source* from) {
    memset(from, 0, sizeof *from);
    if (PyUnicode_Check(image) || PyObject_HasAttrString(image, "__fspath__")) {
        from->kind = FROM_PATH;
        if (!PyUnicode_FSConverter(image, &from->path)) return -1;
    } else if (PyObject_CheckBuffer(image)) {
        from->kind = FROM_MEMORY;
        if (PyObject_GetBuffer(image, &from->view, PyBUF_SIMPLE) != 0) {
            /* A buffer whose bytes are not in one piece: a copy of them. */
            if (!PyErr_ExceptionMatches(PyExc_BufferError)) return -1;
            PyErr_Clear();
            PyObject* copy = PyBytes_FromObject(image);
            if (copy == NULL) return -1;
            int failed = PyObject_GetBuffer(copy, &from->view, PyBUF_SIMPLE);
            Py_DECREF(copy);
            if (failed) return -1;
        }
    } else {
        from->kind = FROM_STREAM;
        if (optional_attribute(image, "readinto", &from->file.readinto) < 0) return -1;
        if (from->file.readinto == NULL &&
            optional_attribute(image, "read", &from->file.read) < 0)
            return -1;
        if (from->file.readinto == NULL && from->file.read == NULL) {
            PyErr_Format(PyExc_TypeError, "image must be %s, not %.200s", image_kinds,
                         Py_TYPE(image)->tp_name);
            return -1;
        }
    }
    from->image = PyMem_Malloc(sizeof(om_image));
    if (from->image == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    return 0;
}

static void close_source(source* from) {
    Py_CLEAR(from->path);
    if (from->view.obj != NULL) PyBuffer_Release(&from->view);
    Py_CLEAR(from->file.readinto);
    Py_CLEAR(from->file.read);
    PyMem_Free(from->image);
    from->image = NULL;
}

/* One read of a file object, with the lock held: how many bytes arrived, or
 * -1 with an exception set. */
static long stream_read(stream* file, void* buffer, size_t size) {
    if (file->readinto != NULL) {
        PyObject* into = PyMemoryView_FromMemory(buffer, (Py_ssize_t)size, PyBUF_WRITE);
        if (into == NULL) return -1;
        PyObject* got = PyObject_CallOneArg(file->readinto, into);
        /* The buffer is the library's: nothing may keep a view of it. The
         * exception of readinto, where it raised one, waits meanwhile. */
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        PyObject* released = PyObject_CallMethod(into, "release", NULL);
        Py_DECREF(into);
        if (released == NULL) {
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(traceback);
            Py_XDECREF(got);
            return -1;
        }
        Py_DECREF(released);
        PyErr_Restore(type, value, traceback);
        if (got == NULL) return -1;
        if (!PyLong_Check(got)) {
            PyErr_Format(PyExc_TypeError,
                         "readinto() of an image must return an int, not %.200s%s",
                         Py_TYPE(got)->tp_name,
                         got == Py_None ? " (a non-blocking stream with no data ready)" : "");
            Py_DECREF(got);
            return -1;
        }
        long count = PyLong_AsLong(got);
        Py_DECREF(got);
        if (count == -1 && PyErr_Occurred()) return -1;
        if (count < 0 || (size_t)count > size) {
            PyErr_Format(PyExc_ValueError, "readinto() of an image returned %ld for %zu bytes",
                         count, size);
            return -1;
        }
        return count;
    }
    PyObject* got = PyObject_CallFunction(file->read, "n", (Py_ssize_t)size);
    if (got == NULL) return -1;
    Py_buffer view;
    if (PyUnicode_Check(got) || PyObject_GetBuffer(got, &view, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError,
                     "read() of an image must return bytes (a binary file), not %.200s%s",
                     Py_TYPE(got)->tp_name,
                     got == Py_None ? " (a non-blocking stream with no data ready)" : "");
        Py_DECREF(got);
        return -1;
    }
    long count = -1;
    if ((size_t)view.len > size)
        PyErr_Format(PyExc_ValueError, "read(%zu) of an image returned %zd bytes", size,
                     view.len);
    else {
        memcpy(buffer, view.buf, (size_t)view.len);
        count = (long)view.len;
    }
    PyBuffer_Release(&view);
    Py_DECREF(got);
    return count;
}

/* The library's read function over a file object: called with the lock let
 * go, it takes it for the read. After an exception, the stream ends. */
static long read_function(void* context, void* buffer, size_t size) {
    stream* file = context;
    if (file->failed) return -1;
    PyEval_RestoreThread(file->saved);
    long got = stream_read(file, buffer, size);
    if (got < 0) file->failed = 1;
    file->saved = PyEval_SaveThread();
    return got;
}

/* Points the library's image at the source; called with the lock held. */
static void set_up_image(source* from) {
    switch (from->kind) {
    case FROM_PATH:
        om_image_path(from->image, PyBytes_AS_STRING(from->path));
        break;
    case FROM_MEMORY:
        om_image_memory(from->image, from->view.buf, (size_t)from->view.len);
        break;
    case FROM_STREAM:
        om_image_read(from->image, read_function, &from->file);
        break;
    }
}

/* Lets go of the lock for a walk, and takes it again after. */
static void let_go(source* from) { from->file.saved = PyEval_SaveThread(); }
static void take_back(source* from) { PyEval_RestoreThread(from->file.saved); }

/* Raises the library's last outcome as Error(status, message, sections). */
static void raise_outcome(module_state* state, source* from, om_status status,
                          PyObject* sections) {
    char small[128];
    size_t length = om_message(from->image, small, sizeof small);
    PyObject* message;
    if (length < sizeof small)
        message = PyUnicode_DecodeFSDefaultAndSize(small, (Py_ssize_t)length);
    else {
        char* whole = PyMem_Malloc(length + 1);
        if (whole == NULL) {
            PyErr_NoMemory();
            return;
        }
        om_message(from->image, whole, length + 1);
        message = PyUnicode_DecodeFSDefaultAndSize(whole, (Py_ssize_t)length);
        PyMem_Free(whole);
    }
    if (message == NULL) return;
    PyObject* error = PyObject_CallFunction(state->error, "iNO", (int)status, message,
                                            sections != NULL ? sections : Py_None);
    if (error != NULL) {
        PyErr_SetObject(state->error, error);
        Py_DECREF(error);
    }
}

/* ---- Arguments ---- */

/* An address: an int from 0 to 2**32 - 1, or anything with __index__. */
static int address_argument(PyObject* object, void* address) {
    PyObject* number = PyNumber_Index(object);
    if (number == NULL) return 0;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (value == -1 && PyErr_Occurred()) {
        Py_DECREF(number);
        return 0;
    }
    if (overflow != 0 || value < 0 || value > 0xFFFFFFFFLL) {
        PyErr_Format(PyExc_OverflowError, "an address is from 0 to 0xFFFFFFFF, not %R", number);
        Py_DECREF(number);
        return 0;
    }
    Py_DECREF(number);
    *(uint32_t*)address = (uint32_t)value;
    return 1;
}

/* ---- The sections ---- */

typedef struct {
    om_section* sections;
    size_t count;
    size_t room;
    int no_memory;
} collected;

/* Keeps each section the library hands over; runs without the lock. */
static int collect(void* context, const om_section* section, uint16_t index) {
    collected* into = context;
    (void)index; /* the sections come in order, from 0 */
    if (into->count == into->room) {
        size_t room = into->room == 0 ? 16 : into->room * 2;
        om_section* more = PyMem_RawRealloc(into->sections, room * sizeof *more);
        if (more == NULL) {
            into->no_memory = 1;
            return 1;
        }
        into->sections = more;
        into->room = room;
    }
    into->sections[into->count++] = *section;
    return 0;
}

/* A named tuple of cls (a class of _types.py, which exec_module checked is a
 * class of tuples) holding the count items, whose references it takes: made
 * as tuple.__new__ makes one, without calling the class (its Python __new__
 * and an argument tuple cost more than the tuple itself, and a listing makes
 * three for each section). NULL with an exception set where an item is NULL
 * or memory ran out. */
static PyObject* new_named(PyObject* cls, PyObject** items, Py_ssize_t count) {
    PyObject* made = NULL;
    for (Py_ssize_t i = 0; i < count; ++i)
        if (items[i] == NULL) goto done;
    made = ((PyTypeObject*)cls)->tp_alloc((PyTypeObject*)cls, count);
    if (made == NULL) goto done;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyTuple_SET_ITEM(made, i, items[i]);
        items[i] = NULL;
    }
done:
    for (Py_ssize_t i = 0; i < count; ++i) Py_XDECREF(items[i]);
    return made;
}

static PyObject* number(uint32_t value) { return PyLong_FromUnsignedLong(value); }

/* A range of start and length: the section's own int objects, start and
 * length, where they hold the same values (first and last), as they do. */
static PyObject* make_range(module_state* state, const om_range* range, uint32_t first,
                            PyObject* start, uint32_t last, PyObject* length) {
    PyObject* items[3] = {
        range->start == first ? Py_NewRef(start) : number(range->start),
        number(range->end),
        range->length == last ? Py_NewRef(length) : number(range->length)};
    return new_named(state->range, items, 3);
}

/* The name up to its first NUL, at most 8 bytes. */
static PyObject* printed_name(const unsigned char name[8]) {
    Py_ssize_t length = 0;
    while (length < 8 && name[length] != 0) ++length;
    return PyBytes_FromStringAndSize((const char*)name, length);
}

static PyObject* make_section(module_state* state, const om_section* section, size_t index) {
    PyObject* virtual_size = number(section->virtual_size);
    PyObject* virtual_address = number(section->virtual_address);
    PyObject* size_of_raw_data = number(section->size_of_raw_data);
    PyObject* pointer_to_raw_data = number(section->pointer_to_raw_data);
    PyObject* made = NULL;
    if (virtual_size != NULL && virtual_address != NULL && size_of_raw_data != NULL &&
        pointer_to_raw_data != NULL) {
        PyObject* items[9] = {
            PyLong_FromSize_t(index),
            printed_name(section->name),
            PyBytes_FromStringAndSize((const char*)section->name, 8),
            Py_NewRef(virtual_size),
            Py_NewRef(virtual_address),
            Py_NewRef(size_of_raw_data),
            Py_NewRef(pointer_to_raw_data),
            make_range(state, &section->file_range, section->pointer_to_raw_data,
                       pointer_to_raw_data, section->size_of_raw_data, size_of_raw_data),
            make_range(state, &section->memory_range, section->virtual_address,
                       virtual_address, section->virtual_size, virtual_size)};
        made = new_named(state->section, items, 9);
    }
    Py_XDECREF(virtual_size);
    Py_XDECREF(virtual_address);
    Py_XDECREF(size_of_raw_data);
    Py_XDECREF(pointer_to_raw_data);
    return made;
}

static PyObject* make_sections(module_state* state, const collected* found) {
    PyObject* list = PyList_New((Py_ssize_t)found->count);
    if (list == NULL) return NULL;
    for (size_t i = 0; i < found->count; ++i) {
        PyObject* section = make_section(state, &found->sections[i], i);
        if (section == NULL) {
            Py_DECREF(list);
            return NULL;
        }
        PyList_SET_ITEM(list, (Py_ssize_t)i, section);
    }
    return list;
}

PyDoc_STRVAR(sections_doc,
"sections($module, image)\n--\n\n"
"The image's sections, in the order of its section table, as a list of\n"
"Section: what Ostrel lists (each section's file_range) and Marrick lists\n"
"(each section's memory_range).\n\n"
"image is a path (str or os.PathLike), the image's bytes (bytes,\n"
"bytearray, memoryview, mmap or any other bytes-like object), or a binary\n"
"file object (anything with readinto() or read()), read forward from its\n"
"current position and left wherever the reading stopped.\n\n"
"Raises Error for every fault the tools report, with their status and\n"
"message; for SECTION_CUT its sections holds those before the cut one.");

static PyObject* sections(PyObject* module, PyObject* args, PyObject* keywords) {
    static char* names[] = {"image", NULL};
    PyObject* image;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "O:sections", names, &image)) return NULL;
    module_state* state = state_of(module);
    source from;
    if (open_source(image, &from) != 0) {
        close_source(&from);
        return NULL;
    }
    collected found = {NULL, 0, 0, 0};
    set_up_image(&from);
    let_go(&from);
    om_status status = om_sections(from.image, collect, &found);
    take_back(&from);
    PyObject* result = NULL;
    if (from.file.failed)
        ; /* the file object's exception */
    else if (found.no_memory)
        PyErr_NoMemory();
    else {
        result = make_sections(state, &found);
        if (result != NULL && status != om_success) {
            PyObject* before = PyList_AsTuple(result);
            Py_CLEAR(result);
            if (before != NULL) {
                raise_outcome(state, &from, status, before);
                Py_DECREF(before);
            }
        }
    }
    PyMem_RawFree(found.sections);
    close_source(&from);
    return result;
}

/* ---- The translations ---- */

static PyObject* translate(PyObject* module, PyObject* args, PyObject* keywords,
                           const char* format, char** names,
                           om_status (*translation)(om_image*, uint32_t, om_match*)) {
    PyObject* image;
    uint32_t address;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, format, names, &image, address_argument,
                                     &address))
        return NULL;
    module_state* state = state_of(module);
    source from;
    if (open_source(image, &from) != 0) {
        close_source(&from);
        return NULL;
    }
    om_match match;
    set_up_image(&from);
    let_go(&from);
    om_status status = translation(from.image, address, &match);
    take_back(&from);
    PyObject* result = NULL;
    if (from.file.failed)
        ;
    else if (status != om_success)
        raise_outcome(state, &from, status, NULL);
    else {
        PyObject* items[3] = {number(match.address), PyLong_FromLong(match.index),
                              printed_name(match.name)};
        result = new_named(state->match, items, 3);
    }
    close_source(&from);
    return result;
}

PyDoc_STRVAR(rva_to_offset_doc,
"rva_to_offset($module, image, rva)\n--\n\n"
"Ostrel's lookup: the file offset of an RVA, as a Match, from the first\n"
"section (in table order) whose range in memory holds it.\n\n"
"image is as for sections(); rva an int from 0 to 0xFFFFFFFF (OverflowError\n"
"beyond, TypeError for what is not an integer: read a text with address()).\n"
"Raises Error with NOT_FOUND where no section holds it, and for every fault\n"
"the tools report.");

static PyObject* rva_to_offset(PyObject* module, PyObject* args, PyObject* keywords) {
    static char* names[] = {"image", "rva", NULL};
    return translate(module, args, keywords, "OO&:rva_to_offset", names, om_rva_to_offset);
}

PyDoc_STRVAR(offset_to_rva_doc,
"offset_to_rva($module, image, offset)\n--\n\n"
"Marrick's lookup: the RVA of a file offset, as a Match, from the first\n"
"section (in table order) whose raw data in the file holds it.\n\n"
"image and offset are as for rva_to_offset(); raises Error as it does.");

static PyObject* offset_to_rva(PyObject* module, PyObject* args, PyObject* keywords) {
    static char* names[] = {"image", "offset", NULL};
    return translate(module, args, keywords, "OO&:offset_to_rva", names, om_offset_to_rva);
}

/* ---- An address given as text ---- */

PyDoc_STRVAR(address_doc,
"address($module, text, /)\n--\n\n"
"An address given as text (str or bytes), read as the tools read their\n"
"address argument: hexadecimal with or without 0x, after white space and\n"
"one sign; whatever follows the digits is ignored; no digits give 0, a\n"
"value beyond 32 bits 0xFFFFFFFF, and a minus sign negates modulo 2**32.\n"
"Never fails on the text: address('1000h') is 0x1000, address('xyz') 0.\n"
"A str is taken as the file system encoding gives its bytes.");

static PyObject* address(PyObject* module, PyObject* text) {
    (void)module;
    PyObject* bytes;
    if (PyUnicode_Check(text)) {
        bytes = PyUnicode_EncodeFSDefault(text);
        if (bytes == NULL) return NULL;
    } else if (PyBytes_Check(text)) {
        bytes = Py_NewRef(text);
    } else {
        PyErr_Format(PyExc_TypeError, "address() takes a str or bytes, not %.200s",
                     Py_TYPE(text)->tp_name);
        return NULL;
    }
    uint32_t value = om_address(PyBytes_AS_STRING(bytes));
    Py_DECREF(bytes);
    return PyLong_FromUnsignedLong(value);
}

/* ---- The module ---- */

static PyMethodDef functions[] = {
    {"sections", (PyCFunction)(void (*)(void))sections, METH_VARARGS | METH_KEYWORDS,
     sections_doc},
    {"rva_to_offset", (PyCFunction)(void (*)(void))rva_to_offset, METH_VARARGS | METH_KEYWORDS,
     rva_to_offset_doc},
    {"offset_to_rva", (PyCFunction)(void (*)(void))offset_to_rva, METH_VARARGS | METH_KEYWORDS,
     offset_to_rva_doc},
    {"address", address, METH_O, address_doc},
    {NULL, NULL, 0, NULL},
};

/* Every outcome of the library (om_status), named in capitals: SUCCESS 0,
 * NOT_FOUND 1, ... SECTION_CUT 10, OUTPUT_FAILED 11. */
#define STATUS_ENTRY(name, number, ...) {#name, number},
#define STATUS_NONE(name, number, message)
static const struct {
    const char* name;
    int number;
} statuses[] = {TRANSLATOR_STATUSES(STATUS_ENTRY, STATUS_ENTRY, STATUS_ENTRY, STATUS_NONE)};
#undef STATUS_ENTRY
#undef STATUS_NONE

static int add_statuses(PyObject* module) {
    for (size_t i = 0; i < sizeof statuses / sizeof statuses[0]; ++i) {
        char name[64];
        size_t length = strlen(statuses[i].name);
        if (length >= sizeof name) return -1;
        for (size_t c = 0; c <= length; ++c)
            /* In ASCII, whatever the locale (a Turkish one capitalises i as
             * a dotted capital). */
            name[c] = statuses[i].name[c] >= 'a' && statuses[i].name[c] <= 'z'
                          ? (char)(statuses[i].name[c] - 'a' + 'A')
                          : statuses[i].name[c];
        if (PyModule_AddIntConstant(module, name, statuses[i].number) != 0) return -1;
    }
    return 0;
}

/* Whether cls is a class of tuples, whose objects new_named() may make as
 * tuple.__new__ makes them; else raises TypeError. */
static int tuple_class(PyObject* cls) {
    if (PyType_Check(cls) && PyType_IsSubtype((PyTypeObject*)cls, &PyTuple_Type)) return 1;
    PyErr_Format(PyExc_TypeError, "ostrelmarrick._types holds %R, not a named tuple", cls);
    return 0;
}

static int exec_module(PyObject* module) {
    module_state* state = state_of(module);
    PyObject* types = PyImport_ImportModule("ostrelmarrick._types");
    if (types == NULL) return -1;
    state->error = PyObject_GetAttrString(types, "Error");
    state->section = PyObject_GetAttrString(types, "Section");
    state->match = PyObject_GetAttrString(types, "Match");
    state->range = PyObject_GetAttrString(types, "Range");
    Py_DECREF(types);
    if (state->error == NULL || state->section == NULL || state->match == NULL ||
        state->range == NULL)
        return -1;
    if (!tuple_class(state->section) || !tuple_class(state->match) || !tuple_class(state->range))
        return -1;
    if (add_statuses(module) != 0) return -1;
    return PyModule_AddStringConstant(module, "__version__", om_version());
}

static int traverse_module(PyObject* module, visitproc visit, void* arg) {
    module_state* state = state_of(module);
    Py_VISIT(state->error);
    Py_VISIT(state->section);
    Py_VISIT(state->match);
    Py_VISIT(state->range);
    return 0;
}

static int clear_module(PyObject* module) {
    module_state* state = state_of(module);
    Py_CLEAR(state->error);
    Py_CLEAR(state->section);
    Py_CLEAR(state->match);
    Py_CLEAR(state->range);
    return 0;
}

static void free_module(void* module) { clear_module(module); }

static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, exec_module},
    {0, NULL},
};

static struct PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "ostrelmarrick._ostrelmarrick",
    .m_doc = "The library of Ostrel and Marrick, for the package ostrelmarrick.",
    .m_size = sizeof(module_state),
    .m_methods = functions,
    .m_slots = slots,
    .m_traverse = traverse_module,
    .m_clear = clear_module,
    .m_free = free_module,
};

PyMODINIT_FUNC PyInit__ostrelmarrick(void) { return PyModuleDef_Init(&definition); }
