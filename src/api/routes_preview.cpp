// POST /preview: the job a /print request would send, drawn as the printer
// would print it and answered as a PNG picture. Same body, validation and
// error answers as /print; no printer is looked up or needed.
#include <httplib.h>

#include <string>

#include "api/app.h"
#include "api/json_io.h"
#include "api/request_members.h"
#include "api/route_modules.h"
#include "api/routes_print.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "printer/logo_budget.h"

namespace vellora {

namespace {

// The preview hands the picture back to the caller, so it never reads a file
// of this machine on their behalf, as a logo's `path` would (and an `image`
// text that is no embedded picture, which the logo conversion opens as a
// path): such logos are left out of the picture, and each embedded one is
// decoded once, while the job is composed. /print is unchanged.
void leave_out_logo_paths(Json& body) {
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return;
    auto sections = data->find("sections");
    if (sections == data->end() || !sections->is_array()) return;
    for (Json& section : *sections) {
        if (!section.is_object()) continue;
        const auto type = section.find("type");
        if (type != section.end() && type->is_string() && type->get_ref<const std::string&>() == "logo")
            section.erase("path");
    }
}

void preview_endpoint(const httplib::Request& req, httplib::Response& res) {
    try {
        auto body = read_print_request(req, res, "Requête d'aperçu reçue");
        if (!body) return;
        leave_out_logo_paths(*body);
        const EmbeddedLogosOnly no_files;
        // Without a printer, the width is the request's or the default one.
        const std::string width =
            member_text(*body, "printer_width", config_text("default_printer_width", "58mm"));
        const Bytes job = print_request_job(*body, width, "");
        const ReceiptPicture picture = render_escpos(job, paper_dots(width));
        if (picture.truncated) {
            return send_json_error(res, 400,
                                   "Aperçu impossible: le ticket dépasse " + std::to_string(MAX_PICTURE_HEIGHT) +
                                       " points de hauteur (12,5 m de papier)");
        }
        res.status = 200;
        res.set_content(encode_png(picture.image), "image/png");
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors de l'aperçu: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

}  // namespace

void register_preview_routes(Application& app) {
    add_route(app, "POST", "/preview",
              [](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  preview_endpoint(req, res);
              });
}

}  // namespace vellora
