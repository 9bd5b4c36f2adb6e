#include <cstring>

#include "platform/linux/cups_library.h"
#include "platform/spooler.h"

namespace vellora::platform {

namespace {

// The message is built before the stack unwinds, so the clean-up calls made by destructors cannot
// replace the error being reported.
[[noreturn]] void fail(const CupsLibrary& cups, const std::string& step) {
    throw SpoolerError(step + ": " + cups.cupsLastErrorString());
}

// One connection to the CUPS server per call, closed on every path.
class CupsConnection {
public:
    // Blocks for at most 30 seconds (30000 ms) and accepts IPv4 or IPv6 addresses, as AF_UNSPEC
    // asks.
    explicit CupsConnection(const CupsLibrary& cups)
        : cups_(cups),
          http_(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                  30000, nullptr)) {
        // A throwing constructor skips the destructor, so httpClose is not reached with a null
        // handle.
        if (!http_) throw SpoolerError(std::string("connexion au serveur CUPS ") + cups.cupsServer() + " impossible");
    }
    ~CupsConnection() { cups_.httpClose(http_); }
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;
    http_t* get() const { return http_; }

private:
    const CupsLibrary& cups_;
    http_t* http_;
};

// Sole owner of one IPP answer. Strings from ippGetString point into that answer, so they must be
// copied before this object goes out of scope.
class IppResponse {
public:
    IppResponse(const CupsLibrary& cups, ipp_t* response) : cups_(cups), response_(response) {}
    // Emptying the source keeps the answer from being deleted twice; ippDelete accepts the null
    // left behind. This move lets printer_attributes return its response by value.
    IppResponse(IppResponse&& other) noexcept : cups_(other.cups_), response_(other.response_) {
        other.response_ = nullptr;
    }
    ~IppResponse() { cups_.ippDelete(response_); }
    IppResponse(const IppResponse&) = delete;
    IppResponse& operator=(const IppResponse&) = delete;
    IppResponse& operator=(IppResponse&&) = delete;
    ipp_t* get() const { return response_; }

private:
    const CupsLibrary& cups_;
    ipp_t* response_;
};

std::string text_value(const CupsLibrary& cups, ipp_t* response, const char* name) {
    // IPP_TAG_ZERO matches any value type, so one helper reads both URI and text attributes. An
    // absent attribute or a non-string value gives an empty string.
    ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = attribute ? cups.ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

// Get-Printer-Attributes for one queue; throws when the queue is unknown.
IppResponse printer_attributes(const CupsLibrary& cups, http_t* http, const std::string& printer_name,
                               std::initializer_list<const char*> wanted) {
    // The URI only names the queue inside the request; the request itself travels over the
    // connection passed in. httpAssembleURIf escapes characters of the queue name that a URI
    // cannot hold.
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", printer_name.c_str());
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    std::vector<const char*> names(wanted);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(names.size()), nullptr, names.data());
    // cupsDoRequest frees the request, even on failure, so only the answer needs an owner.
    IppResponse response(cups, cups.cupsDoRequest(http, request, "/"));
    // Statuses up to IPP_STATUS_OK_CONFLICTING are the successful ones, including answers where
    // the server ignored or substituted an attribute.
    if (!response.get() || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) fail(cups, "imprimante " + printer_name);
    return response;
}

// A printer-state-reasons keyword (with its -report, -warning or -error
// suffix) read into the queue's flags.
void apply_state_reason(std::string_view reason, SpoolerQueueState& queue) {
    // At most one suffix is removed: "media-low-warning" (17 characters) loses 8 and leaves
    // "media-low". The length test must come first, because for a shorter reason the subtraction
    // would wrap and substr would throw.
    for (std::string_view suffix : {"-report", "-warning", "-error"}) {
        if (reason.size() > suffix.size() && reason.substr(reason.size() - suffix.size()) == suffix) {
            reason.remove_suffix(suffix.size());
            break;
        }
    }
    // Flags are set here but never cleared, so the reasons of one queue add up whatever their
    // order. A keyword that is not listed changes no flag.
    if (reason == "media-empty" || reason == "media-needed") {
        queue.paper_out = true;
    } else if (reason == "media-low") {
        queue.paper_near_end = true;
    } else if (reason == "door-open" || reason == "cover-open" || reason == "interlock-open") {
        queue.door_open = true;
    } else if (reason == "offline" || reason == "shutdown" || reason == "connecting-to-device") {
        queue.offline = true;
    } else if (reason == "paused" || reason == "stopped" || reason == "moving-to-paused") {
        queue.stopped = true;
    } else if (reason == "media-jam" || reason == "other" || reason == "marker-supply-empty") {
        queue.error = true;
    }
}

class CupsSpooler final : public Spooler {
public:
    std::vector<SpoolerPrinter> enumerate_printers() override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        const char* wanted[] = {"printer-name", "printer-info"};
        cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        IppResponse response(cups, cups.cupsDoRequest(http.get(), request, "/"));
        // Must precede the general test: this status lies outside the successful range, so a
        // server without queues would otherwise raise an error instead of giving an empty list.
        if (cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {};  // no queue at all
        if (!response.get() || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING)
            fail(cups, "liste des imprimantes CUPS");

        // One group of printer attributes per queue, in the server's order.
        std::vector<SpoolerPrinter> printers;
        // The answer is one flat run of attributes, gathered here until the group ends. For
        // example, name A, info Front, separator, name B gives {A, Front} and then {B, empty
        // description}.
        SpoolerPrinter current;
        bool in_printer = false;
        auto flush = [&] {
            // A group without a printer-name is dropped, since the other methods address a queue
            // by its name.
            if (in_printer && !current.name.empty()) printers.push_back(current);
            current = {};
            in_printer = false;
        };
        for (ipp_attribute_t* a = cups.ippFirstAttribute(response.get()); a;
             a = cups.ippNextAttribute(response.get())) {
            // CUPS puts a separator, which has no printer group tag, between neighbouring printer
            // groups. Without this test their attributes would merge into one entry.
            if (cups.ippGetGroupTag(a) != IPP_TAG_PRINTER) {
                flush();
                continue;
            }
            in_printer = true;
            const char* name = cups.ippGetName(a);
            const char* value = cups.ippGetString(a, 0, nullptr);
            // Values that are not strings come back as null and are passed over without ending the
            // current printer.
            if (!name || !value) continue;
            if (std::strcmp(name, "printer-name") == 0) current.name = value;
            if (std::strcmp(name, "printer-info") == 0) current.description = value;
        }
        // The last group may have nothing after it to end it, so without this call the last
        // printer would be lost.
        flush();
        return printers;
    }

