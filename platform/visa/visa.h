#pragma once

#include <cstdint>

// The VISA calls the programs make, with VISA's shapes and status values. Every call returns a
// status: negative is a failure. Text is written verbatim (it is never a format string) and every
// read is bounded by the caller's buffer.

using ViStatus = std::int32_t;
using ViUInt32 = std::uint32_t;
using ViUInt16 = std::uint16_t;
using ViInt16 = std::int16_t;
using ViByte = std::uint8_t;
using ViChar = char;
using ViSession = ViUInt32;
using ViObject = ViUInt32;
using ViFindList = ViUInt32;
using ViAccessMode = ViUInt32;

inline constexpr ViSession VI_NULL = 0;
inline constexpr ViUInt32 VI_FIND_BUFLEN = 256;

// Status values of the VISA standard.
inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_INV_EXPR = static_cast<ViStatus>(0xBFFF0010);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_INV_SETUP = static_cast<ViStatus>(0xBFFF003A);
inline constexpr ViStatus VI_ERROR_ALLOC = static_cast<ViStatus>(0xBFFF003C);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = static_cast<ViStatus>(0xBFFF0067);
inline constexpr ViStatus VI_ERROR_USER_BUF = static_cast<ViStatus>(0xBFFF0071);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = static_cast<ViStatus>(0xBFFF0072);
inline constexpr ViStatus VI_ERROR_INV_PARAMETER = static_cast<ViStatus>(0xBFFF0078);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009E);
inline constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6);
// The resource exists but this user may not open it.
inline constexpr ViStatus VI_ERROR_NPERMISSION = static_cast<ViStatus>(0xBFFF00A8);

ViStatus viOpenDefaultRM(ViSession* rm);
// Finds resources matching expr (VISA's '?' and '*' wildcards); the first name goes to desc,
// which holds VI_FIND_BUFLEN characters.
ViStatus viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count,
                    ViChar desc[VI_FIND_BUFLEN]);
ViStatus viFindNext(ViFindList list, ViChar desc[VI_FIND_BUFLEN]);
ViStatus viOpen(ViSession rm, const ViChar* name, ViAccessMode mode, ViUInt32 openTimeoutMs,
                ViSession* vi);
ViStatus viClose(ViObject obj);
// Writes text as it stands.
ViStatus viVPrintf(ViSession vi, const ViChar* text);
// Reads one reply up to the end indicator (the line feed stays in it) into buffer. At most
// bufferSize characters are stored, followed by a NUL when there is room: a reply that fills the
// buffer has none. Only the "%t" form is supported.
ViStatus viVScanf(ViSession vi, const ViChar* format, ViChar* buffer, ViUInt32 bufferSize);
// A device clear: the instrument drops the rest of a command it was taking and every reply not
// read yet, so a reply that came too late cannot answer the next query.
ViStatus viClear(ViSession vi);
ViStatus viUsbControlOut(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                         ViUInt16 index, ViUInt16 length, const ViByte* data);
ViStatus viUsbControlIn(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                        ViUInt16 index, ViUInt16 length, ViByte* buffer, ViUInt16* returned);

inline bool ViFailed(ViStatus s) {
    return s < 0;
}
