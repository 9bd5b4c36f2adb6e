#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

FakeWeb::FakeWeb(FakeCallLog& log) : log_(log) {}

void FakeWeb::on_http(const std::string& url, std::function<int()> answer) {
    std::lock_guard lock(mutex_);
    http_[url] = std::move(answer);
}

void FakeWeb::on_download(std::function<void(const std::string&, const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    download_ = std::move(handler);
}

int FakeWeb::get_status(const std::string& url, int timeout_seconds) {
    log_.record("http " + std::to_string(timeout_seconds) + " " + url);
    std::function<int()> answer;
    {
        std::lock_guard lock(mutex_);
        if (auto it = http_.find(url); it != http_.end()) answer = it->second;
    }
    return answer ? answer() : 0;
}

void FakeWeb::download(const std::string& url, const std::string& path) {
    log_.record("download " + url + " -> " + path);
    std::function<void(const std::string&, const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = download_;
    }
    if (!handler) throw InstallerSystemError("pas de connexion reseau");
    handler(url, path);
}

}  // namespace vellora::platform
