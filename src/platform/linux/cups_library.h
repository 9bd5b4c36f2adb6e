#pragma once

#include <cups/cups.h>
#include <cups/ipp.h>
#include <cups/pwg.h>

namespace vellora::platform {

// The libcups functions the spooler uses. libcups brings gnutls, Kerberos,
// Avahi and D-Bus with it (about 4 MB of resident pages and part of the start
// time), so it is loaded on the first spooler call instead of at start.
// clang-format off
#define VELLORA_CUPS_FUNCTIONS(X)                                                                        \
    X(cupsServer) X(cupsEncryption) X(cupsLastError) X(cupsLastErrorString) X(cupsDoRequest)             \
    X(cupsGetDefault2) X(cupsCreateJob) X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) \
    X(cupsCancelJob2) X(httpConnect2) X(httpClose) X(httpAssembleURIf) X(ippPort) X(ippNewRequest)       \
    X(ippDelete) X(ippAddString) X(ippAddStrings) X(ippFindAttribute) X(ippFirstAttribute)               \
    X(ippNextAttribute) X(ippGetGroupTag) X(ippGetName) X(ippGetString) X(ippGetCount) X(ippGetInteger)  \
    X(ippGetBoolean) X(ippAddInteger) X(pwgMediaForPWG) X(pwgMediaForPPD) X(pwgMediaForLegacy)
// clang-format on

struct CupsLibrary {
#define VELLORA_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    VELLORA_CUPS_FUNCTIONS(VELLORA_CUPS_MEMBER)
#undef VELLORA_CUPS_MEMBER
};

// Loads libcups.so.2 on the first call and keeps it for the process's life, as
// a linked library would be. Throws SpoolerError when it cannot be loaded.
const CupsLibrary& cups_library();

}  // namespace vellora::platform
