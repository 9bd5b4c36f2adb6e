#include "platform/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform/windows/spooler_raw_document.h"
#include "platform/windows/spooler_status_bits.h"
#include "platform/windows/system_message.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform {

namespace {

[[noreturn]] void spooler_fail(const std::string& call) {
    throw SpoolerError(call + " " + system_message(GetLastError()));
}

std::string text_of(const wchar_t* value) { return value ? narrow(value) : std::string(); }

const RawDocumentCalls kSpooler{};  // the real winspool calls

// PRINTER_INFO_2W and the strings it points to.
std::vector<BYTE> printer_level_2(HANDLE printer) {
    DWORD needed = 0;
    // This call is expected to fail for lack of room; its purpose is to fill in needed. A size
    // still at zero means a real failure, such as a bad handle.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) spooler_fail("GetPrinter");
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) spooler_fail("GetPrinter");
    // The string pointers in the structure point into this same block, so the caller must keep the
    // vector alive while reading them. Returning it by move or elision leaves the block where it
    // is.
    return buffer;
}

class Win32Spooler final : public Spooler {
public:
    std::vector<SpoolerPrinter> enumerate_printers() override {
        // Covers printers installed on this machine and the user's connections to network
        // printers.
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD count = 0;
        EnumPrintersW(flags, nullptr, 1, nullptr, 0, &needed, &count);
        // With no printers needed stays 0; one byte keeps the buffer pointer valid, and the second
        // call can then succeed with count 0, which gives an empty list.
        std::vector<BYTE> buffer(needed ? needed : 1);
        if (!EnumPrintersW(flags, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) {
            spooler_fail("EnumPrinters");
        }
        const auto* entries = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
        std::vector<SpoolerPrinter> printers;
        printers.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            printers.push_back({text_of(entries[i].pName), text_of(entries[i].pDescription)});
        }
        return printers;
    }

    std::string default_printer_name() override {
        DWORD size = 0;
        // The size is in characters and includes the final null, so the vector below is counted in
        // wchar_t, and narrow can stop at the terminator.
        GetDefaultPrinterW(nullptr, &size);
        if (size == 0) spooler_fail("GetDefaultPrinter");
        std::vector<wchar_t> name(size);
        if (!GetDefaultPrinterW(name.data(), &size)) spooler_fail("GetDefaultPrinter");
        return narrow(name.data());
    }

    SpoolerPrinterDetails printer_details(const std::string& printer_name) override {
        PrinterHandle printer(kSpooler, printer_name);
        const std::vector<BYTE> buffer = printer_level_2(printer.get());
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        return {text_of(info->pPortName), text_of(info->pDriverName)};
    }

    std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string& port_name) override {
        const std::wstring device = widen(printer_name);
        const std::wstring port = widen(port_name);
        // A null output buffer asks only for the number of sizes. A driver that reports none, or
        // an error, gives an empty list rather than an exception.
        int count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, nullptr, nullptr);
        if (count <= 0) return {};
        std::vector<POINT> sizes(static_cast<size_t>(count));
        count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE,
                                    reinterpret_cast<wchar_t*>(sizes.data()), nullptr);
        // The second answer replaces count, so the loop follows what the driver says it wrote.
        if (count <= 0) return {};
        std::vector<PaperSize> result;
        for (int i = 0; i < count; ++i) {
            // DC_PAPERSIZE gives width then height in tenths of a millimetre: A4 comes back as
            // 2100 by 2970.
            result.push_back({static_cast<int>(sizes[i].x), static_cast<int>(sizes[i].y)});
        }
        return result;
    }

    void print_raw_document(const std::string& printer_name, const std::string& document_name,
                            std::string_view data) override {
        send_raw_document(kSpooler, printer_name, document_name, data);
    }

    std::optional<int> submit_raw_document(const std::string& printer_name, const std::string& document_name,
                                           std::string_view data) override {
        // Same sending path as print_raw_document, but the job id is kept so that job_phase can be
        // asked about it later.
        return send_raw_document(kSpooler, printer_name, document_name, data);
    }

    SpoolerQueueState queue_state(const std::string& printer_name) override {
        PrinterHandle printer(kSpooler, printer_name);
        const std::vector<BYTE> buffer = printer_level_2(printer.get());
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        return queue_state_from_bits(info->Status, info->Attributes);
    }

    SpoolerJobPhase job_phase(const std::string& printer_name, int job_id) override {
        PrinterHandle printer(kSpooler, printer_name);
        DWORD needed = 0;
        GetJobW(printer.get(), static_cast<DWORD>(job_id), 1, nullptr, 0, &needed);
        // A RAW job leaves the queue once the spooler has handed it to the port.
        if (needed == 0 && GetLastError() == ERROR_INVALID_PARAMETER) return SpoolerJobPhase::completed;
        if (needed == 0) spooler_fail("GetJob");
        std::vector<BYTE> buffer(needed);
        if (!GetJobW(printer.get(), static_cast<DWORD>(job_id), 1, buffer.data(), needed, &needed))
            spooler_fail("GetJob");
        return job_phase_from_bits(reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status);
    }
};

}  // namespace

std::unique_ptr<Spooler> make_system_spooler() { return std::make_unique<Win32Spooler>(); }

}  // namespace vellora::platform
