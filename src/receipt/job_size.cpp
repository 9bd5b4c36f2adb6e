/*
 * Builds the JobTooLarge message; the shift turns MAX_JOB_BYTES into "16 Mo".
 */
#include "receipt/job_size.h"

namespace vellora {

JobTooLarge::JobTooLarge()
    : ReceiptError("Le ticket dépasse la taille maximale de " + std::to_string(MAX_JOB_BYTES >> 20) +
                   " Mo une fois composé") {}

}  // namespace vellora
