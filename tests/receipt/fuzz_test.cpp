// Random receipts, fixed seed, bounded count: composition either returns a
// framed job or fails with a ReceiptError in French; nothing else escapes and
// nothing crashes (the sanitizer build runs this too). VELLORA_FUZZ_SEED and
// VELLORA_FUZZ_COUNT change the run by hand; the default run is fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "receipt/receipt_composer.h"
#include "receipt/receipt_error.h"
#include "utils/config.h"

namespace vellora {
namespace {

class RandomReceipts {
public:
    explicit RandomReceipts(unsigned seed) : rng_(seed) {}

    Json receipt() {
        Json r = Json::object();
        if (chance(0.4)) r["sections"] = pick(0.9) ? sections() : value(2);
        maybe(r, "header", 0.7, [&] {
            return object_of({"business_name", "address", "phone", "order_type", "receipt_number", "date"});
        });
        maybe(r, "client_info", 0.3, [&] { return value(1); });
        maybe(r, "room_info", 0.3, [&] { return pick(0.8) ? Json(text()) : value(1); });
        maybe(r, "items", 0.8, [&] { return pick(0.9) ? items() : value(2); });
        maybe(r, "stats", 0.3, [&] { return pick(0.7) ? Json{{"discount_amount", number_or_value()}} : value(1); });
        maybe(r, "footer", 0.5, [&] {
            return object_of(
                {"payment_method", "payment_status", "thank_you_message", "additional_message", "website"});
        });
        maybe(r, "change_info", 0.3, [&] {
            return object_of({"formatted_amount", "status_text", "change_given", "change_given_at", "status"});
        });
        maybe(r, "currency", 0.3, [&] { return value(1); });
        maybe(r, "currency_decimals", 0.3, [&] { return pick(0.6) ? Json(small(-2, 4)) : value(1); });
        return r;
    }

