// A Bluetooth RFCOMM socket to the device's address and channel.
#include "device/bluetooth_address.h"
#include "device/stream_link.h"
#include "platform/bluetooth.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr int RFCOMM_CHANNEL_MAX = 30;

class RfcommLink final : public StreamLink {
public:
    explicit RfcommLink(PrintTarget target) : target_(std::move(target)) {}

protected:
    std::unique_ptr<platform::ByteStream> connect() override {
        auto& stack = platform::bluetooth_stack();
        if (stack.library_sockets()) {
            logger().debug("Connexion RFCOMM via la bibliothèque Bluetooth vers " + target_text(target_));
        } else {
            logger().debug("Bibliothèque Bluetooth absente: socket Windows AF_BTH vers " + target_text(target_));
        }
        const auto device = parse_bluetooth_address(target_.address);
        if (!device) {
            throw platform::BluetoothError(
                "adresse Bluetooth invalide, attendu six octets hexadécimaux "
                "séparés par deux-points (AA:BB:CC:DD:EE:FF)");
        }
        if (target_.port < 1 || target_.port > RFCOMM_CHANNEL_MAX) {
            throw platform::BluetoothError("canal RFCOMM invalide: " + std::to_string(target_.port) + " (1 à 30)");
        }
        return stack.rfcomm_connect(*device, target_.port, target_.timeout);
    }

private:
    PrintTarget target_;
};

}  // namespace

std::unique_ptr<PrinterLink> make_rfcomm_link(const PrintTarget& target) {
    return std::make_unique<RfcommLink>(target);
}

}  // namespace vellora
