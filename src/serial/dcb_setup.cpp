// Device name and device control block from a window's line settings.
#include "dcb_setup.h"

#include "frame/internal.h"

namespace {

const BYTE kHighestComPort = 4;
const char kTelnetDevice[] = "\\\\.\\TELNET";

const char kXon = 17;  // DC1
const char kXoff = 19; // DC3
const WORD kFlowLimit = 100;

} // namespace

int buildDeviceName(char *name, std::size_t size, const char *comText, BYTE port)
{
    if (port > kHighestComPort)
        return formatText(name, size, "%s", kTelnetDevice);
    return formatText(name, size, "%s%d", comText, port);
}

void applyLineSettings(DCB *block, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits,
                       BYTE flowControl)
{
    const bool dtrDsr = (flowControl & ZOTTA_FLOW_DTRDSR) != 0;
    const bool rtsCts = (flowControl & ZOTTA_FLOW_RTSCTS) != 0;
    const bool xonXoff = (flowControl & ZOTTA_FLOW_XONXOFF) != 0;

    block->BaudRate = baudRate;
    block->ByteSize = byteSize;
    block->Parity = parity;
    block->StopBits = stopBits;
    block->fBinary = 1;
    // Parity checking stays on even for "no parity"; the device ignores it
    // then.
    block->fParity = 1;
    block->fOutxDsrFlow = dtrDsr ? 1 : 0;
    block->fDtrControl = dtrDsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    block->fOutxCtsFlow = rtsCts ? 1 : 0;
    block->fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    block->fOutX = xonXoff ? 1 : 0;
    block->fInX = xonXoff ? 1 : 0;
    block->XonChar = kXon;
    block->XoffChar = kXoff;
    block->XonLim = kFlowLimit;
    block->XoffLim = kFlowLimit;
}