    std::string default_printer_name() override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        const char* name = cups.cupsGetDefault2(http.get());
        // Having no default printer is an error for the caller, not an empty name.
        if (!name) fail(cups, "imprimante par défaut");
        return name;
    }

    SpoolerPrinterDetails printer_details(const std::string& printer_name) override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        IppResponse response =
            printer_attributes(cups, http.get(), printer_name, {"device-uri", "printer-make-and-model"});
        // Both values are copied into the result before the response is deleted; an attribute the
        // queue lacks becomes an empty string.
        return {text_value(cups, response.get(), "device-uri"),
                text_value(cups, response.get(), "printer-make-and-model")};
    }

    std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string&) override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        IppResponse response = printer_attributes(cups, http.get(), printer_name, {"media-supported"});
        std::vector<PaperSize> sizes;
        ipp_attribute_t* media = cups.ippFindAttribute(response.get(), "media-supported", IPP_TAG_ZERO);
        // A queue that reports no media gives a count of 0 and so an empty list.
        for (int i = 0, n = media ? cups.ippGetCount(media) : 0; i < n; ++i) {
            const char* name = cups.ippGetString(media, i, nullptr);
            if (!name) continue;
            // The same paper can be named in three ways, tried in turn: PWG (iso_a4_210x297mm),
            // PPD (A4) and legacy (iso-a4). A name that none of them recognises is left out.
            pwg_media_t* size = cups.pwgMediaForPWG(name);
            if (!size) size = cups.pwgMediaForPPD(name);
            if (!size) size = cups.pwgMediaForLegacy(name);
            // PWG sizes are in hundredths of a millimetre.
            if (size) sizes.push_back({size->width / 10, size->length / 10});
        }
        return sizes;
    }

    void print_raw_document(const std::string& printer_name, const std::string& document_name,
                            std::string_view data) override {
        // Takes the same checks and clean-up as a tracked job but drops the job number. A normal
        // return means CUPS took the document, not that it has been printed.
        submit_raw_document(printer_name, document_name, data);
    }

    SpoolerQueueState queue_state(const std::string& printer_name) override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        IppResponse response = printer_attributes(
            cups, http.get(), printer_name, {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"});
        SpoolerQueueState queue;
        queue.known = true;
        ipp_attribute_t* state = cups.ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
        queue.stopped = state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
        queue.detail = queue.stopped ? "arrêtée" : "active";
        ipp_attribute_t* reasons = cups.ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_ZERO);
        for (int i = 0, n = reasons ? cups.ippGetCount(reasons) : 0; i < n; ++i) {
            const char* value = cups.ippGetString(reasons, i, nullptr);
            if (!value || std::strcmp(value, "none") == 0) continue;
            queue.detail += std::string(", ") + value;
            apply_state_reason(value, queue);
        }
        return queue;
    }

    // The queue name is not needed, because CUPS numbers jobs across the whole server and the URI
    // uses the number alone.
    SpoolerJobPhase job_phase(const std::string&, int job_id) override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        char uri[HTTP_MAX_URI];
        cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                              "/jobs/%d", job_id);
        ipp_t* request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        const char* wanted[] = {"job-state"};
        cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
        IppResponse response(cups, cups.cupsDoRequest(http.get(), request, "/"));
        // A job number the server does not know ends here as an exception; the unknown phase is
        // left for an answer whose job-state is absent or unrecognised.
        if (!response.get() || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
            fail(cups, "travail " + std::to_string(job_id));
        }
        ipp_attribute_t* state = cups.ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
        // 0 is not an IPP job state, so a missing attribute falls through to unknown. Held and
        // processing jobs count as waiting, and a stopped job counts as failed although it has not
        // been cancelled.
        switch (state ? cups.ippGetInteger(state, 0) : 0) {
            case IPP_JSTATE_PENDING:
            case IPP_JSTATE_HELD:
            case IPP_JSTATE_PROCESSING: return SpoolerJobPhase::waiting;
            case IPP_JSTATE_COMPLETED: return SpoolerJobPhase::completed;
            case IPP_JSTATE_STOPPED:
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED: return SpoolerJobPhase::failed;
            default: return SpoolerJobPhase::unknown;
        }
    }

    std::optional<int> submit_raw_document(const std::string& printer_name, const std::string& document_name,
                                           std::string_view data) override {
        const CupsLibrary& cups = cups_library();
        CupsConnection http(cups);
        // A stopped queue would hold the job silently; say so instead.
        IppResponse state =
            printer_attributes(cups, http.get(), printer_name, {"printer-state", "printer-is-accepting-jobs"});
        ipp_attribute_t* status = cups.ippFindAttribute(state.get(), "printer-state", IPP_TAG_ENUM);
        // Only an explicit stopped state refuses the job; if the attribute is absent, submission
        // goes on. The same holds for the accepting test below.
        if (status && cups.ippGetInteger(status, 0) == IPP_PSTATE_STOPPED) {
            throw SpoolerError("la file " + printer_name + " est arrêtée (désactivée)");
        }
        ipp_attribute_t* accepting = cups.ippFindAttribute(state.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        if (accepting && !cups.ippGetBoolean(accepting, 0)) {
            throw SpoolerError("la file " + printer_name + " refuse les travaux");
        }

        // CUPS job numbers start at 1, so 0 signals failure. From here on a job exists on the
        // server, and the later failure paths have to cancel it.
        const int job = cups.cupsCreateJob(http.get(), printer_name.c_str(), document_name.c_str(), 0, nullptr);
        if (job == 0) fail(cups, "création du travail");
        // The raw format asks CUPS to pass the bytes on without converting them, and the final 1
        // marks this as the last document of the job.
        if (cups.cupsStartDocument(http.get(), printer_name.c_str(), job, document_name.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            // Copied before the cancel request, which would replace CUPS's last error with its own
            // result.
            std::string reason = cups.cupsLastErrorString();
            cups.cupsCancelJob2(http.get(), printer_name.c_str(), job, 0);
            throw SpoolerError("début du document: " + reason);
        }
        const bool written = cups.cupsWriteRequestData(http.get(), data.data(), data.size()) == HTTP_STATUS_CONTINUE;
        // The document is closed also when the write failed.
        const bool finished = cups.cupsFinishDocument(http.get(), printer_name.c_str()) <= IPP_STATUS_OK_CONFLICTING;
        // Either failure cancels the job, so a truncated document is not left in the queue. When
        // both steps fail, the message names the write.
        if (!written || !finished) {
            std::string reason = cups.cupsLastErrorString();
            cups.cupsCancelJob2(http.get(), printer_name.c_str(), job, 0);
            throw SpoolerError(std::string(written ? "fin du document: " : "écriture: ") + reason);
        }
        // This is the number job_phase expects.
        return job;
    }
};

}  // namespace

std::unique_ptr<Spooler> make_system_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace vellora::platform
