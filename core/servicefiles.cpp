#include "core/servicefiles.h"

namespace core {

namespace {

class NoReader final : public ServiceFiles {
public:
    void reloadChannels() override {}
    bool reloadTips(const QString&) override { return true; }
};

ServiceFiles* g_files = nullptr;

} // namespace

ServiceFiles& ServiceFileReader()
{
    static NoReader none;
    return g_files ? *g_files : none;
}

void SetServiceFiles(ServiceFiles* files) { g_files = files; }

} // namespace core
