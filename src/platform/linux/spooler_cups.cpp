#include <cups/cups.h>
#include <cups/ipp.h>
#include <cups/pwg.h>

#include <cstring>

#include "platform/spooler.h"

namespace vellora::platform {

namespace {

[[noreturn]] void fail(const std::string& step) { throw SpoolerError(step + ": " + cupsLastErrorString()); }

// One connection to the CUPS server per call, closed on every path.
class CupsConnection {
public:
    CupsConnection()
        : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr)) {
        if (!http_) throw SpoolerError(std::string("connexion au serveur CUPS ") + cupsServer() + " impossible");
    }
    ~CupsConnection() { httpClose(http_); }
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;
    http_t* get() const { return http_; }

private:
    http_t* http_;
};

class IppResponse {
public:
    explicit IppResponse(ipp_t* response) : response_(response) {}
    IppResponse(IppResponse&& other) noexcept : response_(other.response_) { other.response_ = nullptr; }
    ~IppResponse() { ippDelete(response_); }
    IppResponse(const IppResponse&) = delete;
    IppResponse& operator=(const IppResponse&) = delete;
    IppResponse& operator=(IppResponse&&) = delete;
    ipp_t* get() const { return response_; }

private:
    ipp_t* response_;
};

std::string text_value(ipp_t* response, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

// Get-Printer-Attributes for one queue; throws when the queue is unknown.
IppResponse printer_attributes(http_t* http, const std::string& printer_name,
                               std::initializer_list<const char*> wanted) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer_name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    std::vector<const char*> names(wanted);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                  nullptr, names.data());
    IppResponse response(cupsDoRequest(http, request, "/"));
    if (!response.get() || cupsLastError() > IPP_STATUS_OK_CONFLICTING) fail("imprimante " + printer_name);
    return response;
}

class CupsSpooler final : public Spooler {
public:
    std::vector<SpoolerPrinter> enumerate_printers() override {
        CupsConnection http;
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        const char* wanted[] = {"printer-name", "printer-info"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        IppResponse response(cupsDoRequest(http.get(), request, "/"));
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {};  // no queue at all
        if (!response.get() || cupsLastError() > IPP_STATUS_OK_CONFLICTING) fail("liste des imprimantes CUPS");

        // One group of printer attributes per queue, in the server's order.
        std::vector<SpoolerPrinter> printers;
        SpoolerPrinter current;
        bool in_printer = false;
        auto flush = [&] {
            if (in_printer && !current.name.empty()) printers.push_back(current);
            current = {};
            in_printer = false;
        };
        for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
            if (ippGetGroupTag(a) != IPP_TAG_PRINTER) {
                flush();
                continue;
            }
            in_printer = true;
            const char* name = ippGetName(a);
            const char* value = ippGetString(a, 0, nullptr);
            if (!name || !value) continue;
            if (std::strcmp(name, "printer-name") == 0) current.name = value;
            if (std::strcmp(name, "printer-info") == 0) current.description = value;
        }
        flush();
        return printers;
    }

    std::string default_printer_name() override {
        CupsConnection http;
        const char* name = cupsGetDefault2(http.get());
        if (!name) fail("imprimante par défaut");
        return name;
    }

    SpoolerPrinterDetails printer_details(const std::string& printer_name) override {
        CupsConnection http;
        IppResponse response = printer_attributes(http.get(), printer_name, {"device-uri", "printer-make-and-model"});
        return {text_value(response.get(), "device-uri"), text_value(response.get(), "printer-make-and-model")};
    }

    std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string&) override {
        CupsConnection http;
        IppResponse response = printer_attributes(http.get(), printer_name, {"media-supported"});
        std::vector<PaperSize> sizes;
        ipp_attribute_t* media = ippFindAttribute(response.get(), "media-supported", IPP_TAG_ZERO);
        for (int i = 0, n = media ? ippGetCount(media) : 0; i < n; ++i) {
            const char* name = ippGetString(media, i, nullptr);
            if (!name) continue;
            pwg_media_t* size = pwgMediaForPWG(name);
            if (!size) size = pwgMediaForPPD(name);
            if (!size) size = pwgMediaForLegacy(name);
            // PWG sizes are in hundredths of a millimetre.
            if (size) sizes.push_back({size->width / 10, size->length / 10});
        }
        return sizes;
    }

    void print_raw_document(const std::string& printer_name, const std::string& document_name,
                            std::string_view data) override {
        CupsConnection http;
        // A stopped queue would hold the job silently; say so instead.
        IppResponse state = printer_attributes(http.get(), printer_name,
                                               {"printer-state", "printer-is-accepting-jobs"});
        ipp_attribute_t* status = ippFindAttribute(state.get(), "printer-state", IPP_TAG_ENUM);
        if (status && ippGetInteger(status, 0) == IPP_PSTATE_STOPPED) {
            throw SpoolerError("la file " + printer_name + " est arrêtée (désactivée)");
        }
        ipp_attribute_t* accepting = ippFindAttribute(state.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        if (accepting && !ippGetBoolean(accepting, 0)) {
            throw SpoolerError("la file " + printer_name + " refuse les travaux");
        }

        const int job = cupsCreateJob(http.get(), printer_name.c_str(), document_name.c_str(), 0, nullptr);
        if (job == 0) fail("création du travail");
        if (cupsStartDocument(http.get(), printer_name.c_str(), job, document_name.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            std::string reason = cupsLastErrorString();
            cupsCancelJob2(http.get(), printer_name.c_str(), job, 0);
            throw SpoolerError("début du document: " + reason);
        }
        const bool written = cupsWriteRequestData(http.get(), data.data(), data.size()) == HTTP_STATUS_CONTINUE;
        // The document is closed also when the write failed.
        const bool finished = cupsFinishDocument(http.get(), printer_name.c_str()) <= IPP_STATUS_OK_CONFLICTING;
        if (!written || !finished) {
            std::string reason = cupsLastErrorString();
            cupsCancelJob2(http.get(), printer_name.c_str(), job, 0);
            throw SpoolerError(std::string(written ? "fin du document: " : "écriture: ") + reason);
        }
    }
};

}  // namespace

std::unique_ptr<Spooler> make_system_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace vellora::platform
