// Device error text.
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
