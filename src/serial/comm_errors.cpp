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

// The system's error codes by value, so that the rule builds without the
// Windows headers.
constexpr DWORD kAccessDenied = 5;          // ERROR_ACCESS_DENIED
constexpr DWORD kBadCommand = 22;           // ERROR_BAD_COMMAND
constexpr DWORD kDevNotExist = 55;          // ERROR_DEV_NOT_EXIST
constexpr DWORD kNoSuchDevice = 433;        // ERROR_NO_SUCH_DEVICE
constexpr DWORD kDeviceNotConnected = 1167; // ERROR_DEVICE_NOT_CONNECTED
constexpr DWORD kDeviceRemoved = 1617;      // ERROR_DEVICE_REMOVED
constexpr DWORD kSemTimeout = 121;          // ERROR_SEM_TIMEOUT
constexpr DWORD kOperationAborted = 995;    // ERROR_OPERATION_ABORTED
constexpr DWORD kCounterTimeout = 1121;     // ERROR_COUNTER_TIMEOUT
constexpr DWORD kTimeout = 1460;            // ERROR_TIMEOUT

} // namespace

bool deviceGone(DWORD error)
{
    switch (error) {
    // STATUS_DELETE_PENDING: the driver is removing the device.
    case kAccessDenied:
    // STATUS_INVALID_DEVICE_STATE: what USB serial drivers answer once
    // their device has been unplugged.
    case kBadCommand:
    case kDevNotExist:
    case kNoSuchDevice:
    case kDeviceNotConnected:
    case kDeviceRemoved:
        return true;
    // Not ERROR_OPERATION_ABORTED (995): every cancelled or purged operation
    // ends with it. Not ERROR_GEN_FAILURE (31): drivers give it for passing
    // faults; a device that gives nothing else is found by failedTooLong.
    default:
        return false;
    }
}

bool endedByDevice(DWORD error)
{
    switch (error) {
    case kOperationAborted:
    // STATUS_IO_TIMEOUT, STATUS_SERIAL_COUNTER_TIMEOUT, and Wine's answer
    // for a serial request that ran out its time-out.
    case kSemTimeout:
    case kCounterTimeout:
    case kTimeout:
        return true;
    default:
        return false;
    }
}

void formatDeviceLost(char *tag, std::size_t tagSize, char *text, std::size_t textSize,
                      const char *device, DWORD error)
{
    formatText(tag, tagSize, "%s lost", device);
    formatText(text, textSize, "%lu is the error", static_cast<unsigned long>(error));
}
