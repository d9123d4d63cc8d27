/*
 * A host that packs its structures tighter than the system's default
 * includes zotta.h: TtyState must keep the layout the header documents,
 * or the host and the library read the shared record differently. Only
 * compiled (host_packed_layout.cmake), once per way of packing:
 * HOST_PRAGMA_PACK opens "#pragma pack(1)" before the header and leaves it
 * open; the others come from the command line (-fpack-struct, /Zp1).
 */
#ifdef HOST_PRAGMA_PACK
#pragma pack(1)
#endif

#include <zotta.h>

#include "frame/tty_state_layout.h"

ZOTTA_CHECK_TTY_STATE_LAYOUT

/* The host's own packing is in force again after the header. */
struct HostPair {
    char tag;
    int value;
};
#if defined(HOST_PRAGMA_PACK) || defined(HOST_PACKED_BY_OPTION)
ZOTTA_LAYOUT_ASSERT(offsetof(struct HostPair, value) == 1, "the host's packing was not restored");
#else
ZOTTA_LAYOUT_ASSERT(offsetof(struct HostPair, value) == 4, "the default packing was changed");
#endif
