// escpos_dump: prints an ESC/POS job in readable form.
//
//   escpos_dump job.bin      (or the job on standard input)
#include <cstdio>
#include <string>

#include "escpos/escpos_dump.h"
#include "job_input.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: escpos_dump [fichier]\n");
        return 2;
    }
    const auto job = vellora::tools::read_job(argc == 2 ? argv[1] : nullptr);
    if (!job) {
        std::fprintf(stderr, "escpos_dump: impossible d'ouvrir %s\n", argv[1]);
        return 1;
    }
    const std::string text = vellora::escpos_dump(*job);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
    return 0;
}
