#include "platform/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform/windows/system_message.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform {

namespace {

[[noreturn]] void fail(const std::string& call) { throw SpoolerError(call + " " + system_message(GetLastError())); }

std::string text_of(const wchar_t* value) { return value ? narrow(value) : std::string(); }

// One OpenPrinter handle, closed on every path.
class PrinterHandle {
public:
    explicit PrinterHandle(const std::string& name) {
        std::wstring wide = widen(name);
        if (!OpenPrinterW(wide.data(), &handle_, nullptr)) fail("OpenPrinter");
    }
    ~PrinterHandle() { ClosePrinter(handle_); }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

class Win32Spooler final : public Spooler {
public:
    std::vector<SpoolerPrinter> enumerate_printers() override {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD count = 0;
        EnumPrintersW(flags, nullptr, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed ? needed : 1);
        if (!EnumPrintersW(flags, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) {
            fail("EnumPrinters");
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
        GetDefaultPrinterW(nullptr, &size);
        if (size == 0) fail("GetDefaultPrinter");
        std::vector<wchar_t> name(size);
        if (!GetDefaultPrinterW(name.data(), &size)) fail("GetDefaultPrinter");
        return narrow(name.data());
    }

    SpoolerPrinterDetails printer_details(const std::string& printer_name) override {
        PrinterHandle printer(printer_name);
        DWORD needed = 0;
        GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
        if (needed == 0) fail("GetPrinter");
        std::vector<BYTE> buffer(needed);
        if (!GetPrinterW(printer.get(), 2, buffer.data(), needed, &needed)) fail("GetPrinter");
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        return {text_of(info->pPortName), text_of(info->pDriverName)};
    }

    std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string& port_name) override {
        const std::wstring device = widen(printer_name);
        const std::wstring port = widen(port_name);
        int count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, nullptr, nullptr);
        if (count <= 0) return {};
        std::vector<POINT> sizes(static_cast<size_t>(count));
        count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE,
                                    reinterpret_cast<wchar_t*>(sizes.data()), nullptr);
        if (count <= 0) return {};
        std::vector<PaperSize> result;
        for (int i = 0; i < count; ++i) {
            result.push_back({static_cast<int>(sizes[i].x), static_cast<int>(sizes[i].y)});
        }
        return result;
    }

    void print_raw_document(const std::string& printer_name, const std::string& document_name,
                            std::string_view data) override {
        PrinterHandle printer(printer_name);
        std::wstring title = widen(document_name);
        std::wstring datatype = L"RAW";
        DOC_INFO_1W doc{};
        doc.pDocName = title.data();
        doc.pOutputFile = nullptr;
        doc.pDatatype = datatype.data();
        if (StartDocPrinterW(printer.get(), 1, reinterpret_cast<BYTE*>(&doc)) == 0) fail("StartDocPrinter");
        // EndDocPrinter follows a started document even when a page step failed.
        bool ok = StartPagePrinter(printer.get()) != 0;
        std::string failed_call = "StartPagePrinter";
        DWORD error = ok ? 0 : GetLastError();
        if (ok) {
            DWORD written = 0;
            ok = WritePrinter(printer.get(), const_cast<char*>(data.data()), static_cast<DWORD>(data.size()),
                              &written) != 0;
            if (!ok) {
                failed_call = "WritePrinter";
                error = GetLastError();
            } else if (!EndPagePrinter(printer.get())) {
                ok = false;
                failed_call = "EndPagePrinter";
                error = GetLastError();
            }
        }
        if (!EndDocPrinter(printer.get()) && ok) fail("EndDocPrinter");
        if (!ok) throw SpoolerError(failed_call + " " + system_message(error));
    }
};

}  // namespace

std::unique_ptr<Spooler> make_system_spooler() { return std::make_unique<Win32Spooler>(); }

}  // namespace vellora::platform