    std::string receipt_type() {
        // "autre" and the empty string are not known types and have to take the fallback to the
        // standard format. The upper index below must follow the length of this list.
        static const char* types[] = {"standard", "food", "drink", "hotel", "mixed", "autre", ""};
        return types[small(0, 6)];
    }
    const char* width() { return pick(0.5) ? "58mm" : "80mm"; }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    bool pick(double p) { return chance(p); }
    int small(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // make runs only when the key is chosen, so a member left out uses up one draw and not those
    // of its value.
    template <typename F>
    void maybe(Json& object, const char* key, double p, F make) {
        if (chance(p)) object[key] = make();
    }

    std::string text() {
        static const char* pieces[] = {"Café", "é",    "\n",   "\r\n", "  ",       "€", "→", "☺",      "ﬁ",  "1 500",
                                       "FCFA", "ORD-", "RES-", "HTL-", "2,750.25", "-", "=", "\u2028", "\t", "x"};
        std::string s;
        for (int n = small(0, 12); n > 0; --n) s += pieces[small(0, 19)];
        if (chance(0.05)) s += std::string(static_cast<std::size_t>(small(40, 120)), 'L');
        return s;
    }

    Json number_or_value() {
        return pick(0.6) ? Json(std::uniform_real_distribution<double>(-1e4, 1e4)(rng_)) : value(1);
    }

    Json value(int depth) {
        // Arrays and objects are cases 9 and 10, which can be drawn only while depth is above 0.
        // Their elements get depth - 1, so value(0) is always a scalar and the recursion ends.
        switch (small(0, depth > 0 ? 10 : 8)) {
            case 0: return nullptr;
            case 1: return pick(0.5);
            case 2: return small(-3, 200);
            case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
            // 1e300 is a finite number far beyond the range of any integer type, and -0.0 could
            // print with a sign.
            case 4: return pick(0.5) ? 1e300 : -0.0;
            case 5: return std::numeric_limits<std::int64_t>::min();
            // The largest unsigned value does not fit a signed 64-bit integer, so a reader that
            // assumes int64 would get it wrong.
            case 6: return std::numeric_limits<std::uint64_t>::max();
            case 7:
            case 8: return text();
            case 9: {
                Json a = Json::array();
                for (int n = small(0, 4); n > 0; --n) a.push_back(value(depth - 1));
                return a;
            }
            default: {
                Json o = Json::object();
                // Keys are random texts too: they can be empty or hold line breaks, and a repeated
                // key replaces the earlier value.
                for (int n = small(0, 3); n > 0; --n) o[text()] = value(depth - 1);
                return o;
            }
        }
    }

    Json object_of(std::initializer_list<const char*> keys) {
        // One time in ten the block is an arbitrary value in place of an object, which exercises
        // the check on the block itself and not just those on its members.
        if (chance(0.1)) return value(1);
        Json o = Json::object();
        for (const char* key : keys)
            if (chance(0.6)) o[key] = pick(0.7) ? Json(text()) : value(1);
        return o;
    }

    Json items() {
        Json list = Json::array();
        for (int n = small(0, 8); n > 0; --n) {
            // Now and then an arbitrary value stands in the list where an item belongs.
            if (chance(0.05)) {
                list.push_back(value(1));
                continue;
            }
            Json item = Json::object();
            static const char* types[] = {"accommodation", "food", "drink", "discount", "service"};
            if (chance(0.9)) item["name"] = pick(0.9) ? Json(text()) : value(1);
            if (chance(0.8)) item["quantity"] = pick(0.8) ? Json(small(0, 120)) : value(1);
            // Half of the prices are whole numbers, a quarter are texts and a quarter are
            // arbitrary values.
            if (chance(0.9)) item["price"] = pick(0.5) ? Json(small(0, 100000)) : pick(0.5) ? Json(text()) : value(1);
            if (chance(0.8)) item["type"] = types[small(0, 4)];
            if (chance(0.3)) item["category"] = pick(0.5) ? Json("Restaurant") : value(1);
            if (chance(0.2)) item["quantity_unit"] = value(1);
            list.push_back(item);
        }
        return list;
    }

    Json sections() {
        static const char* types[] = {"text", "header", "separator", "keyvalue", "table",
                                      "logo", "feed",   "cut",       "autre"};
        Json list = Json::array();
        for (int n = small(0, 6); n > 0; --n) {
            Json s = Json::object();
            if (chance(0.9)) s["type"] = pick(0.95) ? Json(types[small(0, 8)]) : value(0);
            for (const char* key : {"text", "align", "bold", "size", "char", "key_width", "lines", "show_header",
                                    "separator", "image", "path", "width"})
                if (chance(0.15)) s[key] = value(1);
            if (chance(0.4)) {
                Json rows = Json::array();
                for (int r = small(0, 4); r > 0; --r)
                    rows.push_back(pick(0.5) ? Json{{"key", value(0)}, {"value", value(0)}}
                                             : Json::array({value(0), value(0), value(0)}));
                s["rows"] = rows;
            }
            if (chance(0.4)) {
                Json columns = Json::array();
                const bool simple = chance(0.5);
                for (int c = small(0, 8); c > 0; --c) {
                    if (simple)
                        columns.push_back(text());
                    else
                        columns.push_back({{"label", value(0)},
                                           {"width", pick(0.7) ? Json(small(-5, 60)) : value(0)},
                                           {"align", pick(0.5) ? Json("center") : value(0)},
                                           {"format", pick(0.5) ? Json(pick(0.5) ? "price" : "integer") : value(0)}});
                }
                s["columns"] = columns;
            }
            list.push_back(chance(0.03) ? value(0) : s);
        }
        return list;
    }

    std::mt19937 rng_;
};

TEST(ReceiptFuzz, RandomReceiptsComposeOrFailInFrench) {
    // The composer logs every receipt; keep the run quiet, then put the handlers back.
    config();  // the settings module installs its handlers on first use
    configure_root_logging({});
    const char* seed = std::getenv("VELLORA_FUZZ_SEED");
    const char* count = std::getenv("VELLORA_FUZZ_COUNT");
    RandomReceipts random(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20240115u);
    // A count that is not a number reads as 0, and the run then fails at the check on composed
    // receipts below, so a mistyped value does not pass unnoticed.
    const int runs = count ? std::atoi(count) : 3000;
    int composed = 0, refused = 0;
    for (int i = 0; i < runs; ++i) {
        // Drawn outside the try block, so an exception from the generator itself is not counted as
        // a refused receipt.
        const Json data = random.receipt();
        const std::string type = random.receipt_type();
        try {
            const Bytes job = format_receipt(data, type, random.width(), "ascii");
            // Checks the 11 bytes of the job opening only: reset, code page, feed and code page
            // again. What follows depends on the random data.
            ASSERT_TRUE(job.starts_with(std::string("\x1b\x40\x1b\x74\x0e\x1b\x64\x01\x1b\x74\x0e", 11)))
                << data.dump();
            ++composed;
        } catch (const ReceiptError& e) {
            const std::string message = e.what();
            ASSERT_FALSE(message.empty()) << data.dump();
            // The JSON library starts its own messages with this text, so finding it means that a
            // type error was passed on without being put into French.
            ASSERT_EQ(message.find("[json.exception"), std::string::npos) << message;
            ++refused;
        } catch (const std::exception& e) {
            FAIL() << "not a ReceiptError: " << e.what() << "\n" << data.dump();
        }
    }
    setup_logging();
    // Both outcomes must actually be exercised for the run to mean something.
    EXPECT_GT(composed, runs / 6);
    // For the default 3000 runs this asks for more than 500 composed and more than 100 refused
    // receipts. Changed odds in the generator can break these limits without any change in the
    // composer.
    EXPECT_GT(refused, runs / 30);
}

}  // namespace
}  // namespace vellora
