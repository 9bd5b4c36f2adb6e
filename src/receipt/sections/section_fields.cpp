#include "receipt/sections/section_fields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receipt/value_text.h"

namespace vellora {

// A choice field (align, size, format): the fallback when absent; a value that
// is not text matches no choice, so it reads as empty.
std::string_view text_or(const Json* value, std::string_view fallback) {
    if (value && value->is_string()) return value->get_ref<const std::string&>();
    return value ? std::string_view() : fallback;
}

// The blank lines of a feed or cut; nullopt, with the fault, for a value that cannot print.
std::optional<std::size_t> line_count(const Json& section, std::int64_t fallback, SectionFault& fault) {
    std::int64_t n = fallback;
    if (const Json* lines = member(section, "lines")) {
        const auto read = read_whole_number(*lines);
        if (!read) {
            fault = not_whole_number_message(*lines, "lines");
            return std::nullopt;
        }
        n = *read;
    }
    n = std::max<std::int64_t>(1, n);
    if (n > MAX_SECTION_LINES) {
        fault = "Nombre de lignes trop grand: " + std::to_string(n) + " (au plus " + std::to_string(MAX_SECTION_LINES) +
                ")";
        return std::nullopt;
    }
    return static_cast<std::size_t>(n);
}

// 'key', as messages name a field (built by appending: GCC 12 warns
// wrongly about "'" + std::string).
std::string quoted(std::string_view key) {
    std::string text = "'";
    text += key;
    text += '\'';
    return text;
}

// A whole number of a field in [low, high]; the fallback when absent. A
// value out of range or not a whole number adds one problem.
int read_whole(const Json& object, std::string_view key, int low, int high, int fallback,
               std::vector<std::string>& problems) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_number()) {
        const double number = value->get<double>();
        if (std::floor(number) == number && number >= low && number <= high) return static_cast<int>(number);
    }
    std::string problem = quoted(key);
    problem += " doit être un nombre entier de " + std::to_string(low) + " à " + std::to_string(high) + " (reçu: ";
    problem += shown_value(*value);
    problems.push_back(problem + ")");
    return fallback;
}

// The problems of one object as its renderer's fault: the first one.
SectionFault first_problem(std::vector<std::string>& problems) {
    return problems.empty() ? SectionFault() : std::move(problems.front());
}

// One of the allowed texts; the fallback when absent.
std::string_view read_choice(const Json& object, std::string_view key, std::initializer_list<std::string_view> choices,
                             std::string_view fallback, std::vector<std::string>& problems) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_string()) {
        for (std::string_view choice : choices)
            if (value->get_ref<const std::string&>() == choice) return choice;
    }
    std::string problem = quoted(key) + " doit valoir ";
    std::size_t i = 0;
    for (std::string_view choice : choices) {
        if (i > 0)
            problem += ++i == choices.size() ? " ou " : ", ";
        else
            ++i;
        problem += quoted(choice);
    }
    problem += " (reçu: ";
    problem += shown_value(*value);
    problems.push_back(problem + ")");
    return fallback;
}

// The text to encode: required, non-empty text.
std::string_view read_data(const Json& object, std::vector<std::string>& problems) {
    const Json* data = member(object, "data");
    if (data && data->is_string() && !data->get_ref<const std::string&>().empty())
        return data->get_ref<const std::string&>();
    if (!data || data->is_null() || (data->is_string()))
        problems.emplace_back("champ 'data' requis (texte non vide)");
    else
        problems.push_back("'data' doit être un texte (reçu: " + shown_value(*data) + ")");
    return {};
}

std::optional<CodeRender> read_render(const Json& object, std::vector<std::string>& problems) {
    if (!member(object, "render")) return std::nullopt;
    const std::string_view render = read_choice(object, "render", {"native", "image"}, "", problems);
    if (render.empty()) return std::nullopt;
    return render == "image" ? CodeRender::image : CodeRender::native;
}

}  // namespace vellora
