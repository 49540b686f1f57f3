/* A host in plain C without an application object of its own: loads the library given as
   the first argument, sets the C locale, and drives the exports in the run mode given as
   the second argument. Prints "locale <before> -> <after>", "show <result>" and
   "added <items>" (items the library added through IybMenuItem). */

#include "client/ybMenuIntf.h"

#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int added = 0;

static int32_t queryInterface(IybMenuItem* self, const TybGuid* iid, void** object) {
    (void)self;
    (void)iid;
    *object = NULL;
    return 1;
}
static uint32_t noCount(IybMenuItem* self) {
    (void)self;
    return 1;
}
/* Every added item is this same item: a flat menu is all this host needs. */
static IybMenuItem* addItem(IybMenuItem* self) {
    ++added;
    return self;
}
static int32_t getCount(IybMenuItem* self) {
    (void)self;
    return added;
}
static IybMenuItem* getItem(IybMenuItem* self, int32_t index) {
    (void)self;
    (void)index;
    return NULL;
}
static void setText(IybMenuItem* self, const char* text) {
    (void)self;
    (void)text;
}
static void setOnClick(IybMenuItem* self, TybMenuClickProc onClick) {
    (void)self;
    (void)onClick;
}
static const char* getCaption(IybMenuItem* self) {
    (void)self;
    return "";
}
static void setFlag(IybMenuItem* self, int32_t flag) {
    (void)self;
    (void)flag;
}
static void clear(IybMenuItem* self) {
    (void)self;
}

static const IybMenuItemVtbl vtbl = {queryInterface, noCount, noCount,    addItem,    getCount,
                                     getItem,        setText, setOnClick, getCaption, setFlag,
                                     setFlag,        setFlag, clear};

static void* symbol(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (!address) {
        fprintf(stderr, "missing %s\n", name);
        exit(1);
    }
    return address;
}

int main(int argc, char** argv) {
    IybMenuItem item = {&vtbl};
    TYBInit init;
    TYBSetTrelmInfo setTrelmInfo;
    TYBShowMainForm showMainForm;
    TYBDockMenu dockBelow;
    TYBDockMenu dockAfter;
    char before[512];
    void* library;
    if (argc < 3) {
        fprintf(stderr, "usage: yb_c_host <library> <mode>\n");
        return 2;
    }
    if (!setlocale(LC_ALL, "C")) return 1;
    strncpy(before, setlocale(LC_ALL, NULL), sizeof before - 1);
    before[sizeof before - 1] = '\0';

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    /* Function pointers from dlsym, the way POSIX allows. */
    *(void**)(&init) = symbol(library, "YBInit");
    *(void**)(&setTrelmInfo) = symbol(library, "YBSetTrelmInfo");
    *(void**)(&showMainForm) = symbol(library, "YBShowMainForm");
    *(void**)(&dockBelow) = symbol(library, "YBDockMenuBelow");
    *(void**)(&dockAfter) = symbol(library, "YBDockMenuAfter");

    init(0, "", NULL, "", "127.0.0.1", (uint8_t)atoi(argv[2]));
    printf("locale %s -> %s\n", before, setlocale(LC_ALL, NULL));
    setTrelmInfo(NULL, "admin", NULL);
    printf("show %d\n", (int)showMainForm());
    dockBelow(&item);
    dockAfter(&item);
    printf("added %d\n", added);
    fflush(stdout);
    return 0;
}
