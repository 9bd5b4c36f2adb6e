#include "platform/fake/installer_system/fake_paths.h"
#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

class FakeShell::Links final : public ShellLinks {
public:
    explicit Links(FakeShell& owner) : owner_(owner) {}
    std::string desktop_folder() override { return fake_paths::PUBLIC_DESKTOP; }
    void save(const ShortcutSpec& link) override {
        std::lock_guard lock(owner_.mutex_);
        if (owner_.links_before_failure_ == 0) throw InstallerSystemError(owner_.link_failure_);
        if (owner_.links_before_failure_ > 0) --owner_.links_before_failure_;
        owner_.files_.place_file(link.link_path, "lnk:" + link.target);
        owner_.shortcuts_.push_back(link);
        owner_.log_.record("link " + link.link_path);
    }

private:
    FakeShell& owner_;
};

FakeShell::FakeShell(FakeCallLog& log, FakeFiles& files) : log_(log), files_(files) {}

void FakeShell::fail_open(std::string reason) {
    std::lock_guard lock(mutex_);
    open_failure_ = std::move(reason);
}

void FakeShell::fail_link_after(int saved, std::string reason) {
    std::lock_guard lock(mutex_);
    links_before_failure_ = saved;
    link_failure_ = std::move(reason);
}

std::vector<ShortcutSpec> FakeShell::shortcuts() const {
    std::lock_guard lock(mutex_);
    return shortcuts_;
}

std::unique_ptr<ShellLinks> FakeShell::open_links() {
    std::lock_guard lock(mutex_);
    if (!open_failure_.empty()) throw InstallerSystemError(open_failure_);
    return std::make_unique<Links>(*this);
}

}  // namespace vellora::platform
