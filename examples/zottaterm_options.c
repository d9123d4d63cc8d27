/*
 * zottaterm_options.c - command line of the sample host.
 */
#include "zottaterm_options.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Slowest and fastest line speeds worth asking a serial driver for. */
#define BAUD_MIN 50UL
#define BAUD_MAX 4000000UL
#define POLL_MIN 10UL
#define POLL_MAX 10000UL

static const char usageText[] =
    "usage: zottaterm [--com N [--baud B] | --port NAME [--baud B]\n"
    "                  | --connect HOST:PORT | --listen [ADDRESS:]PORT]\n"
    "                 [--window] [--teletype] [--type TEXT] [--poll MS] [--geometry WxH+X+Y]\n"
    "  --com N             open serial port N (1-4 are COM1-COM4, 5-255 the TELNET device)\n"
    "  --port NAME         open the serial port NAME (COM7, CNCA0, \\\\.\\COM17: a device;\n"
    "                      or a device server's rfc2217://, telnet:// or socket://HOST:PORT)\n"
    "  --baud B            line speed for --com or --port (50-4000000, default 9600)\n"
    "  --connect HOST:PORT connect to a TCP server\n"
    "  --listen [ADDRESS:]PORT\n"
    "                      serve TCP peers on PORT, one after another, on the local\n"
    "                      IPv4 ADDRESS only, or on every interface\n"
    "  --window            open the terminal as a top-level window, not inside the frame\n"
    "  --teletype          show what terminals receive as a plain teletype, not as an\n"
    "                      ANSI (VT100/xterm) terminal\n"
    "  --type TEXT         type TEXT and Enter into the terminal once it is open\n"
    "  --poll MS           polling period (10-10000 ms, default 100)\n"
    "  --geometry WxH+X+Y  size and place of the main window\n";

/* Longer than every message's own words. */
#define ERROR_WORDS 160

size_t ztErrorSize(int argc, char **argv)
{
    size_t longest = 0;
    int i;

    for (i = 1; i < argc; i++) {
        size_t length = argv[i] != NULL ? strlen(argv[i]) : 0;
        if (length > longest) {
            longest = length;
        }
    }
    return longest + ERROR_WORDS;
}

const char *ztUsageText(void)
{
    return usageText;
}

/* A whole decimal number in min..max, nothing before or after it. */
static int parseNumber(const char *text, unsigned long min, unsigned long max, unsigned long *value)
{
    char *end = NULL;
    unsigned long n;

    if (text == NULL || *text < '0' || *text > '9') {
        return 0;
    }
    errno = 0;
    n = strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < min || n > max) {
        return 0;
    }
    *value = n;
    return 1;
}

static int fail(char *error, size_t errorSize, const char *format, const char *what)
{
    if (errorSize > 0) {
        (void)snprintf(error, errorSize, format, what);
    }
    return ZT_PARSE_ERROR;
}

/* Digits at *text, moved past them; 0 when there are none. */
static int takeNumber(const char **text, long max, long *value)
{
    char *end = NULL;

    if (**text < '0' || **text > '9') {
        return 0;
    }
    errno = 0;
    *value = strtol(*text, &end, 10);
    *text = end;
    return errno == 0 && *value <= max;
}

static int parseGeometry(const char *text, ZtOptions *options)
{
    long width, height, x = 0, y = 0;

    if (!takeNumber(&text, 8192, &width) || *text++ != 'x' || !takeNumber(&text, 8192, &height)) {
        return 0;
    }
    if (*text == '+') {
        text++;
        if (!takeNumber(&text, 16384, &x) || *text++ != '+' || !takeNumber(&text, 16384, &y)) {
            return 0;
        }
    }
    if (*text != '\0' || width < 100 || height < 100) {
        return 0;
    }
    options->hasGeometry = 1;
    options->width = (int)width;
    options->height = (int)height;
    options->x = (int)x;
    options->y = (int)y;
    return 1;
}

/* A device server's port: "rfc2217://", "telnet://" or "socket://", then
   HOST:PORT (a host name or address, a TCP port from 1 to 65535). */
