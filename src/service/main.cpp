#include <exception>
#include <iostream>

#include "utils/config.h"

int main() {
    try {
        vellora::load_config();
        vellora::logger().info("Vellora " + std::string(vellora::VERSION) + ": l'API HTTP n'est pas encore disponible");
    } catch (const std::exception& e) {
        std::cerr << "Erreur critique: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
