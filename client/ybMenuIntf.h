/*
 * The contract between a host program and the plug-in libybClient.so. Plain C, so that a
 * host in any language can use it.
 *
 * Loading: dlopen() the library, dlsym() the five functions below (their types are given
 * as TYB... pointer types). Call them on the host's user-interface thread only, in this
 * order: YBInit first; YBSetTrelmInfo with the ERP user; then YBShowMainForm (run modes 0
 * and 1) or YBDockMenuBelow / YBDockMenuAfter (run mode 2).
 *
 * Texts: every text crossing this boundary, in either direction, is a NUL-terminated GBK
 * (code page 936) string. A null pointer is the empty text. The receiver copies what it
 * keeps: a text is valid for the duration of the call only.
 *
 * Failures: no exception and no other unwinding leaves an export. What fails inside is
 * shown and logged by the library; YBShowMainForm then answers 0.
 */
#ifndef YB_MENU_INTF_H
#define YB_MENU_INTF_H

/* A C header: C types and declarations on purpose. */
/* NOLINTBEGIN(modernize-*) */
#include <stdint.h>

#ifndef YB_API
#define YB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Interface identity, as the four groups of a GUID. */
typedef struct TybGuid {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
} TybGuid;

/* {8F39F122-5AF2-4907-9425-BDF498EF7796} */
#define YB_IID_IYBMENUITEM                                         \
    {                                                              \
        0x8F39F122u, 0x5AF2u, 0x4907u, {                           \
            0x94u, 0x25u, 0xBDu, 0xF4u, 0x98u, 0xEFu, 0x77u, 0x96u \
        }                                                          \
    }

/* A parameterless procedure the host runs when the user clicks an item. */
typedef void (*TybMenuClickProc)(void);

typedef struct IybMenuItem IybMenuItem;

/*
 * A menu item of the host, implemented by the host. The library uses AddItem, SetCaption
 * and SetOnClick; the host may leave the others doing nothing useful, but must fill every
 * slot. Every method receives the item it is called on as `self`.
 */
typedef struct IybMenuItemVtbl {
    /* Reference counting. QueryInterface answers 0 and stores `self` (with one reference
       added) for YB_IID_IYBMENUITEM, else a non-zero value and null. A host that owns its
       items elsewhere may keep counting switched off (AddRef and Release do nothing). */
    int32_t (*QueryInterface)(IybMenuItem* self, const TybGuid* iid, void** object);
    uint32_t (*AddRef)(IybMenuItem* self);
    uint32_t (*Release)(IybMenuItem* self);

    /* 1: appends a child item (this item becomes a submenu head) and returns it with one
       reference for the caller, who releases it when done. */
    IybMenuItem* (*AddItem)(IybMenuItem* self);
    /* 2: the number of child items. */
    int32_t (*GetCount)(IybMenuItem* self);
    /* 3: the child at `index` (0-based) with one reference added, or null. */
    IybMenuItem* (*GetItem)(IybMenuItem* self, int32_t index);
    /* 4: the caption; "-" makes the item a separator. */
    void (*SetCaption)(IybMenuItem* self, const char* caption);
    /* 5: the procedure run on a click; null for none (separators, submenu heads). */
    void (*SetOnClick)(IybMenuItem* self, TybMenuClickProc onClick);
    /* 6: the caption; valid until the next call on this item. */
    const char* (*GetCaption)(IybMenuItem* self);
    /* 7, 8, 9: state flags (0 or 1). */
    void (*SetEnabled)(IybMenuItem* self, int32_t enabled);
    void (*SetVisible)(IybMenuItem* self, int32_t visible);
    void (*SetChecked)(IybMenuItem* self, int32_t checked);
    /* 10: removes every child item. */
    void (*Clear)(IybMenuItem* self);
} IybMenuItemVtbl;

struct IybMenuItem {
    const IybMenuItemVtbl* lpVtbl;
};

/* Run modes of YBInit. */
enum {
    YB_MODE_STANDALONE = 0, /* the messenger window */
    YB_MODE_TOOLWINDOW = 1, /* the ERP assistant tool window */
    YB_MODE_DOCKEDMENU = 2  /* commands docked into the host's menu */
};

/*
 * Starts the library's session. AHandle is the window id of the host's main window
 * (QWidget::winId() in a Qt host; 0 for none): it owns the library's windows. The three
 * init texts are the host's own, kept for comparison; AHost takes part only in the test
 * for a change (the relay is always reached on this machine). AMode is a run mode above.
 * Any change signs the SMS user out. Starts the application server mvServer beside the
 * library when it is not running. A host without a Qt application object gets one from
 * the library; the process's locale is left as it was.
 */
YB_API void YBInit(uintptr_t AHandle, const char* AInitText1, const char* AInitText2,
                   const char* AInitText3, const char* AHost, uint8_t AMode);

/* The ERP user (login id and password) and one more host text kept for comparison. Any
   change signs the SMS user out. */
YB_API void YBSetTrelmInfo(const char* AErpInfo1, const char* AErpUser, const char* AErpPassword);

/* Run modes 0 and 1: shows the front end and returns when it has closed. Run mode 2:
   nothing. Answers 1, or 0 when the front end failed. */
YB_API uint8_t YBShowMainForm(void);

/* Run mode 2: adds the library's commands as children of AMenuItem. Other modes: nothing.
   The two are identical; where the item sits is the host's choice. */
YB_API void YBDockMenuBelow(IybMenuItem* AMenuItem);
YB_API void YBDockMenuAfter(IybMenuItem* AMenuItem);

typedef void (*TYBInit)(uintptr_t, const char*, const char*, const char*, const char*, uint8_t);
typedef void (*TYBSetTrelmInfo)(const char*, const char*, const char*);
typedef uint8_t (*TYBShowMainForm)(void);
typedef void (*TYBDockMenu)(IybMenuItem*);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-*) */
#endif /* YB_MENU_INTF_H */
