// Device name, device control block and time-outs from a window's line
// settings.
#include "dcb_setup.h"

#include "frame/internal.h"

#include <cstring>

namespace {

const BYTE kHighestComPort = 4;
const char kTelnetDevice[] = "\\\\.\\TELNET";

const char kXon = 17;  // DC1
const char kXoff = 19; // DC3
const WORD kFlowLimit = 100;

// What a held write may take beyond its bytes' line time before the device
// gives it up.
const DWORD kWriteGiveUp = 5000;
// Bits on the line for one byte, at most: start, 8 data, parity, 2 stop.
const DWORD kMaxBitsPerByte = 12;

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

    // Every field is ours: the driver hands back whatever the port's last
    // user left in it, and a flag kept from there silently changes what
    // the line delivers.
    std::memset(block, 0, sizeof *block);
    block->DCBlength = sizeof *block;
    block->BaudRate = baudRate;
    block->fBinary = 1; // the only mode the platform has
    block->fParity = 1; // checking on; ignored for no parity
    block->fOutxCtsFlow = rtsCts ? 1 : 0;
    block->fOutxDsrFlow = dtrDsr ? 1 : 0;
    block->fDtrControl = dtrDsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    block->fDsrSensitivity = 0;   // receive whatever DSR says (three-wire cables)
    block->fTXContinueOnXoff = 1; // only the peer's XOFF stops our output
    block->fOutX = xonXoff ? 1 : 0;
    block->fInX = xonXoff ? 1 : 0;
    block->fErrorChar = 0; // bytes with parity errors kept as received
    block->fNull = 0;      // NUL bytes delivered
    block->fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    block->fAbortOnError = 0; // a line error never stops reads and writes
    block->fDummy2 = 0;
    block->wReserved = 0; // must be zero
    block->XonLim = kFlowLimit;
    block->XoffLim = kFlowLimit;
    block->ByteSize = byteSize;
    block->Parity = parity;
    block->StopBits = stopBits;
    block->XonChar = kXon;
    block->XoffChar = kXoff;
    block->ErrorChar = 0; // unused: fErrorChar is off
    block->EofChar = 0;   // no end-of-data byte
    block->EvtChar = 0;   // unused: EV_RXFLAG is not asked for
    block->wReserved1 = 0;
}

void lineTimeouts(COMMTIMEOUTS *timeouts, DWORD baudRate)
{
    // Reads return at once with what has arrived.
    timeouts->ReadIntervalTimeout = MAXDWORD;
    timeouts->ReadTotalTimeoutMultiplier = 0;
    timeouts->ReadTotalTimeoutConstant = 0;
    // A write may take its bytes' line time at the widest frame, rounded up
    // to whole milliseconds per byte, and the give-up time on top: a paced
    // line always finishes, and a line that flow control holds gives the
    // write up only after that whole time (136 s for 64 KiB at 9600 baud),
    // which is why hosts write long data in pieces.
    DWORD perByte = 1;
    if (baudRate > 0 && baudRate < kMaxBitsPerByte * 1000)
        perByte = (kMaxBitsPerByte * 1000 + baudRate - 1) / baudRate;
    timeouts->WriteTotalTimeoutMultiplier = perByte;
    timeouts->WriteTotalTimeoutConstant = kWriteGiveUp;
}

DWORD writeTimeLimit(const COMMTIMEOUTS &timeouts, DWORD length)
{
    // Both zero: the device sets no limit.
    if (timeouts.WriteTotalTimeoutMultiplier == 0 && timeouts.WriteTotalTimeoutConstant == 0)
        return INFINITE;
    unsigned long long limit =
        static_cast<unsigned long long>(timeouts.WriteTotalTimeoutMultiplier) * length +
        timeouts.WriteTotalTimeoutConstant;
    // The largest finite wait.
    return limit < INFINITE ? static_cast<DWORD>(limit) : INFINITE - 1;
}
