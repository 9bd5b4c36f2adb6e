// POST /preview: the job a /print request would send, drawn as the printer
// would print it and answered as a PNG picture, or with Accept:
// application/json as the picture, the job and what the picture could not
// show. Same body, validation and error answers as /print; no printer is
// looked up or needed.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/routes/print_exchange.h"
#include "api/services.h"
#include "base/base64.h"
#include "base/paper.h"
#include "escpos/logo_budget.h"
#include "escpos/raster_logo.h"
#include "jobs/print_request.h"
#include "jobs/request_job.h"
#include "jobs/request_members.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "utils/config.h"

namespace vellora {

namespace {

Json* sections_of(Json& body) {
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return nullptr;
    auto sections = data->find("sections");
    return sections != data->end() && sections->is_array() ? &*sections : nullptr;
}

bool is_logo(const Json& section) {
    if (!section.is_object()) return false;
    const auto type = section.find("type");
    return type != section.end() && type->is_string() && type->get_ref<const std::string&>() == "logo";
}

std::string logo_left_out(std::size_t position, const std::string& why) {
    return "Logo de la section " + std::to_string(position) + " omis : " + why;
}

// The preview hands the picture back to the caller, so it never reads a file
// of this machine on their behalf: a logo given by `path` alone is taken out
// of the sections, and said so. An `image` text that is no embedded picture,
// which /print would open as a path, is refused by the conversion itself
// under EmbeddedLogosOnly. Gives the request's position of each section left.
std::vector<std::size_t> leave_out_logo_paths(Json& body, std::vector<std::string>& warnings) {
    std::vector<std::size_t> positions;
    Json* sections = sections_of(body);
    if (!sections) return positions;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sections->size(); ++i) {
        Json& section = (*sections)[i];
        if (is_logo(section) && !jobs::member_given(section, "image")) {
            warnings.push_back(
                logo_left_out(i, "donné par 'path', un fichier de cette machine, que l'aperçu ne lit jamais"));
            continue;
        }
        if (kept != i) (*sections)[kept] = std::move(section);
        positions.push_back(i);
        ++kept;
    }
    sections->get_ref<Json::array_t&>().resize(kept);
    return positions;
}

// Why each embedded logo that the conversion refused was left out.
void logo_failures(Json& body, const std::vector<std::size_t>& positions, const LogoFailureLog& log,
                   std::vector<std::string>& warnings) {
    Json* sections = sections_of(body);
    if (!sections) return;
    for (std::size_t k = 0; k < sections->size(); ++k) {
        const Json& section = (*sections)[k];
        if (!is_logo(section)) continue;
        const Json& image = section["image"];
        if (!image.is_string()) {
            warnings.push_back(logo_left_out(positions[k], "le champ 'image' n'est pas un texte"));
        } else if (const std::string* why = log.reason_for(image.get_ref<const std::string&>())) {
            warnings.push_back(logo_left_out(positions[k], *why));
        }
    }
}

std::string counted(int n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n > 1 ? plural : singular);
}

void picture_warnings(const ReceiptPicture& picture, std::vector<std::string>& warnings) {
    if (picture.wrapped_lines > 0)
        warnings.push_back(counted(picture.wrapped_lines, "ligne dépasse", "lignes dépassent") +
                           " la largeur du papier : l'imprimante continue à la ligne suivante");
    if (picture.skipped_commands > 0)
        warnings.push_back(
            counted(picture.skipped_commands, "commande n'est pas dessinée", "commandes ne sont pas dessinées") +
            " dans l'aperçu");
}

// True when the Accept header asks for JSON (application/json, not with q=0).
bool wants_json(const httplib::Request& req) {
    std::string accept = req.get_header_value("Accept");
    std::transform(accept.begin(), accept.end(), accept.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t start = 0;
    while (start <= accept.size()) {
        const std::size_t end = std::min(accept.find(',', start), accept.size());
        std::string range = accept.substr(start, end - start);
        range.erase(std::remove_if(range.begin(), range.end(), [](unsigned char c) { return std::isspace(c); }),
                    range.end());
        const std::size_t semicolon = range.find(';');
        if (range.substr(0, semicolon) == "application/json") {
            const std::size_t q = range.find(";q=", semicolon == std::string::npos ? range.size() : semicolon);
            if (q == std::string::npos) return true;
            const std::string value = range.substr(q + 3, range.find(';', q + 3) - (q + 3));
            if (value.find_first_not_of("0.") != std::string::npos) return true;
        }
        start = end + 1;
    }
    return false;
}

void preview_endpoint(const httplib::Request& req, httplib::Response& res, const Json& settings) {
    try {
        auto body = read_print_request(req, res, "Requête d'aperçu reçue");
        if (!body) return;
        // Without a printer, the width is the request's or the default one;
        // the request's own must be one we draw.
        std::string width = setting_text(settings, "default_printer_width", paper_name(DEFAULT_PAPER));
        if (const auto given = body->find("printer_width"); given != body->end() && !given->is_null()) {
            if (!given->is_string() || !paper_named(given->get_ref<const std::string&>())) {
                return send_json_error(res, 400,
                                       "'printer_width' doit être \"58mm\" ou \"80mm\" (reçu: " +
                                           jobs::member_text(*body, "printer_width", "") + ")");
            }
            width = given->get<std::string>();
        }
        std::vector<std::string> warnings;
        const std::vector<std::size_t> positions = leave_out_logo_paths(*body, warnings);
        const EmbeddedLogosOnly no_files;
        const LogoFailureLog logo_log;
        const Bytes job = jobs::print_request_job(*body, width, "", settings);
        logo_failures(*body, positions, logo_log, warnings);

        const ReceiptPicture picture = render_escpos(job, paper_geometry(paper_of(width)).dots);
        if (picture.truncated) {
            return send_json_error(res, 400,
                                   "Aperçu impossible: le ticket dépasse " + std::to_string(MAX_PICTURE_HEIGHT) +
                                       " points de hauteur (12,5 m de papier)");
        }
        picture_warnings(picture, warnings);
        const std::size_t warning_count = warnings.size();
        if (warning_count > 0)
            logger().warning("Aperçu : " + counted(static_cast<int>(warning_count), "avertissement", "avertissements"));
        // A request of many faulty logos gets the first ones in full, the others counted.
        if (warning_count > jobs::MAX_SHOWN_ERRORS) {
            warnings.resize(jobs::MAX_SHOWN_ERRORS);
            warnings.push_back("… et " + std::to_string(warning_count - jobs::MAX_SHOWN_ERRORS) +
                               " autres avertissements");
        }
        std::string png = encode_png(picture.image);
        if (wants_json(req)) {
            return send_json(res, 200,
                             {{"width", picture.image.width},
                              {"height", picture.image.height},
                              {"png", base64_encode(png)},
                              {"job", base64_encode(job)},
                              {"warnings", warnings}});
        }
        res.status = 200;
        res.set_header("Vellora-Warnings", std::to_string(warning_count));
        res.set_content(std::move(png), "image/png");
    } catch (const Json::parse_error& e) {
        send_json_error(res, 400, "Corps de requête illisible : JSON invalide à l'octet " + std::to_string(e.byte));
    } catch (const jobs::BodyNotAnObject& e) {
        send_json_error(res, 400, e.what());
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors de l'aperçu: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

}  // namespace

void register_preview_routes(Application& app, const Services& services) {
    add_route(app, "POST", "/preview",
              [&settings = services.settings](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  preview_endpoint(req, res, settings);
              });
}

}  // namespace vellora
