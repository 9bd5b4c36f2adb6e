// A RAW spooler document with one winspool call made to fail: the document
// that was started is still ended and the printer still closed, the failure
// names the call, and a spooler that takes the job in pieces gets all of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/windows/spooler_raw_document.h"
#include "platform/windows/spooler_status_bits.h"

namespace vellora::platform {
namespace {

// The calls' plain function pointers carry no context: the script is global.
std::vector<std::string> g_calls;
std::string g_failing;    // the call that fails, if any
DWORD g_write_limit = 0;  // WritePrinter takes at most this much (0: all)
std::string g_received;

HANDLE const kPrinter = reinterpret_cast<HANDLE>(0x5150);

BOOL step(const char* name) {
    g_calls.push_back(name);
    if (g_failing == name) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI fake_open(LPWSTR, LPHANDLE handle, LPPRINTER_DEFAULTSW) {
    *handle = kPrinter;
    return step("OpenPrinter");
}
DWORD WINAPI fake_start_doc(HANDLE, DWORD, LPBYTE) { return step("StartDocPrinter") ? 7 : 0; }
BOOL WINAPI fake_start_page(HANDLE) { return step("StartPagePrinter"); }
BOOL WINAPI fake_write(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
    if (!step("WritePrinter")) return FALSE;
    *written = g_write_limit != 0 && size > g_write_limit ? g_write_limit : size;
    g_received.append(static_cast<const char*>(data), *written);
    return TRUE;
}
BOOL WINAPI fake_end_page(HANDLE) { return step("EndPagePrinter"); }
BOOL WINAPI fake_end_doc(HANDLE) { return step("EndDocPrinter"); }
BOOL WINAPI fake_close(HANDLE handle) {
    g_calls.push_back(handle == kPrinter ? "ClosePrinter" : "ClosePrinter(autre)");
    return TRUE;
}

const RawDocumentCalls kFake{fake_open,     fake_start_doc, fake_start_page, fake_write,
                             fake_end_page, fake_end_doc,   fake_close};

void reset(const std::string& failing, DWORD write_limit = 0) {
    g_calls.clear();
    g_received.clear();
    g_failing = failing;
    g_write_limit = write_limit;
}

TEST(WindowsSpoolerDocument, EveryFailureEndsTheDocumentAndClosesThePrinter) {
    using Calls = std::vector<std::string>;
    struct Case {
        std::string failing;
        Calls calls;
    };
    const Case cases[] = {
        {"OpenPrinter", {"OpenPrinter"}},
        {"StartDocPrinter", {"OpenPrinter", "StartDocPrinter", "ClosePrinter"}},
        {"StartPagePrinter", {"OpenPrinter", "StartDocPrinter", "StartPagePrinter", "EndDocPrinter", "ClosePrinter"}},
        {"WritePrinter",
         {"OpenPrinter", "StartDocPrinter", "StartPagePrinter", "WritePrinter", "EndPagePrinter", "EndDocPrinter",
          "ClosePrinter"}},
        {"EndPagePrinter",
         {"OpenPrinter", "StartDocPrinter", "StartPagePrinter", "WritePrinter", "EndPagePrinter", "EndDocPrinter",
          "ClosePrinter"}},
        {"EndDocPrinter",
         {"OpenPrinter", "StartDocPrinter", "StartPagePrinter", "WritePrinter", "EndPagePrinter", "EndDocPrinter",
          "ClosePrinter"}},
    };
    for (const Case& c : cases) {
        reset(c.failing);
        try {
            send_raw_document(kFake, "Caisse", "Impression Orvanta", "\x1b@Ticket\n");
            ADD_FAILURE() << c.failing << " failed and the document was reported as printed";
        } catch (const SpoolerError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.failing + " ", 0), 0u) << e.what();
        }
        EXPECT_EQ(g_calls, c.calls) << c.failing;
    }
}

TEST(WindowsSpoolerDocument, ShortWritesAreContinuedUntilTheWholeJobIsTaken) {
    reset("", 3);
    const std::string job = "\x1b@Table 4\n\x1dV\x41\x03";
    send_raw_document(kFake, "Caisse", "Impression Orvanta", job);
    EXPECT_EQ(g_received, job);
    EXPECT_EQ(g_calls.back(), "ClosePrinter");
}

TEST(WindowsSpoolerStatus, PrinterAndJobBitsReadAsTheQueueAndTheJob) {
    const SpoolerQueueState idle = queue_state_from_bits(0, 0);
    EXPECT_TRUE(idle.known);
    EXPECT_FALSE(idle.stopped || idle.offline || idle.paper_out || idle.door_open || idle.error);
    EXPECT_TRUE(queue_state_from_bits(PRINTER_STATUS_PAUSED, 0).stopped);
    EXPECT_TRUE(queue_state_from_bits(0, PRINTER_ATTRIBUTE_WORK_OFFLINE).offline);
    const SpoolerQueueState empty = queue_state_from_bits(PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_DOOR_OPEN, 0);
    EXPECT_TRUE(empty.paper_out && empty.door_open);
    EXPECT_FALSE(empty.stopped || empty.offline);
    EXPECT_TRUE(queue_state_from_bits(PRINTER_STATUS_PAPER_JAM, 0).error);

    const std::pair<DWORD, SpoolerJobPhase> jobs[] = {
        {0, SpoolerJobPhase::waiting},
        {JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING, SpoolerJobPhase::waiting},
        {JOB_STATUS_PRINTED, SpoolerJobPhase::completed},
        {JOB_STATUS_COMPLETE, SpoolerJobPhase::completed},
        {JOB_STATUS_PRINTING | JOB_STATUS_PAPEROUT, SpoolerJobPhase::failed},
        {JOB_STATUS_ERROR | JOB_STATUS_PRINTED, SpoolerJobPhase::failed},
        {JOB_STATUS_DELETED, SpoolerJobPhase::failed},
    };
    for (const auto& [bits, phase] : jobs) EXPECT_EQ(job_phase_from_bits(bits), phase) << bits;
}

}  // namespace
}  // namespace vellora::platform
