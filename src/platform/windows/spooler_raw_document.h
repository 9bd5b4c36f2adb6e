#pragma once
// One RAW document through the Windows spooler, with the spooler calls passed
// in so that a test can make any of them fail and see the clean-up.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <string_view>

namespace vellora::platform {

struct RawDocumentCalls {
    BOOL(WINAPI* open_printer)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW) = OpenPrinterW;
    DWORD(WINAPI* start_doc)(HANDLE, DWORD, LPBYTE) = StartDocPrinterW;
    BOOL(WINAPI* start_page)(HANDLE) = StartPagePrinter;
    BOOL(WINAPI* write)(HANDLE, LPVOID, DWORD, LPDWORD) = WritePrinter;
    BOOL(WINAPI* end_page)(HANDLE) = EndPagePrinter;
    BOOL(WINAPI* end_doc)(HANDLE) = EndDocPrinter;
    BOOL(WINAPI* close_printer)(HANDLE) = ClosePrinter;
};

// One OpenPrinter handle, closed on every path. Throws SpoolerError when the
// printer cannot be opened.
class PrinterHandle {
public:
    PrinterHandle(const RawDocumentCalls& calls, const std::string& name);
    ~PrinterHandle() { calls_.close_printer(handle_); }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    const RawDocumentCalls& calls_;
    HANDLE handle_ = nullptr;
};

// Opens the printer, sends `data` as one RAW document named `document_name`
// and closes the printer. A started document is always ended and an opened
// printer always closed, whichever step failed. Throws SpoolerError naming
// the first call that failed and the system's reason. Returns the job id
// that StartDocPrinter gave.
int send_raw_document(const RawDocumentCalls& calls, const std::string& printer_name, const std::string& document_name,
                      std::string_view data);

}  // namespace vellora::platform
