#include "platform/windows/spooler_raw_document.h"

#include <algorithm>

#include "platform/spooler.h"
#include "platform/windows/system_message.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform {

namespace {

// The first failed call of a document and the system's error code.
struct Failure {
    const char* call = nullptr;
    DWORD error = 0;
    // Keeps the first failure only, and reads the error code at once, before the closing calls can
    // overwrite it.
    void note(const char* failed_call) {
        if (call == nullptr) {
            call = failed_call;
            error = GetLastError();
        }
    }
};

}  // namespace

PrinterHandle::PrinterHandle(const RawDocumentCalls& calls, const std::string& name) : calls_(calls) {
    std::wstring wide = widen(name);
    if (!calls_.open_printer(wide.data(), &handle_, nullptr)) {
        // Throwing from the constructor means the destructor does not run, so no unopened handle
        // is closed.
        throw SpoolerError("OpenPrinter " + system_message(GetLastError()));
    }
}

int send_raw_document(const RawDocumentCalls& calls, const std::string& printer_name, const std::string& document_name,
                      std::string_view data) {
    PrinterHandle printer(calls, printer_name);
    std::wstring title = widen(document_name);
    std::wstring datatype = L"RAW";
    DOC_INFO_1W doc{};
    doc.pDocName = title.data();
    doc.pOutputFile = nullptr;
    doc.pDatatype = datatype.data();
    const DWORD job_id = calls.start_doc(printer.get(), 1, reinterpret_cast<BYTE*>(&doc));
    if (job_id == 0) throw SpoolerError("StartDocPrinter " + system_message(GetLastError()));
    // From here on the document is ended whatever fails.
    Failure failure;
    if (!calls.start_page(printer.get())) {
        failure.note("StartPagePrinter");
    } else {
        // The spooler may take less than asked; what it did not take is sent again.
        while (!data.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 0x40000000));
            if (!calls.write(printer.get(), const_cast<char*>(data.data()), chunk, &written)) {
                failure.note("WritePrinter");
                break;
            }
            if (written == 0 || written > chunk) {
                SetLastError(ERROR_WRITE_FAULT);
                failure.note("WritePrinter");
                break;
            }
            data.remove_prefix(written);
        }
        if (!calls.end_page(printer.get())) failure.note("EndPagePrinter");
    }
    if (!calls.end_doc(printer.get())) failure.note("EndDocPrinter");
    if (failure.call != nullptr) throw SpoolerError(std::string(failure.call) + " " + system_message(failure.error));
    return static_cast<int>(job_id);
}

}  // namespace vellora::platform
