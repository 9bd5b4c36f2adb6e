// The receipt composer on arbitrary JSON: it composes or throws ReceiptError
// (a French message), and a composed job keeps its frame and its bound.
#include <cstdlib>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "receipt/job_size.h"
#include "receipt/receipt_composer.h"
#include "receipt/receipt_error.h"

using namespace vellora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_process();
    if (size < 1) return 0;
    // The first byte picks the receipt type and the paper width.
    static const char* const TYPES[] = {"standard", "food", "drink", "hotel", "mixed", "autre"};
    const std::string_view type = TYPES[data[0] % 6];
    const std::string_view width = (data[0] / 6) % 2 ? "80mm" : "58mm";
    const Json receipt = Json::parse(fuzz::as_text(data + 1, size - 1), nullptr, false);
    if (receipt.is_discarded()) return 0;
    try {
        const Bytes job = format_receipt(receipt, type, width, "ascii");
        if (job.size() > MAX_JOB_BYTES + 64 || !job.starts_with("\x1b@")) std::abort();
    } catch (const ReceiptError&) {
    }
    return 0;
}
