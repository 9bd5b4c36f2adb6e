#pragma once

// Receipts shared by the benchmarks.
#include <string>

#include "base/json.h"

namespace vellora::bench {

// The 100-item standard receipt: header, items (every third price as text), footer.
inline Json standard_receipt(bool accented) {
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) {
        const std::string name =
            accented ? "Crème brûlée n°" + std::to_string(i) : "Grilled fish no " + std::to_string(i);
        items.push_back({{"name", name},
                         {"quantity", 1 + i % 4},
                         {"price", i % 3 == 0 ? Json("1 500 FCFA") : Json(2500 + i * 10)}});
    }
    return {{"header",
             {{"business_name", "Maquis Le Baobab"},
              {"address", "Rue des Jardins, Cocody"},
              {"phone", "+225 07 08 09 10"},
              {"receipt_number", "ORD-2024-0042"},
              {"date", "15/01/2024 12:34"}}},
            {"items", items},
            {"footer", {{"payment_method", "Especes"}, {"payment_status", "Paye"}, {"thank_you_message", "Merci !"}}}};
}

}  // namespace vellora::bench
