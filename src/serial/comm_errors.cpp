// Device error text, and the errors that say a device is gone.
#include "comm_errors.h"

#include "frame/format.h"

int formatCommErrors(char *text, std::size_t size, DWORD mask, BOOL displayErrors)
{
    if (size > 0)
        text[0] = '\0';
    // The mask has been taken from the device either way; it is only the
    // showing that depends on the option.
    if (mask == 0 || !displayErrors)
        return 0;
    return formatText(text, size, "<CE-%lu>", static_cast<unsigned long>(mask));
}

namespace {

// Newer than the platform headers this builds with.
constexpr DWORD kErrorNoSuchDevice = 433; // ERROR_NO_SUCH_DEVICE

} // namespace

bool deviceGone(DWORD error)
{
    switch (error) {
    // STATUS_DELETE_PENDING: the driver is removing the device.
    case ERROR_ACCESS_DENIED:
    // STATUS_INVALID_DEVICE_STATE: what USB serial drivers answer once
    // their device has been unplugged.
    case ERROR_BAD_COMMAND:
    case ERROR_DEV_NOT_EXIST:
    case kErrorNoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return true;
    // Not ERROR_OPERATION_ABORTED: every cancelled or purged operation ends
    // with it. Not ERROR_GEN_FAILURE: drivers give it for passing faults.
    default:
        return false;
    }
}

void formatDeviceLost(char *tag, std::size_t tagSize, char *text, std::size_t textSize,
                      const char *com, BYTE port, DWORD error)
{
    formatText(tag, tagSize, "%s%d lost", com, port);
    formatText(text, textSize, "%lu is the error", static_cast<unsigned long>(error));
}
