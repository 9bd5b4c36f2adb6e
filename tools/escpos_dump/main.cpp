// escpos_dump: prints an ESC/POS job in readable form.
//
//   escpos_dump job.bin      (or the job on standard input)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "printer/escpos_dump.h"
#include "utils/paths.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: escpos_dump [fichier]\n");
        return 2;
    }
    std::string job;
    if (argc == 2) {
        std::ifstream in(vellora::path_from_utf8(argv[1]), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "escpos_dump: impossible d'ouvrir %s\n", argv[1]);
            return 1;
        }
        job.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        std::ios::sync_with_stdio(false);
        job.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    const std::string text = vellora::escpos_dump(job);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
    return 0;
}