static int isRemotePort(const char *text)
{
    static const char *const schemes[] = {"rfc2217://", "telnet://", "socket://"};
    const char *host = NULL;
    const char *colon;
    const char *c;
    unsigned long port;
    size_t i;

    for (i = 0; i < sizeof schemes / sizeof schemes[0]; i++) {
        if (strncmp(text, schemes[i], strlen(schemes[i])) == 0) {
            host = text + strlen(schemes[i]);
        }
    }
    if (host == NULL || (colon = strrchr(host, ':')) == NULL || colon == host) {
        return 0;
    }
    for (c = host; c < colon; c++) {
        if (!isalnum((unsigned char)*c) && *c != '.' && *c != '-' && *c != '_') {
            return 0;
        }
    }
    return colon[1] != '0' && parseNumber(colon + 1, 1, 65535, &port);
}

/* A device name, with "\\.\" or without ("COM7", "CNCA0", "\\.\COM17"),
   or a device server's port: the names a TTY window takes, every port the
   library lists among them. */
static int parseDevice(const char *text, ZtOptions *options)
{
    static const char prefix[] = "\\\\.\\";
    size_t length = strlen(text);
    const char *c = text;

    if (length == 0 || length > ZT_DEVICE_MAX) {
        return 0;
    }
    if (isRemotePort(text)) {
        memcpy(options->device, text, length + 1);
        return 1;
    }
    if (strncmp(text, prefix, sizeof prefix - 1) == 0) {
        c += sizeof prefix - 1;
    }
    if (*c == '\0') {
        return 0;
    }
    for (; *c != '\0'; c++) {
        if ((unsigned char)*c <= ' ' || *c == 0x7F || strchr("\\/:*?\"<>|", *c) != NULL) {
            return 0;
        }
    }
    memcpy(options->device, text, length + 1);
    return 1;
}

/* A dotted IPv4 address: four numbers from 0 to 255. */
static int isAddress(const char *text, size_t length)
{
    size_t i = 0;
    int part;

    if (length == 0 || length > ZT_ADDRESS_MAX) {
        return 0;
    }
    for (part = 0; part < 4; part++) {
        unsigned value = 0;
        size_t digits = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + (unsigned)(text[i++] - '0');
            digits++;
        }
        if (digits == 0 || value > 255) {
            return 0;
        }
        if (part < 3 && (i >= length || text[i++] != '.')) {
            return 0;
        }
    }
    return i == length;
}

static int parseListen(const char *text, ZtOptions *options)
{
    const char *colon = strrchr(text, ':');
    const char *port = colon != NULL ? colon + 1 : text;
    size_t length = colon != NULL ? (size_t)(colon - text) : 0;
    unsigned long n;

    if (colon != NULL && !isAddress(text, length)) {
        return 0;
    }
    if (!parseNumber(port, 1, 65535, &n)) {
        return 0;
    }
    memcpy(options->listenAddress, text, length);
    options->listenAddress[length] = '\0';
    options->tcpPort = (unsigned short)n;
    return 1;
}

static int parseHostPort(const char *text, ZtOptions *options)
{
    const char *colon = strrchr(text, ':');
    unsigned long port;
    size_t length;

    if (colon == NULL) {
        return 0;
    }
    length = (size_t)(colon - text);
    if (length == 0 || length > ZT_HOST_MAX || !parseNumber(colon + 1, 1, 65535, &port)) {
        return 0;
    }
    memcpy(options->host, text, length);
    options->host[length] = '\0';
    options->tcpPort = (unsigned short)port;
    return 1;
}

