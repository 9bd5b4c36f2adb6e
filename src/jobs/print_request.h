#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/sections/section_types.h"
#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// Validation messages given in full; the others are counted in one last line.
inline constexpr std::size_t MAX_SHOWN_ERRORS = 50;

// The validation messages of a /print body, in the order the checks run (the
// first MAX_SHOWN_ERRORS, then "… et N autres erreurs non affichées"); empty
// when the body is valid. The body must be an object.
std::vector<std::string> validate_print_request(const Json& body);

// A body that is JSON but no object: /print answers it as its failure (500),
// /preview as a malformed request (400).
struct BodyNotAnObject : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The body of a print request (/print and /preview): logs "{log_prefix}, type:
// {type}", answers 400 itself for a missing or empty body ("Aucune donnée
// reçue") and for one that fails validation ("Données invalides" with the
// messages), and then gives nothing. Throws Json::parse_error on JSON that
// does not parse and BodyNotAnObject on a body that is not an object.
std::optional<Json> read_print_request(const httplib::Request& req, httplib::Response& res,
                                       std::string_view log_prefix);

// How QR codes without their own "render" print for a request: its
// "render", else "qr_render" of the printer's entry in the settings' "printers"
// (keyed by printer name), else natively.
CodeRender qr_render_of(const Json& body, const std::string& printer_name);

// The job of a validated request: a raw request's text encoded alone, or its
// receipt composed for the paper width with the encoding "ascii". Throws for
// a raw text that is not text and on composition failures.
Bytes print_request_job(const Json& body, const std::string& width, const std::string& printer_name);

}  // namespace vellora
