// escpos_preview: draws an ESC/POS job as the printer would print it, into a PNG file.
//
//   escpos_preview [--largeur 58mm|80mm] [job.bin] image.png      (the job on standard input without job.bin)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/paper.h"
#include "job_input.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: escpos_preview [--largeur 58mm|80mm] [fichier] image.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string width = "58mm";
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--largeur") == 0 && i + 1 < argc) {
            width = argv[++i];
            if (width != "58mm" && width != "80mm") return usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || files.size() > 2) return usage();
    const char* input = files.size() == 2 ? files[0] : nullptr;
    const char* output = files.back();

    const auto job = vellora::tools::read_job(input);
    if (!job) {
        std::fprintf(stderr, "escpos_preview: impossible d'ouvrir %s\n", input);
        return 1;
    }
    const vellora::ReceiptPicture picture =
        vellora::render_escpos(*job, vellora::paper_geometry(vellora::paper_of(width)).dots);
    const std::string png = vellora::encode_png(picture.image);
    std::ofstream out(vellora::path_from_utf8(output), std::ios::binary);
    if (!out.write(png.data(), static_cast<std::streamsize>(png.size())) || !out.flush()) {
        std::fprintf(stderr, "escpos_preview: impossible d'écrire %s\n", output);
        return 1;
    }
    std::fprintf(stderr, "%s: %d x %d points", output, picture.image.width, picture.image.height);
    if (picture.skipped_commands > 0) std::fprintf(stderr, ", %d commande(s) ignorée(s)", picture.skipped_commands);
    if (picture.wrapped_lines > 0)
        std::fprintf(stderr, ", %d retour(s) à la ligne forcé(s) par la largeur du papier", picture.wrapped_lines);
    if (picture.truncated) std::fprintf(stderr, ", tronqué à %d points de hauteur", vellora::MAX_PICTURE_HEIGHT);
    std::fputc('\n', stderr);
    return 0;
}