int ztParseOptions(int argc, char **argv, ZtOptions *options, char *error, size_t errorSize)
{
    int haveBaud = 0;
    int i;

    memset(options, 0, sizeof *options);
    options->openKind = ZT_OPEN_NONE;
    options->comPort = 1;
    options->baudRate = 9600;
    options->pollMs = 100;
    if (errorSize > 0) {
        error[0] = '\0';
    }

    for (i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        unsigned long n;

        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "/?") == 0) {
            return ZT_PARSE_HELP;
        }
        if (strcmp(arg, "--window") == 0) {
            options->topLevel = 1;
            continue;
        }
        if (strcmp(arg, "--teletype") == 0) {
            options->teletype = 1;
            continue;
        }
        if (strcmp(arg, "--com") != 0 && strcmp(arg, "--port") != 0 && strcmp(arg, "--baud") != 0
            && strcmp(arg, "--connect") != 0 && strcmp(arg, "--listen") != 0
            && strcmp(arg, "--type") != 0 && strcmp(arg, "--poll") != 0
            && strcmp(arg, "--geometry") != 0) {
            return fail(error, errorSize, "unknown argument '%s'", arg);
        }
        if (value == NULL) {
            return fail(error, errorSize, "%s needs a value", arg);
        }
        i++;

        if (strcmp(arg, "--com") == 0 || strcmp(arg, "--port") == 0
            || strcmp(arg, "--connect") == 0 || strcmp(arg, "--listen") == 0) {
            if (options->openKind != ZT_OPEN_NONE) {
                return fail(error, errorSize,
                    "%s: give only one of --com, --port, --connect and --listen", arg);
            }
        }
        if (strcmp(arg, "--com") == 0) {
            if (!parseNumber(value, 1, 255, &n)) {
                return fail(error, errorSize,
                    "--com: '%s' is not a port number from 1 to 255", value);
            }
            options->openKind = ZT_OPEN_SERIAL;
            options->comPort = (int)n;
        } else if (strcmp(arg, "--port") == 0) {
            if (!parseDevice(value, options)) {
                return fail(error, errorSize,
                    "--port: '%s' is not a serial port name (a device such as CNCA0, or "
                    "rfc2217://, telnet:// or socket://HOST:PORT; up to 63 characters)", value);
            }
            options->openKind = ZT_OPEN_SERIAL;
        } else if (strcmp(arg, "--baud") == 0) {
            if (!parseNumber(value, BAUD_MIN, BAUD_MAX, &n)) {
                return fail(error, errorSize,
                    "--baud: '%s' is not a line speed from 50 to 4000000", value);
            }
            options->baudRate = n;
            haveBaud = 1;
        } else if (strcmp(arg, "--connect") == 0) {
            if (!parseHostPort(value, options)) {
                return fail(error, errorSize,
                    "--connect: '%s' is not HOST:PORT (host up to 39 characters, port 1-65535)",
                    value);
            }
            options->openKind = ZT_OPEN_CONNECT;
        } else if (strcmp(arg, "--listen") == 0) {
            if (!parseListen(value, options)) {
                return fail(error, errorSize,
                    "--listen: '%s' is not [ADDRESS:]PORT (an IPv4 address, a TCP port from 1 "
                    "to 65535)", value);
            }
            options->openKind = ZT_OPEN_LISTEN;
        } else if (strcmp(arg, "--type") == 0) {
            size_t length = strlen(value);
            if (length > ZT_TYPE_MAX) {
                return fail(error, errorSize, "--type: the text is longer than %s characters",
                    "200");
            }
            memcpy(options->typeText, value, length + 1);
            options->hasTypeText = 1;
        } else if (strcmp(arg, "--poll") == 0) {
            if (!parseNumber(value, POLL_MIN, POLL_MAX, &n)) {
                return fail(error, errorSize,
                    "--poll: '%s' is not a period from 10 to 10000 ms", value);
            }
            options->pollMs = (unsigned)n;
        } else {
            if (!parseGeometry(value, options)) {
                return fail(error, errorSize,
                    "--geometry: '%s' is not WxH or WxH+X+Y (100-8192 pixels)", value);
            }
        }
    }

    if (haveBaud && options->openKind != ZT_OPEN_SERIAL) {
        return fail(error, errorSize, "%s only goes with --com or --port", "--baud");
    }
    if (options->hasTypeText && options->openKind == ZT_OPEN_NONE) {
        return fail(error, errorSize,
            "%s needs a connection: give --com, --port, --connect or --listen", "--type");
    }
    return ZT_PARSE_OK;
}
